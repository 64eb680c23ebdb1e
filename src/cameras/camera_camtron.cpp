// The Camtron camera: the RTSP camera under its own type key.
#include "cameras/camera_camtron.h"

dvrCamera_camtron::dvrCamera_camtron() : dvrObject(nullptr), dvrCamera_RTP(nullptr), dvrURLTemplate(), dvrCamera_RTSP()
{
}

dvrCamera_camtron::~dvrCamera_camtron()
{
    deinit();
}

dvr::UString dvrCamera_camtron::getType() const
{
    return dvr::US("camtron");
}
