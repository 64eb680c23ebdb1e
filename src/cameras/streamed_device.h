// Interfaces a device implements for the MJPEG stream cameras made on it: the stream addresses it
// knows, and settings it adds to its cameras.
#pragma once

#include "text/ustring.h"

class dvrObject;

// A device whose cameras read a picture stream at an address the device builds. Each operation gets
// the camera; any thread that opens the camera's stream may ask.
class dvrStreamedDevice {
public:
    virtual ~dvrStreamedDevice() = default;
    // The full URL of the picture stream, without user information.
    virtual dvr::UString getURL(dvrObject* camera) = 0;
    // URLs to request once before each opening of the stream, separated by "^"; empty for none.
    virtual dvr::UString getSetupURL(dvrObject* camera) = 0;
    // The path part of the stream URL, shown in the camera's "path" setting.
    virtual dvr::UString getPath(dvrObject* camera) = 0;
    // The login of the stream and setup requests, sent through the transfer's options; none by
    // default.
    virtual dvr::UString getUser(dvrObject* /*camera*/) { return {}; }
    virtual dvr::UString getPassword(dvrObject* /*camera*/) { return {}; }
};

// A device that adds settings to the cameras made on it; the default adds none.
class dvrSettingExtension {
public:
    virtual ~dvrSettingExtension() = default;
    virtual void extend(dvrObject* /*camera*/) {}
};
