// The field I/O devices' translation helper.
#include "fieldio/translate.h"

#include <wx/intl.h>

namespace dvr::fieldio {

UString tr(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

} // namespace dvr::fieldio
