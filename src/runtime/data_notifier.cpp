// The non-template part of the typed notifiers: reporting misuse to the assertion handler.
#include "runtime/data_notifier.h"

#include <wx/debug.h>

namespace dvr::detail {

void reportNotifierMisuse(char const* what)
{
    wxFAIL_MSG(what);
}

} // namespace dvr::detail
