// dvrCamera_gsp: the GSP network camera, type key "gsp": RTSP from a fixed stream address, PTZ and
// presets through the camera's CGI commands.
#pragma once

#include "cameras/camera_rtsp.h"

// Registers the GSP templates on the camera's template set and adjusts its settings: see the
// class comment; the HTTP "port" is shown (the commands go to it), "rtsp_path" hidden (the stream
// address does not read it) and the three PTZ scales are 100.
void addGspTemplates(dvrURLTemplate& camera);

// The RTSP camera streaming from "rtsp://[host]:[rtsp_port]/". A move is one "ptz2.cgi" request
// "cpantiltzoommove=<pan>,<tilt>,<zoom>" (each within -100..100; a stop is a move of zeros);
// presets are "storedevicepreset" and "gotodevicepreset". The login is taken out of the command URLs
// by the template layer and handed to the HTTP client. Threads as dvrCamera_RTSP.
class dvrCamera_gsp : public dvrCamera_RTSP {
public:
    dvrCamera_gsp();
    // Stops capture before the bases go.
    ~dvrCamera_gsp() override;

    dvr::UString getType() const override;
};

// The device creator of the "gsp" type; neither argument is consulted.
dvrDevice* createGspCamera(char const* typeKey, void* userData);
