// Conversions of user-facing text: line ends, line breaks, mnemonic markers and quotation marks.
#include "text/message_text.h"

#include "text/ustring.h"

#include <wx/string.h>
#include <wx/translation.h>

namespace st {

dvr::UString unix2dos(dvr::UString const& text)
{
    // The second pass mends the pairs that the first pass doubled.
    return text.replaceAllCopy("\n", "\r\n").replaceAllCopy("\r\r\n", "\r\n");
}

dvr::UString dos2unix(dvr::UString const& text)
{
    return text.replaceAllCopy("\r\n", "\n");
}

dvr::UString stripAmpersand(dvr::UString const& text)
{
    if (text.find('&') == dvr::UString::npos)
        return text;
    // A doubled marker is parked under a text no label holds while the single markers go.
    dvr::UString const parked = "_*_**ESCAPEDAMPERSAND**_*_";
    return text.replaceAllCopy("&&", parked).replaceAllCopy("&", "").replaceAllCopy(parked, "&");
}

} // namespace st

namespace dvr {

namespace {

wxString translatedMark(wxString const& key)
{
    wxTranslations const* translations = wxTranslations::Get();
    if (translations != nullptr) {
        if (wxString const* translated = translations->GetTranslatedString(key, wxString(), wxString()))
            return *translated;
    }
    return key;
}

} // namespace

UString stripNewlines(UString const& text)
{
    return text.replaceAllCopy("\n", "").replaceAllCopy("\r", "");
}

bool hasNewline(UString const& text)
{
    return text.getUTF8().find_first_of("\r\n") != std::string::npos;
}

wxString quotewx(wxString const& text)
{
    return translatedMark("`") + text + translatedMark("'");
}

UString quote(UString const& text)
{
    return UString::fromWX(quotewx(text.getWX()));
}

UString quote(std::string const& text)
{
    return quote(UString::fromLegacy(text));
}

} // namespace dvr
