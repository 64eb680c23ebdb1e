// Tests of the rights rule actions run with: the login that stored an action line is kept with it
// through the settings file, the line is checked against that login's rights when it is stored and
// again when the rule fires, by the console's one check, for every console verb and every kind of
// login, and a lower login cannot reach further through a rule than it could itself.
#include "core/rule_probes.h"

#include "core/command_parser.h"
#include "core/console.h"
#include "core/settings_file_reader.h"
#include "core/tests/console_fixture.h"
#include "core/tests/core_object_fixture.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "rules/rule.h"
#include "rules/rule_services.h"
#include "rules/rule_set.h"
#include "runtime/service.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using dvr::UString;
using dvr::testing::LogCapture;
using dvr::testing::SystemLogin;

namespace {

void setLine(dvrObject& object, char const* kind, std::string const& key, char const* type, UString const& value)
{
    dvrCommand command(dvr::US("set"));
    command << UString::fromASCII(kind) << object.getName() << UString::fromUTF8(key) << UString::fromASCII(type)
            << value;
    object.handleCommand(command);
}

// The accounts of a core: the administrator "admin", and one user per group whose rights it names.
struct Logins {
    explicit Logins(dvrCore& core) : core(core)
    {
        SystemLogin const system;
        admin = core.getUserManager()->addUser(dvr::US("admin"), UString(), boost::none);
    }

    dvrSharedObject<dvrUser> user(char const* name, std::vector<std::string> const& rights)
    {
        SystemLogin const system;
        dvrSharedObject<dvrUser> const made = core.getUserManager()->addUser(UString::fromASCII(name), UString(), boost::none);
        std::shared_ptr<dvrGroup> const group = core.getGroupManager()->createGroup(UString::fromASCII(name) + dvr::US("-group"));
        for (std::string const& right : rights)
            setLine(*group, "group", right, "int", dvr::US("1"));
        setLine(*made, "user", "group", "string", group->getName());
        return made;
    }

    // The calling thread's login from now on: the account (none: nobody), never the system flag.
    static void logIn(dvrSharedObject<dvrUser> const& account)
    {
        dvr::LoginState::current() = dvr::LoginState();
        if (account)
            dvrUser::setLoggedIn(dvr::LoginState::current(), account);
    }

    dvrCore& core;
    dvrSharedObject<dvrUser> admin;
};

// The rule services of the core, installed for the rules engine.
struct CoreRules {
    dvr::ScopedService<dvr::RuleServices> const installed{&dvr::coreRuleServices()};
};

// A real core with its rule services, the rule set of the console's effects and an administrator.
struct RealCore {
    dvr::testing::OutsideEffects effects;
    core_object_fixture::TestCore core;
    CoreRules const rules;
    Logins logins{*core.core};
};

bool storeAction(dvrRuleSet& rules, char const* rule, std::string const& line)
{
    return rules.Create(parseCommand(UString::fromUTF8(std::string("addrulenode ") + rule + " 30 0 0 0 " + line)));
}

dvrRule::NodeHandle lastNode(dvrRuleSet& rules, char const* rule)
{
    dvrSharedObject<dvrRule> const found = rules.getRuleByName(UString::fromASCII(rule));
    return found && found->getNodeCount() > 0 ? found->getNode(found->getNodeCount() - 1) : dvrRule::NodeHandle();
}

// Replays the text as the settings file's lines, as the start-up does.
void replay(std::string const& text)
{
    SettingsFileLines lines;
    parseSettingsFile(text, lines);
    replaySettings(lines);
}

} // namespace

SUITE(RuleRights)
{
    // A login with only the remote and rules rights stores no line that makes it administrator or
    // gives its group more rights, and such a line kept with it (from a settings file) does not run
    // when the rule fires, although the rule pass runs under the system flag.
    TEST_FIXTURE(RealCore, ALowerLoginDoesNotBecomeAdministratorThroughARule)
    {
        dvrSharedObject<dvrUser> const remote = logins.user("remote", {"c_remote", "c_rules"});
        std::shared_ptr<dvrGroup> const group = remote->getGroup();
        std::string const escalations[] = {
            "set user " + remote->getName().getUTF8() + " admin int 1",
            "set group " + group->getName().getUTF8() + " c_setup int 1",
            "set group " + group->getName().getUTF8() + " c_users int 1",
        };
        dvrRuleSet& ruleSet = *g_ruleset;

        Logins::logIn(remote);
        for (std::string const& line : escalations)
            CHECK_CASE(line, !storeAction(ruleSet, "r1", line));
        CHECK(storeAction(ruleSet, "r1", "pressbutton b1"));
        CHECK(lastNode(ruleSet, "r1")->getOwner() == remote->getName());

        // The same lines as a settings file holds them with their owner, fired by the rule pass.
        Logins::logIn({});
        for (std::string const& line : escalations) {
            replay("addrule up\naddrulenode up 30 0 0 0 " + line + "\nruleowner up " + remote->getName().getUTF8() + "\n");
            dvrSharedObject<dvrRule> const up = ruleSet.getRuleByName(dvr::US("up"));
            REQUIRE CHECK(up);
            CHECK_CASE(line, lastNode(ruleSet, "up")->getOwner() == remote->getName());
            LogCapture const log;
            {
                SystemLogin const system;
                up->action(true);
            }
            CHECK_CASE(line, log.contains("A rule action did not run: the login that stored it lacks the right now"));
            ruleSet.removeRuleById(up->getId());
        }
        CHECK(!remote->isAdmin());
        CHECK(!remote->canDo(dvr::US("c_setup")));
        CHECK(!remote->canDo(dvr::US("c_users")));
    }

    // The owner is the login of the moment a line was stored or last changed; the rights asked are
    // those it holds when the rule fires: a revoked right and a removed login stop the action with
    // one log line each. The owner survives the settings file; an old file's line is the system's.
    TEST_FIXTURE(RealCore, ActionsRunUnderTheRightsTheirOwnerHoldsWhenTheRuleFires)
    {
        dvrSharedObject<dvrUser> const keeper = logins.user("keeper", {"c_rules", "c_groups"});
        std::shared_ptr<dvrGroup> const other = core->getGroupManager()->createGroup(dvr::US("Other"));
        std::string const grant = "set group " + other->getName().getUTF8() + " c_live int ";
        dvrRuleSet& ruleSet = *g_ruleset;
        auto const fire = [&ruleSet](char const* name) {
            SystemLogin const system;
            ruleSet.getRuleByName(UString::fromASCII(name))->action(true);
        };

        Logins::logIn(keeper);
        CHECK(ruleSet.Create(parseCommand(dvr::US("addrule grant"))));
        CHECK(storeAction(ruleSet, "grant", grant + "1"));
        Logins::logIn({});
        fire("grant");
        CHECK(other->getSettingSet()->getB(dvr::US("c_live")));

        // Written and read again: the same owner.
        std::string const text = ruleSet.getRuleByName(dvr::US("grant"))->getCreateString().getUTF8();
        CHECK(text.find("ruleowner grant " + keeper->getName().getUTF8() + "\n") != std::string::npos);
        ruleSet.removeRuleById(ruleSet.getRuleByName(dvr::US("grant"))->getId());
        replay(text);
        REQUIRE CHECK(lastNode(ruleSet, "grant"));
        CHECK(lastNode(ruleSet, "grant")->getOwner() == keeper->getName());
        CHECK_EQUAL(text, ruleSet.getRuleByName(dvr::US("grant"))->getCreateString().getUTF8());

        // A line the owner changes later keeps it; the right revoked meanwhile stops it.
        Logins::logIn(keeper);
        CHECK(lastNode(ruleSet, "grant")->setValueString(UString::fromUTF8(grant + "0")));
        Logins::logIn({});
        {
            SystemLogin const system;
            setLine(*keeper->getGroup(), "group", "c_groups", "int", dvr::US("0"));
        }
        {
            LogCapture const log;
            fire("grant");
            CHECK(other->getSettingSet()->getB(dvr::US("c_live")));
            CHECK_EQUAL(1u, log.messages().size());
            CHECK(log.contains("lacks the right now"));
        }
        // A removed login stops it too.
        {
            SystemLogin const system;
            setLine(*keeper->getGroup(), "group", "c_groups", "int", dvr::US("1"));
            UString error;
            CHECK(core->getUserManager()->delUser(keeper->getName(), error));
        }
        {
            LogCapture const log;
            fire("grant");
            CHECK(other->getSettingSet()->getB(dvr::US("c_live")));
            CHECK_EQUAL(1u, log.messages().size());
            CHECK(log.contains("the login that stored it no longer exists"));
        }

        // A line of an older file names no owner: the system's, as whoever could store it then.
        replay("addrule old\naddrulenode old 30 0 0 0 " + grant + "0\n");
        CHECK(lastNode(ruleSet, "old")->getOwner().empty());
        fire("old");
        CHECK(!other->getSettingSet()->getB(dvr::US("c_live")));
    }

    // Every console verb, stored as a rule action by each kind of login and run when the rule fires:
    // the store is refused exactly when the run would be, and both answer what the verb's right says.
    TEST(EveryVerbIsAnsweredAlikeWhenStoredAndWhenRun)
    {
        struct Case {
            char const* line;
            char const* right; // "" open to all, "(admin)" administrators only, "(system)" the system only
        };
        Case const cases[] = {
            {"add floorplan f1", "c_setup"},
            {"addcamera dev 0 cam", "c_camsetup"},
            {"adddevice modbus io1", "c_devsetup"},
            {"addentity a", ""},
            {"addgroup staff", "c_groups"},
            {"addparent m1 cam1", "c_setup"},
            {"addrule r2", "c_rules"},
            {"addrulenode r1 1 2 3 4 text", "c_rules"},
            {"adduser anna", "c_users"},
            {"bookmark gate", "c_rec"},
            {"del m1", "c_setup"},
            {"delcamera cam", "c_camsetup"},
            {"delcameras", "c_camsetup"},
            {"deldevice io1", "c_devsetup"},
            {"deldevices", "c_devsetup"},
            {"delgroup staff", "c_groups"},
            {"deluser anna", "c_users"},
            {"delusers", "c_users"},
            {"dome cam1 preset 1", ""},
            {"email recipients=a subject=b message=c", "c_rules"},
            {"event text 1341909605 door open", ""},
            {"get camera cam1 name", "c_camadjust"},
            {"logout", ""},
            {"pressbutton b1", ""},
            {"quit", "c_quit"},
            {"refresh", ""},
            {"removeentity a", ""},
            {"ruleowner r1 admin", "(system)"},
            {"serialwrite port=a text=b eol=c", "c_rules"},
            {"set camera cam1 name string x", "c_camadjust"},
            {"set device io1 reconnect int 1", "c_devadjust"},
            {"set global 0 logretention int 5", "(admin)"},
            {"set global 0 recordingspace_1_path string /x", "c_recspaces"},
            {"set global 0 retention int 5", "c_setup"},
            {"set group staff c_setup int 1", "c_groups"},
            {"set object o1 name string x", "c_setup"},
            {"set printer p1 name string x", ""},
            {"set user ADMIN pass string x", "(admin)"},
            {"set user SELF admin int 1", "(admin)"},
            {"set user nobody-here name string x", "c_users"},
            {"setproperty a b", ""},
            {"touchurl http://127.0.0.1/", "c_rules"},
            {"userrecord cam1 30", ""},
        };
        // Every verb of the console's table has its case.
        std::set<std::string> covered;
        for (Case const& c : cases)
            covered.insert(parseCommand(UString::fromASCII(c.line)).command.getUTF8());
        for (std::string const& verb : dvrConsole::builtinVerbs())
            CHECK_CASE(verb, covered.count(verb) == 1);

        dvr::testing::OutsideEffects effects;
        core_fixture::HeapHeld<dvr::testing::StandInCore> const heldCore;
        dvr::testing::StandInCore& core = heldCore.object();
        CoreRules const rules;
        Logins logins(core);
        // The activity log's retention: a setting only administrators see.
        core.getSettings()->add(dvr::US("logretention"), dvr::US("Retention"), UString(), {DVR_NUMBER, DVR_VALUE_INT},
                                DVR_SETTING_ADMIN_ONLY);
        std::vector<std::string> const everything{"c_setup",     "c_recspaces", "c_devadjust", "c_camadjust",
                                                  "c_users",     "c_groups",    "c_quit",      "c_devsetup",
                                                  "c_camsetup",  "c_rules"};
        struct Login {
            char const* name;
            dvrSharedObject<dvrUser> account; // none: the system
            std::vector<std::string> rights;
        };
        Login const levels[] = {
            {"system", {}, {}},
            {"administrator", logins.admin, {}},
            {"every right", logins.user("all", everything), everything},
            {"remote and rules", logins.user("remote", {"c_remote", "c_rules"}), {"c_remote", "c_rules"}},
            {"camera adjuster", logins.user("adjuster", {"c_camadjust", "c_live"}), {"c_camadjust", "c_live"}},
            {"viewer", logins.user("viewer", {"c_live", "c_rec"}), {"c_live", "c_rec"}},
        };
        dvrRuleSet& ruleSet = *g_ruleset;
        for (Case const& c : cases) {
            for (Login const& login : levels) {
                std::string line = c.line;
                if (std::size_t const self = line.find("SELF"); self != std::string::npos)
                    line.replace(self, 4, (login.account ? login.account : logins.admin)->getName().getUTF8());
                if (std::size_t const admin = line.find("ADMIN"); admin != std::string::npos)
                    line.replace(admin, 5, logins.admin->getName().getUTF8());
                std::string const right = c.right;
                bool const expected = right == "(system)" ? !login.account
                                      : right == "(admin)" ? !login.account || login.account->isAdmin()
                                                           : !login.account || login.account->isAdmin() ||
                                                                 right.empty() ||
                                                                 std::count(login.rights.begin(), login.rights.end(), right) > 0;
                std::string const name = line + " / " + login.name;

                bool stored = false;
                Logins::logIn(login.account);
                {
                    SystemLogin const system(!login.account);
                    stored = storeAction(ruleSet, "r1", line);
                }
                Logins::logIn({});
                if (stored)
                    CHECK_CASE(name, lastNode(ruleSet, "r1")->getOwner() == (login.account ? login.account->getName() : UString()));
                UString const owner = login.account ? login.account->getName() : UString();
                bool ran = false;
                if (c.line == std::string("quit")) {
                    // Run, it would stop this process's console for good: only its check under the owner.
                    Logins::logIn(login.account);
                    SystemLogin const flag(!login.account);
                    ran = dvr::ruleServices().mayRunLine(UString::fromASCII(c.line));
                } else {
                    // The rule pass runs under the system flag.
                    LogCapture const log;
                    SystemLogin const system;
                    ran = dvr::ruleServices().runLineAs(owner, UString::fromUTF8(line));
                    CHECK_CASE(name, ran != log.contains("A rule action did not run"));
                }
                Logins::logIn({});
                CHECK_CASE_EQUAL(name, expected, stored);
                CHECK_CASE_EQUAL(name, expected, ran);
            }
        }
    }
}
