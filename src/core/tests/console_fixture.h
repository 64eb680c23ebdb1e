// A stand-in core that records the console handlers it is asked to run and answers the rights
// questions from a set of rights the test grants, installed as g_core for one test.
#pragma once

#include "core/core.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "tools/command.h"

#include <set>
#include <string>
#include <vector>

namespace dvr::testing {

// The global settings of a stand-in core: a base, so that they exist before the core is built on them
// and go after it.
struct StandInSettings {
    dvrSettingSet globalSettings;
};

class StandInCore : private StandInSettings, public dvrCore {
public:
    StandInCore() : dvrCore(&globalSettings, std::nullopt), m_previous(g_core) { g_core = this; }
    ~StandInCore() override { g_core = m_previous; }

    // The verbs whose handlers ran, with " (system)" added when the thread's login had the system flag.
    std::vector<std::string> calls;
    // The rights the logged-in user holds; the base adds the system flag and god mode.
    std::set<std::string> granted;
    bool godMode = false;
    bool cameraDevice = false;

    bool hasRights(dvr::UString const& right) const override
    {
        return dvrCore::hasRights(right) || granted.count(right.getUTF8()) > 0;
    }
    bool isGodMode() const override { return godMode; }
    bool deviceIsCamera(dvr::UString const&) const override { return cameraDevice; }

    void refresh(dvrCommand const& c) override { record(c); }
    void set(dvrCommand const& c) override { record(c); }
    void get(dvrCommand const& c) const override { const_cast<StandInCore*>(this)->record(c); }
    bool controlDome(dvrCommand const& c) override { return record(c); }
    bool addDevice(dvrCommand const& c) override { return record(c); }
    bool delDevice(dvrCommand const& c) override { return record(c); }
    bool delDevices(dvrCommand const& c) override { return record(c); }
    bool controlUserRecording(dvrCommand const& c) override { return record(c); }
    bool addCamera(dvrCommand const& c) override { return record(c); }
    bool delCamera(dvrCommand const& c) override { return record(c); }
    bool delCameras(dvrCommand const& c) override { return record(c); }
    bool addUser(dvrCommand const& c) override { return record(c); }
    bool delUser(dvrCommand const& c) override { return record(c); }
    bool delUsers(dvrCommand const& c) override { return record(c); }
    bool addGroup(dvrCommand const& c) override { return record(c); }
    bool delGroup(dvrCommand const& c) override { return record(c); }
    void logout(dvrCommand const& c) override { record(c); }
    bool bookmark(dvrCommand const& c) override { return record(c); }
    bool touchurl(dvrCommand const& c) override { return record(c); }
    bool serialWrite(dvrCommand const& c) override { return record(c); }
    void email(dvrCommand const& c) override { record(c); }
    bool add(dvrCommand const& c) override { return record(c); }
    bool addParent(dvrCommand const& c) override { return record(c); }
    bool del(dvrCommand const& c) override { return record(c); }
    bool pressButton(dvrCommand const& c) override { return record(c); }

private:
    bool record(dvrCommand const& command)
    {
        calls.push_back(command.command.getUTF8() + (dvr::LoginState::current().forceAdminMode ? " (system)" : ""));
        return true;
    }

    dvrCore* m_previous;
};

// Sets the calling thread's system flag for its scope.
class SystemLogin {
public:
    explicit SystemLogin(bool on = true) : m_previous(dvr::LoginState::current().forceAdminMode)
    {
        dvr::LoginState::current().forceAdminMode = on;
    }
    ~SystemLogin() { dvr::LoginState::current().forceAdminMode = m_previous; }
    SystemLogin(SystemLogin const&) = delete;
    SystemLogin& operator=(SystemLogin const&) = delete;

private:
    bool m_previous;
};

} // namespace dvr::testing
