// dvrCamera_mjpeg_arecont: the Arecont network camera (type key "arecont"), recorded from its MJPEG
// stream over HTTP.
#pragma once

#include "cameras/camera_mjpeg.h"
#include "cameras/streamed_device.h"
#include "devices/device.h"

class dvrCommand;

// The stream "http://<are_server>[:<are_port>]/mjpeg?x1=9999&y1=9999" (the full sensor area), opened
// and reopened by the MJPEG camera. The login ("are_username", "are_password") is given to the
// transfer apart from the URL, so "path" shows the base address without it; without a user name no
// login is sent. No setup requests, PTZ or audio. The port is text and inserted as it stands.
//
// Threads as dvrCamera_mjpeg: the stream-source operations on the thread that opens the stream.
class dvrCamera_mjpeg_arecont : public dvrDevice, public dvrCamera_mjpeg, public dvrStreamedDevice {
public:
    dvrCamera_mjpeg_arecont();
    ~dvrCamera_mjpeg_arecont() override;

    // Empty when "are_server" is empty.
    dvr::UString getURL(dvrObject* camera) override;
    dvr::UString getSetupURL(dvrObject* camera) override;
    dvr::UString getPath(dvrObject* camera) override;
    dvr::UString getUser(dvrObject* camera) override;
    dvr::UString getPassword(dvrObject* camera) override;

    PeripheralFactory<dvrDevice> const* getDeviceType() const override;
    void handleCommand(dvrCommand const& command) override;
    dvr::UString getType() const override;

protected:
    bool startCapture() override;
    void stopCapture() override;
};

// The device creator of "arecont"; neither argument is consulted.
dvrDevice* createArecontCamera(char const* typeKey, void* userData);
