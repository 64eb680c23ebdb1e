// Tests of the playback view and its session: the shared playback state, the camera list, frame
// jumps on the seek thread, leaving live, and waiting for the cameras, with a scripted camera.
#include "playback/session.h"
#include "playback/tests/view_fixture.h"
#include "playback/view.h"
#include "playback/view_seek_thread.h"
#include "playback/view_streams.h"
#include "records/frame_link.h"

#include "runtime/observer.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using dvr::testing::eventually;

namespace {

using playback_fixture::camera;
using playback_fixture::SchedulerFixture;
using playback_fixture::ScriptedCamera;
using playback_fixture::start;

class FlagCounter : public dvrObserver {
public:
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag == DVR_NOTIFY_VIEW_CAMERAS)
            ++cameraChanges;
        if (flag == DVR_NOTIFY_VIEW_TIME)
            ++timeChanges;
    }
    std::atomic<int> cameraChanges{0};
    std::atomic<int> timeChanges{0};
};

// Camera rights that deny the cameras listed, at this recorder's own store.
class CameraRights final : public dvr::FrameReadingServices {
public:
    std::unique_ptr<dvr::FrameLink> findLink(dvr::UString const&) override { return nullptr; }
    std::optional<int> getPermittedSeconds(dvr::UString const&) override { return std::nullopt; }
    bool hasCamRights(dvr::UString const& device, dvrCameraID camera) override
    {
        std::lock_guard const lock(m_lock);
        asked.emplace_back(device, camera);
        return std::find(denied.begin(), denied.end(), camera) == denied.end();
    }
    std::vector<dvrCameraID> denied;                         // set before use
    std::vector<std::pair<dvr::UString, dvrCameraID>> asked; // guarded by m_lock

private:
    std::mutex m_lock;
    dvr::ScopedService<dvr::FrameReadingServices> const m_installed{this};
};

} // namespace

SUITE(PlaybackSession)
{
    TEST(FreshSessionIsLiveAtItsMakingTime)
    {
        dvr::FixedClock clock(start);
        dvrSession session;
        CHECK_EQUAL(dvrSession::liveState, session.getPlaybackState());
        CHECK_EQUAL(dvrSession::liveState, session.getPreviousPlaybackState());
        CHECK_EQUAL(1, session.getSpeed());
        CHECK(session.getLiveMode());
        CHECK(!session.isDragging());
        CHECK(session.getTime() == start);
    }

    TEST(SettersFollowTheLiveRules)
    {
        struct Case {
            char const* name;
            std::int32_t stateBefore;
            bool drag;           // grab, set the time, release
            std::int64_t offset; // ms from the clock
            std::int32_t stateAfter;
        };
        Case const cases[] = {
            {"past while live plays forward", dvrSession::liveState, false, -3600000, 1},
            {"future while live stays live", dvrSession::liveState, false, 60000, dvrSession::liveState},
            {"past while paused stays paused", 0, false, -3600000, 0},
            {"drag released near the present goes live", 0, true, -500, dvrSession::liveState},
            {"drag released in the past from live plays", dvrSession::liveState, true, -10000, 1},
            {"drag released in the past keeps a pause", 0, true, -10000, 0},
        };
        for (Case const& c : cases) {
            dvr::FixedClock clock(start);
            dvrSession session;
            session.setPlaybackState(c.stateBefore);
            dvrTime const target = dvrTime::convertMillis(start.toMilliSeconds() + c.offset);
            if (c.drag) {
                session.setDragging(true);
                session.setTime(target);
                CHECK_CASE_EQUAL(c.name, c.stateBefore, session.getPlaybackState());
                CHECK_CASE_EQUAL(c.name, c.offset >= 0, session.getLiveMode());
                session.setDragging(false);
            } else {
                session.setTime(target);
            }
            CHECK_CASE_EQUAL(c.name, c.stateAfter, session.getPlaybackState());
            CHECK_CASE(c.name, session.getTime() == target);
        }
    }

    TEST(PreviousStateAndPendingJump)
    {
        dvr::FixedClock clock(start);
        dvrSession session;
        session.setPlaybackState(1);
        session.setPlaybackState(2);
        CHECK_EQUAL(1, session.getPreviousPlaybackState());
        session.seekNext(FORWARD);
        CHECK_EQUAL(1, session.getSeekNext());
        CHECK_EQUAL(dvrSession::liveState, session.getPreviousPlaybackState());
        session.seekNext(BACKWARD);
        CHECK_EQUAL(-1, session.getSeekNext());
        CHECK_EQUAL(2, session.getSpeed());
    }
}

SUITE(PlaybackView)
{
    TEST(NewViewIsLiveWithoutCameras)
    {
        dvrView view;
        CHECK_EQUAL(dvrView::s_liveState, view.getPlaybackState());
        CHECK(view.getLiveMode());
        CHECK_EQUAL(1, view.getSpeed());
        CHECK_EQUAL(0u, view.getFps());
        CHECK(view.getCameras()->empty());
        CHECK(!view.isAtEnd());
        CHECK(!view.isAtBeginning());
        CHECK(!view.isBuffering());
        int speed = 100;
        dvrView::adjustSpeed(speed);
        CHECK_EQUAL(32, speed);
        speed = -100;
        dvrView::adjustSpeed(speed);
        CHECK_EQUAL(-32, speed);
    }

    TEST(CamerasAddedAndRemovedNotifyOncePerChange)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        FlagCounter counter;
        view.addObserver(&counter, DVR_NOTIFY_VIEW_CAMERAS);
        auto const first = camera(1);
        auto const second = camera(2);
        CHECK(view.addCamera(first));
        CHECK(!view.addCamera(first));
        CHECK(!view.addCamera(dvrView::Camera()));
        CHECK(view.addCamera(second));
        CHECK_EQUAL(2, counter.cameraChanges.load());
        CHECK(first->getTime() == view.getExactTime());
        CHECK(view.getCamera(dvrCameraID(2, 0)) == second);
        CHECK(!view.getCamera(dvrCameraID(3, 0)));

        first->atEnd = true;
        CHECK(!view.isAtEnd());
        second->atEnd = true;
        CHECK(view.isAtEnd());

        CHECK(view.removeCamera(first));
        CHECK(!view.removeCamera(first));
        CHECK_EQUAL(1u, view.getCameras()->size());
        CHECK(view.removeCameras());
        CHECK(!view.removeCameras());
        CHECK_EQUAL(4, counter.cameraChanges.load());

        view.setAreaSearch(true);
        view.setAreaSearch(true);
        CHECK(view.getAreaSearch());
        CHECK_EQUAL(5, counter.cameraChanges.load());
        view.removeObservers(&counter);
    }

    // A camera's own search change (area search, search area, the audio it buffers) is passed on while
    // the camera is in the view, and no longer once it was removed.
    TEST(TheCamerasSearchChangesReachTheViewsObservers)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        auto const first = camera(1);
        auto const second = camera(2);
        view.addCamera(first);
        view.addCamera(second);
        FlagCounter counter;
        view.addObserver(&counter, DVR_NOTIFY_VIEW_CAMERAS);
        first->changeSearch();
        second->changeSearch();
        CHECK_EQUAL(2, counter.cameraChanges.load());
        view.removeCamera(first);
        CHECK_EQUAL(3, counter.cameraChanges.load());
        first->changeSearch();
        CHECK_EQUAL(3, counter.cameraChanges.load());
        view.removeCameras();
        second->changeSearch();
        CHECK_EQUAL(4, counter.cameraChanges.load());
        view.removeObservers(&counter);
    }

    TEST(FindCameraOnlyFindsTheCamerasTheLoginMaySee)
    {
        CameraRights rights;
        rights.denied = {dvrCameraID(2, 0)};
        dvrView view;
        auto const allowed = camera(1);
        auto const denied = camera(2);
        view.addCamera(allowed);
        view.addCamera(denied);
        CHECK(view.findCamera(1, 0) == allowed);
        CHECK(!view.findCamera(2, 0));
        CHECK(!view.findCamera(3, 0));
        CHECK(view.getCamera(dvrCameraID(2, 0)) == denied); // the plain lookup asks no rights
        REQUIRE CHECK_EQUAL(3u, rights.asked.size());
        CHECK(rights.asked[1].first.empty()); // this recorder's own cameras
        CHECK(rights.asked[1].second == dvrCameraID(2, 0));
    }

    // The seek thread writes into the context it holds; the view hears those writes whether or not the
    // session has published the context, and paces the time only while the session is master.
    TEST(TheViewHearsItsContextChangedInPlaceAndPacesOnlyAMasterSession)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        FlagCounter counter;
        view.addObserver(&counter, DVR_NOTIFY_VIEW_TIME);
        view.pauseSeeker();
        dvrSharedObject<dvrSession> const session = view.getSession();
        // The fallback of a fresh session is no member of it: only the view's own observing hears it.
        session->getContext()->m_time.setValue(start - dvrTime(60, 0));
        CHECK_EQUAL(1, counter.timeChanges.load());
        CHECK(view.getExactTime() == start - dvrTime(60, 0));
        view.setPlaybackState(0);
        dvrSharedObject<dvrPlaybackContext> const published = session->getContext();
        published->m_time.setValue(start - dvrTime(30, 0));
        CHECK_EQUAL(2, counter.timeChanges.load());
        CHECK(view.getExactTime() == start - dvrTime(30, 0));

        session->setMaster(false);
        CHECK(!view.isMaster());
        view.resumeSeeker();
        view.setFps(100);
        view.setPlaybackState(1);
        CHECK(view.getExactTime() == start - dvrTime(30, 0));
        // Becoming master again wakes the idle thread, which plays 10 ms a frame.
        session->setMaster(true);
        CHECK(view.isMaster());
        CHECK(eventually([&] { return start - dvrTime(30, 0) < view.getExactTime(); }));
        view.setPlaybackState(0);
        view.removeObserver(&counter, DVR_NOTIFY_VIEW_TIME);
    }

    TEST(LeavingLiveClearsBuffersShowsTheLastLivePictureAndSyncsTheCameras)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        auto const shown = camera(1);
        view.addCamera(shown);
        dvrTime const past = start - dvrTime(600);
        view.setPlaybackState(0);
        view.seekTo(past);
        CHECK(eventually([&] { return shown->clears.load() == 1 && shown->getTime() == past; }));
        CHECK_EQUAL(1, shown->livePictures.load());
        CHECK_EQUAL(0, shown->speed.load());
        // Later cycles only synchronise.
        view.seekTo(past + dvrTime(1));
        CHECK(eventually([&] { return shown->getTime() == past + dvrTime(1); }));
        CHECK_EQUAL(1, shown->clears.load());
        CHECK_EQUAL(1, shown->livePictures.load());
    }

    TEST(CamerasRestWhileTheViewIsLiveWhenItAsks)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        auto const first = camera(1);
        auto const second = camera(2);
        auto const plain = camera(3);
        first->restable = true;
        second->restable = true;
        // Without the choice a live view holds nothing.
        view.addCamera(first);
        CHECK_EQUAL(0u, first->holds());
        view.setCamerasRestWhileLive(true);
        CHECK_EQUAL(1u, first->holds());
        // A camera added while live rests from the start, before anyone asks it for pictures; a camera
        // without holds is shown as before.
        view.addCamera(second);
        view.addCamera(plain);
        CHECK_EQUAL(1u, second->holds());
        CHECK_EQUAL(2u, view.restingCameraCount());
        // Playback: every hold goes before the cameras fetch their recordings.
        view.setPlaybackState(0);
        view.seekTo(start - dvrTime(600));
        REQUIRE CHECK(eventually("the cameras cleared", [&] { return second->clears.load() == 1; }));
        CHECK_EQUAL(0u, first->holds());
        CHECK_EQUAL(0u, second->holds());
        CHECK_EQUAL(0u, view.restingCameraCount());
        // Live again: they rest again, on the seek thread's next cycle.
        view.setPlaybackState(dvrView::s_liveState);
        CHECK(eventually("the cameras rest again", [&] { return first->holds() == 1 && second->holds() == 1; }));
        // A camera taken off the view lets its hold go, and a view that stops asking lets every hold go.
        view.removeCamera(first);
        CHECK_EQUAL(0u, first->holds());
        CHECK_EQUAL(1u, second->holds());
        view.setCamerasRestWhileLive(false);
        CHECK_EQUAL(0u, second->holds());
    }

    TEST_FIXTURE(SchedulerFixture, FrameJumpsStepOverEveryCamera)
    {
        dvr::FixedClock clock(start);
        dvrTime const t0 = start - dvrTime(100);
        dvrView view;
        // Camera 1 has frames at +0, +1 s and +2 s; camera 2 at +0 and +500 ms.
        view.addCamera(camera(1, {t0, t0 + dvrTime(1), t0 + dvrTime(2)}));
        view.addCamera(camera(2, {t0, t0 + dvrTime(0, 500)}));
        view.setPlaybackState(0);
        view.seekTo(t0);
        CHECK(view.getExactTime() == t0);

        view.seekNext(0);
        CHECK_EQUAL(0, view.getSession()->getSeekNext());

        // Forward from t0: camera 1 shows its frame at +1 s until 1 ms before +2 s, which is the only
        // far edge; camera 2 has no frame after its next one.
        auto jump = [&](int step, dvrTime const& expected) {
            view.seekNext(step);
            CHECK(eventually([&] { return view.getSession()->getSeekNext() == 0; }));
            CHECK_EQUAL(expected.toMilliSeconds(), view.getExactTime().toMilliSeconds());
        };
        jump(1, t0 + dvrTime(1, 999));
        // No far edge left: the furthest near edge, camera 1's last frame.
        jump(1, t0 + dvrTime(2));
        // Backward: camera 1's previous frame is nearer than camera 2's.
        jump(-1, t0 + dvrTime(1));
        CHECK_EQUAL(0, view.getPlaybackState());
    }

    TEST_FIXTURE(SchedulerFixture, JumpWithoutFramesKeepsTheTimeAndIsConsumed)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        view.addCamera(camera(1));
        view.setPlaybackState(0);
        dvrTime const t = start - dvrTime(50);
        view.seekTo(t);
        view.seekNext(-1);
        CHECK(eventually([&] { return view.getSession()->getSeekNext() == 0; }));
        CHECK(view.getExactTime() == t);
    }

    TEST(AHugeSpeedStopsAtTheLastTime)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        view.setPlaybackState(0);
        view.seekTo(dvrTime(2147483646, 0));
        view.setFps(1000);
        view.setPlaybackState(1000000); // limited to 32: 32 ms per 1 ms frame
        CHECK_EQUAL(32, view.getPlaybackState());
        dvrTime const last(2147483647, 999);
        CHECK(eventually([&] { return view.getExactTime() == last; }));
        view.setPlaybackState(0);
    }

    TEST(WaitForCamsReturnsOnceEveryCameraCaughtUp)
    {
        dvr::FixedClock clock(start);
        dvrView view;
        auto const slow = camera(1);
        view.addCamera(slow);
        std::thread catchUp([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            slow->setProcessedTime(slow->getTime());
        });
        view.waitForCams(nullptr);
        CHECK(slow->getProcessedTime() == slow->getTime());
        catchUp.join();

        struct Always : dvrAbortChecker {
            bool checkForAbort() override { return true; }
        } abort;
        slow->seekTo(start - dvrTime(5));
        view.waitForCams(&abort);
        CHECK(slow->getProcessedTime() != slow->getTime());
    }

    // The main view is the view last set while that view lives; it does not keep the view alive. It is
    // offered as the view stream "main".
    TEST(TheMainViewIsHeldWithoutKeepingItAlive)
    {
        auto mainStream = [] { return dvr::service<dvr::ViewStreams>().findView(dvr::US("main")); };
        CHECK(!dvrView::getMainView());
        dvrSharedObject<dvrView> first(new dvrView);
        dvrView::setMainView(first);
        CHECK(dvrView::getMainView() == first);
        CHECK(mainStream() == first);
        {
            dvrSharedObject<dvrView> const second(new dvrView);
            dvrView::setMainView(second);
            CHECK(dvrView::getMainView() == second);
        }
        CHECK(!dvrView::getMainView());

        dvrView::setMainView(first);
        first = dvrSharedObject<dvrView>();
        CHECK(!dvrView::getMainView());
        CHECK(!mainStream());
        dvrView::setMainView(dvrSharedObject<dvrView>(new dvrView));
        CHECK(!dvrView::getMainView());
    }
}
