// Selecting a UTF-8 process locale for tests.
#include "testing/locale.h"

#include <clocale>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>

namespace dvr::testing {

bool useUtf8Locale()
{
    for (char const* name : {"en_US.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
            return true;
    }
    return false;
}

} // namespace dvr::testing
