// dvr::findLiveCamera: the camera object of the core with a given id, as backups and clips name the
// cameras they were made of in the user action log.
#pragma once

#include "runtime/shared_object.h"
#include "tools/camera_id.h"

class dvrCamera;

namespace dvr {

// The core's camera with the device number and channel of id (dvr::DeviceServices::cameraById), else
// the first camera with them among the core's other objects (dvr::DeviceServices::objects); empty
// when there is none. Any thread.
dvrSharedObject<dvrCamera> findLiveCamera(dvrCameraID const& id);

} // namespace dvr
