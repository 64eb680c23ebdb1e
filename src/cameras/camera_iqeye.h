// dvrCamera_iqeye: the IQeye network camera (type key "iqeye"), recorded from its server-push stream
// of JPEG pictures over HTTP.
#pragma once

#include "cameras/camera_mjpeg.h"
#include "cameras/streamed_device.h"
#include "devices/device.h"

class dvrCommand;

// The stream "http://<host>[:<port>]/now.jpg?snap=spush", opened and reopened by the MJPEG camera;
// the login ("username", "password") is given to the transfer apart from the URL, and without a user
// name none is sent. The port is text and inserted as it stands. Settings files of an older
// generation name the settings "iq_server", "iq_port", "iq_username" and "iq_password": a "set" line
// of one of those keys is carried over to the current key (the port as the number at the start of
// the value), and the older key itself is never stored.
//
// Threads as dvrCamera_mjpeg; handleCommand on the console's thread.
class dvrCamera_iqeye : public dvrDevice, public dvrCamera_mjpeg, public dvrStreamedDevice {
public:
    dvrCamera_iqeye();
    ~dvrCamera_iqeye() override;

    // Empty when "host" is empty.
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

// The device creator of "iqeye"; neither argument is consulted.
dvrDevice* createIqeyeCamera(char const* typeKey, void* userData);
