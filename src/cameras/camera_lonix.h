// dvrCamera_lonix: the Lonix network camera, type key "lonix": the plain RTSP camera whose path is
// not shown.
#pragma once

#include "cameras/camera_rtsp.h"

// Every setting and template of the RTSP camera; only "rtsp_path" is hidden (its value still ends
// the stream address and is still saved). No PTZ templates. Threads as dvrCamera_RTSP.
class dvrCamera_lonix : public dvrCamera_RTSP {
public:
    dvrCamera_lonix();
    // Stops capture before the bases go.
    ~dvrCamera_lonix() override;

    dvr::UString getType() const override;
};

// The device creator of the "lonix" type; neither argument is consulted.
dvrDevice* createLonixCamera(char const* typeKey, void* userData);
