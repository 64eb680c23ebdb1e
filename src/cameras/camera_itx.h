// dvrCamera_itx: the ITX network camera, type key "itx": RTSP from "live/main", the camera's
// configuration interface ("/cgi-bin/action.fcgi?api=...") as templates.
#pragma once

#include "cameras/camera_rtsp.h"

// Registers the ITX templates on the camera's template set: the CGI base without the "/httpapi" of
// the RTSP camera's, the get and set requests of the camera, video, RTP and service set-ups (reached
// only from other templates), and "rtsp_setup", the codec set-up request that a "set" line naming it
// sends. Then "rtsp_path" becomes "live/main" and is hidden, as is "rtsp_setup_path".
void addItxTemplates(dvrURLTemplate& camera);

// The RTSP camera with the ITX templates; no PTZ templates, so network dome commands send nothing.
// Threads as dvrCamera_RTSP.
class dvrCamera_itx : public dvrCamera_RTSP {
public:
    dvrCamera_itx();
    // Stops capture before the bases go.
    ~dvrCamera_itx() override;

    dvr::UString getType() const override;
};

// The device creator of the "itx" type; neither argument is consulted.
dvrDevice* createItxCamera(char const* typeKey, void* userData);
