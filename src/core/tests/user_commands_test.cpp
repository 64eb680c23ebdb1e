// Tests of the core's user and group verbs: the first account is the administrator, accounts are not
// made twice, the administrator and other protected accounts are not deleted (and then keep their
// objects), groups come back as the default group, and "set" lines for accounts keep passwords and the
// administrator flag safe.
#include "core/core.h"

#include "core/tests/command_lines.h"
#include "core/tests/console_fixture.h"
#include "core/tests/core_object_fixture.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/passwords.h"
#include "users/user.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using core_object_fixture::NotifyCounter;
using core_object_fixture::TestCore;
using command_lines::line;
using command_lines::str;
using dvr::testing::SystemLogin;

namespace {

// A listed object that belongs to an account.
class Widget : public dvrObject {
public:
    Widget() : dvrObject(nullptr) {}
    dvr::UString getType() const override { return dvr::US("userwidget"); }
};

dvrObject::Registrar<Widget> const s_widgets(dvr::US("userwidget"));

// The ids of the accounts in list order, joined by blanks.
std::string accounts(dvrCore const& core)
{
    std::string ids;
    for (dvrSharedObject<dvrUser> const& user : core.users().getUsers())
        ids += (ids.empty() ? "" : " ") + str(user->getLegacyName());
    return ids;
}

// Gives the account a listed object of its own.
void giveWidget(dvrCore& core, std::string const& user)
{
    SystemLogin const system;
    std::string const name = user + "-widget";
    core.add(line({"add", "userwidget", name}));
    core.getObject(dvr::UString::fromUTF8(name))->setParent(core.users().getUserById(dvr::UString::fromUTF8(user)));
}

bool hasWidget(dvrCore const& core, std::string const& user)
{
    return static_cast<bool>(core.getObject(dvr::UString::fromUTF8(user + "-widget")));
}

} // namespace

SUITE(UserCommands)
{
    TEST(AddUserMakesTheFirstAccountTheAdministratorAndNoneTwice)
    {
        TestCore core;
        NotifyCounter added(*core.core, DVR_NOTIFY_CHANGED);
        CHECK(core->addUser(line({"adduser", "anna", "secret"})));
        CHECK(core->addUser(line({"adduser", "bert"})));
        dvrSharedObject<dvrUser> const anna = core->users().getUserById(dvr::US("anna"));
        dvrSharedObject<dvrUser> const bert = core->users().getUserByLoginName(dvr::US("bert"));
        CHECK(anna && anna->isAdmin());
        CHECK(bert && !bert->isAdmin());
        CHECK(!bert->getGroup()); // "adduser" joins no group
        // The password is kept only scrambled.
        CHECK(anna->getPassword() != dvr::US("secret"));
        CHECK_EQUAL("secret", str(decryptPassword(anna->getPassword())));

        int const announced = added.count;
        {
            SystemLogin const system;
            core->set(line({"set", "user", "bert", "loginname", "string", "bertram"}));
        }
        int const beforeRepeat = added.count;
        CHECK(!core->addUser(line({"adduser", "bert", "other"}))); // the account stays as it was
        CHECK_EQUAL(beforeRepeat, added.count);                    // and nothing is announced
        CHECK_EQUAL("anna bert", accounts(*core.core));
        CHECK_EQUAL("bertram", str(bert->getLoginName()));
        CHECK(bert->getPassword().empty());
        CHECK(announced >= 2);
    }

    TEST(DeletingAccountsRespectsTheAdministratorAndTheLogin)
    {
        TestCore core;
        for (char const* id : {"admin", "a2", "b", "c"})
            core->addUser(line({"adduser", id}));
        {
            SystemLogin const system;
            core->set(line({"set", "user", "a2", "admin", "int", "1"}));
            std::shared_ptr<dvrGroup> const staff = core->getGroupManager()->createGroup(dvr::US("Staff"));
            staff->handleCommand(line({"set", "group", str(staff->getName()), "c_users", "int", "1"}));
            core->set(line({"set", "user", "b", "group", "string", str(staff->getName())}));
        }
        for (char const* id : {"admin", "a2", "b", "c"})
            giveWidget(*core.core, id);

        struct Case {
            char const* name;
            char const* login; // null: the system
            char const* target;
            bool deleted;
        };
        Case const cases[] = {
            {"nobody logged in", "", "c", false},
            {"user manager may not delete an administrator", "b", "a2", false},
            {"the first administrator while others exist", nullptr, "admin", false},
            {"unknown account", nullptr, "nobody", false},
            {"user manager deletes a plain account", "b", "c", true},
            {"administrator deletes an administrator", "admin", "a2", true},
        };
        for (Case const& c : cases) {
            dvr::LoginState::current() = dvr::LoginState();
            if (c.login != nullptr && *c.login != '\0')
                core->loginAs(core->users().getUserById(dvr::UString::fromASCII(c.login)));
            SystemLogin const system(c.login == nullptr);
            bool const remains = !c.deleted && std::string(c.target) != "nobody";
            CHECK_CASE_EQUAL(c.name, c.deleted, core->delUser(line({"deluser", c.target})));
            CHECK_CASE_EQUAL(c.name, remains, static_cast<bool>(core->users().getUserById(dvr::UString::fromASCII(c.target))));
            // A refused deletion takes nothing away.
            CHECK_CASE_EQUAL(c.name, remains, hasWidget(*core.core, c.target));
        }
    }

    TEST(DelUsersLeavesTheAdministrator)
    {
        TestCore core;
        for (char const* id : {"admin", "x", "y"})
            core->addUser(line({"adduser", id}));
        giveWidget(*core.core, "admin");
        SystemLogin const system;
        CHECK(core->delUsers(line({"delusers"})));
        CHECK_EQUAL("admin", accounts(*core.core));
        CHECK(hasWidget(*core.core, "admin"));
        // Alone, it goes too.
        CHECK(core->delUsers(line({"delusers"})));
        CHECK(core->users().getUsers().empty());
        CHECK(!hasWidget(*core.core, "admin"));
        CHECK(!core->delUsers(line({"delusers"})));
    }

    TEST(GroupsComeBackAsTheDefaultGroup)
    {
        TestCore core;
        core.globals.addHidden(dvr::US("defaultgroup"), DVR_VALUE_STRING);
        SystemLogin const system;
        core.globals.setSn(dvr::US("defaultgroup"), dvr::US("staff"));
        CHECK(core->addGroup(line({"addgroup", "staff"})));
        CHECK(!core->addGroup(line({"addgroup", "staff"})));
        CHECK(core->addGroup(line({"addgroup", "guests"})));
        std::shared_ptr<dvrGroup> const staff = core->users().getGroup(core->users().getGroups().front()->getName());
        CHECK(staff && staff->getSettingSet()->getB(dvr::US("isdefault")));
        CHECK(!core->users().getGroups().back()->getSettingSet()->getB(dvr::US("isdefault")));
        CHECK(core->getGroupManager()->getDefaultGroup() == staff);

        // The user interface's accounts join it; an administrator joins none.
        dvrSharedObject<dvrUser> const first =
            core->getUserManager()->createNewUser(dvr::US("first"), dvr::UString(), dvrAbstractUserManager::NEW_USER_NORMAL);
        dvrSharedObject<dvrUser> const second =
            core->getUserManager()->createNewUser(dvr::US("second"), dvr::UString(), dvrAbstractUserManager::NEW_USER_NORMAL);
        CHECK(first->isAdmin() && !first->getGroup());
        CHECK(second->getGroup() == staff);

        CHECK(core->delGroup(line({"delgroup", str(staff->getName())})));
        CHECK(!core->delGroup(line({"delgroup", str(staff->getName())})));
        CHECK_EQUAL(1u, core->users().getGroups().size());
    }

    TEST(AccountLinesKeepPasswordsAndTheAdministratorFlagSafe)
    {
        TestCore core;
        for (char const* id : {"admin", "keeper", "kim"})
            core->addUser(line({"adduser", id}));
        {
            SystemLogin const system;
            std::shared_ptr<dvrGroup> const staff = core->getGroupManager()->createGroup(dvr::US("Staff"));
            staff->handleCommand(line({"set", "group", str(staff->getName()), "c_users", "int", "1"}));
            core->set(line({"set", "user", "keeper", "group", "string", str(staff->getName())}));
        }
        dvrSharedObject<dvrUser> const kim = core->users().getUserById(dvr::US("kim"));
        dvr::UString const stored = encryptPassword(dvr::US("n3w-pass"));

        struct Case {
            char const* name;
            std::vector<std::string> words;
            bool passwordChanges;
            bool admin;
            bool logged; // a refusal by the account's own handling names the account
        };
        // The administrator flag is refused by the rights check of "set" itself (the one the console
        // asks), which logs nothing, as every refused console line.
        Case const cases[] = {
            {"plain password", {"set", "user", "kim", "pass", "string", "hunter22"}, false, false, true},
            {"password as a number", {"set", "user", "kim", "pass", "int", "123456"}, false, false, true},
            {"administrator flag as a number", {"set", "user", "kim", "admin", "int", "1"}, false, false, false},
            {"administrator flag as text", {"set", "user", "kim", "admin", "string", "1"}, false, false, false},
            {"scrambled password", {"set", "user", "kim", "pass", "string", str(stored)}, true, false, false},
        };
        dvr::LoginState::current() = dvr::LoginState();
        core->loginAs(core->users().getUserById(dvr::US("keeper")));
        for (Case const& c : cases) {
            dvr::UString const before = kim->getPassword();
            dvr::testing::LogCapture const log;
            core->set(line(c.words));
            CHECK_CASE_EQUAL(c.name, c.passwordChanges, kim->getPassword() != before);
            CHECK_CASE_EQUAL(c.name, c.admin, kim->isAdmin());
            CHECK_CASE(c.name, !log.contains("hunter22") && !log.contains("123456") && !log.contains("n3w-pass"));
            CHECK_CASE_EQUAL(c.name, c.logged, log.contains("kim"));
        }
        CHECK_EQUAL("n3w-pass", str(decryptPassword(kim->getPassword())));
        CHECK(!kim->getPassword().empty());
    }
}
