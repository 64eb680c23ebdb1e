// Tests of the view's seek thread: gap jumps found by the seek task, playback states as clients write
// them, pacing when the wall clock is set back, and ending the thread before a derived view goes.
#include "playback/view_seek_thread.h"

#include "playback/session.h"
#include "playback/tests/view_fixture.h"
#include "playback/view.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

using dvr::testing::eventually;
using playback_fixture::camera;
using playback_fixture::SchedulerFixture;
using playback_fixture::start;

namespace {

// A view that answers one of its virtual operations itself, as the web and protocol views of other
// programs do; it ends the seek thread first, as every derived view must.
class CountingView final : public dvrView {
public:
    ~CountingView() override { stopSeeking(); }
    bool isBuffering() const override
    {
        ++bufferingAsked;
        return dvrView::isBuffering();
    }
    mutable std::atomic<int> bufferingAsked{0};
};

// A view that sets the clock back by an hour once asked, the next time its seek thread asks whether it
// buffers: right before the thread reads the clock for its step.
class ClockSettingView final : public dvrView {
public:
    explicit ClockSettingView(dvr::FixedClock& clock) : m_clock(clock) {}
    ~ClockSettingView() override { stopSeeking(); }
    bool isBuffering() const override
    {
        if (setBack.exchange(false))
            m_clock.advance(-dvrTime(3600));
        return dvrView::isBuffering();
    }
    mutable std::atomic<bool> setBack{false};

private:
    dvr::FixedClock& m_clock;
};

} // namespace

SUITE(PlaybackSeekThread)
{
    // Recorded: [1000, 1010) and [2000, 2010), and one second much later, past several hours of gap.
    TEST_FIXTURE(SchedulerFixture, GapSearchesJumpOnlyOutOfAGap)
    {
        lookups.record(dvrAreaSet<long>(1000, 1010) | dvrAreaSet<long>(2000, 2010) | dvrAreaSet<long>(100000, 100001));
        dvrView view;
        view.addCamera(camera(1));
        struct Case {
            char const* name;
            long second;
            int direction;
            std::optional<std::int64_t> targetMs; // none: no jump
        };
        Case const cases[] = {
            {"forward inside a recording", 1005, 1, std::nullopt},
            {"forward at the first second of a gap", 1010, 1, 2000000},
            {"forward deep in a gap", 1500, 2, 2000000},
            {"forward across hours", 2500, 1, 100000000},
            {"forward after the last recording", 100005, 1, std::nullopt},
            {"backward inside a recording", 2005, -1, std::nullopt},
            {"backward at the last second of a gap", 1999, -1, 1009999},
            {"backward deep in a gap", 1500, -32, 1009999},
            {"backward before the first recording", 900, -1, std::nullopt},
            {"no direction", 1500, 0, std::nullopt},
        };
        for (Case const& c : cases) {
            dvrViewSeekThread seeker(view);
            dvrTime target;
            // The first call only starts the search; the answer serves the calls after it.
            CHECK_CASE(c.name, !seeker.needToJump(c.second, c.direction, target));
            CHECK_CASE(c.name, c.direction != 0 || !seeker.isSearching());
            CHECK_CASE(c.name, eventually(c.name, [&] { return !seeker.isSearching(); }));
            bool const jumps = seeker.needToJump(c.second, c.direction, target);
            CHECK_CASE_EQUAL(c.name, c.targetMs.has_value(), jumps);
            if (jumps && c.targetMs)
                CHECK_CASE_EQUAL(c.name, *c.targetMs, target.toMilliSeconds());
        }
    }

    TEST_FIXTURE(SchedulerFixture, SeekingToTheBeginningFindsTheFirstRecordedSecond)
    {
        dvrView view;
        view.setPlaybackState(0);
        view.seekTo(dvrTime(5000, 300));
        view.seekToBegin();
        CHECK_EQUAL(5000300, view.getExactTime().toMilliSeconds()); // no camera, nothing recorded
        view.addCamera(camera(1));
        view.seekToBegin();
        CHECK_EQUAL(5000300, view.getExactTime().toMilliSeconds());
        lookups.record(dvrAreaSet<long>(4000, 4010) | dvrAreaSet<long>(1000, 1010));
        view.seekToBegin();
        CHECK_EQUAL(1000000, view.getExactTime().toMilliSeconds());
    }

    TEST_FIXTURE(SchedulerFixture, AStaleSearchIsReplacedAndASearchInFlightServes)
    {
        lookups.record(dvrAreaSet<long>(1000, 1010) | dvrAreaSet<long>(2000, 2010));
        dvrView view;
        view.addCamera(camera(1));
        dvrViewSeekThread seeker(view);
        dvrTime target;
        CHECK(!seeker.needToJump(1500, 1, target));
        CHECK(eventually([&] { return !seeker.isSearching(); }));
        // The answer from 1499 covers every later second of the gap.
        CHECK(seeker.needToJump(1800, 1, target));
        CHECK_EQUAL(2000000, target.toMilliSeconds());
        // Backward needs a search of its own: from 1801 the last recording ends in 1009.
        CHECK(!seeker.needToJump(1800, -1, target));
        CHECK(eventually([&] { return !seeker.isSearching(); }));
        CHECK(seeker.needToJump(1800, -1, target));
        CHECK_EQUAL(1009999, target.toMilliSeconds());
    }

    // A playing view crosses the gap: once the playing second lies in it, the time jumps to the next
    // recording.
    TEST_FIXTURE(SchedulerFixture, PlayingForwardJumpsOverTheGap)
    {
        lookups.record(dvrAreaSet<long>(1000, 1010) | dvrAreaSet<long>(2000, 2010));
        dvr::FixedClock clock(start);
        dvrView view;
        view.addCamera(camera(1));
        view.setPlaybackState(0);
        view.seekTo(dvrTime(1009, 500));
        view.setFps(100);
        view.setPlaybackState(4); // 40 ms of recording per 10 ms frame
        CHECK(eventually([&] { return view.getTime() >= 2000; }));
        CHECK(view.getTime() < 2010);
        view.setPlaybackState(0);
    }

    TEST(PlaybackStatesAsWrittenAreLimited)
    {
        struct Case {
            char const* text;
            std::optional<std::int32_t> state;
        };
        Case const cases[] = {
            {"2147483647", dvrView::s_liveState},
            {"0", 0},
            {"1", 1},
            {"2", 2},
            {"-1", -1},
            {"32", 32},
            {"-32", -32},
            {"33", 32},
            {"-33", -32},
            {"2147483646", 32},
            {"-2147483648", -32},
            {"2147483648", std::nullopt},
            {"-2147483649", std::nullopt},
            {"", std::nullopt},
            {"1x", std::nullopt},
            {" 1", std::nullopt},
            {"live", std::nullopt},
        };
        for (Case const& c : cases) {
            std::optional<std::int32_t> const parsed = dvrView::parsePlaybackState(c.text);
            CHECK_CASE_EQUAL(c.text, c.state.has_value(), parsed.has_value());
            if (parsed && c.state)
                CHECK_CASE_EQUAL(c.text, *c.state, *parsed);
        }
        dvr::FixedClock clock(start);
        dvrView view;
        view.setPlaybackState(0);
        for (auto const& [given, kept] :
             {std::pair{100, 32}, {-100, -32}, {-1, -1}, {dvrView::s_liveState, dvrView::s_liveState}}) {
            view.setPlaybackState(given);
            CHECK_CASE_EQUAL(std::to_string(given), kept, view.getPlaybackState());
        }
    }

    // Real time that seems to run backward counts as none: the view keeps its pace instead of waiting
    // for the clock to come back. The clock is set back in the cycle right before the thread reads it,
    // so the time since the last tick is negative.
    TEST(PlayingKeepsItsPaceWhenTheWallClockIsSetBack)
    {
        for (unsigned const fps : {25u, 0u}) {
            std::string const name = "fps " + std::to_string(fps);
            dvr::FixedClock clock(start);
            ClockSettingView view(clock);
            view.setPlaybackState(0);
            dvrTime const from = start - dvrTime(600);
            view.seekTo(from);
            view.setFps(fps);
            view.setPlaybackState(1);
            // Without a frame rate the view follows the clock, so the clock moves on while the test waits.
            auto playedOn = [&](dvrTime const& since) {
                return eventually(
                    name,
                    [&] {
                        clock.advance(dvrTime(0, 5));
                        return view.getExactTime() >= since + dvrTime(1);
                    },
                    std::chrono::seconds(10));
            };
            CHECK_CASE(name, playedOn(from));
            view.setBack = true;
            CHECK_CASE(name, eventually(name, [&] { return !view.setBack.load(); }));
            CHECK_CASE(name, playedOn(view.getExactTime()));
            view.setPlaybackState(0);
        }
    }

    TEST(AStoppedSeekThreadMovesNothing)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        CHECK(eventually([&] { return view.getExactTime() == start; }));
        view.stopSeeking();
        view.stopSeeking();
        clock.advance(dvrTime(5));
        view.releaseDrag(); // a wake-up that no thread hears
        CHECK(view.getExactTime() == start);
    }

    // Under the thread checker: a derived view goes while its seek thread asks it about buffering.
    TEST_FIXTURE(SchedulerFixture, ADerivedViewEndsItsSeekThreadFirst)
    {
        dvr::FixedClock clock(start);
        for (int round = 0; round < 20; ++round) {
            auto* const view = new CountingView;
            view->addCamera(camera(1));
            view->setPlaybackState(0);
            view->seekTo(start - dvrTime(60));
            view->setFps(1000);
            view->setPlaybackState(1);
            CHECK(eventually([&] { return view->bufferingAsked.load() > 2; }));
            delete view;
        }
    }
}
