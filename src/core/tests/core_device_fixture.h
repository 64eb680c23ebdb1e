// A real core for the tests of its device, camera, backup and action verbs: its containers make
// devices and cameras of test types, and it is installed as g_core, with the core's device services,
// for one test.
#pragma once

#include "core/core.h"
#include "core/tests/services_fixture.h"
#include "devices/camera.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_backup.h"
#include "devices/device_container.h"
#include "devices/type_registry.h"
#include "link/camera_client.h"
#include "link/device_client.h"
#include "objects/setting_set.h"
#include "runtime/observer.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace device_fixture {

// A capture board with two inputs.
class BoardDevice : public dvrDevice {
public:
    BoardDevice() : dvrObject(nullptr), dvrDevice(nullptr)
    {
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
    }
    dvr::UString getType() const override { return dvr::US("board"); }
    int numCameraInputs() const override { return 2; }
};

// A camera of a board; remembers the dome lines it got and may have a picture.
class BoardCamera : public dvrCamera {
public:
    explicit BoardCamera(dvrDevice* device) : dvrObject(nullptr), dvrCamera(nullptr, device) {}
    dvr::UString getType() const override { return dvr::US("board"); }
    bool handleDomeCommand(dvrCommand const& command) override
    {
        domeLines.push_back(command.param[1].getUTF8());
        return true;
    }
    // The picture as the camera's current one, RGB24 rows without padding.
    dvrImage getImage() const override
    {
        if (!picture.isOk())
            return dvrImage();
        dvrImage image(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
                       dvr::PixelFormat::RGB24, std::nullopt, 1);
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(const_cast<std::uint8_t*>(image.getPlane(0)) + y * image.getLinesize(0),
                        picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3,
                        static_cast<std::size_t>(picture.width) * 3);
        return image;
    }

    std::vector<std::string> domeLines;
    Picture picture;
};

// A network camera, its own device, with a visible, a hidden and a hidden "area" setting.
class NetCamera : public dvrDevice, public dvrCamera {
public:
    explicit NetCamera(std::string type)
        : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera(nullptr, nullptr), m_type(std::move(type))
    {
        dvrSettingSet& settings = *getSettingSet();
        settings.addHidden(dvr::US("name"), DVR_VALUE_STRING);
        settings.add(dvr::US("stream"), dvr::US("Stream"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING});
        settings.addHidden(dvr::US("token"), DVR_VALUE_STRING);
        settings.addHidden(dvr::US("areamask"), DVR_VALUE_STRING);
    }
    dvr::UString getType() const override { return dvr::UString::fromASCII(m_type); }
    // A device that is also a camera: the device's handling passes the camera's lines on.
    void handleCommand(dvrCommand const& command) override { dvrDevice::handleCommand(command); }

private:
    std::string const m_type;
};

inline dvrDevice* makeBoard(char const*, void*)
{
    return new BoardDevice;
}
inline dvrCamera* makeBoardCamera(dvrDevice* device)
{
    return new BoardCamera(device);
}
inline dvrDevice* makeNetCamera(char const* type, void*)
{
    return new NetCamera(type);
}
inline dvrDevice* makeLink(char const*, void*)
{
    return new dvrDevice_client(nullptr, dvrDevice_client::Mode::Ordinary);
}
inline dvrCamera* makeRemoteCamera(dvrDevice* device)
{
    return new dvrCamera_client(nullptr, dynamic_cast<dvrDevice_client*>(device));
}

inline DeviceTypeList types()
{
    using dvr::Cameraness;
    using dvr::DeviceCategory;
    DeviceTypeList list{
        {0, "board", "Board", makeBoard, makeBoardCamera, nullptr, Cameraness::NotCamera, DeviceCategory::CaptureBoard},
        {0, "netcam", "Net camera", makeNetCamera, nullptr, nullptr, Cameraness::IsCamera, DeviceCategory::IPCamera},
        {0, "netcam2", "Other camera", makeNetCamera, nullptr, nullptr, Cameraness::IsCamera,
         DeviceCategory::IPCamera},
        {-10, "client", "%s Server", makeLink, makeRemoteCamera, nullptr, Cameraness::NotCamera,
         DeviceCategory::Remote},
    };
    list.push_back(*getDeviceType(dvr::US("backup")));
    return list;
}

// Counts the core's DVR_NOTIFY_CHANGED notifications and keeps the objects their additions named.
class ChangeObserver : public dvrObserver {
public:
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        if (flag != DVR_NOTIFY_CHANGED)
            return;
        ++changes;
        if (auto const* const added = dynamic_cast<dvrObjectAdded const*>(data))
            addedObjects.push_back(added->object);
    }
    int changes = 0;
    std::vector<dvrObject*> addedObjects;
};

inline dvrCommand command(char const* verb, std::initializer_list<std::string> params = {})
{
    dvrCommand built(dvr::UString::fromUTF8(verb));
    for (std::string const& param : params)
        built << dvr::UString::fromUTF8(param);
    return built;
}

struct CoreFixture : private core_fixture::CoreServicesInstalled {
    CoreFixture() : previous(g_core)
    {
        globals.addHidden(dvr::US("sitenumber"), DVR_VALUE_INT);
        g_core = &core;
        core.addObserver(&observer, DVR_NOTIFY_CHANGED);
    }
    ~CoreFixture()
    {
        core.removeObserver(&observer, DVR_NOTIFY_CHANGED);
        g_core = previous;
    }
    CoreFixture(CoreFixture const&) = delete;
    CoreFixture& operator=(CoreFixture const&) = delete;

    // A device of the type with a new identity; checked to exist.
    dvrSharedObject<dvrDevice> makeDevice(char const* type)
    {
        return core.addDevice(dvr::UString::fromASCII(type), dvr::UString());
    }
    // A camera of the board on the channel, by the "addcamera" verb.
    dvrSharedObject<dvrCamera> makeCamera(dvrSharedObject<dvrDevice> const& board, int channel, std::string const& id)
    {
        core.addCamera(command("addcamera", {board->getName().getUTF8(), std::to_string(channel), id}));
        return core.devices().getCamera(dvr::UString::fromUTF8(id));
    }
    std::size_t deviceCount() const { return core.devices().getDevices()->size(); }
    std::size_t cameraCount() const { return core.devices().getCameras()->size(); }

    DeviceTypeList deviceTypes = types();
    dvrSettingSet globals;
    core_fixture::HeapHeld<dvrCore> const heldCore{&globals, std::nullopt, &deviceTypes};
    dvrCore& core = heldCore.object();
    dvrCore* const previous;
    ChangeObserver observer;
};

} // namespace device_fixture
