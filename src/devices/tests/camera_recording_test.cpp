// Tests of the per-frame recording decision: motion with post-motion frames, rules, continuous, user
// and time-limited recording, held recording requests, strictly rising capture times of the frames
// queued for the store, and plate recognition dispatched at most once at a time.
#include "devices/tests/camera_fixture.h"

#include "devices/camera_recording.h"
#include "devices/plate_recognition.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/task_scheduler.h"
#include "store/write_queue.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/abort_checker.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <memory>
#include <vector>

namespace {

using camera_fixture::setLine;

// A recording camera: motion scores come from the test, and each queued frame goes to a store queue
// with its capture time made strictly rising.
class RecordingCamera : public dvrCamera {
public:
    RecordingCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr)
    {
        for (char const* name : {"platerec", "syncplaterec", "platereconmotiononly"})
            getSettingSet()->addHidden(dvr::UString::fromUTF8(name), DVR_VALUE_INT);
    }
    ~RecordingCamera() override
    {
        deinit();
        while (!queue.empty())
            queue.pop();
    }
    dvr::UString getType() const override { return dvr::US("recordingcamera"); }
    int motionDetect() override
    {
        ++motionRuns;
        return motion;
    }
    int queueRecord() override
    {
        records.push_back(dvrFileQueueData{});
        dvrFileQueueData& record = records.back();
        record.time = captureTime;
        validateCaptureTime(record.time);
        queue.push(dvrWriteQueue::Frame(&record, {}));
        return 1;
    }

    int motion = 0;
    int motionRuns = 0;
    dvrTime captureTime; // the time the "source" stamps on the next frame
    std::deque<dvrFileQueueData> records;
    dvrWriteQueue queue;
};

struct RecordingFixture : camera_fixture::Services {
    objects_fixture::MainLoopFake mainLoop;
    // On the heap: the thread sanitizer forgets the locks of freed memory, but not of a stack frame
    // that the next test's fixture reuses, where it would take one test's locks for another's.
    std::unique_ptr<RecordingCamera> const owned = std::make_unique<RecordingCamera>();
    RecordingCamera& camera = *owned;
    dvrSettingSet& settings = *camera.getSettingSet();
    dvrSettingSet globals;
    dvrFrameProcessing state;

    RecordingFixture()
    {
        globals.addHidden(dvr::US("globalrecordrule"), DVR_VALUE_STRING);
        camera.captureTime = clock.get();
    }

    // One frame 40 ms after the previous; true when it was queued for recording.
    bool frame(int motion = 0)
    {
        clock.advance(dvrTime::convertMillis(40));
        camera.motion = motion;
        camera.captureTime = clock.get();
        std::size_t const before = camera.queue.size();
        CHECK(processImage(&camera, state, nullptr, &globals));
        return camera.queue.size() > before;
    }
    int setting(char const* name) const { return settings.getI(dvr::UString::fromUTF8(name)); }
};

SUITE(CameraRecording)
{
    TEST_FIXTURE(RecordingFixture, TheDecisionNeedsAnActiveCameraAndOneReason)
    {
        struct Case {
            char const* name;
            bool passive;
            bool allowed;
            bool requested;
            bool continuous;
            bool motion;
            bool result;
        };
        Case const cases[] = {
            {"passive never records", true, true, true, true, true, false},
            {"recording not allowed", false, false, true, true, true, false},
            {"no reason", false, true, false, false, false, false},
            {"a held request", false, true, true, false, false, true},
            {"continuous", false, true, false, true, false, true},
            {"motion", false, true, false, false, true, true},
        };
        for (Case const& c : cases) {
            camera.setPassive(c.passive);
            camera.viewers().setRecordingAllowed(c.allowed);
            dvr::RequestHandle const request = c.requested ? camera.viewers().requestRecording() : dvr::RequestHandle();
            CHECK_CASE_EQUAL(c.name, c.result, shouldRecordNow(&camera, c.continuous, c.motion));
        }
    }

    TEST_FIXTURE(RecordingFixture, MotionRecordsThePostMotionFrames)
    {
        settings.setI(dvr::US("postframes"), 3);
        CHECK(!frame());
        CHECK(frame(7));
        CHECK_EQUAL(7, camera.getStatus().motionAmount.get());
        std::vector<int> shown{setting("motion_detected")};
        std::vector<bool> recorded;
        for (int i = 0; i < 4; ++i) {
            recorded.push_back(frame());
            shown.push_back(setting("motion_detected"));
        }
        CHECK((std::vector<int>{1, 1, 1, 1, 0}) == shown);
        CHECK((std::vector<bool>{true, true, true, false}) == recorded);
        CHECK_EQUAL(6, camera.getStatus().framesReceived.get());
        CHECK_EQUAL(4, camera.getStatus().framesRecorded.get());

        // A passive camera measures nothing and records nothing.
        camera.setPassive(true);
        int const runs = camera.motionRuns;
        CHECK(!frame(7));
        CHECK_EQUAL(runs, camera.motionRuns);
    }

    TEST_FIXTURE(RecordingFixture, RulesControlMotionAndContinuousRecording)
    {
        camera_fixture::SwitchRule& motionRule = rules.add("motionrule");
        camera_fixture::SwitchRule& globalRule = rules.add("globalrule");
        camera_fixture::SwitchRule& continuousRule = rules.add("allday");
        settings.setS(dvr::US("recordbyrule"), dvr::US("motionrule"));
        settings.setI(dvr::US("postframes"), 2);

        // A false motion rule: motion is measured but not recorded, and counts no post frames.
        CHECK(!frame(5));
        CHECK_EQUAL(5, camera.getStatus().motionAmount.get());
        CHECK_EQUAL(0, setting("motion_detected"));
        CHECK(!frame());

        // Post frames counted before the global rule turned false are still recorded.
        motionRule.truth = true;
        CHECK(frame(5));
        globals.setSn(dvr::US("globalrecordrule"), dvr::US("globalrule"));
        CHECK(frame(5));
        CHECK(frame());
        CHECK(!frame());

        // A false global rule stops continuous recording; a held request still records.
        settings.setS(dvr::US("recordbyruleC"), dvr::US("allday"));
        continuousRule.truth = true;
        CHECK(!frame());
        CHECK_EQUAL(0, setting("continuous_recording"));
        {
            dvr::RequestHandle const request = camera.viewers().requestRecording();
            CHECK(frame());
        }
        // A global rule that names no rule restricts nothing.
        globals.setSn(dvr::US("globalrecordrule"), dvr::US("norule"));
        CHECK(frame());
        CHECK_EQUAL(1, setting("continuous_recording"));
        globalRule.truth = true;
        continuousRule.truth = false;
        CHECK(!frame());
    }

    TEST_FIXTURE(RecordingFixture, TimeLimitedRecordingCountsDown)
    {
        settings.setI(dvr::US("recordmilliseconds"), 100);
        CHECK(frame());
        CHECK_EQUAL(60, setting("recordmilliseconds"));
        CHECK(frame());
        CHECK_EQUAL(20, setting("recordmilliseconds"));
        CHECK(frame());
        CHECK_EQUAL(-20, setting("recordmilliseconds"));
        CHECK_EQUAL(1, setting("continuous_recording"));
        CHECK(!frame());
        CHECK_EQUAL(0, setting("continuous_recording"));
        CHECK_EQUAL(-20, setting("recordmilliseconds"));

        // It goes on counting while another reason records, but never wraps into a new positive time.
        camera.startUserRecord(3600);
        settings.setI(dvr::US("recordmilliseconds"), INT32_MIN + 10);
        CHECK(frame());
        CHECK_EQUAL(INT32_MIN, setting("recordmilliseconds"));
        CHECK(frame());
        CHECK_EQUAL(INT32_MIN, setting("recordmilliseconds"));
    }

    TEST_FIXTURE(RecordingFixture, UserRecordingKeepsTheLaterEnd)
    {
        camera.startUserRecord(60);
        clock.advance(dvrTime(1));
        camera.startUserRecord(10);
        CHECK_EQUAL(1, setting("user_recording"));
        clock.advance(dvrTime(59));
        CHECK(camera.isUserRecording()); // the end instant itself still counts
        clock.advance(dvrTime::convertMillis(1));
        CHECK(!camera.isUserRecording());
        CHECK_EQUAL(0, setting("user_recording"));
        CHECK(!frame());

        camera.startUserRecord(60);
        CHECK(frame());
        camera.stopUserRecord();
        CHECK_EQUAL(0, setting("user_recording"));
        CHECK(!frame());
    }

    TEST_FIXTURE(RecordingFixture, QueuedFramesHaveStrictlyRisingCaptureTimes)
    {
        dvr::RequestHandle const request = camera.viewers().requestRecording();
        CHECK(frame());
        dvrTime const first = camera.records.back().time;
        // The source repeats a time, then goes back in time.
        camera.captureTime = first;
        CHECK(processImage(&camera, state, nullptr, &globals));
        camera.captureTime = first - dvrTime(5);
        CHECK(processImage(&camera, state, nullptr, &globals));
        REQUIRE CHECK_EQUAL(3U, camera.queue.size());
        CHECK(first + dvrTime::convertMillis(1) == camera.records[1].time);
        CHECK(first + dvrTime::convertMillis(2) == camera.records[2].time);
        CHECK_EQUAL(3U, camera.queue.size());
    }

    TEST_FIXTURE(RecordingFixture, AnAbortStopsTheProcessing)
    {
        struct Abort : dvrAbortChecker {
            bool checkForAbort() override { return true; }
        } abort;
        dvr::RequestHandle const request = camera.viewers().requestRecording();
        CHECK(!processImage(&camera, state, &abort, &globals));
        CHECK(camera.queue.empty());
        CHECK_EQUAL(0, camera.getStatus().framesReceived.get());
    }
}

// Notes each recognition; the first one waits until the test lets it go.
class SlowPlates : public dvr::PlateRecognition {
public:
    void recognise(dvrCamera&, bool skipRecognition) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        runs.push_back(skipRecognition);
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
    }
    void release()
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    std::size_t waitForRuns(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(10), [this, count] { return runs.size() >= count; });
        return runs.size();
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        return runs.size();
    }
    std::vector<bool> runs;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
};

// Owns a scheduler with one worker for one test and ends it as the core does.
struct OneWorker {
    dvr::TaskScheduler* scheduler = new dvr::TaskScheduler(1);
    ~OneWorker() { scheduler->destroy(); }
};

SUITE(CameraPlateRecognition)
{
    TEST_FIXTURE(RecordingFixture, OnePlateTaskIsPendingAtATime)
    {
        OneWorker worker;
        dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> core(worker.scheduler);
        dvr::Installed<dvr::PlateRecognition, SlowPlates> plates;
        settings.setI(dvr::US("platerec"), 1);
        settings.setI(dvr::US("platereconmotiononly"), 1);
        auto const settle = [this] {
            dvr::testing::eventually("the plate task's end",
                                     [this] { return !state.plateTask || !state.plateTask->executing(); });
        };

        frame(3);
        REQUIRE CHECK_EQUAL(1U, plates.waitForRuns(1));
        frame();
        frame();
        CHECK_EQUAL(1U, plates.count());
        plates.release();
        settle();
        frame();
        CHECK_EQUAL(2U, plates.waitForRuns(2));
        settle();
        // Without motion, "platereconmotiononly" skips the reading but still delivers.
        CHECK((std::vector<bool>{false, true}) == plates.runs);
    }

    TEST_FIXTURE(RecordingFixture, SynchronousPlatesRunOnTheCaptureThread)
    {
        dvr::Installed<dvr::PlateRecognition, SlowPlates> plates;
        plates.release();
        settings.setI(dvr::US("platerec"), 1);
        settings.setI(dvr::US("syncplaterec"), 1);
        frame();
        frame(2);
        CHECK((std::vector<bool>{false, false}) == plates.runs);
        settings.setI(dvr::US("platerec"), 0);
        frame();
        CHECK_EQUAL(2U, plates.runs.size());
    }
}

} // namespace
