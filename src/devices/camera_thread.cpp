// The capture thread of a camera: pacing, the capture step, "receiving_images", the per-frame
// processing, audio and the watchdog.
#include "devices/camera_thread.h"

#include "audio/audio_clip.h"
#include "audio/local_audio.h"
#include "audio/microphone.h"
#include "devices/audio_recording.h"
#include "devices/camera.h"
#include "devices/camera_recording.h"
#include "devices/camera_settings.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "store/store_watchdog.h"
#include "tools/abort_checker.h"
#include "tools/time.h"

#include <wx/log.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using dvr::US;

constexpr unsigned s_stackSize = 2 * 1024 * 1024;
constexpr int s_watchdogTimeoutSeconds = 200;
constexpr std::chrono::milliseconds s_wakeUpTimeout{1000};
constexpr std::chrono::milliseconds s_pollDelay{5};
constexpr std::int64_t s_longestSleepMs = 1000;
// Above this rate the slot would be shorter than a millisecond.
constexpr int s_fastestRate = 1000;
constexpr unsigned s_liveOutputMinimum = 256;

// An integer camera setting, or fallback when the camera lacks it.
int threadSetting(dvrSettingSet const& settings, char const* name, int fallback)
{
    dvr::UString const key = dvr::UString::fromUTF8(name);
    return settings.has(key) ? settings.getI(key) : fallback;
}

// The thread's entry with the application's watchdog while it lives; none when not watched. The
// watchdog is reached through the service the recording store declares for it: the application
// implements it over its one watchdog thread.
class WatchdogEntry {
public:
    WatchdogEntry(void* key, bool watched, std::string const& name) : m_key(watched ? key : nullptr)
    {
        if (m_key != nullptr)
            m_watchdog.add(m_key, s_watchdogTimeoutSeconds, name.c_str());
    }
    ~WatchdogEntry()
    {
        if (m_key != nullptr)
            m_watchdog.remove(m_key);
    }
    WatchdogEntry(WatchdogEntry const&) = delete;
    WatchdogEntry& operator=(WatchdogEntry const&) = delete;

    void report() const
    {
        if (m_key != nullptr)
            m_watchdog.report(m_key);
    }

private:
    dvr::StoreWatchdog& m_watchdog = dvr::service<dvr::StoreWatchdog>();
    void* const m_key;
};

// A plain system thread rather than the framework's: the framework hands its main-thread lock back
// and forth while another thread is joined, which would nest it inside the capturing device's lock
// that a camera holds while it stops capture. Its priority stays the system's default, which is the
// middle of the framework's scale (50).
class CaptureLoop final : public dvrCameraThread {
public:
    CaptureLoop(dvrCamera* camera, Kind kind, std::optional<dvr::UString> frameRateSetting, int frameRate)
        : m_kind(kind), m_frameRateSetting(std::move(frameRateSetting)), m_frameRate(frameRate), m_camera(camera)
    {
        if (m_kind == Kind::VariableFPS)
            m_lastWake = dvrTime::now();
    }
    ~CaptureLoop() override { endAndWait(); }

    // Creates and runs the system thread with its 2 MiB stack; false when it could not be created.
    bool start()
    {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        pthread_attr_setstacksize(&attributes, s_stackSize);
        m_started = pthread_create(&m_thread, &attributes, &CaptureLoop::entry, this) == 0;
        pthread_attr_destroy(&attributes);
        return m_started;
    }

    void endAndWait() override
    {
        m_stopRequested = true;
        wakeUp();
        if (m_started) {
            pthread_join(m_thread, nullptr);
            m_started = false;
        }
    }

    void wakeUp() override
    {
        {
            std::lock_guard<std::mutex> const lock(m_wakeLock);
            ++m_wakes;
        }
        m_wakeCondition.notify_one();
    }

private:
    // The loop's abort checker: the stop request of this thread.
    class StopChecker final : public dvrAbortChecker {
    public:
        explicit StopChecker(std::atomic<bool> const& stop) : m_stop(stop) {}
        bool checkForAbort() override { return m_stop.load(); }

    private:
        std::atomic<bool> const& m_stop;
    };

    // The thread's entry: the loop, with everything it throws caught and logged.
    static void* entry(void* self);
    // The loop itself, left on a stop request or an abort of the frame processing.
    void run();

    bool stopping() const { return m_stopRequested.load(); }
    void waitForImage(bool paced);
    // The live output of the exclusive camera and the audio recording, after a processed frame.
    void audioStep();

    Kind const m_kind;
    std::optional<dvr::UString> const m_frameRateSetting;
    int const m_frameRate;
    dvrCamera* const m_camera;
    // A count of wake-ups, each taken by one pass of the loop. Not the standard counting semaphore:
    // its wait yields the processor several times before it sleeps, a handful of system calls for
    // every frame of every camera; the condition sleeps at once.
    std::mutex m_wakeLock;
    std::condition_variable m_wakeCondition;
    unsigned m_wakes = 0; // guarded by m_wakeLock
    dvrTime m_lastWake; // capture thread only
    std::atomic<bool> m_stopRequested = false;
    pthread_t m_thread{};
    bool m_started = false; // the stopping thread's
};

void* CaptureLoop::entry(void* self)
{
    auto* const loop = static_cast<CaptureLoop*>(self);
    try {
        loop->run();
    } catch (std::exception const& error) {
        wxLogError("Capture thread of camera %s ended: %s", loop->m_camera->getName().getWX(), error.what());
    } catch (...) {
        wxLogError("Capture thread of camera %s ended by an unknown error", loop->m_camera->getName().getWX());
    }
    return nullptr;
}

void CaptureLoop::run()
{
    dvr::LoginState::current().forceAdminMode = true;
    dvrSettingSet& settings = *m_camera->getSettingSet();
    WatchdogEntry const watchdog(this, threadSetting(settings, "wd_override", 0) != -1,
                                 m_camera->getName().getUTF8());

    dvrFrameProcessing processing;
    StopChecker abortChecker(m_stopRequested);
    bool const audio = settings.getI(US("audiosupport")) != 0;
    bool gotPicture = false;
    while (!stopping()) {
        if (!gotPicture) {
            dvrTime const deadline =
                processing.lastTime + dvrTime(m_camera->frameSetting(dvrCamera::FrameSetting::receivingImagesTimeout));
            if (deadline < dvrTime::now() && m_camera->frameSetting(dvrCamera::FrameSetting::receivingImages) != 0)
                settings.setI(US("receiving_images"), 0);
        }
        waitForImage(gotPicture);
        if (stopping())
            break;
        watchdog.report();
        // FIXME: the plate recognition status of the camera is refreshed here once plate recognition
        // has one.
        gotPicture = false;
        if (m_camera->getInputSignalStatus() == 0)
            continue;
        int const captured = m_camera->captureImage();
        if (captured == 2)
            continue;
        s_capturedFrames += 1;
        if (captured != 1) {
            m_camera->notify(DVR_NOTIFY_CHANGED);
            if (!m_camera->getImage().isOk()) {
                gotPicture = true;
                continue;
            }
        }
        // Written on change only: every write is also a "set" command to the camera.
        if (m_camera->frameSetting(dvrCamera::FrameSetting::receivingImages) != 1)
            settings.setI(US("receiving_images"), 1);
        if (stopping())
            break;
        if (!processImage(m_camera, processing, &abortChecker, dvr::service<dvr::CameraSettings>().globalSettings()))
            break;
        if (audio)
            audioStep();
        gotPicture = true;
    }
}

void CaptureLoop::waitForImage(bool paced)
{
    if (m_kind == Kind::ExternalWakeup) {
        std::unique_lock<std::mutex> lock(m_wakeLock);
        if (m_wakeCondition.wait_for(lock, s_wakeUpTimeout, [this] { return m_wakes > 0; }))
            --m_wakes;
        return;
    }
    int const rate =
        m_kind == Kind::ConstantFPS ? m_frameRate : m_camera->getSettingSet()->getI(m_frameRateSetting.value_or(US("")));
    std::int64_t const delay = paced ? pacedDelay(rate, m_lastWake.toMilliSeconds(), dvrTime::now().toMilliSeconds()) : -1;
    if (delay < 0)
        std::this_thread::sleep_for(s_pollDelay);
    else if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    m_lastWake = dvrTime::now();
}

void CaptureLoop::audioStep()
{
    dvrSettingSet const& settings = *m_camera->getSettingSet();
    audio::Microphone& live = *m_camera->audio().getLiveMicrophone();
    int const outputRate = settings.getI(US("audiosamplingfreq")) == 16000 ? 16000 : 8000;
    unsigned const available = live.numSamplesAvailable();
    if (available >= s_liveOutputMinimum && m_camera->audio().getExclusiveAudio()) {
        unsigned const bytes = available * live.getResolution();
        std::vector<unsigned char> samples(bytes);
        live.getNextSamples(samples.data(), bytes, nullptr);
        audio::AudioClip const clip(live.getEncoding(), samples.data(), bytes, live.getSampleRate());
        dvr::localAudio().outputAudio(0, 1, clip, outputRate);
    }
    bool const byRule = getRecordRuleStatus(&settings, US("recordaudiobyrule"), false);
    performAudioRecording(m_camera, m_camera->audio().getMicrophone(), dvr::service<dvr::CameraSettings>().globalSettings(),
                          byRule);
}

std::unique_ptr<dvrCameraThread> initCaptureThread(std::unique_ptr<CaptureLoop> thread)
{
    if (!thread->start()) {
        wxLogError("Failed to create dvrCameraThread");
        return nullptr;
    }
    return thread;
}

} // namespace

dvr::Statistic dvrCameraThread::s_capturedFrames(US("The number of captured frames"), dvr::UString(), 0);

std::unique_ptr<dvrCameraThread> dvrCameraThread::createVariableFPS(dvrCamera* camera,
                                                                    dvr::UString const& frameRateSetting)
{
    return initCaptureThread(std::make_unique<CaptureLoop>(camera, Kind::VariableFPS, frameRateSetting, 0));
}

std::unique_ptr<dvrCameraThread> dvrCameraThread::createConstantFPS(dvrCamera* camera, int framesPerSecond)
{
    return initCaptureThread(std::make_unique<CaptureLoop>(camera, Kind::ConstantFPS, std::nullopt, framesPerSecond));
}

std::unique_ptr<dvrCameraThread> dvrCameraThread::createExternalWakeup(dvrCamera* camera)
{
    return initCaptureThread(std::make_unique<CaptureLoop>(camera, Kind::ExternalWakeup, std::nullopt, 0));
}

std::int64_t dvrCameraThread::pacedDelay(int rate, std::int64_t lastWake, std::int64_t now)
{
    if (rate <= 0)
        return -1;
    std::int64_t const slot = 1000 / std::min(rate, s_fastestRate);
    std::int64_t const next = lastWake - lastWake % slot + slot;
    return std::clamp<std::int64_t>(next - now, 0, s_longestSleepMs);
}
