// dvrCamera_RTSP: the network camera whose stream addresses are URL templates filled from its own
// settings, with its connection buttons and PTZ through templates; dvrCamera_RTSP_generic, the
// generic RTSP camera of type "rtsp".
#pragma once

#include "cameras/camera_rtp.h"
#include "cameras/url_template.h"

class dvrCommand;

// An RTP camera that answers the receive thread's stream questions from its templates: the stream URI
// is "rtsp_uri" ("rtsp://[host]:[rtsp_port]/[rtsp_path]"), the SETUP URI "rtsp_setup_uri" when
// "rtsp_setup_path" is set, the request-line template "rtsp_uritemplate", and the transport follows
// "transprot" (non-zero: UDP). No default template carries the login: the RTSP client gets "user" and
// "password" from the settings, so they stay out of stream URIs and log lines.
//
// Drivers derive from it and replace or add templates in their constructors; "handleCommand",
// "doDomeCommand" and "doGetRTSPURI" are meant to be called from their overrides.
//
// Owned through shared handles by the device list. Threads: commands and dome commands arrive on the
// thread that delivers them (console, task worker, protocol request); the stream questions are asked
// on the RTP receive thread. Both only touch settings, templates and atomics of the RTP camera.
class dvrCamera_RTSP : public virtual dvrCamera_RTP, public virtual dvrURLTemplate {
public:
    // The most derived class constructs the virtual bases (dvrObject, dvrCamera_RTP, dvrURLTemplate).
    dvrCamera_RTSP();
    ~dvrCamera_RTSP() override;

    // PTZ through templates when "dometype" is "network", else the camera core's serial dome. "ptz"
    // pan tilt zoom: each axis scaled by its "rt_*_scale" and speed setting, clamped to the scale,
    // stored in "rt_pan", "rt_tilt", "rt_zoom", then "ptz1" and "ptz2" (and "ptzstop" when all three
    // are 0) are queued. "preset" store|goto|name n [name]: the number goes to "rt_preset" first; the
    // action needs the right "c_preset" (false and nothing queued without it). Words that are not
    // numbers count as 0. True for unknown sub-commands and preset actions.
    bool doDomeCommand(dvrCommand const& command) override;
    // The expanded "rtsp_uri"; an empty "rtsp_path" leaves the URI ending in "/".
    wxString doGetRTSPURI(dvrAbortChecker* checker) override;
    // Empty while "rtsp_setup_path" is empty, else the expanded "rtsp_setup_uri".
    wxString getRTSPSetupURIOverride(dvrAbortChecker* checker) override;
    RTSPTransportType getTransport(dvrAbortChecker* checker) override;
    // The expanded "rtsp_uritemplate": empty unless a driver gives it a text.
    wxString getURITemplate(dvrAbortChecker* checker) override;
    // "reconnect", "connect" and "disconnect" with the value 1 and any "transprot" change (see the
    // source), then the RTP camera's handling and the templates' own.
    void handleCommand(dvrCommand const& command) override;

    // The PTZ value one axis gets: scale x value x speed / 500, truncated toward zero and clamped to
    // plus or minus the scale. Worked in 64 bits, so large values clamp instead of overflowing.
    static int scaledAxis(int scale, int value, int speed);

private:
    void declareSettings();
    void addDefaultRTSPTemplates();
    void addPtzSettings();
    // Allows the connection and makes a momentary capture-stop request: a running capture stops and
    // starts again with the current settings.
    void reconnect();
    // Read-only "connect" and enabled "disconnect" when connected, the reverse otherwise.
    void showConnected(bool connected);
    // Queues the template's set text (nothing for a missing template or an empty text).
    void queueTemplate(char const* name);
};

// The generic RTSP camera: every setting and template as above, type key "rtsp".
class dvrCamera_RTSP_generic : public dvrCamera_RTSP {
public:
    dvrCamera_RTSP_generic();
    // Stops capture before the bases go.
    ~dvrCamera_RTSP_generic() override;

    dvr::UString getType() const override;
};

// The device creator of the "rtsp" type; neither argument is consulted.
dvrDevice* createGenericRTSPCamera(char const* typeKey, void* userData);
