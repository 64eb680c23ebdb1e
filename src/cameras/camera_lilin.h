// dvrCamera_lilin: the Lilin camera, type key "lilin": an ONVIF camera whose dome control goes
// entirely to the camera's HTTP command interface.
#pragma once

#include "cameras/camera_onvif.h"

// Every dome command goes through the RTSP camera's template PTZ with this camera's templates:
// "/control?rpan=..&rtilt=..&rzoom=.." (each axis held to -7..7) followed by "/control?stop=1" when
// all three are 0, "/ptzpreset?set_preset=<n>" and "/ptzpreset?goto_preset=<n>"; the zoom speed
// starts reversed. The login is taken out of the command URLs by the template layer and handed to
// the HTTP client; no URL with it is logged. Threads as the ONVIF camera.
class dvrCamera_lilin : public dvrCamera_onvif {
public:
    dvrCamera_lilin();
    ~dvrCamera_lilin() override;

    bool doDomeCommand(dvrCommand const& command) override;
    dvr::UString getType() const override;
};

dvrDevice* createLilinCamera(char const* typeKey, void* userData);
