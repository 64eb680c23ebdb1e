// Tests of a camera's capture thread: the slot grid of paced waits, the woken loop with a fake
// capturing camera, "receiving_images" while frames come and after they stop, and the watchdog.
#include "devices/camera_thread.h"
#include "devices/tests/camera_fixture.h"

#include "audio/audio_clip.h"
#include "audio/local_audio.h"
#include "audio/microphone.h"
#include "store/store_watchdog.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace {

using dvr::US;

// Captures what the test queues: each step takes the next answer (2 once none is left); an answer 0
// gives the camera a new picture first.
class CapturingCamera : public dvrCamera {
public:
    CapturingCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) {}
    ~CapturingCamera() override { deinit(); }
    dvr::UString getType() const override { return US("capturingcamera"); }
    std::unique_ptr<dvrCameraThread> createCaptureThread() override
    {
        switch (kind) {
        case dvrCameraThread::Kind::VariableFPS:
            return dvrCameraThread::createVariableFPS(this, US("framerate"));
        case dvrCameraThread::Kind::ConstantFPS:
            return dvrCameraThread::createConstantFPS(this, 50);
        case dvrCameraThread::Kind::ExternalWakeup:
            break;
        }
        return dvrCameraThread::createExternalWakeup(this);
    }
    dvrCameraThread::Kind kind = dvrCameraThread::Kind::ExternalWakeup;
    int captureImage() override
    {
        int answer = 2;
        {
            std::lock_guard<std::mutex> const locker(m_lock);
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
        }
        if (answer == 0)
            setImage(dvrImage(64, 48, dvr::GRAY8, std::nullopt, 16));
        steps.fetch_add(1);
        return answer;
    }
    void queue(std::initializer_list<int> answers)
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        m_answers.insert(m_answers.end(), answers);
    }
    std::atomic<int> steps = 0;

private:
    std::mutex m_lock;
    std::deque<int> m_answers;
};

class NotingWatchdog : public dvr::StoreWatchdog {
public:
    void add(void*, int timeoutSeconds, char const* name) override
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        calls.push_back("add " + std::to_string(timeoutSeconds) + " " + name);
    }
    void report(void*) override { reports.fetch_add(1); }
    void remove(void*) override
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        calls.push_back("remove");
    }
    std::vector<std::string> noted()
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        return calls;
    }
    std::atomic<int> reports = 0;

private:
    std::mutex m_lock;
    std::vector<std::string> calls;
};

// Notes each clip played as "<samples> <rate argument>".
class NotingAudio : public dvr::LocalAudio {
public:
    void outputAudio(int source, int speed, audio::AudioClip const& clip, int rate) override
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        played.push_back(std::to_string(source) + " " + std::to_string(speed) + " " +
                         std::to_string(clip.size()) + " " + std::to_string(rate));
    }
    void toggleInputAudio(bool) override {}
    bool captureSpeakMic(audio::AudioClip*) override { return false; }
    void stopAllAudioOutput() override {}
    int reserveAudioSource() override { return 0; }
    bool getKeyState(int) override { return false; }
    std::vector<std::string> noted()
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        return played;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> played;
};

struct ThreadFixture : camera_fixture::Services {
    // Without recording the camera holds no motion request of its own: it captures only while the
    // test asks it to.
    ThreadFixture() { camera.viewers().setRecordingAllowed(false); }

    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::StoreWatchdog, NotingWatchdog> watchdog;
    CapturingCamera camera;
    dvrSettingSet& settings = *camera.getSettingSet();

    // Wakes the thread once per step until the camera has run `count` more steps.
    void runSteps(int count)
    {
        int const target = camera.steps.load() + count;
        for (int i = 0; i < count; ++i)
            camera.wakeCaptureThread();
        CHECK(eventually([&] { return camera.steps.load() >= target; }));
    }
};

SUITE(CameraThread)
{
    TEST(PacedWaitsEndOnTheSlotGridCountedFrom1970)
    {
        struct Case {
            char const* name;
            int rate;
            std::int64_t lastWake;
            std::int64_t now;
            std::int64_t delay;
        } const cases[] = {
            {"25 fps: the next multiple of 40 ms", 25, 1'000'010, 1'000'015, 25},
            {"25 fps on a boundary: a whole slot", 25, 1'000'040, 1'000'040, 40},
            {"3 fps: slots of 333 ms", 3, 1'000'000, 1'000'000, 332},
            {"slot already passed: no sleep", 25, 1'000'010, 1'000'100, 0},
            {"1 fps: at most 1000 ms", 1, 0, -500, 1000},
            {"rate 0: a poll", 0, 0, 0, -1},
            {"negative rate: a poll", -5, 0, 0, -1},
            {"1000 fps: 1 ms slots", 1000, 77, 77, 1},
            {"above 1000 fps: still 1 ms slots", 5000, 77, 77, 1},
            {"largest rate", 2147483647, 77, 77, 1},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.delay, dvrCameraThread::pacedDelay(c.rate, c.lastWake, c.now));
    }

    // Answer 0 with a picture and answer 1 are processed frames; 2 is none. Frames keep
    // "receiving_images" at 1; once none came for "receiving_images_timeout" seconds it drops to 0.
    TEST_FIXTURE(ThreadFixture, WokenLoopProcessesFramesAndKeepsTheReceivingStatus)
    {
        settings.setI(US("receiving_images_timeout"), 10);
        CHECK(camera.init());
        long long const capturedBefore = dvrCameraThread::s_capturedFrames.get();
        dvr::RequestHandle const capture = camera.requestCapture();
        REQUIRE CHECK(camera.hasCaptureThread());

        camera.queue({0, 1, 2, 1});
        runSteps(4);
        CHECK(eventually([&] { return camera.getStatus().framesReceived.get() == 3; }));
        CHECK_EQUAL(1, settings.getI(US("receiving_images")));
        CHECK(dvrCameraThread::s_capturedFrames.get() - capturedBefore >= 3);

        // Within the time-out nothing changes, after it the status drops.
        clock.advance(dvrTime(9));
        runSteps(2);
        CHECK_EQUAL(1, settings.getI(US("receiving_images")));
        clock.advance(dvrTime(2));
        runSteps(2);
        CHECK(eventually([&] { return settings.getI(US("receiving_images")) == 0; }));

        // Frames again: back to 1.
        camera.queue({1});
        runSteps(1);
        CHECK(eventually([&] { return camera.getStatus().framesReceived.get() == 4; }));
        CHECK_EQUAL(1, settings.getI(US("receiving_images")));
    }

    // Paced threads run their steps without being woken, also while the frame-rate setting they read
    // on every wait says 0 (a 5 ms poll) or more than 1000 per second.
    TEST_FIXTURE(ThreadFixture, PacedThreadsStepWithoutWakeUps)
    {
        settings.addHidden(US("framerate"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        CHECK(camera.init());
        struct Case {
            char const* name;
            dvrCameraThread::Kind kind;
            int framerate;
        } const cases[] = {
            {"constant 50 fps", dvrCameraThread::Kind::ConstantFPS, 0},
            {"variable, 25 fps", dvrCameraThread::Kind::VariableFPS, 25},
            {"variable, 0 fps", dvrCameraThread::Kind::VariableFPS, 0},
            {"variable, 5000 fps", dvrCameraThread::Kind::VariableFPS, 5000},
        };
        for (Case const& c : cases) {
            camera.kind = c.kind;
            settings.setIn(US("framerate"), c.framerate);
            camera.queue({0, 0, 0, 0});
            long long const received = camera.getStatus().framesReceived.get();
            dvr::RequestHandle const capture = camera.requestCapture();
            CHECK_CASE(c.name, eventually([&] { return camera.getStatus().framesReceived.get() >= received + 4; }));
        }
    }

    // Wake-ups add up: three while nothing waits let three later waits return at once, far sooner
    // than the 1000 ms a wait without one lasts.
    TEST_FIXTURE(ThreadFixture, WakeUpsAddUpAndStopEndsAWaitAtOnce)
    {
        CHECK(camera.init());
        dvr::RequestHandle capture = camera.requestCapture();
        REQUIRE CHECK(camera.hasCaptureThread());
        int const before = camera.steps.load();
        camera.wakeCaptureThread();
        camera.wakeCaptureThread();
        camera.wakeCaptureThread();
        CHECK(eventually([&] { return camera.steps.load() >= before + 3; }));

        auto const start = std::chrono::steady_clock::now();
        capture.reset();
        CHECK(!camera.hasCaptureThread());
        CHECK(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(900));
    }

    TEST_FIXTURE(ThreadFixture, TheThreadReportsToTheWatchdogUnlessOverridden)
    {
        settings.addHidden(US("wd_override"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        CHECK(camera.init());
        settings.setIn(US("wd_override"), -1);
        {
            dvr::RequestHandle const capture = camera.requestCapture();
            runSteps(2);
        }
        CHECK(watchdog.noted().empty());
        CHECK_EQUAL(0, watchdog.reports.load());

        settings.setIn(US("wd_override"), 0);
        {
            dvr::RequestHandle const capture = camera.requestCapture();
            runSteps(2);
        }
        std::vector<std::string> const expected = {"add 200 " + camera.getName().getUTF8(), "remove"};
        CHECK(expected == watchdog.noted());
        CHECK(watchdog.reports.load() >= 2);
    }

    // The exclusive camera plays its live samples once 256 have come, at 16000 per second only
    // when "audiosamplingfreq" says so; each frame also runs the audio recording.
    TEST_FIXTURE(ThreadFixture, AudioCamerasPlayTheirLiveSamplesAfterEachFrame)
    {
        dvr::Installed<dvr::LocalAudio, NotingAudio> speakers;
        settings.setIn(US("audiosupport"), 1);
        settings.addHidden(US("audiosamplingfreq"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
        CHECK(camera.init());
        camera.audio().toggleExclusiveAudio();
        dvr::RequestHandle const capture = camera.requestCapture();
        camera.audio().getLiveMicrophone();
        camera.audio().getMicrophone();
        std::vector<unsigned char> const samples(256, 0xFF);

        camera.m_audioSampleSignal.signal(samples.data(), 255u, audio::SampleIdx(1000));
        camera.queue({1});
        runSteps(1);
        CHECK(eventually([&] { return camera.getStatus().framesReceived.get() == 1; }));
        CHECK(speakers.noted().empty());

        camera.m_audioSampleSignal.signal(samples.data(), 1u, audio::SampleIdx(1255));
        camera.queue({1});
        runSteps(1);
        CHECK(eventually([&] { return speakers.noted().size() == 1; }));

        settings.setIn(US("audiosamplingfreq"), 16000);
        camera.m_audioSampleSignal.signal(samples.data(), 256u, audio::SampleIdx(1256));
        camera.queue({1});
        runSteps(1);
        CHECK(eventually([&] { return speakers.noted().size() == 2; }));
        std::vector<std::string> const expected = {"0 1 256 8000", "0 1 256 16000"};
        CHECK(expected == speakers.noted());
        CHECK_EQUAL(512u, camera.audio().getMicrophone()->numSamplesAvailable()); // less than a chunk: kept
        camera.audio().toggleExclusiveAudio();
    }
}

} // namespace
