// The replaceable steady clock behind dvrSteadyClock::now().
#include "tools/steady_clock.h"

#include <atomic>

namespace {

dvrSteadyClock::time_point systemSteadyNow()
{
    return std::chrono::steady_clock::now();
}

std::atomic<dvrSteadyClock::Source> g_steadySource{&systemSteadyNow};
// The time of the manual clock in force, in ticks of dvrSteadyClock::duration. Static, so a thread
// that reads the clock as a manual clock ends still finds it.
std::atomic<dvrSteadyClock::duration::rep> g_manualTicks{0};

dvrSteadyClock::time_point manualNow()
{
    return dvrSteadyClock::time_point(dvrSteadyClock::duration(g_manualTicks.load()));
}

} // namespace

dvrSteadyClock::time_point dvrSteadyClock::now()
{
    return g_steadySource.load()();
}

std::int64_t dvrSteadyClock::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
}

dvrSteadyClock::Source dvrSteadyClock::replace(Source source)
{
    return g_steadySource.exchange(source != nullptr ? source : &systemSteadyNow);
}

namespace dvr {

ManualSteadyClock::ManualSteadyClock(std::int64_t startMs)
    : m_outerTicks(g_manualTicks.exchange(
          std::chrono::duration_cast<dvrSteadyClock::duration>(std::chrono::milliseconds(startMs)).count())),
      m_previous(dvrSteadyClock::replace(&manualNow))
{
}

ManualSteadyClock::~ManualSteadyClock()
{
    dvrSteadyClock::replace(m_previous);
    g_manualTicks.store(m_outerTicks);
}

void ManualSteadyClock::advance(dvrSteadyClock::duration step)
{
    g_manualTicks.fetch_add(step.count());
}

dvrSteadyClock::time_point ManualSteadyClock::get() const
{
    return manualNow();
}

} // namespace dvr
