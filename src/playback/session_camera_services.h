// dvr::SessionCameraServices: what playback sessions ask of the core and camera areas above them:
// this recorder's cameras, the camera an id names and the facts a session camera reports of it.
#pragma once

#include "records/record_source.h"
#include "runtime/service.h"
#include "text/ustring.h"

#include <optional>
#include <vector>

class dvrNotifier;

namespace dvr {

// Implemented by the core once it keeps cameras, installed by start-up; a program without it (and
// the stand-in) has no cameras, so sessions hold no session cameras and every session camera
// answers from its name. Any thread may call it.
//
// A camera is named here by its notifier (the camera object itself), which announces
// DVR_NOTIFY_DESTROYED when the camera goes; a session camera observes it and stops using the
// pointer on that notice.
class SessionCameraServices {
public:
    static constexpr char serviceName[] = "cameras of playback sessions";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // No cameras, no notifier.
    static SessionCameraServices& standIn();

    // What a session camera answers of a bound camera.
    struct CameraFacts {
        int deviceId = -1;
        int channel = -1;
        int recordDeviceId = -1;
        int recordChannel = -1;
        dvrRecordSource source;
    };

    // The object names of the cameras of this recorder, in the core's order, without the cameras of
    // remote recorders.
    virtual std::vector<UString> localCameraNames() = 0;
    // The core's notifier, which raises DVR_NOTIFY_CHANGED when objects are added or removed; null
    // when there is no core.
    virtual dvrNotifier* objectsNotifier() = 0;
    // The object name of the client device that links to the remote recorder with this serial
    // number, preferring one that holds a camera of that name; none when there is no such device.
    virtual std::optional<UString> clientDeviceBySerialNumber(int serialNumber, UString const& cameraName) = 0;
    // The camera of that object name (with an empty device name, among all cameras; otherwise the
    // camera of that device whose object name or setting "original" is the name); null when none.
    virtual dvrNotifier* findCamera(UString const& name, UString const& deviceName) = 0;
    // The facts of a camera findCamera gave that has not announced its destruction.
    virtual CameraFacts describe(dvrNotifier* camera) = 0;
    // Its object name.
    virtual UString cameraName(dvrNotifier* camera) = 0;

protected:
    ~SessionCameraServices() = default;
};

} // namespace dvr
