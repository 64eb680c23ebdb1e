// Tests of a camera's capture start and stop with a driver's thread, its ordered destruction, and the
// link watcher that reports a lost connection as an event.
#include "devices/tests/camera_fixture.h"

#include "devices/camera_thread.h"
#include "rules/event.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using camera_fixture::setLine;

// A driver's capture thread: delivers frames on its own thread until it is ended, and notes its end
// and its deletion.
class FrameThread : public dvrCameraThread {
public:
    // Members initialise in declaration order, so frames, m_log and m_stop are ready when
    // m_thread, declared last, starts the loop that uses them. Moving m_thread up would let the
    // loop read members not yet built.
    FrameThread(dvrCamera& camera, std::vector<std::string>& log) : m_log(log), m_thread([this, &camera] {
        while (!m_stop) {
            camera.setImage(dvrImage(64, 48, dvr::GRAY8, std::nullopt, 16));
            camera.getStatus().framesReceived.increment();
            // Counted last, so a waiter that sees n frames knows that framesReceived was
            // incremented n times before.
            frames.fetch_add(1);
            std::this_thread::yield();
        }
    })
    {
    }
    // A thread still joinable here was not ended first. The entry is made before m_thread's own
    // destructor, which would then terminate the program.
    ~FrameThread() override { m_log.push_back(m_thread.joinable() ? "deleted while running" : "deleted"); }
    void endAndWait() override
    {
        // The flag must be set before the join, or the loop would run on and the join would not
        // return.
        m_stop = true;
        m_thread.join();
        m_log.push_back("ended");
    }
    void waitForFrames(int count) const
    {
        dvr::testing::eventually(std::to_string(count) + " frames", [&] { return frames.load() >= count; });
    }
    std::atomic<int> frames = 0;

private:
    std::vector<std::string>& m_log;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

class ThreadCamera : public dvrCamera {
public:
    // forgetful: the destructor leaves capture running, as a faulty driver would.
    explicit ThreadCamera(std::vector<std::string>& log, bool forgetful = false)
        : dvrObject(nullptr), dvrCamera(nullptr, nullptr), m_log(log), m_forgetful(forgetful)
    {
    }
    // deinit() runs here, while this class's overrides still apply. A forgetful camera leaves the
    // thread to the base class; it can still log then, because it refers to the test's vector and
    // not to a member of the camera.
    ~ThreadCamera() override
    {
        if (!m_forgetful)
            deinit();
    }
    dvr::UString getType() const override { return dvr::US("threadcamera"); }
    void initCaptureSettings() override { m_log.push_back("settings"); }
    std::unique_ptr<dvrCameraThread> createCaptureThread() override
    {
        m_log.push_back("thread");
        auto made = std::make_unique<FrameThread>(*this, m_log);
        // The caller owns the thread. This plain pointer lets a test reach it and dangles once
        // capture has stopped, until the next start replaces it.
        thread = made.get();
        return made;
    }
    FrameThread* thread = nullptr;

private:
    std::vector<std::string>& m_log;
    bool const m_forgetful;
};

// Collects the posted events as "<text> <link>".
class EventCollector : public dvr::EventSlot {
public:
    EventCollector() { dvr::Event::getSignal().connect(*this); }
    void receiveSignal(dvrSharedObject<dvr::Event const> const& event) override
    {
        auto const* const text = dynamic_cast<dvr::TextEvent const*>(&*event);
        seen.push_back((text != nullptr ? text->get().getUTF8() : "?") + " " + event->getLink().getUTF8());
    }
    std::vector<std::string> seen;
};

// The order of the members matters: mainLoop takes the address of tick, and camera keeps a
// reference to log, so each is declared after what it uses and destroyed before it.
struct CameraCaptureFixture : camera_fixture::Services {
    dvrNotifier tick;
    objects_fixture::MainLoopFake mainLoop{&tick};
    EventCollector events;
    std::vector<std::string> log;
    ThreadCamera camera{log};
    dvrSettingSet& settings = *camera.getSettingSet();

    void refresh() { tick.notify(DVR_NOTIFY_REFRESH); }
};

SUITE(CameraCapture)
{
    TEST_FIXTURE(CameraCaptureFixture, StartMakesTheThreadAndStopEndsItAndClearsTheCounters)
    {
        CHECK(camera.init());
        dvr::RequestHandle const capture = camera.requestCapture();
        REQUIRE CHECK(camera.isCapturing());
        REQUIRE CHECK(camera.thread != nullptr);
        CHECK(camera.hasCaptureThread());
        CHECK_EQUAL(clock.get().secs() + 10, camera.ptz().holdUntil());
        camera.thread->waitForFrames(3);
        CHECK(camera.getStatus().framesReceived.get() > 0);

        camera.getStatus().framesRecorded.set(5);
        {
            // A stop request outweighs the capture request while it is held. At the end of this
            // block it is released, and the capture handle, still alive, starts capture again with
            // a new thread.
            dvr::RequestHandle const stop = camera.requestCaptureStop();
            CHECK(!camera.isCapturing());
            CHECK(!camera.hasCaptureThread());
            CHECK(!camera.getImage().isOk());
            CHECK_EQUAL(0, camera.getStatus().framesReceived.get());
            CHECK_EQUAL(0, camera.getStatus().framesRecorded.get());
        }
        CHECK(camera.isCapturing());
        CHECK(camera.hasCaptureThread());
        // "ended" before "deleted" shows that the thread was joined before it was destroyed. The
        // last two entries come from the restart; that thread is still running, so it has no end
        // in the log.
        std::vector<std::string> const expected = {"settings", "thread", "ended", "deleted", "settings", "thread"};
        CHECK(expected == log);
    }

    TEST_FIXTURE(CameraCaptureFixture, PatrolWaitsTenSecondsAfterTheStart)
    {
        settings.setS(dvr::US("ptz_patrol1"), dvr::US("1|5|2|5"));
        settings.setI(dvr::US("ptz_patrol_enable"), 1);
        CHECK(camera.init());
        dvr::RequestHandle const capture = camera.requestCapture();
        // At 9 s nothing is queued, at 9 + 1 = 10 s one command is. updatePatrol() returns true
        // both times, so the queue tells the two apart.
        clock.advance(dvrTime(9));
        CHECK(camera.updatePatrol());
        CHECK(devices.queued.empty());
        clock.advance(dvrTime(1));
        CHECK(camera.updatePatrol());
        CHECK_EQUAL(1U, devices.queued.size());
    }

    TEST_FIXTURE(CameraCaptureFixture, ACameraGoingAwayEndsAThreadLeftRunning)
    {
        std::vector<std::string> ownLog;
        dvr::RequestHandle capture; // outlives the camera, so capture never stops on its own
        {
            ThreadCamera forgetful(ownLog, true);
            CHECK(forgetful.init());
            capture = forgetful.requestCapture();
            REQUIRE CHECK(forgetful.thread != nullptr);
            forgetful.thread->waitForFrames(2);
        }
        // The thread is joined and then deleted, once each, although the camera's own destructor
        // did not call deinit().
        std::vector<std::string> const expected = {"settings", "thread", "ended", "deleted"};
        CHECK(expected == ownLog);
    }

    TEST_FIXTURE(CameraCaptureFixture, ALongOutageIsReportedOnce)
    {
        settings.setI(dvr::US("dcstolog"), 1);
        settings.setI(dvr::US("dcstologtime"), 30);
        CHECK(camera.init());
        dvr::RequestHandle const capture = camera.requestCapture();
        dvr::Guarded<std::int32_t>& state = camera.getStatus().streamState;
        std::string const lost = "Connection lost " + camera.getName().getUTF8();

        // Never up: the first limit is 60 s, whatever "dcstologtime" says.
        refresh();
        // 60 s is still within the limit and 61 s is past it: the comparison is strict.
        clock.advance(dvrTime(60));
        refresh();
        CHECK(events.seen.empty());
        clock.advance(dvrTime(1));
        refresh();
        REQUIRE CHECK_EQUAL(1U, events.seen.size());
        CHECK_EQUAL(lost, events.seen[0]);
        clock.advance(dvrTime(600));
        refresh();
        CHECK_EQUAL(1U, events.seen.size());

        // Up again: the limit becomes "dcstologtime", and the next outage is reported anew.
        state.set(1);
        // The link must be up during a refresh to end the first outage; setting 1 and then 0 with
        // none between could pass unseen.
        refresh();
        state.set(0);
        refresh();
        clock.advance(dvrTime(31));
        refresh();
        CHECK_EQUAL(2U, events.seen.size());

        // Watching off: nothing, however long.
        state.set(1);
        refresh();
        settings.setI(dvr::US("dcstolog"), 2);
        state.set(0);
        // Three rounds make 300 s of outage, ten times the 30 s limit, so the unchanged count
        // comes from the setting and not from a short wait.
        for (int i = 0; i < 3; ++i) {
            clock.advance(dvrTime(100));
            refresh();
        }
        CHECK_EQUAL(2U, events.seen.size());
        CHECK(!dvr::LoginState::current().forceAdminMode);
    }
}

} // namespace
