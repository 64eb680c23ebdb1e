// The camera object of the core with a given id.
#include "backup/live_camera.h"

#include "devices/camera.h"
#include "devices/device_services.h"

namespace dvr {

dvrSharedObject<dvrCamera> findLiveCamera(dvrCameraID const& id)
{
    // Cameras are listed apart from the core's other objects.
    if (dvrSharedObject<dvrCamera> const camera =
            deviceServices().cameraById(id.device, id.channel).dynamicCast<dvrCamera>())
        return camera;
    for (dvrSharedObject<dvrObject> const& object : deviceServices().objects()) {
        dvrSharedObject<dvrCamera> const camera = object.dynamicCast<dvrCamera>();
        if (camera && camera->getDeviceID() == id.device && camera->getChannel() == id.channel)
            return camera;
    }
    return {};
}

} // namespace dvr
