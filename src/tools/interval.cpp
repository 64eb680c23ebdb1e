// Interval: durations, union, the end-point operations and the local date-time texts.
#include "tools/interval.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <limits>

#include <wx/datetime.h>
#include <wx/string.h>

namespace {

// The whole second a time falls in, counted from the epoch (floor of its millisecond value). For
// every time whose milliseconds part is in 0..999 this is its seconds field; a time built with a
// larger part is counted by the value it stands for, so a later end never gives fewer seconds.
std::int64_t wholeSeconds(dvrTime const& time)
{
    std::int64_t const ms = time.toMilliSeconds();
    std::int64_t secs = ms / 1000;
    if (ms % 1000 < 0)
        secs -= 1;
    return secs;
}

} // namespace

wxLongLong Interval::totalDuration(std::vector<Interval> const& intervals)
{
    wxLongLong total = 0;
    for (Interval const& interval : intervals)
        total += interval.duration();
    return total;
}

std::vector<Interval> Interval::merge(std::vector<Interval> const& intervals)
{
    if (intervals.size() < 2)
        return intervals;

    std::vector<Interval> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());

    std::vector<Interval> result;
    Interval current = sorted.front();
    for (auto it = sorted.begin() + 1; it != sorted.end(); ++it) {
        if (current.end() >= it->begin()) {
            // Overlapping or touching: the current span reaches as far as the later of both ends.
            if (it->end() > current.end())
                current.setEnd(it->end());
        } else {
            result.push_back(current);
            current = *it;
        }
    }
    result.push_back(current);
    return result;
}

wxLongLong Interval::duration() const
{
    if (!isValid())
        return 0;
    return wxLongLong(wholeSeconds(m_end) - wholeSeconds(m_begin));
}

void Interval::clear()
{
    m_begin = dvrTime();
    m_end = dvrTime();
}

void Interval::setMax()
{
    m_begin = dvrTime();
    m_end = dvrTime(std::numeric_limits<std::int32_t>::max(), 0);
}

void Interval::swap()
{
    std::swap(m_begin, m_end);
}

wxString Interval::toString(Section section) const
{
    switch (section) {
    case BEGIN:
        return ::toString(m_begin);
    case END:
        return ::toString(m_end);
    case BOTH:
        return ::toString(m_begin) + " - " + ::toString(m_end);
    }
    return wxString();
}

wxString toString(dvrTime const& time)
{
    if (!time.isValid())
        return "-";
    return wxDateTime(static_cast<std::time_t>(time.secs())).Format("%Y-%m-%d %H:%M:%S", wxDateTime::Local);
}
