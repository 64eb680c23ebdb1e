// The log throttle writes one line of a kind a minute and counts the ones it leaves out.
#include "tools/log_throttle.h"

#include "tools/steady_clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <string>

namespace {

using std::chrono::milliseconds;

TEST(LogThrottleWritesAKindOnceAMinuteWithTheCountLeftOut)
{
    dvr::ManualSteadyClock clock;
    dvrLogThrottle throttle;
    std::uint64_t leftOut = 99;
    CHECK(throttle.admit("decoding", leftOut));
    CHECK_EQUAL(0u, leftOut);
    for (int i = 0; i < 5; ++i)
        CHECK(!throttle.admit("decoding", leftOut));
    // Another kind has its own minute.
    CHECK(throttle.admit("size", leftOut));
    clock.advance(milliseconds(dvrLogThrottle::intervalMs - 1));
    CHECK(!throttle.admit("decoding", leftOut));
    clock.advance(milliseconds(1));
    CHECK(throttle.admit("decoding", leftOut));
    CHECK_EQUAL(6u, leftOut);
    // The count starts again after each line written.
    clock.advance(milliseconds(dvrLogThrottle::intervalMs));
    CHECK(throttle.admit("decoding", leftOut));
    CHECK_EQUAL(0u, leftOut);

    CHECK_EQUAL(std::string("Frame decoding failed"), dvrLogThrottle::withLeftOut("Frame decoding failed", 0));
    CHECK_EQUAL(std::string("Frame decoding failed (1 more line like it left out since the last)"),
                dvrLogThrottle::withLeftOut("Frame decoding failed", 1));
}

// A source that makes up a new kind with every line cannot grow the table: kinds past the bound
// share one minute.
TEST(LogThrottleKindsAreBounded)
{
    dvr::ManualSteadyClock clock;
    dvrLogThrottle throttle;
    std::uint64_t leftOut = 0;
    for (std::size_t i = 0; i < dvrLogThrottle::maxKinds; ++i)
        CHECK(throttle.admit("kind " + std::to_string(i), leftOut));
    CHECK(throttle.admit("one more", leftOut));
    CHECK(!throttle.admit("and another", leftOut));
    CHECK(!throttle.admit("kind 0", leftOut));
}

} // namespace
