// Timing runs: registration, the timed loop and the line each run prints.
#include "runtime/speed_test.h"

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <iostream>

namespace performance {

namespace {

std::vector<SpeedTest*>& runs()
{
    static auto* const list = new std::vector<SpeedTest*>;
    return *list;
}

} // namespace

void SpeedTest::run()
{
    doInit();
    auto const wallStart = std::chrono::system_clock::now();
    std::clock_t const cpuStart = std::clock();
    for (int i = 0; i < m_repeatCount; ++i)
        doRun();
    auto const wallEnd = std::chrono::system_clock::now();
    std::clock_t const cpuEnd = std::clock();
    doDeinit();

    std::int64_t const wallNanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wallEnd - wallStart).count();
    std::int64_t const wallMs = wallNanoseconds / 1000000;
    long const cpuMs = static_cast<long>((cpuEnd - cpuStart) / (CLOCKS_PER_SEC / 1000));
    std::cout << "Performance " << m_repeatCount << " x [" << (m_name ? m_name : "") << "]: " << wallMs << " ms | "
              << cpuMs << " ms (CPU)\n";
    std::cout.flush();
}

Adder::Adder(SpeedTest* test, int repeatCount, char const* name) : Adder(test, repeatCount, name, runs())
{
}

Adder::Adder(SpeedTest* test, int repeatCount, char const* name, std::vector<SpeedTest*>& list)
{
    test->m_repeatCount = repeatCount;
    test->m_name = name;
    list.push_back(test);
}

std::vector<SpeedTest*> const& registeredRuns()
{
    return runs();
}

void runPerformanceTests(wxString const& name, std::vector<SpeedTest*> const& tests)
{
    for (SpeedTest* test : tests) {
        if (!name.empty() && wxString(test->name() ? test->name() : "", wxConvLibc) != name)
            continue;
        test->run();
    }
}

} // namespace performance

void runPerformanceTests(wxString const& name)
{
    performance::runPerformanceTests(name, performance::registeredRuns());
}
