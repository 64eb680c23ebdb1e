// dvrCaptureStepThread: a camera capture thread that runs the camera's capture step at a constant
// rate and processes every new picture.
#pragma once

#include "devices/camera_recording.h"
#include "devices/camera_thread.h"

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

class dvrCamera;

// FIXME: stands in for the camera core's constant-rate capture thread until the core has one; it
// keeps only what the stream cameras need: pacing, "receiving_images" and the per-frame processing.
//
// Runs step (the camera's captureImage: 0 a new picture, 1 frames without a new picture, 2 nothing)
// framesPerSecond times a second (asked before every wait; 0 or less: one step each 5 ms). After a 1, or a 0 with a
// valid picture, it sets "receiving_images" to 1 and runs processImage (which records the frames); when no picture came
// for "receiving_images_timeout" seconds (of the replaceable clock) it sets "receiving_images" to 0. Owned by the
// camera, which ends it with endAndWait; the thread runs with the system's rights.
class dvrCaptureStepThread : public dvrCameraThread {
public:
    dvrCaptureStepThread(dvrCamera& camera, std::function<int()> step, std::function<int()> framesPerSecond);
    dvrCaptureStepThread(dvrCamera& camera, std::function<int()> step, int framesPerSecond)
        : dvrCaptureStepThread(camera, std::move(step), [framesPerSecond] { return framesPerSecond; })
    {
    }
    ~dvrCaptureStepThread() override;

    void endAndWait() override;

private:
    void run();
    void processStep();

    dvrCamera& m_camera;
    std::function<int()> const m_step;
    std::function<int()> const m_framesPerSecond;
    std::atomic<bool> m_stop = false;
    dvrFrameProcessing m_processing; // capture thread only
    std::thread m_thread;
};
