// dvrCamera_camtron: the Camtron network camera, type key "camtron": the plain RTSP camera under its
// own key. It has no registration, so no camera of the type is made by key or restored from the
// settings file.
#pragma once

#include "cameras/camera_rtsp.h"

// Every setting and template of the RTSP camera, unchanged. Threads as dvrCamera_RTSP.
class dvrCamera_camtron : public dvrCamera_RTSP {
public:
    dvrCamera_camtron();
    // Stops capture before the bases go.
    ~dvrCamera_camtron() override;

    dvr::UString getType() const override;
};
