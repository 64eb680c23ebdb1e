// The replaceable wall clock behind dvrTime::now().
#include "tools/clock.h"

#include <atomic>
#include <cstdint>

#include <sys/time.h>

namespace dvr {

namespace {

std::atomic<ClockFunction> g_clock{&systemClockNow};
// The time of the fixed clock in milliseconds since the epoch.
std::atomic<std::int64_t> g_fixedMillis{0};

dvrTime fixedClockNow()
{
    return dvrTime::convertMillis(g_fixedMillis.load());
}

} // namespace

dvrTime systemClockNow()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return dvrTime(static_cast<std::int32_t>(tv.tv_sec), static_cast<std::uint16_t>(tv.tv_usec / 1000));
}

ClockFunction setClock(ClockFunction clock)
{
    return g_clock.exchange(clock != nullptr ? clock : &systemClockNow);
}

FixedClock::FixedClock(dvrTime start)
{
    g_fixedMillis.store(start.toMilliSeconds());
    m_previous = setClock(&fixedClockNow);
}

FixedClock::~FixedClock()
{
    setClock(m_previous);
}

void FixedClock::set(dvrTime time)
{
    g_fixedMillis.store(time.toMilliSeconds());
}

void FixedClock::advance(dvrTime duration)
{
    g_fixedMillis.fetch_add(duration.toMilliSeconds());
}

dvrTime FixedClock::get() const
{
    return fixedClockNow();
}

} // namespace dvr

dvrTime dvrTime::now()
{
    return dvr::g_clock.load()();
}
