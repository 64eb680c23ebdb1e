// Helpers for the tests of users and groups: a stand-in core whose registries the tests fill, global
// settings with the keys these classes read, cameras, and a counter of permission-change announcements.
#pragma once

#include "objects/object.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "users/group_manager.h"
#include "users/neighbours.h"
#include "users/user.h"
#include "users/user_manager.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The core exists in an area above this one; these tests only need its address.
class dvrCore {};

namespace users_fixture {

// A camera, or any device, with a type key, an object name and a label.
class Device : public dvrObject {
public:
    Device(dvr::UString type, dvr::UString const& name, dvr::UString const& label = dvr::UString())
        : dvrObject(nullptr), m_type(std::move(type))
    {
        setLegacyName(name);
        getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
        getSettingSet()->setSn(dvr::US("name"), label.empty() ? name : label);
        getSettingSet()->addHidden(dvr::US("allowconnectionforwarding"), DVR_VALUE_INT);
    }
    dvr::UString getType() const override { return m_type; }

private:
    dvr::UString m_type;
};

inline dvrSharedObject<dvrObject> camera(dvr::UString const& name, dvr::UString const& type = dvr::US("camera"))
{
    return dvrSharedObject<dvrObject>(new Device(type, name));
}

// One core with its global settings, group manager, user manager, cameras and server device, connected
// to the users area's neighbour services for the fixture's lifetime. One at a time.
class Environment {
public:
    Environment()
    {
        s_current = this;
        dvrSetting::Type const text{DVR_TEXT, DVR_VALUE_STRING};
        dvrSetting::Type const number{DVR_NUMBER, DVR_VALUE_INT};
        globals.addHidden(dvr::US("defaultgroup"), DVR_VALUE_STRING);
        globals.add(dvr::US("showanprcontrols"), dvr::US("Show"), dvr::UString(), number);
        globals.add(dvr::US("dualauth_enable"), dvr::US("Enable"), dvr::UString(), number);
        globals.add(dvr::US("dualauth_user_a"), dvr::US("A"), dvr::UString(), text);
        globals.add(dvr::US("dualauth_user_b"), dvr::US("B"), dvr::UString(), text);
        globals.add(dvr::US("dualauth_limitperiod"), dvr::US("Period"), dvr::UString(), number);
        globals.setIn(dvr::US("dualauth_limitperiod"), 5);
        groupManager = std::make_shared<dvrGroupManager>(&globals);
        userManager = std::make_unique<dvrUserManager>(&core);
        dvr::neighbours::connectGroupManagerOf(
            [](dvrCore* owner) { return owner == &s_current->core ? s_current->groupManager : nullptr; });
        dvr::neighbours::connectCoreUserManager(
            []() -> dvrAbstractUserManager* { return s_current->userManager.get(); });
        dvr::neighbours::connectCoreUsers([] { return s_current->userManager->getUsers(); });
        dvr::neighbours::connectCoreCameras([] { return s_current->cameras; });
        dvr::neighbours::connectCoreDeviceByType([](dvr::UString const& type) {
            return type == dvr::US("server") ? s_current->server : dvrSharedObject<dvrObject>();
        });
        dvr::neighbours::connectCoreDevice([](dvr::UString const& name) {
            for (dvrSharedObject<dvrObject> const& device : s_current->devices)
                if (device->nameMatches(name))
                    return device;
            return dvrSharedObject<dvrObject>();
        });
        dvr::neighbours::connectCoreDevices([] { return s_current->devices; });
        dvr::neighbours::connectGlobalSettings([] { return &s_current->globals; });
        dvr::neighbours::connectInitializing([] { return s_current->initializing; });
    }

    ~Environment()
    {
        dvr::neighbours::connectGroupManagerOf(nullptr);
        dvr::neighbours::connectCoreUserManager(nullptr);
        dvr::neighbours::connectCoreUsers(nullptr);
        dvr::neighbours::connectCoreCameras(nullptr);
        dvr::neighbours::connectCoreDeviceByType(nullptr);
        dvr::neighbours::connectCoreDevice(nullptr);
        dvr::neighbours::connectCoreDevices(nullptr);
        dvr::neighbours::connectGlobalSettings(nullptr);
        dvr::neighbours::connectInitializing(nullptr);
        dvr::legacyCameraAccessGroups.clear();
        dvr::LoginState::current() = dvr::LoginState();
        userManager.reset();
        groupManager.reset();
        s_current = nullptr;
    }

    Environment(Environment const&) = delete;
    Environment& operator=(Environment const&) = delete;

    // A user of this core, not listed in the user manager.
    dvrSharedObject<dvrUser> looseUser(dvr::UString const& login)
    {
        dvrSharedObject<dvrUser> user(new dvrUser(&core));
        user->setLoginName(login);
        return user;
    }

    dvrCore core;
    dvrSettingSet globals;
    std::shared_ptr<dvrGroupManager> groupManager;
    std::unique_ptr<dvrUserManager> userManager;
    std::vector<dvrSharedObject<dvrObject>> cameras;
    std::vector<dvrSharedObject<dvrObject>> devices;
    dvrSharedObject<dvrObject> server;
    bool initializing = false;

private:
    static inline Environment* s_current = nullptr;
};

// Records the objects named by the process-wide permission-change signal while it lives.
class PermissionChanges : public dvr::Slot<dvrObject const*> {
public:
    PermissionChanges() { dvr::LoginState::s_globalPermissionChangeSignal.connect(*this); }
    ~PermissionChanges() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(dvrObject const* object) override
    {
        objects.push_back(object);
        if (action)
            action(object);
    }

    std::vector<dvrObject const*> objects;
    std::function<void(dvrObject const*)> action;
};

// Counts the notifications of one kind that a notifier raises while it lives, and hands their data,
// valid only during the notification, to inspect.
class NotifyCounter : public dvrObserver {
public:
    NotifyCounter(dvrNotifier& notifier, dvrNotifyFlag flag) : m_flag(flag) { notifier.addObserver(this, flag); }
    ~NotifyCounter() override { detachNotifiers(); }
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        if (flag == m_flag) {
            ++count;
            if (inspect)
                inspect(data);
        }
    }

    int count = 0;
    std::function<void(dvrNotifyData*)> inspect;

private:
    dvrNotifyFlag m_flag;
};

} // namespace users_fixture
