// dvrCameraViewers: the requests that viewers and other consumers place on a camera, the capture they
// keep running and the switch that allows recording.
#pragma once

#include "devices/capturing_device.h"
#include "devices/resolution_request.h"
#include "runtime/request_handler.h"
#include "runtime/signal.h"

#include <atomic>
#include <mutex>

class dvrCamera;
class dvrCommand;

// The viewer requests of one camera, owned by it (dvrCamera forwards its request methods here).
// Consumers never switch the camera directly: each holds a request handle from one of four registries,
// alive while any copy of the handle lives, and the camera follows the live set. Resolution and
// motion-detection requests keep the camera capturing (each kind through one capture request of its
// own); a recording request makes every frame recorded; a focus request makes compressed-stream
// cameras decode every frame. Any thread may take and drop requests; the handlers run on that thread.
//
// Lock order: m_requestStateLock, then a registry's lock; neither is held while a capture request is
// taken or dropped, since that may start or stop capture and stopping waits for the capture thread,
// which reads the registries.
class dvrCameraViewers {
public:
    // Connects the registries' change signals and allows recording.
    explicit dvrCameraViewers(dvrCamera& camera);
    dvrCameraViewers(dvrCameraViewers const&) = delete;
    dvrCameraViewers& operator=(dvrCameraViewers const&) = delete;
    // Disconnects the change handlers, waiting for running ones (the camera's destruction).
    void disconnect();

    // A request for pictures of at least w x h (any values, negative ones included).
    dvr::RequestHandle requestResolution(int w, int h);
    dvr::RequestHandle requestMotionDetection();
    dvr::RequestHandle requestFocus();
    dvr::RequestHandle requestRecording();
    // The largest requested width and the largest requested height, each on its own; (0, 0) without
    // requests, and never below 0.
    dvrResolutionRequest getNeededResolution() const;
    bool motionDetectionRequested() const;
    bool focusRequested() const;
    bool recordingRequested() const;

    // Switches recording on or off: while on, the camera holds a motion-detection request of its own
    // (recording needs motion) and "show_rec_settings" reads 1. Capture is stopped while the switch
    // changes and restarts as the remaining requests say. Switching on twice keeps one request.
    void setRecordingAllowed(bool allowed);
    bool recordingAllowed() const { return m_recordingAllowed.load(); }
    // A change of "livemode" ("live mode only") forbids or allows recording; other lines do nothing.
    void applyLiveModeSetting(dvrCommand const& command);

private:
    void onResRequestsUpdated();
    void onMotionRequestsUpdated();
    // Takes or drops the capture request `held` until it is active exactly while the registry that
    // `requested` asks about holds a request.
    void followRequests(bool (dvrCameraViewers::*requested)() const, dvr::RequestHandle& held);
    bool resolutionRequested() const;

    dvrCamera& m_camera;
    // Declared in this order so that the held handles and the slots go before the registries.
    dvr::RequestHandler<dvr::DummyRequestParameter> m_motionRequests;
    dvr::RequestHandler<dvrResolutionRequest> m_resRequests;
    dvr::RequestHandler<dvr::DummyRequestParameter> m_recordingRequests;
    dvr::RequestHandler<dvr::DummyRequestParameter> m_focusRequests;
    std::mutex m_requestStateLock; // guards m_neededResolution and the check-and-store of the handles
    dvrResolutionRequest m_neededResolution;
    dvr::RequestHandle m_motionCaptureRequest;
    dvr::RequestHandle m_resCaptureRequest;
    std::mutex m_recordingAllowedLock; // serialises setRecordingAllowed
    dvr::RequestHandle m_allowedMotionRequest;
    std::atomic<bool> m_recordingAllowed = true;
    dvr::MemberSlot<dvrCameraViewers> m_motionRequestsSlot{this, &dvrCameraViewers::onMotionRequestsUpdated};
    dvr::MemberSlot<dvrCameraViewers> m_resRequestsSlot{this, &dvrCameraViewers::onResRequestsUpdated};
};
