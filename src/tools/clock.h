// The one place the recorder reads the wall clock from, and the fixed clock tests put in its place.
#pragma once

#include "tools/time.h"

namespace dvr {

// A source of the current wall-clock time.
using ClockFunction = dvrTime (*)();

// The system's wall clock (gettimeofday): seconds since the epoch (UTC) and the microseconds
// divided by 1000, truncated. It follows changes of the system time and is not monotonic.
dvrTime systemClockNow();

// Makes clock the source of dvrTime::now() and returns the previous source; a null clock restores
// the system clock. Any thread may read the clock; replace it only while no other thread depends on it
// (in tests, around the code under test).
ClockFunction setClock(ClockFunction clock);

// While alive, dvrTime::now() returns a time the test sets and advances instead of the system time,
// so time-dependent code is tested without sleeping. One at a time; the destructor puts back the
// clock that was in place before. The time may be read from any thread.
class FixedClock {
public:
    explicit FixedClock(dvrTime start);
    ~FixedClock();
    FixedClock(FixedClock const&) = delete;
    FixedClock& operator=(FixedClock const&) = delete;

    void set(dvrTime time);
    // Moves the time on by a duration (negative to go back).
    void advance(dvrTime duration);
    dvrTime get() const;

private:
    ClockFunction m_previous = nullptr;
};

} // namespace dvr
