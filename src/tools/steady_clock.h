// The one place the recorder reads steady time from, and the manual clock tests put in its place.
#pragma once

#include <chrono>
#include <cstdint>

// Steady time: it never jumps when the system time is set, so time-outs, retry pauses, budgets and
// rates measured on it stay as long as they were meant. Wall time for what is stored or shown comes
// from dvrTime::now (tools/clock.h) instead.
//
// A deadline of a blocking wait in the kernel or on a condition variable (a socket poll, a TLS
// handshake, a timed wait) stays on std::chrono::steady_clock, which those waits run on: measured on a
// clock a test holds still, such a wait would never end.
//
// Any thread may read the clock. Replace it only while no other thread depends on it (in tests, around
// the code under test).
class dvrSteadyClock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;
    using Source = time_point (*)();

    static time_point now();
    // now() in whole ms since the clock's own, fixed start: for times kept as plain numbers.
    static std::int64_t nowMs();
    // Makes source the clock and returns the previous source; null restores the system's steady clock.
    static Source replace(Source source);
};

namespace dvr {

// While alive, dvrSteadyClock::now() returns a time that stands still until the test moves it on, so
// time-dependent code is tested without sleeping. Clocks nest: the destructor puts back the clock that
// was in place before, an outer manual clock at the time it showed; advance and get act on the clock in
// force. Made and ended on one thread; the time may be read and moved from any thread.
class ManualSteadyClock {
public:
    // start: the time in ms since the clock's start; far from 0, so no reading looks like "never".
    explicit ManualSteadyClock(std::int64_t startMs = 1'000'000'000);
    ~ManualSteadyClock();
    ManualSteadyClock(ManualSteadyClock const&) = delete;
    ManualSteadyClock& operator=(ManualSteadyClock const&) = delete;

    // Moves the time on. Steady time never goes back and the code under test may rely on that, so a
    // test does not step back.
    void advance(dvrSteadyClock::duration step);
    dvrSteadyClock::time_point get() const;

private:
    dvrSteadyClock::duration::rep m_outerTicks; // the time of the manual clock this one hides, if any
    dvrSteadyClock::Source m_previous;
};

} // namespace dvr
