// dvr::Statistic: a named process-wide counter with a unit and a per-second rate; dvr::GlobalStatistics:
// the one table of them all, by name.
#pragma once

#include "runtime/signal.h"
#include "text/ustring.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

namespace dvr {

// A named counter, usually a static object of the source file whose code changes it: it registers
// itself in the process-wide table when constructed and leaves it when destroyed. Every change of the
// value raises `changed`; the rate of change per second over the last four whole seconds is computed
// on demand from one sum of changes per wall-clock second (the replaceable clock of tools/clock.h).
//
// Any thread may change and read it; its lock serialises changes and rate computations. Signals are
// raised after the lock is released, on the thread that made the change. The name and the unit never
// change, but their cached views (getURL, the wxString form) are built on use, so a reader that needs
// them on several threads copies the text first.
class Statistic {
public:
    // Signed 64-bit. Changes wrap around at the ends of its range instead of overflowing.
    using ValType = long long;
    static_assert(sizeof(ValType) == 8);

    // Stores name, unit (empty: no unit) and the initial value without raising `changed` or recording
    // a sample, registers in the table (replacing there a statistic registered earlier under the same
    // name, which stays alive) and raises the table's `added`.
    Statistic(UString const& name, UString const& unit, long long const& initial);
    // Removes the table entry of the name, whichever statistic it points to, raises the table's
    // `deleted`, then disconnects every slot of `changed`, waiting for calls in flight.
    ~Statistic();
    Statistic(Statistic const&) = delete;
    Statistic& operator=(Statistic const&) = delete;

    Statistic& operator=(long long const& value);
    Statistic& operator+=(long long const& delta);
    Statistic& operator-=(long long const& delta);

    // The only place where the value changes: value is a delta to add when isDelta, else the new
    // value. A delta of 0, or a new value equal to the current one, is no change: nothing is recorded
    // and nothing is raised.
    void doSetValue(long long const& value, bool isDelta);

    ValType get() const;
    operator ValType() const { return get(); } // NOLINT(google-explicit-constructor): reads as a number

    UString const& getName() const { return m_name; }
    UString const& getUnit() const { return m_unit; }

    // The change per second: the rounded mean of the last four complete seconds, or of the fewer
    // samples still inside them when the last change is 2 to 4 seconds old; 0 before the first change
    // and from 5 seconds after the last one.
    ValType calcSpeed() const;

private:
    // Adds delta to the sample of the current second, moving the samples on to it first.
    void recordSample(ValType delta);

    mutable std::mutex m_lock;
    ValType m_value;
    UString m_name;
    UString m_unit;
    // Sums of the changes per second, oldest first: empty until the first change, then always 5.
    std::deque<ValType> m_samples;
    // The second (since 1970) of the newest sample.
    std::int32_t m_sampleTime;

public:
    // Raised with this statistic after every change of its value. Connecting to it does not change
    // the statistic, so it may be done through a const reference.
    mutable Signal<Statistic const&> changed;
};

// The process-wide table of statistics by name, in byte order of the names. Created on first use,
// inside the first statistic's construction, so statistics of every source file may register during
// static initialisation in any order, and destroyed after all of them at exit. It does not own the
// statistics. Any thread may use it.
class GlobalStatistics {
public:
    GlobalStatistics(GlobalStatistics const&) = delete;
    GlobalStatistics& operator=(GlobalStatistics const&) = delete;

    // The one table, created by the first call (thread-safe).
    static GlobalStatistics& getAlterable();

    // Calls visit(Statistic const&) for every registered statistic in name order, holding the table's
    // lock: the visitor may read the statistics (value, rate) but must not construct or destroy one.
    template <typename Visitor> void forEach(Visitor&& visit) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto const& entry : m_table)
            visit(static_cast<Statistic const&>(*entry.second));
    }

private:
    friend class Statistic;

    GlobalStatistics() = default;
    ~GlobalStatistics() = default;

    std::map<UString, Statistic*> m_table;
    mutable std::mutex m_lock;

public:
    // Raised with every newly constructed statistic, after it has entered the table.
    Signal<Statistic const&> added;
    // Raised with every statistic being destroyed, after it has left the table.
    Signal<Statistic const&> deleted;
};

} // namespace dvr
