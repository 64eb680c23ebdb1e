// A stand-in core that records the console handlers it is asked to run and answers the rights
// questions from a set of rights the test grants, installed as g_core for one test.
#pragma once

#include "core/core.h"
#include "core/tests/services_fixture.h"
#include "objects/tests/core_services_fake.h"
#include "rules/event.h"
#include "rules/rule_set.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "testing/scoped_global.h"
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

class StandInCore : private core_fixture::CoreServicesInstalled, private StandInSettings, public dvrCore {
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
    explicit SystemLogin(bool on = true) : m_flag(dvr::LoginState::current().forceAdminMode, on) {}

private:
    dvr::testing::ScopedGlobal<bool> const m_flag;
};

// What the verbs whose work lies outside the core leave behind while it lives, in order: events posted
// on the process-wide event signal ("postEvent <kind>"), lines read into the rule set it installs as
// g_ruleset, which starts with the rule "r1" ("createRule addrule" for a new rule, "createRule
// addrulenode" for a new node of one), and the watchdog stops asked of the application
// ("stopOkThread"). Made before the stand-in cores of a test and kept after them.
class OutsideEffects final : public core_fixture::ApplicationFake, public EventSlot {
public:
    OutsideEffects() : m_previousRules(g_ruleset)
    {
        dvrCommand first(US("addrule"));
        first << US("r1");
        m_rules.Create(first);
        m_ruleText = m_rules.getCreateString();
        g_ruleset = &m_rules;
        Event::getSignal().connect(*this);
    }
    ~OutsideEffects() override
    {
        disconnectAll(WaitMode::Wait);
        g_ruleset = m_previousRules;
    }

    // The effects since the last call.
    std::vector<std::string> take()
    {
        noteRuleChanges();
        std::vector<std::string> taken;
        taken.swap(m_seen);
        return taken;
    }

    void receiveSignal(dvrSharedObject<Event const> const& event) override
    {
        noteRuleChanges();
        m_seen.push_back("postEvent " + event->getType().getUTF8());
    }
    void stopOkThread() override
    {
        noteRuleChanges();
        m_seen.push_back("stopOkThread");
    }

private:
    void noteRuleChanges()
    {
        std::size_t const rules = m_rules.ruleCount();
        UString const text = m_rules.getCreateString();
        if (rules != m_ruleCount)
            m_seen.push_back("createRule addrule");
        else if (text != m_ruleText)
            m_seen.push_back("createRule addrulenode");
        m_ruleCount = rules;
        m_ruleText = text;
    }

    objects_fixture::WithoutCore m_withoutCore;
    dvrRuleSet m_rules;
    dvrRuleSet* const m_previousRules;
    std::size_t m_ruleCount = 1;
    UString m_ruleText;
    std::vector<std::string> m_seen;
    ScopedService<ApplicationServices> const m_installed{this};
};

} // namespace dvr::testing
