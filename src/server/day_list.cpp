// The calendar of recordings: month lengths, the next calendar day and the covered days of a month.
#include "server/day_list.h"

namespace {

// Turns local calendar days into ranges of seconds by giving local midnights to mktime, then tests
// each range against the recorded coverage. getNextDay steps through the calendar by itself, and
// coveredDays uses it to find both the end of a day and the start of the following one.
// dayListText turns the resulting days into the reply.
std::tm localMidnight(int day, int month, int year)
{
    std::tm date{};
    date.tm_mday = day;
    date.tm_mon = month - 1;
    date.tm_year = year - 1900;
    date.tm_isdst = -1;
    return date;
}

} // namespace

int dvr::daysInMonth(int month, int year)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

std::tm getNextDay(std::tm const& day)
{
    std::tm next = day;
    next.tm_isdst = -1;
    ++next.tm_mday;
    // tm counts months from 0 and years from 1900, hence the corrections. 31 December 2024 becomes
    // day 32, which exceeds 31, so the day is 1, month 12 wraps to 0 and the year goes from 124 to
    // 125.
    if (next.tm_mday > dvr::daysInMonth(next.tm_mon + 1, next.tm_year + 1900)) {
        next.tm_mday = 1;
        if (++next.tm_mon > 11) {
            next.tm_mon = 0;
            ++next.tm_year;
        }
    }
    return next;
}

std::optional<std::pair<long, long>> dvr::monthSpan(int month, int year)
{
    std::tm first = localMidnight(1, month, year);
    std::tm following = month == 12 ? localMidnight(1, 1, year + 1) : localMidnight(1, month + 1, year);
    std::time_t const start = std::mktime(&first);
    std::time_t const end = std::mktime(&following);
    if (start == -1 || end == -1)
        return std::nullopt;
    return std::pair<long, long>(static_cast<long>(start), static_cast<long>(end));
}

std::vector<int> dvr::coveredDays(dvrAreaSet<long> const& coverage, int month, int year)
{
    std::vector<int> days;
    std::tm day = localMidnight(1, month, year);
    for (;;) {
        std::time_t const dayStart = std::mktime(&day); // normalises day
        // A calendar step rather than 86400 added seconds, which would drift off midnight after a
        // daylight-saving change.
        std::tm next = getNextDay(day);
        std::time_t const dayEnd = std::mktime(&next);
        if (dayStart != -1 && dayEnd != -1 && dayStart < dayEnd &&
            !(coverage & dvrAreaSet<long>(static_cast<long>(dayStart), static_cast<long>(dayEnd))).empty())
            days.push_back(day.tm_mday);
        // The month's last day has been tested by now: after 30 April next is 1 May, tm_mon 4
        // against month - 1 = 3.
        if (next.tm_mon != month - 1 || next.tm_year != year - 1900)
            break;
        day = next;
    }
    return days;
}

std::string dvr::dayListText(std::vector<int> const& days)
{
    std::string text = std::to_string(days.size());
    for (int const day : days)
        text += " " + std::to_string(day);
    text += "\r\n";
    // Appended separately, since a NUL inside a string literal would end the text that += copies.
    text.push_back('\0');
    return text;
}
