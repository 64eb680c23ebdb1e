// ISO 8601 date-times in UTC and RFC 822 dates in local time.
#include "tools/timestamp.h"

#include "text/ustring.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ts {

namespace {

wxDateTime::Tm localFields(wxDateTime const& time)
{
    return time.GetTm(wxDateTime::TimeZone(wxDateTime::Local));
}

// A field as the C library's decimal strtol reads it: leading white space and a sign allowed, stops at
// the first non-digit, no digits read as 0.
long readField(wxString const& text, size_t pos, size_t length)
{
    std::string const bytes = text.Mid(pos, length).utf8_string();
    return std::strtol(bytes.c_str(), nullptr, 10);
}

// The digits from pos up to the first non-digit as a decimal fraction of a second, in whole
// milliseconds: ".5" is 500 ms, ".05" 50 ms, ".9999" 999 ms (further digits are dropped).
long readFraction(wxString const& text, size_t pos)
{
    long ms = 0;
    int digits = 0;
    for (; pos < text.length(); ++pos) {
        wxUniChar const c = text[pos];
        if (c < '0' || c > '9')
            break;
        if (digits < 3) {
            ms = ms * 10 + (static_cast<long>(c.GetValue()) - '0');
            ++digits;
        }
    }
    for (; digits < 3; ++digits)
        ms *= 10;
    return ms;
}

// The zone a date-time text is marked with, after its seconds: the seconds it is ahead of UTC (0 for
// "Z"), none for local time (no mark, or one that is neither "Z" nor a sign), or an error for an
// offset that is not whole hours and minutes below a day.
struct ZoneMark {
    std::optional<long> offset;
    bool valid = true;
};

ZoneMark zoneMark(wxString const& text)
{
    // The date is 8 characters in the basic form and 10 in the extended one (which holds dashes); a
    // separator follows, then the time of digits, colons and a fraction.
    size_t pos = text.length() > 4 && text[4] == '-' ? 11 : 9;
    while (pos < text.length() &&
           ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == ':' || text[pos] == '.' || text[pos] == ','))
        ++pos;
    if (pos >= text.length())
        return {};
    wxUniChar const mark = text[pos];
    if (mark == 'Z')
        return {0L, true};
    if (mark != '+' && mark != '-')
        return {};
    wxString digits = text.Mid(pos + 1);
    digits.Replace(":", "");
    if (digits.length() != 2 && digits.length() != 4)
        return {std::nullopt, false};
    for (wxUniChar const c : digits) {
        if (c < '0' || c > '9')
            return {std::nullopt, false};
    }
    long const hours = readField(digits, 0, 2);
    long const minutes = digits.length() == 4 ? readField(digits, 2, 2) : 0;
    if (hours > 23 || minutes > 59)
        return {std::nullopt, false};
    long const offset = (hours * 60 + minutes) * 60;
    return {mark == '-' ? -offset : offset, true};
}

} // namespace

wxString toISO8601(wxDateTime const& time, bool extended)
{
    if (!time.IsValid())
        return wxString();
    wxDateTime::Tm const tm = time.GetTm(wxDateTime::TimeZone(wxDateTime::UTC));
    int const month = static_cast<int>(tm.mon) + 1;
    int const day = tm.mday;
    int const hour = tm.hour;
    int const minute = tm.min;
    int const second = tm.sec;
    int const ms = tm.msec;
    if (extended) {
        if (ms == 0)
            return wxString::Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2dZ", tm.year, month, day, hour, minute, second);
        return wxString::Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", tm.year, month, day, hour, minute, second, ms);
    }
    if (ms == 0)
        return wxString::Format("%.4d%.2d%.2dT%.2d%.2d%.2dZ", tm.year, month, day, hour, minute, second);
    return wxString::Format("%.4d%.2d%.2dT%.2d%.2d%.2d.%.3dZ", tm.year, month, day, hour, minute, second, ms);
}

wxDateTime fromISO8601(wxString const& text)
{
    wxString compact = text;
    compact.Replace("-", "");
    compact.Replace(":", "");
    if (compact.length() < 15)
        return wxDefaultDateTime;

    // Position 8 separates date and time and is not checked.
    long const year = readField(compact, 0, 4);
    long const month = readField(compact, 4, 2);
    long const day = readField(compact, 6, 2);
    long const hour = readField(compact, 9, 2);
    long const minute = readField(compact, 11, 2);
    long const second = readField(compact, 13, 2);
    long ms = 0;
    if (compact.length() > 15 && compact[15] == '.')
        ms = readFraction(compact, 16);

    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || ms < 0 || ms > 999)
        return wxDefaultDateTime;
    auto const wxMonth = static_cast<wxDateTime::Month>(month - 1);
    // The date library asserts on a day beyond the length of its month; outside text must not.
    if (day > wxDateTime::GetNumberOfDays(wxMonth, static_cast<int>(year)))
        return wxDefaultDateTime;

    ZoneMark const zone = zoneMark(text);
    if (!zone.valid)
        return wxDefaultDateTime;
    if (zone.offset) {
        // Fields of a zone at a fixed offset from UTC: no summer time applies, so the C library's
        // UTC conversion gives the instant directly.
        std::tm fields{};
        fields.tm_year = static_cast<int>(year) - 1900;
        fields.tm_mon = static_cast<int>(month) - 1;
        fields.tm_mday = static_cast<int>(day);
        fields.tm_hour = static_cast<int>(hour);
        fields.tm_min = static_cast<int>(minute);
        fields.tm_sec = static_cast<int>(second);
        long long const seconds = static_cast<long long>(::timegm(&fields)) - *zone.offset;
        return wxDateTime(wxLongLong(seconds * 1000 + ms));
    }

    wxDateTime result;
    result.Set(static_cast<wxDateTime::wxDateTime_t>(day), wxMonth, static_cast<int>(year),
               static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
               static_cast<wxDateTime::wxDateTime_t>(second), static_cast<wxDateTime::wxDateTime_t>(ms));
    return result;
}

dvr::UString RFC822Date(wxDateTime const& time)
{
    // English whatever the locale. Sunday and January are 0.
    static dvr::UString const dayNames[] = {dvr::US("Sun"), dvr::US("Mon"), dvr::US("Tue"), dvr::US("Wed"),
                                            dvr::US("Thu"), dvr::US("Fri"), dvr::US("Sat")};
    static dvr::UString const monthNames[] = {dvr::US("Jan"), dvr::US("Feb"), dvr::US("Mar"), dvr::US("Apr"),
                                              dvr::US("May"), dvr::US("Jun"), dvr::US("Jul"), dvr::US("Aug"),
                                              dvr::US("Sep"), dvr::US("Oct"), dvr::US("Nov"), dvr::US("Dec")};
    if (!time.IsValid())
        return dvr::UString();
    wxDateTime::Tm tm = localFields(time); // GetWeekDay fills in the weekday
    dvr::UString const prefix = dvr::UString::format(dvr::US("%s, %d %s "), dayNames[tm.GetWeekDay()],
                                                     static_cast<int>(tm.mday), monthNames[tm.mon]);
    dvr::UString const rest = dvr::UString::fromWX(time.Format("%Y %H:%M:%S %z", wxDateTime::Local));
    return prefix + rest;
}

} // namespace ts
