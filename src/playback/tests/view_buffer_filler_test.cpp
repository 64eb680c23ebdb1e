// Tests of the view's buffer fillers: one per record source, the window they keep around the playback
// time and what they query, a query that a seek interrupts, and a view that goes while they work.
#include "playback/view_buffer_filler.h"

#include "playback/link_playback.h"
#include "playback/tests/view_fixture.h"
#include "playback/view.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "tools/clock.h"
#include "tools/steady_clock.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using dvr::testing::eventually;
using playback_fixture::camera;
using playback_fixture::SchedulerFixture;
using playback_fixture::ScriptedIndex;
using playback_fixture::start;

namespace {

dvrRecordSource folder(char const* path)
{
    return dvrRecordSource(dvr::UString(), dvr::UString::fromUTF8(path));
}

dvrRecordSource remote(char const* link)
{
    return dvrRecordSource(dvr::UString::fromUTF8(link), dvr::UString());
}

// Links as a view sees them: "slow" plays its recordings recompressed; every link counts the users
// of its frame cache.
class Links : public dvr::LinkPlayback {
public:
    bool playsRecompressed(dvr::UString const& location) override { return location.getUTF8() == "slow"; }
    void requireFrameCache(dvr::UString const& location, bool require, void const* requester) override
    {
        std::lock_guard lock(m_lock);
        std::set<void const*>& users = m_users[location.getUTF8()];
        if (require)
            users.insert(requester);
        else
            users.erase(requester);
    }
    std::size_t users(std::string const& location)
    {
        std::lock_guard lock(m_lock);
        return m_users[location].size();
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::set<void const*>> m_users;
};

using Window = std::pair<std::int64_t, std::int64_t>;

struct FillerFixture {
    FillerFixture()
    {
        view.setPlaybackState(0);
        view.seekTo(dvrTime(1000, 0));
    }
    // Waits until the camera received an index for the window.
    bool merged(playback_fixture::ScriptedCamera const& shown, Window const& window)
    {
        return eventually("the window " + std::to_string(window.first) + ".." + std::to_string(window.second),
                          [&] { return shown.mergedWindow() == window; });
    }

    dvr::FixedClock clock{start};
    ScriptedIndex index;
    dvrView view;
};

} // namespace

SUITE(PlaybackViewBufferFiller)
{
    TEST_FIXTURE(FillerFixture, TheWindowFollowsThePlaybackTimeAndOnlyTheMissingPartIsQueried)
    {
        index.record({989, 995, 1009, 1010, 1020, 3595});
        auto const shown = camera(1, {}, folder("/a"));
        view.addCamera(shown);
        // A new filler at 1000 s fills [990 s, 1010 s).
        REQUIRE CHECK(merged(*shown, {990000, 1010000}));
        CHECK_EQUAL(2u, shown->mergedRows()->size());

        struct Step {
            dvrTime seek;
            Window window;
            std::vector<Window> queries; // all so far
        };
        Step const steps[] = {
            // Within 2 s of neither edge: nothing is queried, and with 1008.5 s the end moves on.
            {dvrTime(1005, 0), {990000, 1010000}, {{990000, 1010000}}},
            {dvrTime(1008, 500), {990000, 1018500}, {{990000, 1010000}, {1010000, 1018500}}},
            // The begin lies more than 20 s behind: trimmed to 10 s.
            {dvrTime(1016, 600), {1006600, 1026600}, {{990000, 1010000}, {1010000, 1018500}, {1018500, 1026600}}},
            // Far away: the window starts over.
            {dvrTime(3600, 0),
             {3590000, 3610000},
             {{990000, 1010000}, {1010000, 1018500}, {1018500, 1026600}, {3590000, 3610000}}},
        };
        for (Step const& step : steps) {
            std::string const name = std::to_string(step.seek.toMilliSeconds());
            if (step.seek == dvrTime(1005, 0)) {
                view.seekTo(step.seek);
                CHECK_CASE(name, eventually([&] { return shown->getTime() == step.seek; }));
                continue;
            }
            view.seekTo(step.seek);
            CHECK_CASE(name, merged(*shown, step.window));
            CHECK_CASE(name, index.queries() == step.queries);
        }
        // Old rows outside the trimmed window went; the rows of the window stayed.
        CHECK_EQUAL(1u, shown->mergedRows()->size());
    }

    TEST_FIXTURE(FillerFixture, ASeekOutOfTheWindowInterruptsTheQuery)
    {
        auto const shown = camera(1, {}, folder("/a"));
        view.addCamera(shown);
        REQUIRE CHECK(merged(*shown, {990000, 1010000}));
        index.hold(true);
        view.seekTo(dvrTime(5000, 0));
        REQUIRE CHECK(eventually([&] { return index.queries().size() == 2; }));
        view.seekTo(dvrTime(7000, 0));
        REQUIRE CHECK(eventually([&] { return index.queries().size() == 3; }));
        index.hold(false);
        CHECK(merged(*shown, {6990000, 7010000}));
        CHECK((index.queries() == std::vector<Window>{{990000, 1010000}, {4990000, 5010000}, {6990000, 7010000}}));
    }

    // A filler of a remote recorder's source has its link keep the frame cache of the newest frames
    // while it lives; a link that plays recompressed gets no filler at all.
    TEST_FIXTURE(FillerFixture, RemoteSourcesKeepTheirLinksFrameCacheUnlessPlayedRecompressed)
    {
        dvr::Installed<dvr::LinkPlayback, Links> links;
        auto const fast = camera(1, {}, remote("fast"));
        auto const slow = camera(2, {}, remote("slow"));
        view.addCamera(fast);
        view.addCamera(slow);
        CHECK((view.getFillerSources() == std::vector<dvrRecordSource>{remote("fast")}));
        CHECK_EQUAL(1u, links.users("fast"));
        CHECK_EQUAL(0u, links.users("slow"));
        view.removeCamera(fast);
        CHECK(view.getFillerSources().empty());
        CHECK_EQUAL(0u, links.users("fast"));
    }

    TEST_FIXTURE(FillerFixture, OneFillerPerRecordSource)
    {
        auto const a = camera(1, {}, folder("/a"));
        auto const b = camera(2, {}, folder("/b"));
        auto const b2 = camera(3, {}, folder("/b"));
        view.addCamera(b);
        view.addCamera(a);
        CHECK((view.getFillerSources() == std::vector<dvrRecordSource>{folder("/b"), folder("/a")}));
        std::vector<dvrRecordSource> sources{folder("/z")};
        view.getRecordSources(sources);
        CHECK((sources == std::vector<dvrRecordSource>{folder("/z"), folder("/a"), folder("/b")}));
        view.getPrivateRecordSources(sources);
        CHECK((sources == std::vector<dvrRecordSource>{folder("/b"), folder("/a")}));

        REQUIRE CHECK(merged(*b, {990000, 1010000}));
        // A new camera of a source with a filler receives that filler's index without a seek.
        view.addCamera(b2);
        CHECK(merged(*b2, {990000, 1010000}));
        CHECK_EQUAL(2u, view.getFillerSources().size());

        view.removeCamera(b);
        view.removeCamera(b2);
        CHECK((view.getFillerSources() == std::vector<dvrRecordSource>{folder("/a")}));
        view.removeCameras();
        CHECK(view.getFillerSources().empty());
    }

    TEST_FIXTURE(FillerFixture, AConnectionThatServedIsKeptUntilAQueryIsInterrupted)
    {
        index.setReusable(true);
        auto const shown = camera(1, {}, folder("/a"));
        view.addCamera(shown);
        REQUIRE CHECK(merged(*shown, {990000, 1010000}));
        view.seekTo(dvrTime(3600, 0));
        REQUIRE CHECK(merged(*shown, {3590000, 3610000}));
        CHECK_EQUAL(1, index.opens());

        index.hold(true);
        view.seekTo(dvrTime(5000, 0));
        REQUIRE CHECK(eventually([&] { return index.queries().size() == 3; }));
        view.seekTo(dvrTime(7000, 0));
        REQUIRE CHECK(eventually([&] { return index.queries().size() == 4; }));
        index.hold(false);
        CHECK(merged(*shown, {6990000, 7010000}));
        // The interrupted connection is not used again.
        CHECK_EQUAL(2, index.opens());
    }

    // A source that keeps failing (here its frame cache cannot be asked) is logged once per pause, the
    // pause doubles, a seek does not cut it short and the view's end does.
    TEST(AFillerWhoseSourceKeepsFailingPausesAndStillEndsAtOnce)
    {
        class FailingIndex final : public dvr::ViewIndex {
        public:
            std::unique_ptr<Connection> open(dvrRecordSource const&) override { return nullptr; }
            dvrSharedObject<dvrFrameCache const> frameCache(dvrRecordSource const&) override
            {
                throw std::runtime_error("no frame cache");
            }

        private:
            dvr::ScopedService<dvr::ViewIndex> const m_installed{this};
        };
        // Lines logged on other threads reach the target through this one.
        auto const logged = [](dvr::testing::LogCapture const& log, char const* text) {
            wxLog::FlushActive();
            return log.contains(text);
        };
        auto const failures = [](dvr::testing::LogCapture const& log) {
            wxLog::FlushActive();
            std::size_t count = 0;
            for (auto const& message : log.messages())
                count += message.text.find("no frame cache; trying again in") != std::string::npos;
            return count;
        };

        wxLog::FlushActive(); // what earlier tests' threads logged goes to the earlier target
        dvr::testing::LogCapture log;
        dvr::ManualSteadyClock steady;
        dvr::FixedClock clock(start);
        FailingIndex index;
        auto* const view = new dvrView;
        view->setPlaybackState(0);
        view->addCamera(camera(1, {}, folder("/a")));
        REQUIRE CHECK(eventually([&] { return logged(log, "no frame cache; trying again in 100 ms"); }));
        for (int second = 1; second <= 3; ++second)
            view->seekTo(start + dvrTime(second));
        steady.advance(std::chrono::milliseconds(100));
        REQUIRE CHECK(eventually([&] { return logged(log, "no frame cache; trying again in 200 ms"); }));
        // The clock stands still: only the end of the view can end this pause.
        delete view;
        CHECK_EQUAL(2u, failures(log));
    }

    // Under the thread checker: the view goes while its filler waits in a query and its seek thread plays.
    TEST_FIXTURE(SchedulerFixture, AViewGoesWhileItsFillerAndSeekThreadRun)
    {
        dvr::FixedClock clock(start);
        ScriptedIndex index;
        index.hold(true);
        for (int round = 0; round < 10; ++round) {
            auto* const view = new dvrView;
            view->setPlaybackState(0);
            view->seekTo(start - dvrTime(60));
            view->setFps(1000);
            view->addCamera(camera(1, {}, folder("/a")));
            view->addCamera(camera(2, {}, folder("/b")));
            view->setPlaybackState(2);
            CHECK(eventually([&] { return index.queries().size() >= static_cast<std::size_t>(2 * round + 2); }));
            delete view;
        }
    }
}
