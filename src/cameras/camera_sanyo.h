// dvrCamera_sanyo: the Sanyo network camera, type key "sanyo": RTSP from a fixed stream address. It
// has no registration, so no camera of the type is made by key or restored from the settings file.
#pragma once

#include "cameras/camera_rtsp.h"

// The RTSP camera streaming from "rtsp://[host]:[rtsp_port]/VideoInput/1/h264/1" (the shown
// "rtsp_path" takes no part), with the SETUP override "<stream address>/trackID=1" while
// "rtsp_setup_path" is set, and the UDP transport text until "transprot" is set. Threads as
// dvrCamera_RTSP.
class dvrCamera_sanyo : public dvrCamera_RTSP {
public:
    dvrCamera_sanyo();
    // Stops capture before the bases go.
    ~dvrCamera_sanyo() override;

    dvr::UString getType() const override;
};
