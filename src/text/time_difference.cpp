// Short translated phrases for a time difference.
#include "text/time_difference.h"

#include <wx/string.h>
#include <wx/translation.h>

#include <climits>

namespace dvr {

namespace {

int const kSecondsPerMinute = 60;
int const kSecondsPerHour = 3600;
int const kSecondsPerDay = 86400;
int const kSecondsPerMonth = 31 * kSecondsPerDay;
int const kSecondsPerYear = 365 * kSecondsPerDay;

// True when text is safe to format with one int: "%%" pairs and at most one conversion, which is "d" or
// "i" with optional flags, width and a "1$" position. A catalogue is outside data; a stray "%s" in a
// translation must not reach the formatter with an int behind it.
bool takesOneInt(wxString const& text)
{
    int conversions = 0;
    size_t const length = text.length();
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '%')
            continue;
        ++i;
        if (i < length && text[i] == '%')
            continue;
        if (i + 1 < length && text[i] == '1' && text[i + 1] == '$')
            i += 2;
        while (i < length && wxString("-+ #0").Find(text[i]) != wxNOT_FOUND)
            ++i;
        while (i < length && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == length || (text[i] != 'd' && text[i] != 'i'))
            return false;
        ++conversions;
    }
    return conversions <= 1;
}

wxString timePhrase(char const* singular, char const* plural, int count)
{
    wxString const one = wxString::FromUTF8(singular);
    wxString const other = wxString::FromUTF8(plural);
    wxString text = wxGetTranslation(one, other, static_cast<unsigned>(count));
    if (!takesOneInt(text))
        text = count == 1 ? one : other;
    return wxString::Format(text, count);
}

} // namespace

wxString humanTimeDiff(int seconds)
{
    int const d = seconds;
    if (d > kSecondsPerYear)
        return timePhrase("%d year in the past", "%d years in the past", d / kSecondsPerYear);
    if (d > kSecondsPerMonth)
        return timePhrase("%d month in the past", "%d months in the past", d / kSecondsPerMonth);
    if (d > kSecondsPerDay)
        return timePhrase("%d day in the past", "%d days in the past", d / kSecondsPerDay);
    if (d > kSecondsPerHour)
        return timePhrase("%d hour in the past", "%d hours in the past", d / kSecondsPerHour);
    if (d > 2 * kSecondsPerMinute)
        return timePhrase("%d minute in the past", "%d minutes in the past", d / kSecondsPerMinute);
    if (d > 0)
        return timePhrase("%d second in the past", "%d seconds in the past", d);
    if (d == 0) {
        wxString text = wxGetTranslation(wxString("now"));
        if (!takesOneInt(text))
            text = "now";
        return wxString::Format(text, 0);
    }
    int const ahead = d == INT_MIN ? INT_MAX : -d;
    return timePhrase("%d second in the future", "%d seconds in the future", ahead);
}

} // namespace dvr
