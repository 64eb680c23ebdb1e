// Devices and cameras: the device and camera verbs, domes, user recording and buttons.
#include "core/core.h"

bool dvrCore::addDevice(dvrCommand const&)
{
    return false;
}

bool dvrCore::delDevice(dvrCommand const&)
{
    return false;
}

bool dvrCore::delDevices(dvrCommand const&)
{
    return false;
}

bool dvrCore::addCamera(dvrCommand const&)
{
    return false;
}

bool dvrCore::delCamera(dvrCommand const&)
{
    return false;
}

bool dvrCore::delCameras(dvrCommand const&)
{
    return false;
}

bool dvrCore::controlDome(dvrCommand const&)
{
    return false;
}

bool dvrCore::controlUserRecording(dvrCommand const&)
{
    return false;
}

bool dvrCore::pressButton(dvrCommand const&)
{
    return false;
}
