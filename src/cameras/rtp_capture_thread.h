// dvrRTPCaptureThread: the capture thread of an RTP camera, woken by its receive thread.
#pragma once

#include "devices/camera_thread.h"
#include "tools/abort_checker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class dvrCamera_RTP;

// Runs one capture step of the camera each time the receive thread wakes it, and at least once a
// second. After each step that produced frames it runs the per-frame processing (motion, recording)
// and marks the camera as receiving ("receiving_images" 1); when no frame came for
// "receiving_images_timeout" seconds, "receiving_images" becomes 0.
//
// FIXME: stands in for the camera core's external wake-up capture thread until that exists.
//
// Owned by the camera core while the camera captures (createCaptureThread); endAndWait ends and
// joins it. wakeUp from any thread.
class dvrRTPCaptureThread : public dvrCameraThread, public dvrAbortChecker {
public:
    explicit dvrRTPCaptureThread(dvrCamera_RTP& camera);
    ~dvrRTPCaptureThread() override;

    void wakeUp();
    void endAndWait() override;
    bool checkForAbort() override;

private:
    void run();

    dvrCamera_RTP& m_camera;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_woken = false; // guarded by m_lock
    bool m_stop = false;  // guarded by m_lock
    std::thread m_thread; // last: starts when everything else is ready
};
