// The core's cameras as playback sessions see them.
#include "core/session_cameras.h"

#include "core/core.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "playback/session_camera_services.h"

namespace dvr {

namespace {

// Answers playback sessions' questions about cameras, passing cameras out as dvrNotifier pointers
// so that sessions need not know dvrCamera. findCamera produces such a pointer; describe and
// cameraName take one back and recover the camera by a run-time cast. The lookups read g_core anew
// on each call, and the single static instance keeps no state between calls.
class CoreSessionCameras final : public SessionCameraServices {
public:
    std::vector<UString> localCameraNames() override;
    dvrNotifier* objectsNotifier() override;
    std::optional<UString> clientDeviceBySerialNumber(int serialNumber, UString const& cameraName) override;
    dvrNotifier* findCamera(UString const& name, UString const& deviceName) override;
    CameraFacts describe(dvrNotifier* camera) override;
    UString cameraName(dvrNotifier* camera) override;
};

// Gives null for a null pointer and for a notifier that is not a camera, so callers must test the
// result before using it.
dvrCamera* cameraOf(dvrNotifier* notifier)
{
    return dynamic_cast<dvrCamera*>(notifier);
}

CoreSessionCameras s_coreSessionCameras;

} // namespace

SessionCameraServices& coreSessionCameras()
{
    return s_coreSessionCameras;
}

std::vector<UString> CoreSessionCameras::localCameraNames()
{
    std::vector<UString> names;
    dvrCore* const core = g_core;
    if (core == nullptr)
        return names;
    // The list holds shared handles, which keep the cameras alive while their names are read.
    dvrCore::CameraList cameras;
    core->devices().getLocalCameras(&cameras);
    for (dvrSharedObject<dvrCamera> const& camera : cameras)
        if (camera)
            names.push_back(camera->getName());
    return names;
}

dvrNotifier* CoreSessionCameras::objectsNotifier()
{
    dvrCore* const core = g_core;
    return core != nullptr ? static_cast<dvrNotifier*>(core) : nullptr;
}

// No core and no matching client both give nullopt, so a caller can tell "not found" from a device
// whose name is empty.
std::optional<UString> CoreSessionCameras::clientDeviceBySerialNumber(int serialNumber, UString const& cameraName)
{
    dvrCore* const core = g_core;
    if (core == nullptr)
        return std::nullopt;
    dvrSharedObject<dvrDevice> const device = core->devices().findClientBySerialNumber(serialNumber, cameraName);
    if (!device)
        return std::nullopt;
    return device->getName();
}

dvrNotifier* CoreSessionCameras::findCamera(UString const& name, UString const& deviceName)
{
    dvrCore* const core = g_core;
    if (core == nullptr)
        return nullptr;
    // The container keeps the camera alive; the session camera stops using the pointer on the
    // camera's destruction notice.
    dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(name, deviceName);
    // The cast goes through dvrObject to pick the dvrNotifier base belonging to it. The handle
    // ends with this call, so the returned pointer gives the caller no ownership.
    return camera ? static_cast<dvrNotifier*>(static_cast<dvrObject*>(camera.operator->())) : nullptr;
}

SessionCameraServices::CameraFacts CoreSessionCameras::describe(dvrNotifier* notifier)
{
    dvrCamera const* const camera = cameraOf(notifier);
    if (camera == nullptr)
        return {};
    // The values are matched by position: device and channel first, then the recording device, its
    // channel and the source. Reordering the members of CameraFacts without changing this line
    // would put values in the wrong fields.
    return CameraFacts{camera->getDeviceID(), camera->getChannel(), camera->getRecordDeviceID(),
                       camera->getRecordChannel(), camera->getRecordSource()};
}

UString CoreSessionCameras::cameraName(dvrNotifier* notifier)
{
    dvrCamera const* const camera = cameraOf(notifier);
    return camera != nullptr ? camera->getName() : UString();
}

} // namespace dvr
