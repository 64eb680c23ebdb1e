// The calendar of recordings: which local days of a month hold recorded seconds, and the text in
// which the day list request answers them.
#pragma once

#include "runtime/area_set.h"

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dvr {

// The number of days of month 1..12 of the year in the Gregorian calendar (February has 29 when the
// year is divisible by 4 and not by 100, or by 400); 0 for a month outside 1..12.
int daysInMonth(int month, int year);

// The local month's first second and the first second of the next month (seconds since 1970-01-01
// UTC, by mktime of the first day at 00:00:00, daylight saving decided by mktime); none when mktime
// cannot represent either. A month outside 1..12 is normalised by mktime (13 of 2024 is January 2025).
std::optional<std::pair<long, long>> monthSpan(int month, int year);

// The days of the local month (1..31, ascending) on which coverage (seconds since 1970-01-01 UTC)
// holds at least one second. Days are local calendar days, 23 or 25 hours long on a daylight-saving
// change; a recording that ends exactly at midnight belongs to the day before only. For a month
// outside 1..12 at most the first day of the normalised date is looked at. Reads the process's time
// zone.
std::vector<int> coveredDays(dvrAreaSet<long> const& coverage, int month, int year);

// The answer of the day list request: the count, then " " and each day, then CR LF and a NUL byte
// ("3 1 15 31\r\n" and NUL; "0\r\n" and NUL for none).
std::string dayListText(std::vector<int> const& days);

} // namespace dvr

// The calendar day after day (tm fields: year since 1900, month from 0) at the same clock time: the
// day of the month plus 1, past the month's last day the 1st of the next month (December to January
// of the next year). Hours, minutes and seconds are kept; the daylight-saving flag becomes -1, so that
// mktime decides it for the new day.
std::tm getNextDay(std::tm const& day);
