// A camera's capture start and stop: the driver's capture thread, counters, pictures, the patrol's
// start delay and the link watcher.
#include "devices/camera.h"

#include "devices/camera_thread.h"
#include "devices/network_state_checker.h"
#include "objects/main_loop.h"

std::unique_ptr<dvrCameraThread> dvrCamera::createCaptureThread()
{
    return nullptr;
}

bool dvrCamera::startCapture()
{
    initCaptureSettings();
    m_captureThread = createCaptureThread();
    // The first patrol move comes at the earliest 10 s after the start.
    m_patrol.position = 0;
    m_patrol.holdUntil = dvrTime::now().secs() + 10;
    m_linkWatcher->linkToCamera(this);
    if (dvrNotifier* const tick = dvr::mainLoop().interfaceNotifier())
        tick->addObserver(m_linkWatcher.get(), DVR_NOTIFY_REFRESH);
    return true;
}

void dvrCamera::stopCapture()
{
    deleteCaptureThread();
    m_status.framesRecorded.set(0);
    m_status.framesReceived.set(0);
    setImage(dvrImage());
    clearReferenceImage();
}

void dvrCamera::deleteCaptureThread()
{
    if (!m_captureThread)
        return;
    m_captureThread->endAndWait();
    m_captureThread.reset();
}
