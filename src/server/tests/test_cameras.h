// Cameras for the server tests that only need to be found: by their legacy name, or by a device
// number that the recording index uses. They run no capture thread.
#pragma once

#include "devices/camera.h"

#include <string>

namespace servertest {

class NamedCamera : public dvrCamera {
public:
    explicit NamedCamera(char const* name) : dvrObject(nullptr), dvrCamera(nullptr, nullptr)
    {
        setLegacyName(dvr::UString::fromUTF8(name));
    }
    ~NamedCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("testcamera"); }
};

// "cam<device>", channel 0 of the device.
class NumberedCamera : public dvrCamera {
public:
    explicit NumberedCamera(int device) : dvrObject(nullptr), dvrCamera(nullptr, nullptr), m_device(device)
    {
        setLegacyName(dvr::UString::fromUTF8("cam" + std::to_string(device)));
    }
    ~NumberedCamera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("testcamera"); }
    int getDeviceID() const override { return m_device; }
    int getChannel() const override { return 0; }

private:
    int const m_device;
};

} // namespace servertest
