// dvrCamera_HTTP: the network camera, its own device, whose MJPEG stream address, PTZ moves and
// presets are URL templates that a maker's driver registers.
#pragma once

#include "cameras/camera_mjpeg.h"
#include "cameras/url_template.h"
#include "devices/device.h"

#include <cstdint>

class dvrCommand;

// The base of the drivers for cameras that stream MJPEG over HTTP and take their commands as URLs. It
// declares the connection settings ("host", "port", "user", "password") and the hidden, unsaved values
// the templates read ("rt_pan", "rt_tilt", "rt_zoom", their "_scale" ranges, "rt_preset",
// "rt_presetname"). It registers no template and has no type key: a driver registers "http_uri" (the
// stream), "ptz1" and "ptz2" (a move), "setpreset", "gotopreset" and "setpresetname" in its
// constructor, sets the three scales and gives getType.
//
// The stream URL is expanded from "http_uri" before every opening of the stream, so changed settings
// take effect at the next reconnect; each opening also drops the command URLs not yet sent. A login
// written into the URL's user information is taken out of it and sent through the transfer's options
// only: the text that the camera's own "user" and "password" settings put there is cut out as
// inserted, so a password holding "@", "/" or ":" cannot move the split.
//
// PTZ with "dometype" "network": a move stores its scaled values (requested x scale x speed / 500,
// limited to plus or minus the scale) for the templates and sends "ptz1" then "ptz2"; presets send
// their template when the caller holds "c_preset". Commands go out on the template object's command
// thread, so neither doDomeCommand nor handleCommand waits for the camera.
//
// dvrObject and dvr::CapturingDevice are the virtual bases shared by the three parts; a driver's
// constructor names dvrObject(core) itself and calls init(), and its destructor calls deinit() first.
// Threads: doDomeCommand and handleCommand on the thread issuing the command (console, rules, client
// requests); startHTTP and setupHTTP on the stream's opening path (see dvrCamera_mjpeg).
class dvrCamera_HTTP : public dvrDevice, public dvrCamera_mjpeg, public dvrURLTemplate {
public:
    // The divisor of a scaled move: requested x scale x speed / moveDivisor.
    static constexpr int moveDivisor = 500;

    explicit dvrCamera_HTTP(dvrCore* core);
    ~dvrCamera_HTTP() override;

    PeripheralFactory<dvrDevice> const* getDeviceType() const override;

    // The height of a 4:3 picture of that width, rounded down (642 gives 481).
    virtual int getImageHeight(int width) const;

    // A "dome" command (param[0] the camera, param[1] the operation, then its arguments). With another
    // "dometype" than "network" the camera core's serial dome runs it. "ptz" pan tilt zoom sends a
    // move and answers true; "preset" store|goto|name number [name] stores the number first, then
    // sends its template and answers whether the caller holds "c_preset" (another word: nothing sent,
    // true). Any other operation does nothing and answers true. Numbers that do not parse count as 0.
    bool doDomeCommand(dvrCommand const& command) override;

    // Stores the setting and applies it as device and camera, handles the "reconnect" button, then
    // sends a changed setting that names a template with a set URL to the camera. A change of
    // "m4resolution" (declared by drivers whose stream size is a setting) is handled while capture is
    // held stopped, so the stream reopens with the new size.
    void handleCommand(dvrCommand const& command) override;

    // The value a move sends for one axis (see the class comment); 64-bit arithmetic, so no request
    // overflows, and the result always lies within plus or minus the scale.
    static int scaledMove(int requested, int scale, int speed);

protected:
    // Run before every opening of the stream, after unsent commands were dropped: a driver prepares the
    // camera here (for example fetches a value that "http_uri" inserts). False opens nothing this time.
    virtual bool setupHTTP() { return true; }

    // Builds streamUrl, streamUser and streamPassword from "http_uri" (its get text only). False, and
    // streamUrl left as it was, when the template expands to nothing or setupHTTP fails.
    bool startHTTP() override;

    bool startCapture() override;
    void stopCapture() override;

private:
    void declareSettings();
    void move(dvrCommand const& command);
    bool preset(dvrCommand const& command);
};
