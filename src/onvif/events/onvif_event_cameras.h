// dvr::ONVIFEventCameras: what the event service asks of the cameras above it: which cameras exist,
// whether the calling thread's login may see one, and the changes of their motion state.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

#include <vector>

namespace dvr {

// Receives the motion changes of the cameras it was registered with, on the thread that captures
// the camera's pictures.
class ONVIFMotionObserver {
public:
    // cameraName is the object name of the camera the registration was made for; state is the new
    // motion state (true when motion starts).
    virtual void motionChanged(UString const& cameraName, bool state) = 0;

protected:
    ~ONVIFMotionObserver() = default;
};

// Implemented over the core by the ONVIF device (onvifdevice/onvif_core_recorder.h), which hands its
// own to the subscriptions it makes; the stand-in knows no camera.
class ONVIFEventCameras {
public:
    static constexpr char serviceName[] = "cameras of the ONVIF event service";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // No cameras, no rights, no registrations.
    static ONVIFEventCameras& standIn();

    struct Camera {
        UString objectName; // the "uuid" setting, else the legacy name
        bool enabled = false;
    };

    // Every camera, in the core's order.
    virtual std::vector<Camera> cameras() = 0;
    // Whether the calling thread's login may see the camera; false for a camera that is gone.
    virtual bool hasCamRights(UString const& objectName) = 0;
    // Registers observer for the camera's motion changes; a second registration of the pair adds
    // nothing, and a camera that is gone is ignored.
    virtual void addMotionObserver(UString const& objectName, ONVIFMotionObserver* observer) = 0;
    // Ends every registration of observer; a delivery in progress is waited for and none starts after.
    virtual void removeMotionObserver(ONVIFMotionObserver* observer) = 0;

protected:
    ~ONVIFEventCameras() = default;
};

} // namespace dvr
