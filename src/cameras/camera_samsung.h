// dvrCamera_samsung: the Samsung network camera, type key "samsung": RTSP from the stream of a chosen
// profile, PTZ and presets through the camera's CGI commands.
#pragma once

#include "cameras/camera_rtsp.h"

// The RTSP camera with the stream address "rtsp://[host]:[rtsp_port]/profile[samsung_profile]/media.smp"
// ("samsung_profile" 1 to 10, 2 for a new camera; "rtsp_path" hidden and unused) and the command
// templates "ptz1" (ptzmove.cgi, pan and tilt within -6..6, zoom within -4..4; a stop is a move of
// zeros), "setpreset" and "gotopreset" (ptz.cgi), sent to the shown HTTP "port". The login is taken
// out of the command URLs by the template layer and handed to the HTTP client. Threads as
// dvrCamera_RTSP.
class dvrCamera_samsung : public dvrCamera_RTSP {
public:
    dvrCamera_samsung();
    // Stops capture before the bases go.
    ~dvrCamera_samsung() override;

    dvr::UString getType() const override;
};

// The device creator of the "samsung" type; neither argument is consulted.
dvrDevice* createSamsungCamera(char const* typeKey, void* userData);
