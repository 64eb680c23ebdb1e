// dvrCameraThread: a camera's capture thread as the camera base sees it.
#pragma once

// The thread that runs a camera's capture steps and the processing of each frame. A driver makes it
// (dvrCamera::createCaptureThread) already running; the camera owns it while it captures and ends it
// with endAndWait before deleting it. Only the camera calls it, from the thread that stops capture.
class dvrCameraThread {
public:
    dvrCameraThread() = default;
    virtual ~dvrCameraThread() = default;
    dvrCameraThread(dvrCameraThread const&) = delete;
    dvrCameraThread& operator=(dvrCameraThread const&) = delete;

    // Asks the thread to leave its loop and returns once it has: the camera's capture state is not
    // touched by the thread afterwards. Called once.
    virtual void endAndWait() = 0;
};
