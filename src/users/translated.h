// The translation of the users area's own texts; included by its .cpp files only.
#pragma once

#include "text/ustring.h"

#include <wx/intl.h>

namespace dvr::users {

// The text in the current language, or the English text itself without a catalogue.
inline UString translated(char const* text)
{
    return UString::fromWX(wxGetTranslation(wxString::FromUTF8(text)));
}

} // namespace dvr::users
