// Cuts a printf-style format string into the literal texts between its conversions.
#include "text/format_tokenizer.h"

namespace dvr {

namespace {

// The letters that close a conversion; everything else after the "%" (flags, width, precision, length
// modifiers, spaces, even unknown letters) is passed over as part of it.
bool closesConversion(wxUniChar c)
{
    static wxString const letters = "diouxXeEfFgGaAcsp%";
    return letters.Find(c) != wxNOT_FOUND;
}

wxString trimmedToken(wxString text)
{
    text.Trim(false);
    text.Trim(true);
    return text;
}

} // namespace

FormatTokenizer::FormatTokenizer(wxString const& format)
{
    wxString current;
    size_t const length = format.length();
    size_t i = 0;
    while (i < length) {
        wxUniChar const c = format[i];
        if (c != '%') {
            current += c;
            ++i;
            continue;
        }
        if (i + 1 < length && format[i + 1] == '%') {
            current += '%';
            i += 2;
            continue;
        }
        size_t const start = i;
        size_t end = i + 1;
        while (end < length && !closesConversion(format[end]))
            ++end;
        if (end == length) // never closed: dropped with everything behind it
            break;
        if (start > 0)
            tokens_.push_back(trimmedToken(current));
        current.clear();
        i = end + 1;
    }
    if (!current.empty())
        tokens_.push_back(trimmedToken(current));
}

wxString FormatTokenizer::getToken()
{
    if (tokens_.empty())
        return wxString();
    wxString token = tokens_.front();
    tokens_.pop_front();
    return token;
}

bool FormatTokenizer::hasMoreTokens() const
{
    return !tokens_.empty();
}

} // namespace dvr
