// IntervalSelector: the list operations, the ordering of ends and the change notices.
#include "selection/interval_selector.h"

#include <cstddef>
#include <stdexcept>

IntervalSelector::IntervalSelector(bool keepOne) : m_keepOne(keepOne)
{
    if (m_keepOne)
        add(Interval(dvrTime(), dvrTime()));
}

IntervalSelector::~IntervalSelector()
{
    // Observers must not hear the destruction notice of the notifier part.
    detachObservers();
}

int IntervalSelector::add(Interval const& interval)
{
    push_back(interval);
    int const index = count() - 1;
    fix(index);
    changed();
    return index;
}

int IntervalSelector::add(dvrTime const& begin, dvrTime const& end)
{
    return add(Interval(begin, end));
}

void IntervalSelector::remove(int index)
{
    if (!inRange(index))
        return;
    erase(List::begin() + index);
    if (m_keepOne && empty())
        add(Interval(dvrTime(), dvrTime()));
    changed();
}

void IntervalSelector::removeWithTime(dvrTime const& t)
{
    remove(withTime(t));
}

void IntervalSelector::removeAll()
{
    List::clear();
    if (m_keepOne)
        add(Interval(dvrTime(), dvrTime()));
    changed();
}

void IntervalSelector::selectAll()
{
    List::clear();
    add(Interval(dvrTime(0, 1), dvrTime::now()));
    changed();
}

void IntervalSelector::clear(int index)
{
    if (!inRange(index))
        return;
    (*this)[static_cast<std::size_t>(index)].clear();
    changed();
}

void IntervalSelector::setBegin(int index, dvrTime const& begin)
{
    if (!inRange(index))
        return;
    (*this)[static_cast<std::size_t>(index)].setBegin(begin);
    fix(index);
    changed();
}

void IntervalSelector::setEnd(int index, dvrTime const& end)
{
    if (!inRange(index))
        return;
    (*this)[static_cast<std::size_t>(index)].setEnd(end);
    fix(index);
    changed();
}

void IntervalSelector::setSelection(dvrTime const& begin, dvrTime const& end)
{
    if (empty()) {
        push_back(Interval(begin, end));
        return;
    }
    front().setBegin(begin);
    back().setEnd(end);
}

int IntervalSelector::withTime(dvrTime const& t) const
{
    for (int index = count() - 1; index >= 0; --index) {
        if ((*this)[static_cast<std::size_t>(index)].isOnInterval(t))
            return index;
    }
    return -1;
}

Interval IntervalSelector::at(int index) const
{
    if (index < 0)
        throw std::out_of_range("IntervalSelector::at: negative index");
    return List::at(static_cast<std::size_t>(index));
}

int IntervalSelector::count() const
{
    return static_cast<int>(size());
}

bool IntervalSelector::hasValid() const
{
    for (Interval const& interval : static_cast<List const&>(*this)) {
        if (interval.isSet())
            return true;
    }
    return false;
}

std::vector<Interval> IntervalSelector::toVector() const
{
    return static_cast<List const&>(*this);
}

dvrTime IntervalSelector::getSelectionBegin() const
{
    return empty() ? dvrTime() : front().begin();
}

dvrTime IntervalSelector::getSelectionEnd() const
{
    return empty() ? dvrTime() : front().end();
}

void IntervalSelector::fix(int index)
{
    Interval& interval = (*this)[static_cast<std::size_t>(index)];
    if (interval.isSet() && !interval.isValid())
        interval.swap();
}

bool IntervalSelector::inRange(int index) const
{
    return index >= 0 && index < count();
}

void IntervalSelector::changed()
{
    notify(DVR_NOTIFY_SELECTION, nullptr);
}
