// The requests that viewers and other consumers place on a camera (picture size, motion detection,
// focus, recording), the capture they keep running, and the switch that allows recording.
#include "devices/camera_viewers.h"

#include "devices/camera.h"

#include "devices/resolution_request.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <algorithm>
#include <ostream>

std::ostream& operator<<(std::ostream& out, dvrResolutionRequest const& request)
{
    return out << '(' << request.w() << ',' << request.h() << ')';
}

dvrCameraViewers::dvrCameraViewers(dvrCamera& camera) : m_camera(camera)
{
    m_motionRequests.changed.connect(m_motionRequestsSlot);
    m_resRequests.changed.connect(m_resRequestsSlot);
}

void dvrCameraViewers::disconnect()
{
    m_motionRequestsSlot.disconnectAll(dvr::WaitMode::Wait);
    m_resRequestsSlot.disconnectAll(dvr::WaitMode::Wait);
}

dvr::RequestHandle dvrCameraViewers::requestResolution(int w, int h)
{
    return m_resRequests.request(new dvrResolutionRequest(w, h));
}

dvr::RequestHandle dvrCameraViewers::requestMotionDetection()
{
    return m_motionRequests.request(nullptr);
}

dvr::RequestHandle dvrCameraViewers::requestFocus()
{
    return m_focusRequests.request(nullptr);
}

dvr::RequestHandle dvrCameraViewers::requestRecording()
{
    return m_recordingRequests.request(nullptr);
}

dvrResolutionRequest dvrCameraViewers::getNeededResolution() const
{
    int width = 0;
    int height = 0;
    m_resRequests.for_each([&width, &height](dvrResolutionRequest const* request) {
        if (request == nullptr)
            return;
        width = std::max(width, request->w());
        height = std::max(height, request->h());
    });
    return {width, height};
}

bool dvrCameraViewers::motionDetectionRequested() const
{
    return !m_motionRequests.empty();
}

bool dvrCameraViewers::focusRequested() const
{
    return !m_focusRequests.empty();
}

bool dvrCameraViewers::recordingRequested() const
{
    return !m_recordingRequests.empty();
}

bool dvrCameraViewers::resolutionRequested() const
{
    return !m_resRequests.empty();
}

void dvrCameraViewers::followRequests(bool (dvrCameraViewers::*requested)() const, dvr::RequestHandle& held)
{
    // Capture requests are taken and dropped without the state lock: taking one may start capture
    // and dropping the last one stops it, which waits for the capture thread, and that thread reads
    // the registries. The registry is read again on every round, under the state lock, so that of
    // two handlers racing on two threads the later one settles the held request.
    for (;;) {
        dvr::RequestHandle dropped;
        bool take = false;
        {
            std::lock_guard<std::mutex> const locker(m_requestStateLock);
            bool const wanted = (this->*requested)();
            if (wanted == held.active())
                return;
            if (wanted) {
                take = true;
            } else {
                dropped = held;
                held.reset();
            }
        }
        if (!take)
            continue; // `dropped` lets go of the last copy here, without the lock
        dvr::RequestHandle const fresh = m_camera.requestCapture();
        std::lock_guard<std::mutex> const locker(m_requestStateLock);
        if (!held.active())
            held = fresh;
        // Otherwise another thread took one meanwhile; ours goes with `fresh`, after the lock.
    }
}

void dvrCameraViewers::onResRequestsUpdated()
{
    followRequests(&dvrCameraViewers::resolutionRequested, m_resCaptureRequest);
    dvrResolutionRequest const needed = getNeededResolution();
    {
        std::lock_guard<std::mutex> const locker(m_requestStateLock);
        if (needed == m_neededResolution)
            return;
        m_neededResolution = needed;
    }
    m_camera.neededResolutionChanged();
}

void dvrCameraViewers::onMotionRequestsUpdated()
{
    followRequests(&dvrCameraViewers::motionDetectionRequested, m_motionCaptureRequest);
}

void dvrCameraViewers::setRecordingAllowed(bool allowed)
{
    // Capture stops while the switch changes and restarts afterwards as the remaining requests say.
    dvr::RequestHandle const stop = m_camera.requestCaptureStop();
    std::lock_guard<std::mutex> const locker(m_recordingAllowedLock);
    if (allowed) {
        // The new request is in place before the old one goes, so the registry never runs empty.
        dvr::RequestHandle const fresh = requestMotionDetection();
        m_allowedMotionRequest = fresh;
    } else {
        m_allowedMotionRequest.reset();
    }
    m_camera.getSettingSet()->setB(dvr::US("show_rec_settings"), allowed ? 1 : 0);
    m_recordingAllowed = allowed;
}

void dvrCameraViewers::applyLiveModeSetting(dvrCommand const& command)
{
    if (command.param[2] != dvr::US("livemode"))
        return;
    bool const allowed = atoi(command.param[4]) == 0;
    if (allowed != recordingAllowed())
        setRecordingAllowed(allowed);
}
