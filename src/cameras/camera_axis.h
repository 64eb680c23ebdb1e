// The Axis network cameras: dvrCamera_axis (type key "axis", video and audio over RTSP) and
// dvrCamera_mjpeg_axis (type key "axismjpeg", the camera's MJPEG stream over HTTP), both moved
// through VAPIX (dvr::AxisVapix).
#pragma once

#include "cameras/axis_vapix.h"
#include "cameras/camera_mjpeg.h"
#include "cameras/camera_rtp.h"
#include "cameras/streamed_device.h"
#include "devices/device.h"

class dvrCommand;

// The RTSP address is "rtsp://<host>/axis-media/media.amp", with "?camera=<channel>" for a channel
// above 0, or with "oldvapix" set "rtsp://<host>/mpeg4/<channel>/media.amp"; the RTP camera connects
// to "rtsp_port" with "user" and "password" given apart, and RTP runs inside the RTSP connection.
// Capture start writes "path" ("http://<host>", with ":<port>" for ports other than 80 and above 0)
// and starts the VAPIX command thread; capture stop ends it. The "Connect" button ("reconnect", any
// non-zero value) allows the connection and opens a new session. With "dometype" "network" dome
// commands go to VAPIX, flushed on every refresh; otherwise to the camera core's serial dome.
//
// Threads as dvrCamera_RTP; refresh on the main loop; dome commands on the thread that runs them.
class dvrCamera_axis : public dvrCamera_RTP, public dvr::AxisVapix {
public:
    dvrCamera_axis();
    // Stops capture (and with it the command thread) before the bases go.
    ~dvrCamera_axis() override;

    wxString doGetRTSPURI(dvrAbortChecker* checker) override;
    // Empty: SETUP goes to the control address of the stream description.
    wxString getRTSPSetupURIOverride(dvrAbortChecker* checker) override;
    RTSPTransportType getTransport(dvrAbortChecker* checker) override;
    // "%s %s RTSP/1.0\r\n" (method, address).
    wxString getURITemplate(dvrAbortChecker* checker) override;

    void handleCommand(dvrCommand const& command) override;
    bool doDomeCommand(dvrCommand const& command) override;
    // Flushes the pending PTZ parameters, then the device's refresh.
    void refresh() override;
    dvr::UString getType() const override;

    // The VAPIX base address "http://host[:port]": no port part for 80, 0 or below; never a login.
    static dvr::UString vapixBase(dvr::UString const& host, int port);

protected:
    // False, and nothing else done, when the RTP camera does not start.
    bool startCapture() override;
    void stopCapture() override;
};

// The MJPEG stream "http://<host>:<port>/mjpg/<channel>/video.mjpg" (the port always written), opened
// and reopened by the MJPEG camera with "user" and "password" given apart; "path" shows the base
// address without login. No setup requests. PTZ, refresh and the command thread as dvrCamera_axis;
// the "Connect" button is the MJPEG camera's.
//
// Threads as dvrCamera_mjpeg; refresh on the main loop; dome commands on the thread that runs them.
class dvrCamera_mjpeg_axis : public dvrDevice, public dvrCamera_mjpeg, public dvrStreamedDevice, public dvr::AxisVapix {
public:
    dvrCamera_mjpeg_axis();
    // Stops capture (and with it the command thread) before the bases go.
    ~dvrCamera_mjpeg_axis() override;

    // Empty when "host" is empty.
    dvr::UString getPath(dvrObject* camera) override;
    dvr::UString getURL(dvrObject* camera) override;
    dvr::UString getSetupURL(dvrObject* camera) override;
    dvr::UString getUser(dvrObject* camera) override;
    dvr::UString getPassword(dvrObject* camera) override;

    PeripheralFactory<dvrDevice> const* getDeviceType() const override;
    void handleCommand(dvrCommand const& command) override;
    bool doDomeCommand(dvrCommand const& command) override;
    void refresh() override;
    dvr::UString getType() const override;

protected:
    // True, with the stream opened (or reopened later) and the command thread started, also without
    // a host; false, and nothing started, only when the camera core does not start.
    bool startCapture() override;
    void stopCapture() override;
};

// The device creators of the two types; neither argument is consulted.
dvrDevice* createAxisCamera(char const* typeKey, void* userData);
dvrDevice* createAxisMjpegCamera(char const* typeKey, void* userData);
