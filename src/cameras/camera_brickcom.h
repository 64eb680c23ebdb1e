// dvrCamera_brickcom: the Brickcom network camera, type key "brickcom": RTSP from a fixed stream address, PTZ and
// presets through the camera's CGI commands.
#pragma once

#include "cameras/camera_rtsp.h"

// Registers the Brickcom templates on the camera's template set and adjusts its settings: see the
// class comment; the HTTP "port" is shown (the commands go to it), "rtsp_path" hidden (the stream
// address does not read it) and the three PTZ scales are 100.
void addBrickcomTemplates(dvrURLTemplate& camera);

// The RTSP camera streaming from "rtsp://[host]:[rtsp_port]/channel1". A move is two "ptz.cgi"
// requests, "continuouspantiltmove=<pan>,<tilt>" then "continuouszoommove=<zoom>" (each within
// -100..100; a stop sends both with zeros); presets are "setserverpresetname" (the number serves as
// the name) and "gotoserverpresetname". The login is taken out of the command URLs by the template
// layer and handed to the HTTP client. Threads as dvrCamera_RTSP.
class dvrCamera_brickcom : public dvrCamera_RTSP {
public:
    dvrCamera_brickcom();
    // Stops capture before the bases go.
    ~dvrCamera_brickcom() override;

    dvr::UString getType() const override;
};

// The device creator of the "brickcom" type; neither argument is consulted.
dvrDevice* createBrickcomCamera(char const* typeKey, void* userData);
