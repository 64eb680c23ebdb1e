// dvrAreaSet: a set of integer values kept as sorted, disjoint half-open ranges, with union,
// intersection, symmetric difference and complement.
#pragma once

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

// A set of values of the integer type T stored as the boundary points of disjoint half-open ranges
// [begin, end): a point flagged false begins a range (it belongs to the set), one flagged true ends
// it (it does not). After every public operation the points alternate begin, end, ..., every range
// is non-empty, and no two ranges overlap or touch (touching ranges are merged), so equal sets have
// identical points. The largest value of T is never a member: the widest set is [smallest, largest).
//
// Every operation that adds ranges (copying and assignment included) adds them one at a time
// through the virtual insertArea, which a derived class may watch.
//
// No lock of its own: one thread changes a set at a time; sets handed between threads travel as
// shared objects of a const set and are only read there.
template <typename T> class dvrAreaSet
{
public:
    dvrAreaSet() = default;

    // Empty, or with full set the widest set [smallest T, largest T).
    explicit dvrAreaSet(bool full)
    {
        if (full)
            insertArea(lowest(), highest());
    }

    // The one range [begin, end); empty when begin is not below end.
    dvrAreaSet(T const& begin, T const& end) { insertArea(begin, end); }

    dvrAreaSet(dvrAreaSet const& other)
    {
        for (auto const& [begin, end] : other.ranges())
            insertArea(begin, end);
    }

    dvrAreaSet& operator=(dvrAreaSet const& other)
    {
        if (this == &other)
            return *this;
        m_points.clear();
        for (auto const& [begin, end] : other.ranges())
            insertArea(begin, end);
        return *this;
    }

    virtual ~dvrAreaSet() = default;

    // Adds [begin, end), merging it with the ranges it overlaps or touches. True when the set
    // changed; false when begin is not below end or the range was covered already.
    virtual bool insertArea(T const& begin, T const& end)
    {
        if (!(begin < end))
            return false;
        auto p = m_points.lower_bound(begin);
        auto q = m_points.lower_bound(end);

        bool needBegin = false;
        if (p != m_points.end() && isBegin(p) && p->first == begin)
            ++p; // the range starting at begin keeps its begin; p is its end
        else if (p == m_points.end() || isBegin(p))
            needBegin = true;
        // else p is an end: begin lies inside a range, or where one ends, and that range's begin stays

        bool needEnd = false;
        if (q != m_points.end() && isBegin(q) && q->first == end)
            ++q; // the next range starts where this one ends: merge by dropping that begin
        else if (q == m_points.end() || isBegin(q))
            needEnd = true;
        // else q is an end: end lies inside a range, or where one ends, and that end stays

        if (!needBegin && !needEnd && p == q)
            return false;
        m_points.erase(p, q);
        if (needBegin)
            m_points.emplace(begin, false);
        if (needEnd)
            m_points.emplace(end, true);
        return true;
    }

    // Removes [begin, end). True when the set changed; false when begin is not below end or
    // nothing of the range was in the set.
    bool removeArea(T const& begin, T const& end)
    {
        if (!(begin < end))
            return false;
        auto p = m_points.lower_bound(begin);
        auto q = m_points.lower_bound(end);

        bool needEnd = false;
        if (p != m_points.end() && !isBegin(p)) {
            if (p->first == begin)
                ++p; // a range ends at begin: nothing to cut there
            else
                needEnd = true; // begin lies inside a range: cut it at begin
        }
        bool needBegin = false;
        if (q != m_points.end() && !isBegin(q)) {
            if (q->first == end)
                ++q; // a range ends at end: its end goes too
            else
                needBegin = true; // end lies inside a range: the rest of it stays
        }

        bool const erases = p != q;
        m_points.erase(p, q);
        if (needEnd)
            m_points.emplace(begin, true);
        if (needBegin)
            m_points.emplace(end, false);
        return erases || needEnd || needBegin;
    }

    bool contains(T const& value) const
    {
        auto const p = m_points.lower_bound(value);
        if (p == m_points.end())
            return false;
        if (p->first == value)
            return isBegin(p);
        return !isBegin(p); // value lies before an end: inside that range
    }

    bool empty() const { return m_points.empty(); }

    dvrAreaSet& operator|=(dvrAreaSet const& other)
    {
        if (this == &other)
            return *this;
        for (auto const& [begin, end] : other.ranges())
            insertArea(begin, end);
        return *this;
    }

    // Keeps only what other holds too, by removing every gap of other.
    dvrAreaSet& operator&=(dvrAreaSet const& other)
    {
        if (this == &other)
            return *this;
        T low = lowest();
        for (auto const& [begin, end] : other.ranges()) {
            removeArea(low, begin);
            low = end;
        }
        removeArea(low, highest());
        return *this;
    }

    // Everything in [smallest T, largest T) that this set does not hold.
    dvrAreaSet operator~() const
    {
        dvrAreaSet result;
        T low = lowest();
        for (auto const& [begin, end] : ranges()) {
            result.insertArea(low, begin);
            low = end;
        }
        result.insertArea(low, highest());
        return result;
    }

    // What exactly one of the two sets holds.
    dvrAreaSet operator^(dvrAreaSet const& other) const
    {
        if (empty())
            return other;
        if (other.empty())
            return *this;
        // Every boundary of either set, repeats kept, taken two by two: each pair bounds a piece
        // that one set holds and the other does not.
        std::vector<T> points;
        points.reserve(m_points.size() + other.m_points.size());
        auto const key = [](auto const& point) { return point.first; };
        std::transform(m_points.begin(), m_points.end(), std::back_inserter(points), key);
        std::transform(other.m_points.begin(), other.m_points.end(), std::back_inserter(points), key);
        std::inplace_merge(points.begin(), points.begin() + std::ptrdiff_t(m_points.size()), points.end());
        dvrAreaSet result;
        for (std::size_t i = 0; i + 1 < points.size(); i += 2)
            result.insertArea(points[i], points[i + 1]);
        return result;
    }

    // The ranges [begin, end) in increasing order.
    std::vector<std::pair<T, T>> ranges() const
    {
        std::vector<std::pair<T, T>> result;
        result.reserve(m_points.size() / 2);
        for (auto point = m_points.begin(); point != m_points.end(); ++point) {
            T const begin = point->first;
            if (++point == m_points.end())
                break;
            result.emplace_back(begin, point->first);
        }
        return result;
    }

    bool operator==(dvrAreaSet const& other) const { return m_points == other.m_points; }
    bool operator!=(dvrAreaSet const& other) const { return !(*this == other); }

private:
    template <typename U> friend std::ostream& operator<<(std::ostream& out, dvrAreaSet<U> const& set);

    static T lowest() { return std::numeric_limits<T>::min(); }
    static T highest() { return std::numeric_limits<T>::max(); }
    static bool isBegin(typename std::map<T, bool>::const_iterator point) { return !point->second; }

    std::map<T, bool> m_points; // boundary points; false begins a range, true ends one
};

template <typename T> dvrAreaSet<T> operator|(dvrAreaSet<T> const& left, dvrAreaSet<T> const& right)
{
    dvrAreaSet<T> result(left);
    result |= right;
    return result;
}

template <typename T> dvrAreaSet<T> operator&(dvrAreaSet<T> const& left, dvrAreaSet<T> const& right)
{
    dvrAreaSet<T> result(left);
    result &= right;
    return result;
}

// "(" then each range as "begin - end", separated by ",", then ")": (-5 - 0,5 - 10); () when empty.
template <typename T> std::ostream& operator<<(std::ostream& out, dvrAreaSet<T> const& set)
{
    out << "(";
    bool first = true;
    for (auto const& [begin, end] : set.ranges()) {
        if (!first)
            out << ",";
        out << begin << " - " << end;
        first = false;
    }
    return out << ")";
}
