// The fakes the rules tests run against: the core's services (save requests counted) and the rule
// services (lines run recorded, settings, inputs and permits the test sets).
#pragma once

#include "objects/tests/core_services_fake.h"
#include "rules/rule_services.h"
#include "rules/rule_set.h"
#include "testing/scoped_global.h"
#include "tools/command.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace rules_fixture {

class SaveCounter : public objects_fixture::CoreServicesFake {
public:
    void pleaseSaveSettings() override { ++saves; }
    std::atomic<int> saves{0};
};

// Settings are read as "kind object setting" keys; verbs in refusedVerbs fail mayRunLine. Lines run
// are recorded, those of an owner other than the system as "<owner>: <line>"; storer is the login
// that stores lines (none: nobody who could store them).
class FakeRuleServices : public dvr::RuleServices {
public:
    bool runLineAs(dvr::UString const& login, dvr::UString const& line) override
    {
        std::lock_guard const lock(m_lock);
        lines.push_back((login.empty() ? std::string() : login.getUTF8() + ": ") + line.getUTF8());
        return true;
    }
    std::optional<dvr::UString> storingLogin() override
    {
        std::lock_guard const lock(m_lock);
        return storer;
    }
    bool mayRunLine(dvr::UString const& line) override
    {
        std::string const& text = line.getUTF8();
        return refusedVerbs.count(text.substr(0, text.find(' '))) == 0;
    }
    dvr::EventSignal* eventSignal() override { return &dvr::Event::getSignal(); }
    dvr::UString cameraObjectName(dvr::UString const& name) override
    {
        auto const found = cameras.find(name.getUTF8());
        return found == cameras.end() ? dvr::UString() : dvr::UString::fromUTF8(found->second);
    }
    std::optional<int> settingI(dvr::UString const& kind, dvr::UString const& object,
                                dvr::UString const& setting) override
    {
        std::string const key = kind.getUTF8() + " " + (kind == dvr::US("global") ? "" : object.getUTF8() + " ") +
                                setting.getUTF8();
        std::lock_guard const lock(m_lock);
        auto const found = settings.find(key);
        if (found == settings.end())
            return kind == dvr::US("global") ? std::optional<int>(0) : std::nullopt;
        return found->second;
    }
    bool isIntegerSetting(dvr::UString const&, dvr::UString const&, dvr::UString const& setting) override
    {
        return setting == dvr::US("reconnect");
    }
    bool digitalInput(dvr::UString const& device, int input) override
    {
        return device == dvr::US("io1") && input == 2 && inputOn;
    }
    bool videoSignalLost(dvr::UString const&) override { return false; }
    bool motionInArea(dvr::UString const&, std::array<std::uint8_t, 198> const&) override { return false; }
    bool internalButtonPressed(dvr::UString const&) override { return false; }
    std::optional<int> counterValue(dvr::UString const&) override { return std::nullopt; }
    bool analyticsDetected(dvr::UString const&) override { return false; }
    std::optional<std::vector<bool>> connectionsLost(dvr::UString const& word) override
    {
        std::lock_guard const lock(m_lock);
        return word == dvr::US("anycamera") ? connections : std::nullopt;
    }
    bool recordingErrorOpen() override { return false; }
    bool vehicleOverstayed(dvr::UString const&, std::int64_t) override { return false; }
    bool consumePlatePermit(dvr::UString const& gate, dvr::UString const& plate, int) override
    {
        std::lock_guard const lock(m_lock);
        permitsUsed.push_back(gate.getUTF8() + ":" + plate.getUTF8());
        return gate == dvr::US("Gate");
    }
    bool keyPressed(int) override { return false; }
    bool answers(Probe probe) override { return unanswered.count(probe) == 0; }

    void set(std::string const& key, int value)
    {
        std::lock_guard const lock(m_lock);
        settings[key] = value;
    }
    std::vector<std::string> takeLines()
    {
        std::lock_guard const lock(m_lock);
        return std::exchange(lines, {});
    }

    std::set<std::string> refusedVerbs;
    std::optional<dvr::UString> storer{dvr::UString()}; // guarded by m_lock
    std::map<std::string, std::string> cameras; // name to object name
    std::atomic<bool> inputOn{false};
    std::vector<std::string> permitsUsed;
    std::optional<std::vector<bool>> connections; // what "anycamera" watches, true for a lost one
    std::set<Probe> unanswered;                   // the questions answers() says no to

private:
    std::mutex m_lock;
    std::map<std::string, int> settings; // guarded by m_lock
    std::vector<std::string> lines;      // guarded by m_lock
};

// Both fakes installed and a rule set installed as g_ruleset.
struct RulesFixture {
    dvr::Installed<dvr::CoreServices, SaveCounter> core;
    dvr::Installed<dvr::RuleServices, FakeRuleServices> services;
    dvrRuleSet rules;
    dvr::testing::ScopedGlobal<dvrRuleSet*> const installed{g_ruleset, &rules};
};

inline dvrCommand consoleLine(char const* verb, std::initializer_list<char const*> params)
{
    dvrCommand command(dvr::UString::fromUTF8(verb));
    for (char const* param : params)
        command << dvr::UString::fromUTF8(param);
    return command;
}

} // namespace rules_fixture
