// Interval: a span between two times, either of which may be unset, with containment, union and
// whole-second duration; and the local date-time text of a single time.
#pragma once

#include "tools/time.h"

#include <vector>

#include <wx/longlong.h>

class wxString;

// The span from begin() to end(). Nothing forces begin before end: either end may be unset
// (dvrTime::isValid() false), the span may be empty (begin equal to end) or reversed. Every
// operation accepts such spans: they have duration 0 and contain no time.
//
// A plain value: copy it freely, any thread may use its own values.
class Interval {
public:
    // What toString prints.
    enum Section { BOTH = 0, BEGIN = 1, END = 2 };

    // Stores both times unchanged, in whichever order they come.
    Interval(dvrTime const& begin, dvrTime const& end) : m_begin(begin), m_end(end) {}

    // Sum of duration() over the list in whole seconds; overlapping spans count as often as they
    // occur, and unset, empty or reversed ones count 0. 0 for an empty list.
    static wxLongLong totalDuration(std::vector<Interval> const& intervals);

    // The union of the spans as a list sorted by begin time, in which overlapping and touching spans
    // (one ending where the next begins) are joined. A list of fewer than two is returned unchanged.
    // Unset and reversed spans are not set apart: they sort and join by the same comparisons, so
    // only when every span has begin <= end are the result's spans disjoint and not touching.
    static std::vector<Interval> merge(std::vector<Interval> const& intervals);

    dvrTime begin() const { return m_begin; }
    dvrTime end() const { return m_end; }
    void setBegin(dvrTime const& begin) { m_begin = begin; }
    void setEnd(dvrTime const& end) { m_end = end; }

    bool isBeginSet() const { return m_begin.isValid(); }
    bool isEndSet() const { return m_end.isValid(); }
    // Both ends set.
    bool isSet() const { return isBeginSet() && isEndSet(); }
    // Begin lies before end. An unset end counts as the time (0 s, 0 ms) here.
    bool isValid() const { return m_begin < m_end; }

    // Whole seconds from begin to end with the milliseconds parts dropped, so (10 s, 900 ms) to
    // (11 s, 100 ms) is 1; 0 unless begin lies before end.
    wxLongLong duration() const;

    // Whether t lies strictly inside the span: neither end itself is on it.
    bool isOnInterval(dvrTime const& t) const { return m_begin < t && t < m_end; }

    // Both ends become unset.
    void clear();
    // Begin becomes unset and end the latest whole second (2147483647 s).
    void setMax();
    // Exchanges begin and end.
    void swap();

    // Both begins equal and both ends equal, by dvrTime's equality of millisecond values.
    bool operator==(Interval const& other) const { return m_begin == other.m_begin && m_end == other.m_end; }
    // By begin time alone: the order of merge.
    bool operator<(Interval const& other) const { return m_begin < other.m_begin; }

    // The local date-time text of the begin (BEGIN), the end (END) or both joined by " - " (BOTH),
    // each as the free toString below; any other value gives an empty text.
    wxString toString(Section section) const;

private:
    dvrTime m_begin;
    dvrTime m_end;
};

// "-" for the unset time, otherwise the time in the local time zone as "YYYY-MM-DD hh:mm:ss"
// (milliseconds not shown).
wxString toString(dvrTime const& time);
