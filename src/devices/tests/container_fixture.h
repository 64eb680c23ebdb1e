// Helpers for the tests of the device and camera containers: devices and cameras that count how
// often they are stopped, and device type lists whose records create them.
#pragma once

#include "devices/camera.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"

#include <atomic>
#include <string>
#include <utility>

namespace container_fixture {

// A device of any type key with a "name" setting; counts its deinitialisations.
class TestDevice : public dvrDevice {
public:
    explicit TestDevice(std::string type) : dvrObject(nullptr), dvrDevice(nullptr), m_type(std::move(type))
    {
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    }

    dvr::UString getType() const override { return dvr::UString::fromASCII(m_type); }
    std::string name() const { return getSettingSet()->getS(dvr::US("name")).getUTF8(); }

    std::atomic<int> stops = 0;

protected:
    void deinitialise() override { ++stops; }

private:
    std::string m_type;
};

inline dvrDevice* makeTestDevice(char const* typeKey, void*)
{
    return new TestDevice(typeKey);
}

// The process-wide device types (their keys, display names and type ids) with test creators for the
// keys the tests create, so that the process-wide registry stays untouched.
inline DeviceTypeList deviceTypes()
{
    DeviceTypeList types = getSupportedDevices();
    // The server device registers from its own area, which these tests do not link.
    if (dvr::findDeviceType(types, dvr::US("server")) == nullptr)
        dvr::addDeviceType(types, PeripheralFactory<dvrDevice>(0, "server", "Local server", makeTestDevice, nullptr,
                                                               nullptr, dvr::Cameraness::NotCamera,
                                                               dvr::DeviceCategory::Service));
    for (PeripheralFactory<dvrDevice>& record : types)
        for (char const* key : {"rtsp", "client", "server", "httpserver", "rtspserver", "smtpserver"})
            if (record.typeKey == dvr::UString::fromASCII(key))
                record.creator = makeTestDevice;
    return types;
}

// A camera that accepts only the channels from firstChannel on, and counts its deinitialisations.
class TestCamera : public dvrCamera {
public:
    explicit TestCamera(dvrDevice* device, int firstChannel = 0)
        : dvrObject(nullptr), dvrCamera(nullptr, device), m_firstChannel(firstChannel)
    {
    }

    dvr::UString getType() const override { return dvr::US("testcamera"); }

    bool selectChannel(int channel) override
    {
        ++selections;
        return channel >= m_firstChannel && dvrCamera::selectChannel(channel);
    }

    std::atomic<int> stops = 0;
    std::atomic<int> selections = 0;

protected:
    void deinitialise() override { ++stops; }

private:
    int const m_firstChannel;
};

// A network camera: the camera object is at the same time its device.
class CameraDevice : public dvrDevice, public dvrCamera {
public:
    CameraDevice() : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera(nullptr, nullptr) {}
    dvr::UString getType() const override { return dvr::US("netcam"); }
    // A device that is also a camera: the device's handling passes the camera's lines on.
    void handleCommand(dvrCommand const& command) override { dvrDevice::handleCommand(command); }
};

inline dvrCamera* makeCamera(dvrDevice* device)
{
    return new TestCamera(device);
}

inline dvrCamera* makeCameraFromChannel7(dvrDevice* device)
{
    return new TestCamera(device, 7);
}

inline dvrCamera* makeCameraFromChannel10001(dvrDevice* device)
{
    return new TestCamera(device, 10001);
}

inline dvrCamera* makeBlindCamera(dvrDevice* device)
{
    return new TestCamera(device, 10002);
}

inline dvrCamera* makeNoCamera(dvrDevice*)
{
    return nullptr;
}

inline PeripheralFactory<dvrDevice> cameraType(char const* key, PeripheralFactory<dvrDevice>::CameraCreator creator)
{
    return PeripheralFactory<dvrDevice>(0, key, key, nullptr, creator, nullptr, dvr::Cameraness::NotCamera,
                                        dvr::DeviceCategory::CaptureBoard);
}

// "camera" makes cameras on any channel, "channel7" only from channel 7 on, "last" only from the
// last channel tried without a given one (10001) on, "blind" on none,
// "broken" answers null, "nocreator" has no camera creator.
inline DeviceTypeList cameraTypes()
{
    return {cameraType("camera", makeCamera),
            cameraType("channel7", makeCameraFromChannel7),
            cameraType("last", makeCameraFromChannel10001),
            cameraType("blind", makeBlindCamera),
            cameraType("broken", makeNoCamera),
            cameraType("nocreator", nullptr)};
}

} // namespace container_fixture
