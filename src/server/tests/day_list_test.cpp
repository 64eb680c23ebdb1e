// Tests of the calendar of recordings: month lengths, the next calendar day across month, year and
// daylight-saving changes, and the days of a month that a coverage touches, in local time.
#include "server/day_list.h"

#include "testing/case_check.h"
#include "testing/time_zone.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

namespace {

// Takes the year and month as people write them and shifts them to the offsets of std::tm, so
// March 2024 is stored as 124 and 2. Nothing is normalised, and the weekday and day of the year
// stay 0.
std::tm calendarDate(int year, int month, int day, int hour, int minute, int dst = 0)
{
    std::tm value{};
    value.tm_year = year - 1900;
    value.tm_mon = month - 1;
    value.tm_mday = day;
    value.tm_hour = hour;
    value.tm_min = minute;
    value.tm_isdst = dst;
    return value;
}

// Leaves out tm_isdst, so two values that differ only in that flag give the same text.
std::string dayText(std::tm const& value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", value.tm_year + 1900, value.tm_mon + 1,
                  value.tm_mday, value.tm_hour, value.tm_min, value.tm_sec);
    return buffer;
}

// The -1 lets mktime decide whether daylight saving applies at that date. The result depends on
// the time zone in force at the call.
long localSeconds(int year, int month, int day, int hour, int minute)
{
    std::tm value = calendarDate(year, month, day, hour, minute, -1);
    return static_cast<long>(std::mktime(&value));
}

TEST(MonthLengths)
{
    // 1900 is divisible by 100 but not by 400, so its February has 28 days, while that of 2000 has
    // 29. Months outside 1 to 12 have length 0.
    struct Case {
        int month, year, days;
    } const cases[] = {
        {1, 2000, 31}, {2, 2000, 29}, {3, 2000, 31}, {4, 2000, 30},  {5, 2000, 31},  {6, 2000, 30},
        {7, 2000, 31}, {8, 2000, 31}, {9, 2000, 30}, {10, 2000, 31}, {11, 2000, 30}, {12, 2000, 31},
        {2, 1900, 28}, {2, 1901, 28}, {2, 1904, 29}, {2, 2005, 28},  {0, 2000, 0},   {13, 2000, 0},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(std::to_string(c.month) + "/" + std::to_string(c.year), c.days,
                         dvr::daysInMonth(c.month, c.year));
}

TEST(TheNextDayKeepsTheClockTime)
{
    // The last case starts in summer time on the night it ends in much of Europe. There, adding
    // 86400 seconds would give 23:30 on the same date, not 00:30 on the 28th.
    struct Case {
        std::tm day;
        char const* next;
    } const cases[] = {
        {calendarDate(1982, 1, 14, 12, 30), "1982-01-15 12:30:00"}, {calendarDate(1982, 1, 31, 12, 30), "1982-02-01 12:30:00"},
        {calendarDate(1982, 12, 31, 12, 30), "1983-01-01 12:30:00"}, {calendarDate(2000, 2, 28, 12, 30), "2000-02-29 12:30:00"},
        {calendarDate(2001, 2, 28, 12, 30), "2001-03-01 12:30:00"}, {calendarDate(2000, 2, 29, 12, 30), "2000-03-01 12:30:00"},
        {calendarDate(2013, 10, 27, 0, 30, 1), "2013-10-28 00:30:00"},
    };
    for (Case const& c : cases) {
        std::tm const next = getNextDay(c.day);
        CHECK_CASE_EQUAL(dayText(c.day), std::string(c.next), dayText(next));
        // The flag is left undecided, so a later mktime works out daylight saving for the new
        // date.
        CHECK_CASE_EQUAL(dayText(c.day), -1, next.tm_isdst);
    }
}

TEST(CoveredDaysAreLocalCalendarDays)
{
    // Must come before the cases, whose localSeconds calls read the zone while the table is built.
    dvr::testing::TimeZoneScope const zone("Europe/Berlin");
    auto const covering = [](std::vector<std::pair<long, long>> const& areas) {
        dvrAreaSet<long> set;
        for (auto const& [begin, end] : areas)
            set.insertArea(begin, end);
        return set;
    };
    std::vector<int> allOfFebruary2024;
    for (int day = 1; day <= 29; ++day)
        allOfFebruary2024.push_back(day);
    // An area's end is exclusive, so one ending at 00:00 on March 2nd yields only day 1. October
    // 27th lasts 25 hours: midnight plus 86400 seconds is 23:00, which would miss the recording at
    // 23:59. Month 13 of 2024 normalises to January 2025 but has length 0, so only day 1 is
    // reported although the recording runs to the 3rd.
    struct Case {
        char const* name;
        dvrAreaSet<long> coverage;
        int month, year;
        std::vector<int> days;
    } const cases[] = {
        {"every day of a leap February", covering({{localSeconds(2024, 1, 31, 23, 0), localSeconds(2024, 3, 1, 0, 30)}}), 2, 2024,
         allOfFebruary2024},
        {"a February of 28 days", covering({{localSeconds(2023, 2, 28, 23, 0), localSeconds(2023, 3, 1, 1, 0)}}), 2, 2023, {28}},
        {"a recording that ends at midnight belongs to the day before",
         covering({{localSeconds(2024, 3, 1, 23, 0), localSeconds(2024, 3, 2, 0, 0)}, {localSeconds(2024, 3, 15, 9, 0), localSeconds(2024, 3, 15, 9, 1)}}),
         3, 2024, {1, 15}},
        {"the 23-hour day of the clock change keeps its last hour",
         covering({{localSeconds(2024, 3, 31, 23, 30), localSeconds(2024, 3, 31, 23, 31)}}), 3, 2024, {31}},
        {"the 25-hour day of the clock change",
         covering({{localSeconds(2024, 10, 27, 23, 59), localSeconds(2024, 10, 28, 0, 0)}}), 10, 2024, {27}},
        {"nothing recorded", dvrAreaSet<long>(), 3, 2024, {}},
        {"a month past December is looked at for its first normalised day only",
         covering({{localSeconds(2025, 1, 1, 10, 0), localSeconds(2025, 1, 3, 10, 0)}}), 13, 2024, {1}},
    };
    for (Case const& c : cases)
        CHECK_CASE(c.name, c.days == dvr::coveredDays(c.coverage, c.month, c.year));

    // The span runs from the first midnight of the month to that of the next. March loses an hour
    // to the clock change: 2678400 - 3600 = 2674800 seconds.
    auto const march = dvr::monthSpan(3, 2024);
    REQUIRE CHECK(march.has_value());
    CHECK_EQUAL(localSeconds(2024, 3, 1, 0, 0), march->first);
    CHECK_EQUAL(localSeconds(2024, 4, 1, 0, 0), march->second);
    CHECK_EQUAL(31L * 86400 - 3600, march->second - march->first);
    auto const december = dvr::monthSpan(12, 2024);
    REQUIRE CHECK(december.has_value());
    CHECK_EQUAL(localSeconds(2025, 1, 1, 0, 0), december->second);
}

TEST(DayListText)
{
    // The count comes before the days. The explicit length 12 keeps the closing NUL, at which a
    // plain literal would be cut off.
    CHECK_EQUAL(std::string("3 1 15 31\r\n\0", 12), dvr::dayListText({1, 15, 31}));
    CHECK_EQUAL(std::string("0\r\n\0", 4), dvr::dayListText({}));
}

} // namespace
