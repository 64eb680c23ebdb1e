// IntervalSelector: the ordered list of time spans selected on a playback timeline, which tells its
// observers of each change.
#pragma once

#include "runtime/notifier.h"
#include "tools/interval.h"
#include "tools/time.h"

#include <vector>

// The spans a user has selected, in the order they were added (nothing sorts them); callers name a
// span by its index in that order, counted from 0. Each change is announced to the observers of
// DVR_NOTIFY_SELECTION with no data, synchronously before the changing call returns; setSelection
// alone changes quietly.
//
// With the keep-one flag (fixed at construction) the list is never empty: it starts with one unset
// span, and every operation that would empty it adds such a span again through add. Without the
// flag it starts empty and may become empty again.
//
// Owned by its playback timeline. It has no lock of its own: the owner serialises every call, so
// observers run while the owner's lock is held. On destruction observers are detached before
// anything is announced, so they hear nothing of it.
class IntervalSelector
    : private std::vector<Interval>
    , public dvrNotifier
{
public:
    explicit IntervalSelector(bool keepOne);
    IntervalSelector(IntervalSelector const&) = delete;
    IntervalSelector& operator=(IntervalSelector const&) = delete;
    ~IntervalSelector() override;

    // Appends the span with its ends put in order (see fix) and returns its index, count() - 1.
    // Notifies once.
    int add(Interval const& interval);
    int add(dvrTime const& begin, dvrTime const& end);

    // Removes the span at index; later spans move up by one. An index outside the list changes
    // nothing and notifies nothing. Otherwise notifies once, after the unset span that keep-one puts
    // into an emptied list has been added (and announced) through add.
    void remove(int index);
    // remove(withTime(t)): nothing happens when no span contains t.
    void removeWithTime(dvrTime const& t);
    // Empties the list (keep-one adds the unset span again through add), then notifies once.
    void removeAll();
    // Replaces every span by one from the earliest set time (0 s, 1 ms) to now: notifies once from
    // add and once after it.
    void selectAll();
    // The span at index becomes unset at both ends and stays in the list; notifies once. An index
    // outside the list (which includes every index of an empty list) changes nothing and notifies
    // nothing.
    void clear(int index);
    // Set one end of the span at index and put its ends in order (see fix); notifies once. An index
    // outside the list changes nothing and notifies nothing.
    void setBegin(int index, dvrTime const& begin);
    void setEnd(int index, dvrTime const& end);
    // Sets the begin of the first span and the end of the last one, or appends (begin, end) to an
    // empty list. The ends are not put in order and nobody is notified.
    void setSelection(dvrTime const& begin, dvrTime const& end);

    // The highest index whose span contains t strictly inside (Interval::isOnInterval), so the later
    // of two overlapping spans wins; -1 when none does.
    int withTime(dvrTime const& t) const;
    // A copy of the span at index; throws std::out_of_range for an index outside the list, negative
    // ones included.
    Interval at(int index) const;
    int count() const;
    // Whether any span has both ends set.
    bool hasValid() const;
    // A copy of the list in list order.
    std::vector<Interval> toVector() const;
    // The begin, respectively the end, of the first span; the unset time for an empty list.
    dvrTime getSelectionBegin() const;
    dvrTime getSelectionEnd() const;

private:
    using List = std::vector<Interval>;

    // Exchanges the ends of the span at index when both are set and begin is not before end; a span
    // with an unset end, or an empty one, is left as it is.
    void fix(int index);
    bool inRange(int index) const;
    void changed();

    bool const m_keepOne;
};
