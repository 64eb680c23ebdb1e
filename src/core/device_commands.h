// The free functions around the core's device and camera commands: the camera inputs left on a
// device and the removal of a camera or device by name for the settings windows.
#pragma once

#include "text/ustring.h"

class dvrDevice;

// The device's camera inputs (numCameraInputs) minus the listed cameras of that device; never below
// 0. Without a core, no camera is counted.
int getMaxCamerasToAdd(dvrDevice const& device);

// Removes the camera or device of this name through the console on the calling thread, as the
// settings windows do once the user confirmed: a camera that is its own device by "deldevice",
// another camera by "closewindow camera <name>" and then "delcamera", a device by "deldevice".
// False when no camera and no device has the name. Needs g_core.
bool removeCameraOrDevice(dvr::UString const& name);
