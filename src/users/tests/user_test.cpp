// User accounts: their settings, labels, the "set" lines they accept or refuse, rights checks, and
// their place in login states.
#include "users/user.h"

#include "testing/case_check.h"
#include "testing/log_capture.h"
#include "tools/command.h"
#include "users/group.h"
#include "users/passwords.h"
#include "users/tests/users_fixture.h"
#include "users/thread_user_setter.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>

namespace {

using dvr::UString;
using users_fixture::Environment;

// Builds the line "set user <name> <key> <type> <value>". The account is addressed by getName(),
// its id, and not by its login name.
dvrCommand setLine(dvrUser const& user, UString const& key, UString const& type, UString const& value)
{
    dvrCommand command(dvr::US("set"));
    command << dvr::US("user") << user.getName() << key << type << value;
    return command;
}

// For settings of type string. The administrator flag is an "int" and needs setLine directly.
dvrCommand setString(dvrUser const& user, UString const& key, UString const& value)
{
    return setLine(user, key, dvr::US("string"), value);
}

TEST(NewUserHasNothing)
{
    Environment const environment;
    dvrUser const user(nullptr);
    CHECK(user.getType() == dvr::US("user"));
    CHECK(user.getLoginName().empty());
    CHECK(user.getPassword().empty());
    CHECK(!user.getGroup());
    CHECK(!user.isAdmin());
    CHECK(!user.getSettingSet()->has(dvr::US("deflayout")));
    CHECK(user.defaultLayout().empty());
    // The flags are a bit mask, so the password bit is tested with & and other bits may be set as
    // well.
    CHECK(user.getSettingSet()->getFlags(dvr::US("pass")) & DVR_SETTING_PASSWORD);
}

TEST(LabelShowsADifferentDisplayName)
{
    Environment const environment;
    struct Case {
        char const* name;
        char const* label;
    };
    // The brackets appear only if there is a display name that differs from the login name. An
    // empty one or a repetition gives the plain "lena".
    Case const cases[] = {{"", "lena"}, {"lena", "lena"}, {"Lena Berg", "lena (Lena Berg)"}};
    for (Case const& c : cases) {
        dvrUser user(nullptr);
        user.setLoginName(dvr::US("lena"));
        user.getSettingSet()->setSn(dvr::US("name"), UString::fromUTF8(c.name));
        CHECK_CASE_EQUAL(c.name, std::string(c.label), user.getLabel().getUTF8());
    }
}

TEST(PasswordsArriveScrambledOrAreRefused)
{
    Environment const environment;
    // Each case starts with this known password, so a refusal can be told from a change to an
    // empty or broken value.
    UString const previous = encryptPassword(dvr::US("before"));
    // Encrypted once and kept, because the last check of this test compares the stored text itself
    // and not just the password in it.
    UString const stored = encryptPassword(dvr::US("stored"));
    struct Case {
        char const* name;
        UString value;
        char const* plainAfter; // null: refused, the previous password stays
    };
    // The legacy form starts with "]". The bracket alone is valid and means an empty password,
    // while text after it that cannot be decoded is refused.
    Case const cases[] = {
        {"legacy form", encryptTraditionalRemoteProtocolPassword(dvr::US("legacy")), "legacy"},
        {"legacy form of the empty password", dvr::US("]"), ""},
        {"stored form", stored, "stored"},
        {"empty", UString(), ""},
        {"plain text", dvr::US("hunter22"), nullptr},
        {"broken legacy form", dvr::US("]abc"), nullptr},
        {"legacy form that is no text", dvr::US("]00"), nullptr},
    };
    for (Case const& c : cases) {
        dvrUser user(nullptr);
        user.setLoginName(dvr::US("kim"));
        user.getSettingSet()->setSn(dvr::US("pass"), previous);
        // Starts after the password has been preset, so the captured lines come from the command
        // alone.
        dvr::testing::LogCapture const log;
        user.handleCommand(setString(user, dvr::US("pass"), c.value));
        if (c.plainAfter == nullptr) {
            CHECK_CASE(c.name, user.getPassword() == previous);
            CHECK_CASE(c.name, log.contains("kim"));
            // The log names the account but must not repeat the refused value, which may be a
            // password in plain text. An empty value is excluded because any text contains it.
            CHECK_CASE(c.name, c.value.empty() || !log.contains(c.value.getUTF8()));
            // The checks below build a std::string from plainAfter, which must not be done with a
            // null pointer.
            continue;
        }
        CHECK_CASE_EQUAL(c.name, std::string(c.plainAfter), decryptPassword(user.getPassword()).getUTF8());
        // Whatever form arrived, what is kept is empty or starts with "}". The legacy form is
        // therefore converted and not stored as received.
        CHECK_CASE(c.name, user.getPassword().empty() || user.getPassword()[0] == '}');
        CHECK_CASE(c.name, log.messages().empty());
    }
    // A stored form is kept character for character.
    dvrUser user(nullptr);
    user.handleCommand(setString(user, dvr::US("pass"), stored));
    CHECK(user.getPassword() == stored);
}

TEST(SetPasswordDrawsAFreshSaltEachTime)
{
    Environment const environment;
    dvrUser user(nullptr);
    CHECK(user.setPassword(dvr::US("same")));
    UString const first = user.getPassword();
    user.setPassword(dvr::US("same"));
    // The same password gives two different stored texts, so equal passwords cannot be found by
    // comparing settings. Decrypt before comparing.
    CHECK(first != user.getPassword());
    CHECK(decryptPassword(first) == dvr::US("same"));
    CHECK(decryptPassword(user.getPassword()) == dvr::US("same"));
}

TEST(RightsComeFromAdministrationOrTheGroup)
{
    Environment environment;
    std::shared_ptr<dvrGroup> const group = environment.groupManager->createGroup(dvr::US("Viewers"));
    // The group grants the live right and does not open all cameras. It says nothing about
    // c_setup, and the last case shows that a right not mentioned is denied.
    group->getSettingSet()->setI(dvr::US("c_live"), 1);
    group->getSettingSet()->setI(dvr::US("permitallcameras"), 0);
    dvrSharedObject<dvrObject> const camera = users_fixture::camera(dvr::US("cam1"));

    struct Case {
        char const* name;
        bool admin;
        bool inGroup;
        bool live;
        bool setup;
        bool camera;
    };
    Case const cases[] = {
        {"administrator without group", true, false, true, true, true},
        {"user without group", false, false, false, false, false},
        {"user in the group", false, true, true, false, false},
    };
    for (Case const& c : cases) {
        // A new account for each case, so neither the administrator flag nor the membership
        // carries over.
        dvrSharedObject<dvrUser> const user = environment.looseUser(dvr::US("u"));
        if (c.admin)
            user->makeAdmin();
        if (c.inGroup)
            group->addMember(user);
        CHECK_CASE_EQUAL(c.name, c.live, user->canDo(dvr::US("c_live")));
        CHECK_CASE_EQUAL(c.name, c.setup, user->canDo(dvr::US("c_setup")));
        CHECK_CASE_EQUAL(c.name, c.camera, user->hasRights(*camera));
    }
}

TEST(GroupLineIsStoredAndAnnounced)
{
    Environment environment;
    dvrSharedObject<dvrUser> const user = environment.looseUser(dvr::US("u"));
    users_fixture::PermissionChanges changes;
    UString seenByListener;
    // Reads the setting from inside the announcement. If the change were announced before it was
    // stored, the listener would see the old value here.
    changes.action = [&](dvrObject const*) { seenByListener = user->getSettingSet()->getS(dvr::US("group")); };
    // The name of an unknown group is kept as the setting, but getGroup() finds nothing. The
    // setting alone does not prove a membership.
    user->handleCommand(setString(*user, dvr::US("group"), dvr::US("nosuchgroup")));
    CHECK(seenByListener == dvr::US("nosuchgroup")); // announced once the change is made
    CHECK(user->getSettingSet()->getS(dvr::US("group")) == dvr::US("nosuchgroup"));
    CHECK(!user->getGroup());
    CHECK_EQUAL(1u, changes.objects.size());
    CHECK(changes.objects.at(0) == user.operator->());

    // The group the user leaves stops observing it and tells its observers.
    std::shared_ptr<dvrGroup> const group = environment.groupManager->createGroup(dvr::US("Team"));
    group->addMember(user);
    // Created after the user has joined, so joining is not counted and the first notification must
    // come from leaving.
    users_fixture::NotifyCounter membership(*group, DVR_NOTIFY_GROUP_CHANGED);
    user->handleCommand(setString(*user, dvr::US("group"), dvr::US("elsewhere")));
    // At least one, because the exact number of notifications for a departure is not part of the
    // rule.
    CHECK(membership.count >= 1);
    int const afterLeaving = membership.count;
    // If the group were still observing the user, this further change would raise the count again.
    user->getSettingSet()->setS(dvr::US("group"), dvr::US("further"));
    CHECK_EQUAL(afterLeaving, membership.count);

    // Nothing changes for a layout this system does not keep.
    user->handleCommand(setString(*user, dvr::US("deflayout"), dvr::US("grid")));
    CHECK(user->defaultLayout().empty());
}

TEST(OnlyAdministratorsAndTheSystemChangeTheAdministratorFlag)
{
    Environment environment;
    dvrSharedObject<dvrUser> const admin = environment.looseUser(dvr::US("admin"));
    admin->makeAdmin();
    dvrSharedObject<dvrUser> const plain = environment.looseUser(dvr::US("plain"));

    struct Case {
        char const* name;
        // Prepares the login state for the case. It gets the state as an argument because the loop
        // resets it first.
        std::function<void(dvr::LoginState&)> caller;
        bool changes;
    };
    Case const cases[] = {
        {"system work", [](dvr::LoginState& state) { state.forceAdminMode = true; }, true},
        {"administrator logged in", [&](dvr::LoginState& state) { dvrUser::setLoggedIn(state, admin); }, true},
        {"other user logged in", [&](dvr::LoginState& state) { dvrUser::setLoggedIn(state, plain); }, false},
        {"the user itself", [](dvr::LoginState&) {}, false},
        {"nobody logged in", [](dvr::LoginState&) {}, false},
    };
    for (Case const& c : cases) {
        dvrSharedObject<dvrUser> const target = environment.looseUser(dvr::US("target"));
        dvr::LoginState& state = dvr::LoginState::current();
        state = dvr::LoginState();
        // The target is created inside the loop, so the table cannot capture it and the case is
        // recognised by its name. Changing the text in one place alone would turn it into a second
        // "nobody logged in".
        if (std::string(c.name) == "the user itself")
            dvrUser::setLoggedIn(state, target);
        c.caller(state);
        // Set up after the login, so that what is collected comes from the command and not from
        // preparing the caller.
        users_fixture::PermissionChanges changes;
        dvr::testing::LogCapture const log;
        target->handleCommand(setLine(*target, dvr::US("admin"), dvr::US("int"), dvr::US("1")));
        CHECK_CASE_EQUAL(c.name, c.changes, target->isAdmin());
        // A refusal is logged with the name of the target; an accepted change leaves no such line.
        // In neither case is a change of permissions announced.
        CHECK_CASE_EQUAL(c.name, !c.changes, log.contains("target"));
        CHECK_CASE(c.name, changes.objects.empty());
        state = dvr::LoginState();
    }
}

TEST(LoggedInUserLivesInTheLoginState)
{
    Environment environment;
    // Not const, because the test gives up this handle further down to let the account go.
    dvrSharedObject<dvrUser> user = environment.looseUser(dvr::US("u"));
    std::shared_ptr<dvrGroup> const group = environment.groupManager->createGroup(dvr::US("Team"));
    group->addMember(user);

    dvr::LoginState state;
    dvrUser::setLoggedIn(state, user);
    CHECK(dvrUser::getLoggedIn(state) == user);
    users_fixture::PermissionChanges const ignored;
    int announced = 0;
    struct Listener : dvr::Slot<> {
        explicit Listener(int& counter) : count(counter) {}
        // Disconnects, waiting for signals still being delivered, before the members are gone. A
        // later signal would otherwise reach a destroyed listener.
        ~Listener() override { disconnectAll(dvr::WaitMode::Wait); }
        void receiveSignal() override { ++count; }
        int& count;
    } listener(announced);
    state.permissionsChangedSignal().connect(listener);

    // The change is made on the group and not on the user, so it has to pass through the
    // membership to reach the login state, and it must do so once.
    group->getSettingSet()->setI(dvr::US("c_ptz"), 1); // a right of its group
    CHECK_EQUAL(1, announced);
    // Neither the login state nor the group keeps the account alive. Giving up this handle ends
    // it, the state announces that as a second change, and the lookup then finds nobody.
    user = dvrSharedObject<dvrUser>(); // the account goes
    CHECK_EQUAL(2, announced);
    CHECK(!dvrUser::getLoggedIn(state));
}

TEST(ThreadUserSetterWorksAsTheUserForItsScope)
{
    Environment environment;
    dvrSharedObject<dvrUser> const outer = environment.looseUser(dvr::US("outer"));
    dvrSharedObject<dvrUser> const inner = environment.looseUser(dvr::US("inner"));
    dvr::LoginState& current = dvr::LoginState::current();
    dvrUser::setLoggedIn(current, outer);
    // A copy of the state refers to the same cell for its user as the original, so it shows
    // whether the setter writes into that cell or replaces it.
    dvr::LoginState const shared(current);
    {
        dvrThreadUserSetter const setter(inner);
        CHECK(dvrUser::getLoggedIn(dvr::LoginState::current()) == inner);
        // The copy still sees the outer user, so the setter gave this thread another cell. Writing
        // into the shared one would have changed the user for other holders too.
        CHECK(dvrUser::getLoggedIn(shared) == outer);
    }
    CHECK(dvrUser::getLoggedIn(dvr::LoginState::current()) == outer);
    // Having the outer user back is not enough: it must be the original cell, or later logins
    // would no longer reach the states that share it.
    CHECK(dvr::LoginState::current().user.sharesCellWith(shared.user));
}

} // namespace
