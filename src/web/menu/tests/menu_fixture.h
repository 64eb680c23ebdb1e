// A small live system for the settings menu's tests: users, groups, devices of the three menu classes
// with their cameras, network cameras, analytics objects, buttons, counters and rules, global
// settings with the interface group, and the login's camera rights, installed as the services the
// menu reads.
#pragma once

#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/peripheral_factory.h"
#include "devices/tests/camera_fixture.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"
#include "xml/xml_element.h"

#include <memory>
#include <string>
#include <vector>

namespace menu_fixture {

// A device of a registered menu test type: "menutestboard" (capture board), "menutestio" (I/O
// device) or "menutestremote" (connection to another recorder).
class Device : public dvrDevice {
public:
    Device(char const* type, char const* name, char const* label)
        : dvrObject(nullptr), dvrDevice(nullptr), m_type(dvr::UString::fromUTF8(type))
    {
        setLegacyName(dvr::UString::fromUTF8(name));
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
        getSettingSet()->setSn(dvr::US("name"), dvr::UString::fromUTF8(label));
    }
    dvr::UString getType() const override { return m_type; }

private:
    dvr::UString const m_type;
};

// A camera that is its own device (a network camera), or a channel of another device.
class Camera : public dvrDevice, public dvrCamera {
public:
    Camera(char const* name, char const* label, dvrDevice* device = nullptr, char const* dome = "--none--")
        : dvrObject(nullptr), dvrDevice(nullptr), dvrCamera(nullptr, device)
    {
        setLegacyName(dvr::UString::fromUTF8(name));
        getSettingSet()->setSn(dvr::US("name"), dvr::UString::fromUTF8(label));
        if (!getSettingSet()->has(dvr::US("dometype")))
            getSettingSet()->addHidden(dvr::US("dometype"), DVR_VALUE_STRING);
        getSettingSet()->setSn(dvr::US("dometype"), dvr::UString::fromUTF8(dome));
    }
    ~Camera() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("menutestcamera"); }
    void handleCommand(dvrCommand const& command) override { dvrDevice::handleCommand(command); }
};

class Analyzer : public analytics::BaseObject {
public:
    Analyzer(char const* name, char const* camera, bool needsArea)
        : analytics::BaseObject(nullptr, analytics::Type::TripWire), m_needsArea(needsArea)
    {
        setLegacyName(dvr::UString::fromUTF8(name));
        if (!getSettingSet()->has(dvr::US("name")))
            getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
        getSettingSet()->setSn(dvr::US("name"), dvr::UString::fromUTF8(name));
        getSettingSet()->setSn(dvr::US("analytic_camera"), dvr::UString::fromUTF8(camera));
    }
    bool needsArea() const override { return m_needsArea; }

private:
    bool const m_needsArea;
};

// The services of the live system; lists are the test's to fill before the menu is built.
class System : public dvr::Directory, public dvr::GlobalState {
public:
    // The global settings hold the interface group, shown or hidden.
    explicit System(bool interfaceShown)
    {
        globals.addHidden(dvr::US("defaultgroup"), DVR_VALUE_STRING);
        globals.beginGroup(dvr::US("grp_interface"), dvr::US("Interface"), interfaceShown ? 0 : DVR_SETTING_HIDDEN);
        globals.add(dvr::US("language"), dvr::US("Language"), dvr::UString(),
                    dvrSetting::Type{DVR_TEXT, DVR_VALUE_STRING});
        globals.endGroup();
        groupManager = std::make_shared<dvrGroupManager>(&globals);
    }
    ~System() { groupManager.reset(); }

    std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore*) override { return groupManager; }
    dvrAbstractUserManager* userManager() override { return nullptr; }
    std::vector<dvrSharedObject<dvrUser>> users() override { return userList; }
    std::vector<dvrSharedObject<dvrObject>> cameras() override { return cameraList; }
    std::vector<dvrSharedObject<dvrObject>> devices() override { return deviceList; }
    dvrSharedObject<dvrObject> deviceByType(dvr::UString const&) override { return {}; }
    dvrSharedObject<dvrObject> device(dvr::UString const& name) override
    {
        for (dvrSharedObject<dvrObject> const& listed : deviceList)
            if (listed->nameMatches(name))
                return listed;
        return {};
    }
    dvr::UString databasePath() override { return {}; }
    dvrSettingSet* globalSettings() override { return &globals; }
    bool isInitializing() override { return false; }

    // A user listed by the directory (an administrator when admin).
    dvrSharedObject<dvrUser> addUser(char const* login, bool admin)
    {
        dvrSharedObject<dvrUser> const user(new dvrUser(nullptr));
        user->setLoginName(dvr::UString::fromUTF8(login));
        if (admin)
            user->makeAdmin();
        userList.push_back(user);
        return user;
    }
    // A device listed among the devices; a camera also among the cameras.
    template <typename Kind> dvrSharedObject<Kind> addDevice(Kind* device)
    {
        dvrSharedObject<Kind> const held(device);
        deviceList.push_back(held);
        if (dynamic_cast<dvrCamera*>(device) != nullptr)
            cameraList.push_back(held);
        return held;
    }
    // A camera of a device: listed among the cameras only.
    dvrSharedObject<Camera> addChannel(Camera* camera)
    {
        dvrSharedObject<Camera> const held(camera);
        cameraList.push_back(held);
        return held;
    }

    dvrSettingSet globals;
    std::shared_ptr<dvrGroupManager> groupManager;
    std::vector<dvrSharedObject<dvrUser>> userList;
    std::vector<dvrSharedObject<dvrObject>> cameraList;
    std::vector<dvrSharedObject<dvrObject>> deviceList;
    std::vector<dvrSharedObject<dvrObject>> objectList;
};

// The core's object list of the system, and additions to it.
class Objects : public devices_fixture::DeviceServicesFake {
public:
    explicit Objects(System& system) : m_system(system) {}
    std::vector<dvrSharedObject<dvrObject>> objects() override { return m_system.objectList; }
    bool addObject(dvrSharedObject<dvrObject> const& object) override
    {
        m_system.objectList.push_back(object);
        return true;
    }

private:
    System& m_system;
};

// Everything installed: the camera services with the rule set, the live system, and the login's
// rights (every camera visible unless the test says otherwise).
struct Environment {
    explicit Environment(bool interfaceShown = true) : system(interfaceShown) { services.rights.seesAllCameras = true; }

    objects_fixture::MainLoopFake mainLoop;
    camera_fixture::Services services;
    System system;
    dvr::ScopedService<dvr::Directory> const directory{&system};
    dvr::ScopedService<dvr::GlobalState> const globalState{&system};
    Objects objects{system};
    dvr::ScopedService<dvr::DeviceServices> const deviceServices{&objects};
};

// The element's XML without the declaration line and the final line feed.
inline std::string xmlText(_xmlNode* node)
{
    std::string text = XMLElement::toString(node).getUTF8();
    std::size_t const start = text.find('\n');
    text = start == std::string::npos ? text : text.substr(start + 1);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace menu_fixture
