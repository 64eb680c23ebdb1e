// Helpers for the tests of users and groups: a stand-in core whose registries the tests fill, global
// settings with the keys these classes read, cameras, and a counter of permission-change announcements.
#pragma once

#include "objects/object.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/login_state.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/group_manager.h"
#include "users/legacy_camera_access_groups.h"
#include "users/passwords.h"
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

// One core with its global settings, group manager, user manager, cameras and server device, installed
// as the users area's directory and global state for the fixture's lifetime, with the password
// store's scrambling and a core that runs no console line and requests saves nowhere. One at a time.
class Environment {
public:
    Environment()
    {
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
    }

    ~Environment()
    {
        dvr::legacyCameraAccessGroups.clear();
        dvr::LoginState::current() = dvr::LoginState();
        userManager.reset();
        groupManager.reset();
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
    // The path of the recording index database the directory reports.
    dvr::UString databasePath;
    // The directory's test whether an object is a camera; empty: whether it is one of cameras.
    std::function<bool(dvrObject const&)> cameraTest;

private:
    // The directory and the global state of this environment.
    class Answers : public dvr::Directory, public dvr::GlobalState {
    public:
        explicit Answers(Environment& environment) : m_environment(environment) {}

        std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore* owner) override
        {
            return owner == &m_environment.core ? m_environment.groupManager : nullptr;
        }
        dvrAbstractUserManager* userManager() override { return m_environment.userManager.get(); }
        std::vector<dvrSharedObject<dvrUser>> users() override
        {
            dvrUserManager const* const manager = m_environment.userManager.get();
            return manager != nullptr ? manager->getUsers() : std::vector<dvrSharedObject<dvrUser>>();
        }
        std::vector<dvrSharedObject<dvrObject>> cameras() override { return m_environment.cameras; }
        std::vector<dvrSharedObject<dvrObject>> devices() override { return m_environment.devices; }
        dvrSharedObject<dvrObject> deviceByType(dvr::UString const& type) override
        {
            return type == dvr::US("server") ? m_environment.server : dvrSharedObject<dvrObject>();
        }
        dvrSharedObject<dvrObject> device(dvr::UString const& name) override
        {
            for (dvrSharedObject<dvrObject> const& listed : m_environment.devices)
                if (listed->nameMatches(name))
                    return listed;
            return {};
        }
        dvr::UString databasePath() override { return m_environment.databasePath; }
        dvrSettingSet* globalSettings() override { return &m_environment.globals; }
        bool isInitializing() override { return m_environment.initializing; }
        bool isCamera(dvrObject const& object) override
        {
            return m_environment.cameraTest ? m_environment.cameraTest(object) : Directory::isCamera(object);
        }

    private:
        Environment& m_environment;
    };

private:
    objects_fixture::WithoutCore m_withoutCore;
    dvr::PasswordScrambling m_scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> const m_scramblingInstalled{&m_scrambling};
    Answers m_answers{*this};
    dvr::ScopedService<dvr::Directory> const m_directoryInstalled{&m_answers};
    dvr::ScopedService<dvr::GlobalState> const m_globalStateInstalled{&m_answers};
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
