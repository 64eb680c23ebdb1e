// The user manager: lookups, the administrator rules, deleting with its rights checks, the login
// check, setting up new accounts and the notifications of additions and deletions.
#include "users/user_manager.h"

#include "testing/case_check.h"
#include "users/group.h"
#include "users/passwords.h"
#include "users/tests/users_fixture.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>

namespace {

using dvr::UString;
using users_fixture::Environment;

// Works for the system on the calling thread while it lives.
struct SystemWork {
    // The flag belongs to the login state of the calling thread. The destructor clears it and does
    // not bring back an earlier value, so two of these must not be nested. Assigning a new
    // LoginState meanwhile would end the effect early.
    SystemWork() { dvr::LoginState::current().forceAdminMode = true; }
    ~SystemWork() { dvr::LoginState::current().forceAdminMode = false; }
};

TEST(LookupsByLoginNameAndById)
{
    Environment environment;
    dvrUserManager& users = *environment.userManager;
    UString const id = dvr::US("ident");
    // The id is given here, so it also becomes the account's name, and the lookup by getName()
    // below finds the same account.
    dvrSharedObject<dvrUser> const user = users.addUser(dvr::US("login"), dvr::US("pw"), id);
    CHECK(user);
    CHECK(users.getUserByLoginName(dvr::US("login")) == user);
    CHECK(users.getUserById(id) == user);
    CHECK(users.getUserById(user->getName()) == user);
    // Login names and ids are separate: neither lookup accepts the other kind. Login names are
    // also compared with their case, so "Login" does not find "login".
    CHECK(!users.getUserByLoginName(id));
    CHECK(!users.getUserById(dvr::US("login")));
    CHECK(!users.getUserByLoginName(dvr::US("Login")));
    CHECK(!users.getUserById(UString()));

    // An id already taken adds nothing and tells nobody.
    users_fixture::NotifyCounter added(users, DVR_NOTIFY_CHILD_ADDED);
    // The login name is new, so it is the id alone that makes this fail. The result is an empty
    // handle, the list still has one account and the counter stays at 0.
    CHECK(!users.addUser(dvr::US("other"), UString(), id));
    CHECK_EQUAL(1u, users.getUsers().size());
    CHECK_EQUAL(0, added.count);

    // Only the listed object itself is accepted.
    dvrSharedObject<dvrUser> const twin = environment.looseUser(dvr::US("login"));
    // The twin now has the same login name and the same id as the listed account. Comparing either
    // would accept it; comparing the objects does not.
    twin->parseId(id);
    CHECK(users.isAcceptedUser(user));
    CHECK(!users.isAcceptedUser(twin));
}

TEST(FirstAccountBecomesTheAdministrator)
{
    Environment environment;
    dvrUserManager& users = *environment.userManager;
    CHECK(users.nextUserWillBeAdmin());
    users_fixture::NotifyCounter added(users, DVR_NOTIFY_CHILD_ADDED);
    std::vector<dvrObject const*> addedObjects;
    // Runs for each notification. Data of an unexpected type is recorded as a null pointer, so it
    // still takes up its place and fails the comparison with the list below.
    added.inspect = [&](dvrNotifyData* data) {
        auto const* object = dynamic_cast<dvrObjectAdded const*>(data);
        addedObjects.push_back(object != nullptr ? object->object : nullptr);
    };
    // The third name contains a letter of two UTF-8 bytes, to see it come back unchanged. The
    // second escape ends before the "s", which is no hex digit.
    char const* const logins[] = {"first", "second", "tr\xC3\xA9s", "fourth", "fifth"};
    for (char const* login : logins)
        CHECK_CASE(login, users.addUser(UString::fromUTF8(login), dvr::US("pw"), boost::none));
    CHECK_EQUAL(5, added.count);

    std::vector<dvrSharedObject<dvrUser>> const list = users.getUsers();
    CHECK_EQUAL(5u, list.size());
    std::set<UString> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // No id was passed in, so each account must have been given one of its own.
        CHECK_CASE(i, list[i]->hasUUID());
        CHECK_CASE(i, list[i]->getLoginName() == UString::fromUTF8(logins[i]));
        CHECK_CASE_EQUAL(i, i == 0, list[i]->isAdmin());
        names.insert(list[i]->getName());
        // The notifications must name the listed objects themselves, in the order of the list.
        // at() throws if one is missing, where [] would read past the end.
        CHECK_CASE(i, addedObjects.at(i) == list[i].operator->());
    }
    // A set drops duplicates, so five names for five accounts means that no generated id occurs
    // twice.
    CHECK_EQUAL(5u, names.size());
    // Just the administrator has the addition in the label; the login name itself stays "first",
    // as checked in the loop.
    CHECK(list[0]->getLabel() == dvr::US("first (Administrator)"));
    CHECK(list[1]->getLabel() == dvr::US("second"));
    CHECK(!users.nextUserWillBeAdmin());
}

TEST(DeletingAccounts)
{
    Environment environment;
    dvrUserManager& users = *environment.userManager;
    UString error;
    dvrSharedObject<dvrUser> const admin = users.addUser(dvr::US("admin"), UString(), dvr::US("A"));
    dvrSharedObject<dvrUser> const plain = users.addUser(dvr::US("plain"), UString(), dvr::US("P"));
    dvrSharedObject<dvrUser> const second = users.addUser(dvr::US("second"), UString(), dvr::US("S"));
    // There are now two administrators with different rules: the first account, which cannot go
    // while others exist, and this later one, which an administrator may remove.
    second->makeAdmin();
    users_fixture::NotifyCounter deleted(users, DVR_NOTIFY_CHILD_REMOVED);
    dvrSharedObject<dvrUser> lastDeleted;
    deleted.inspect = [&](dvrNotifyData* data) {
        // The cast filters for the deletion data. The handle taken from it keeps the removed
        // account alive, so it can be compared after the loop.
        if (auto const* user = dynamic_cast<dvrUserDeleted const*>(data))
            lastDeleted = user->user;
    };

    struct Case {
        char const* name;
        char const* id;
        char const* caller; // "system", an account id, or "" for nobody
        bool deleted;
        char const* error;
    };
    // The cases share one registry, so their order matters. "S" has to be refused twice before it
    // is deleted, and "A" has to exist as its caller.
    Case const cases[] = {
        {"unknown id", "nobody", "system", false, ""},
        {"a login name is no id", "plain", "system", false, ""},
        {"first administrator while others exist", "A", "system", false,
         "Administrator account cannot be removed if other users exist!"},
        {"administrator, nobody logged in", "S", "", false,
         "Only an administrator can remove an administrator account."},
        {"administrator, by a user who is none", "S", "P", false,
         "Only an administrator can remove an administrator account."},
        {"later administrator, by an administrator", "S", "A", true, ""},
        {"plain user, nobody logged in", "P", "", true, ""},
    };
    for (Case const& c : cases) {
        dvr::LoginState& state = dvr::LoginState::current();
        // Start from an empty login state, then set the caller. For "system" the flag is set and
        // no account is found to log in; for an account id it is the other way round.
        state = dvr::LoginState();
        state.forceAdminMode = std::string(c.caller) == "system";
        dvrUser::setLoggedIn(state, users.getUserById(UString::fromASCII(c.caller)));
        int const before = deleted.count;
        bool const existed = bool(users.getUserById(UString::fromASCII(c.id)));
        // The same error string is passed in throughout. After the refusals for "S" the successful
        // deletion expects it empty, so delUser must clear an old message.
        CHECK_CASE_EQUAL(c.name, c.deleted, users.delUser(UString::fromASCII(c.id), error));
        CHECK_CASE_EQUAL(c.name, std::string(c.error), error.getUTF8());
        CHECK_CASE_EQUAL(c.name, c.deleted ? 1 : 0, deleted.count - before);
        // An account is still found exactly if it existed and was not deleted. For an unknown id
        // this is false on both sides.
        CHECK_CASE_EQUAL(c.name, existed && !c.deleted, bool(users.getUserById(UString::fromASCII(c.id))));
        state = dvr::LoginState();
    }
    CHECK(lastDeleted == plain);

    // The administrator alone may go; the registry is empty then.
    SystemWork const system;
    CHECK(users.delUser(dvr::US("A"), error));
    CHECK(users.getUsers().empty());
}

TEST(DeletingAsksTheModificationCheck)
{
    Environment environment;
    dvrUserManager& users = *environment.userManager;
    users.addUser(dvr::US("admin"), UString(), dvr::US("A"));
    users.addUser(dvr::US("plain"), UString(), dvr::US("P"));
    UString checked;
    // Returning false refuses the deletion. The login name is noted to show that the check is
    // asked about the account to be deleted and not about the caller.
    users.setModificationCheck([&](dvrUser const& target) {
        checked = target.getLoginName();
        return false;
    });
    // Even work for the system is subject to the check: the deletion below is refused although the
    // flag is set.
    SystemWork const system;
    UString error;
    CHECK(!users.delUser(dvr::US("P"), error));
    CHECK(checked == dvr::US("plain"));
    CHECK(error == dvr::US("You are not allowed to change this user."));
    // A null check lifts the restriction. The same deletion then succeeds, so the refusal came
    // from the check alone.
    users.setModificationCheck(nullptr);
    CHECK(users.delUser(dvr::US("P"), error));
}

TEST(EmptyingAndFillingTheRegistryIsAnnouncedOnce)
{
    Environment environment;
    dvrUserManager& users = *environment.userManager;
    SystemWork const system;
    // Must exist before the first account is added, or that announcement would be missed.
    users_fixture::PermissionChanges changes;
    UString error;
    users.addUser(dvr::US("a"), UString(), dvr::US("A"));
    // A null object means that the change concerns no single object: the step from no account to
    // one affects everybody.
    CHECK(changes.objects.size() == 1 && changes.objects[0] == nullptr);
    users.addUser(dvr::US("b"), UString(), dvr::US("B"));
    users.delUser(dvr::US("B"), error);
    // Still one: adding and deleting "b" leaves "a" in place throughout, so the registry does not
    // become empty in between.
    CHECK_EQUAL(1u, changes.objects.size());
    users.delUser(dvr::US("A"), error);
    CHECK(changes.objects.size() == 2 && changes.objects[1] == nullptr);
}

TEST(LoginCheck)
{
    Environment environment;
    dvrUserManager& users = *environment.userManager;
    dvrSharedObject<dvrUser> const first = users.addUser(dvr::US("shared"), dvr::US("one"), boost::none);
    // Login names need not be unique; the ids are. This second account serves to show which of the
    // two a login reaches.
    users.addUser(dvr::US("shared"), dvr::US("two"), boost::none);
    dvrSharedObject<dvrUser> const empty = users.addUser(dvr::US("nopass"), UString(), boost::none);
    // The password is not stored as typed, but it can be turned back into the plain text.
    CHECK(first->getPassword() != dvr::US("one") && decryptPassword(first->getPassword()) == dvr::US("one"));

    struct Case {
        char const* login;
        char const* password;
        dvrAbstractUserManager::ErrorCode code;
        dvrSharedObject<dvrUser> user;
    };
    Case const cases[] = {
        {"unknown", "one", dvrAbstractUserManager::LOGIN_NO_SUCH_USER, {}},
        {"shared", "wrong", dvrAbstractUserManager::LOGIN_WRONG_PASSWORD, {}},
        {"shared", "two", dvrAbstractUserManager::LOGIN_WRONG_PASSWORD, {}}, // the first of the name counts
        {"shared", "one", dvrAbstractUserManager::LOGIN_OK, first},
        {"shared", "", dvrAbstractUserManager::LOGIN_WRONG_PASSWORD, {}},
        {"nopass", "", dvrAbstractUserManager::LOGIN_OK, empty},
        {"nopass", "x", dvrAbstractUserManager::LOGIN_WRONG_PASSWORD, {}},
    };
    for (Case const& c : cases) {
        std::string const name = std::string(c.login) + "/" + c.password;
        // Starts as success, so a refused login has to overwrite it to pass the check.
        auto code = dvrAbstractUserManager::LOGIN_OK;
        dvrSharedObject<dvrUser> const found =
            users.getUserByLoginName(UString::fromASCII(c.login), UString::fromASCII(c.password), code);
        CHECK_CASE_EQUAL(name, c.code, code);
        // Refusals are expected to give an empty handle, so a caller cannot take a wrong password
        // for a login by looking at the user alone.
        CHECK_CASE(name, found == c.user);
    }
}

TEST(NewAccountsAreSetUpByKind)
{
    Environment environment;
    dvrUserManager& users = *environment.userManager;
    dvrGroupManager& groups = *environment.groupManager;

    // The first account is the administrator and gets no group.
    dvrSharedObject<dvrUser> const admin =
        users.createNewUser(dvr::US("admin"), dvr::US("pw"), dvrAbstractUserManager::NEW_USER_NORMAL);
    CHECK(admin->isAdmin());
    CHECK(!admin->hasLegacyName());
    CHECK(groups.groups().empty());

    // Without any group, "Users" is made, becomes the default group and takes the new user.
    dvrSharedObject<dvrUser> const u1 =
        users.createNewUser(dvr::US("u1"), dvr::US("pw"), dvrAbstractUserManager::NEW_USER_NORMAL);
    CHECK(!u1->isAdmin());
    CHECK_EQUAL(1u, groups.groups().size());
    std::shared_ptr<dvrGroup> const usersGroup = groups.getDefaultGroup();
    CHECK(usersGroup && usersGroup->getSettingSet()->getS(dvr::US("name")) == dvr::US("Users"));
    CHECK(u1->getGroup() == usersGroup);
    dvrSharedObject<dvrUser> const u2 =
        users.createNewUser(dvr::US("u2"), dvr::US("pw"), dvrAbstractUserManager::NEW_USER_NORMAL);
    // The default group made for u1 is used again; the count of one shows that no second "Users"
    // was created.
    CHECK(u2->getGroup() == usersGroup);
    CHECK_EQUAL(1u, groups.groups().size());

    // With groups but no default group, the user stays without one.
    groups.setDefaultGroup(UString());
    dvrSharedObject<dvrUser> const u3 =
        users.createNewUser(dvr::US("u3"), dvr::US("pw"), dvrAbstractUserManager::NEW_USER_NORMAL);
    CHECK(u3 && !u3->getGroup());

    // Administrators are made only for administrators and the system.
    dvr::LoginState& state = dvr::LoginState::current();
    // u1 is an ordinary account, so the request for an administrator gives an empty handle. With
    // admin logged in, the same kind of request works.
    dvrUser::setLoggedIn(state, u1);
    CHECK(!users.createNewUser(dvr::US("sneaky"), dvr::US("pw"), dvrAbstractUserManager::NEW_USER_ADMIN));
    dvrUser::setLoggedIn(state, admin);
    dvrSharedObject<dvrUser> const chief =
        users.createNewUser(dvr::US("chief"), dvr::US("pw"), dvrAbstractUserManager::NEW_USER_ADMIN);
    CHECK(chief && chief->isAdmin() && !chief->getGroup());
    // admin, u1, u2, u3 and chief: the refused request left no half-made account behind.
    CHECK_EQUAL(5u, users.getUsers().size());
    // The login state belongs to the thread and outlives the test, so a login left in it would be
    // seen by the next one.
    state = dvr::LoginState();
}

} // namespace
