// dvrCamera_pelco: the Pelco Spectra camera, type key "pelco": an ONVIF camera whose continuous
// pan, tilt and zoom moves go to the camera's HTTP command interface.
#pragma once

#include "cameras/camera_onvif.h"

// Everything but the "ptz" dome command is the ONVIF camera's. A "ptz" move stores the lens word
// "zoom_in=<z>" or "zoom_out=<z>" (z the absolute zoom amount, when it is a whole number) in
// "pelco_zoom_cmd" and goes through the RTSP camera's template PTZ: "/cgi-bin/set?
// pt.action.move.continue=<pan>,<tilt>" (pan scaled to at most 100, tilt to at most 55) and
// "/cgi-bin/set?lens.<word>", at least 250 ms apart on the command URL thread. The login is taken
// out of the command URLs by the template layer and handed to the HTTP client; no URL with it is
// logged. Threads as the ONVIF camera.
class dvrCamera_pelco : public dvrCamera_onvif {
public:
    static constexpr int commandPauseMs = 250;

    dvrCamera_pelco();
    ~dvrCamera_pelco() override;

    bool doDomeCommand(dvrCommand const& command) override;
    dvr::UString getType() const override;

    // The lens word of a zoom amount: "zoom_out=<|z|>" below 0, else "zoom_in=<z>"; none unless the
    // text is one whole 32-bit decimal number (leading blanks and a sign allowed, nothing after).
    static std::optional<dvr::UString> zoomCommand(dvr::UString const& amount);
};

dvrDevice* createPelcoCamera(char const* typeKey, void* userData);
