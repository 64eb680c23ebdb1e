// Tests of the animation timer on a clock that the test moves by hand.
#include "text/animation_timer.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

// Ten frames, one pass per second, starting at 1,000,000 ms on a clock the test sets.
struct TimerFixture {
    std::shared_ptr<std::int64_t> clock = std::make_shared<std::int64_t>(1000000);
    std::int64_t const start = *clock;

    dvr::AnimationTimer make(float speed, bool loop, unsigned frames = 10, unsigned cycle = 1000)
    {
        auto time = clock;
        return dvr::AnimationTimer(frames, cycle, speed, loop, [time] { return *time; });
    }
    void at(std::int64_t elapsed) { *clock = start + elapsed; }
};

} // namespace

SUITE(AnimationTimer)
{
    TEST_FIXTURE(TimerFixture, FrameFromElapsedTime)
    {
        struct Case {
            char const* name;
            float speed;
            bool loop;
            std::int64_t elapsed;
            unsigned frame;
        } const cases[] = {
            {"start", 1, true, 0, 0},
            {"2.5 truncates", 1, true, 250, 2},
            {"one pass, loop", 1, true, 1000, 0},
            {"one pass, once", 1, false, 1000, 9},
            {"past one pass, loop", 1, true, 1250, 2},
            {"past one pass, once", 1, false, 1250, 9},
            {"backwards wraps", -1, true, 250, 8},
            {"backwards stands at 0", -1, false, 250, 0},
            {"-0.5 truncates to 0", -1, true, 50, 0},
            {"double speed", 2, true, 250, 5},
            {"clock set back", 1, true, -100, 9},
            {"years later", 1, true, 365LL * 24 * 3600 * 1000 + 300, 3},
        };
        for (Case const& c : cases) {
            at(0);
            dvr::AnimationTimer timer = make(c.speed, c.loop);
            at(c.elapsed);
            CHECK_CASE_EQUAL(c.name, c.frame, timer.getCurrentFrame());
        }
    }

    TEST_FIXTURE(TimerFixture, SpeedChangeKeepsThePosition)
    {
        for (bool loop : {true, false}) {
            at(0);
            dvr::AnimationTimer timer = make(1, loop);
            at(500);
            timer.setSpeed(2);
            CHECK_CASE_EQUAL(loop, 5u, timer.getCurrentFrame());
            at(750);
            CHECK_CASE_EQUAL(loop, loop ? 0u : 9u, timer.getCurrentFrame());
        }
    }

    TEST_FIXTURE(TimerFixture, UnchangedSettingsKeepTheReference)
    {
        // Were the reference reset at 250 ms, frame 2 (from 2.5) would become the reference and the
        // half frame would be lost: at 750 ms the frame would be 6 instead of 7.
        dvr::AnimationTimer timer = make(1, true);
        at(250);
        timer.setSpeed(1);
        timer.setLoop(true);
        at(750);
        CHECK_EQUAL(7u, timer.getCurrentFrame());

        at(250);
        timer.setLoop(false); // a real change resets
        at(750);
        CHECK_EQUAL(7u, timer.getCurrentFrame());
    }

    TEST_FIXTURE(TimerFixture, LoopChangeComputesInTheOldMode)
    {
        dvr::AnimationTimer timer = make(1, true);
        at(1300);
        timer.setLoop(false); // frame 3 in loop mode becomes the reference
        CHECK_EQUAL(3u, timer.getCurrentFrame());
    }

    TEST_FIXTURE(TimerFixture, SetCurrentFrameIsUnchecked)
    {
        for (bool loop : {true, false}) {
            at(0);
            dvr::AnimationTimer timer = make(1, loop);
            at(420);
            timer.setCurrentFrame(23);
            CHECK_CASE_EQUAL(loop, loop ? 3u : 9u, timer.getCurrentFrame());
        }
    }

    TEST_FIXTURE(TimerFixture, DegenerateSettingsGiveAFrameInRange)
    {
        float const nan = std::numeric_limits<float>::quiet_NaN();
        float const inf = std::numeric_limits<float>::infinity();
        struct Case {
            char const* name;
            unsigned frames;
            unsigned cycle;
            float speed;
            bool loop;
        } const cases[] = {
            {"no frames, loop", 0, 1000, 1, true},
            {"no frames", 0, 1000, 1, false},
            {"zero cycle", 10, 0, 1, true},
            {"zero cycle, once", 10, 0, 1, false},
            {"not a number", 10, 1000, nan, true},
            {"infinite speed", 10, 1000, inf, true},
            {"infinitely backwards", 10, 1000, -inf, false},
        };
        for (Case const& c : cases) {
            at(0);
            dvr::AnimationTimer timer = make(c.speed, c.loop, c.frames, c.cycle);
            at(300);
            unsigned const frame = timer.getCurrentFrame();
            CHECK_CASE(c.name, frame == 0 || frame < c.frames);
        }

        // A NaN speed counts as a change every time, and a real speed afterwards works again.
        at(0);
        dvr::AnimationTimer timer = make(nan, true);
        timer.setSpeed(nan);
        timer.setSpeed(1);
        at(300);
        CHECK_EQUAL(3u, timer.getCurrentFrame());
    }
}
