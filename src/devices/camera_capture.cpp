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
    std::unique_ptr<dvrCameraThread> thread = createCaptureThread();
    {
        std::lock_guard<std::mutex> const locker(m_captureThreadLock);
        m_captureThread = std::move(thread);
    }
    m_ptz.restart();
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
    motion().clearReferenceImage();
}

void dvrCamera::deleteCaptureThread()
{
    if (!m_captureThread)
        return;
    // Producers may still wake it while it ends; they find it gone only once it has.
    m_captureThread->endAndWait();
    std::unique_ptr<dvrCameraThread> ended;
    {
        std::lock_guard<std::mutex> const locker(m_captureThreadLock);
        ended = std::move(m_captureThread);
    }
}

void dvrCamera::wakeCaptureThread()
{
    std::lock_guard<std::mutex> const locker(m_captureThreadLock);
    if (m_captureThread)
        m_captureThread->wakeUp();
}
