// dvrCameraThread: a camera's capture thread: the loop that paces capture, runs the camera's capture
// step and the processing of each frame, keeps "receiving_images", feeds audio and reports to the
// watchdog.
#pragma once

#include "runtime/statistic.h"
#include "text/ustring.h"

#include <cstdint>
#include <memory>

class dvrCamera;

// The thread that runs a camera's capture steps and the processing of each frame. A driver makes it
// (dvrCamera::createCaptureThread) already running, with one of the three factories; the camera owns
// it while it captures and ends it with endAndWait before deleting it.
//
// The loop, per step: wait (see the kinds), report to the watchdog, capture (dvrCamera::captureImage:
// 0 a new picture, 1 frames without a new picture, 2 nothing), and for 0 and 1 count the frame, set
// "receiving_images" to 1 and run processImage; after it the audio step while "audiosupport" was on at
// the start (live output of the exclusive camera, then performAudioRecording with the rule of
// "recordaudiobyrule"). While no frame comes, "receiving_images" drops to 0 once
// "receiving_images_timeout" seconds (the replaceable clock) have passed since the last processed
// frame or the start. The thread registers with the application's watchdog (200 s, the camera's
// name) unless "wd_override" is -1, and runs with the system login (forceAdminMode).
//
// Kinds: VariableFPS wakes on the grid of the camera setting it names, read on every wait;
// ConstantFPS on the grid of a fixed rate; ExternalWakeup once per wakeUp from the producer, or after
// 1000 ms without one. A paced wait sleeps until the next multiple of 1000 / rate ms counted from
// 1970 (at most 1000 ms); a wait after a step without a frame, and any wait at a rate of 0 or below,
// is 5 ms. A rate above 1000 per second is paced as 1000: one frame per millisecond slot.
//
// endAndWait and the destructor run on the thread that stops capture; wakeUp on any thread.
class dvrCameraThread {
public:
    enum class Kind : std::int32_t { VariableFPS = 0, ConstantFPS = 1, ExternalWakeup = 2 };

    // The running thread, or null (logged) when the system thread could not be made: the camera then
    // captures without one. The camera must outlive the thread.
    static std::unique_ptr<dvrCameraThread> createVariableFPS(dvrCamera* camera, dvr::UString const& frameRateSetting);
    static std::unique_ptr<dvrCameraThread> createConstantFPS(dvrCamera* camera, int framesPerSecond);
    static std::unique_ptr<dvrCameraThread> createExternalWakeup(dvrCamera* camera);

    // The milliseconds a paced wait at rate frames per second sleeps when the previous one ended at
    // lastWake and it is now now (both in ms since 1970): up to the next slot boundary after lastWake,
    // at most 1000 and never below 0. -1 for a rate of 0 or below (the wait is a 5 ms poll instead).
    static std::int64_t pacedDelay(int rate, std::int64_t lastWake, std::int64_t now);

    // Frames captured by every capture thread of the process: "The number of captured frames".
    static dvr::Statistic s_capturedFrames;

    dvrCameraThread() = default;
    virtual ~dvrCameraThread() = default;
    dvrCameraThread(dvrCameraThread const&) = delete;
    dvrCameraThread& operator=(dvrCameraThread const&) = delete;

    // Asks the thread to leave its loop and returns once it has: the camera's capture state is not
    // touched by the thread afterwards. Called once.
    virtual void endAndWait() = 0;
    // Lets one later wait of an ExternalWakeup thread return at once; calls add up. Producers call it
    // once per frame they handed to the camera. Threads of other kinds ignore it.
    virtual void wakeUp() {}
};
