// Tests of the user, group and password windows over a real core: the checks of the add dialogs in
// their order, the first account logging the browser in, the member lists and what the removals do,
// and the rights that every handler asks again.
#include "devices/tests/device_services_fake.h"
#include "editors/tests/editors_fixture.h"
#include "objects/setting_set.h"
#include "objects/tests/core_services_fake.h"
#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/tests/users_fixture.h"
#include "users/user.h"
#include "window/tests/window_fixture.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "window/window_request_events.h"
#include "window/window_text.h"
#include "window/window_text_input.h"
#include "windows/change_password_dialog.h"
#include "windows/confirm_dialog.h"
#include "windows/login_cookies.h"
#include "windows/user_windows.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>
#include <vector>

using window_fixture::EventRecorder;

namespace {

// Drives the windows as a browser would: values are submitted to a window's content, elements
// found by id are clicked, list choices are toggled. The outcome is read from the error text, the
// close request, the page's notices and the accounts and groups themselves. Most of the tests
// share one fixture, which holds a core with its managers, the rights service, the device services
// and a page. A test sets up accounts, logs one in, builds a window, presents it on the page, acts
// and withdraws it. The login must be set before a window whose constructor or handler asks for
// rights, and it may be swapped while windows are open. The password dialog is tested alone,
// without core or page.
dvr::UString u(char const* text)
{
    return dvr::UString::fromUTF8(text);
}

// Cookies that name the user they log in.
class FakeCookies : public dvr::LoginCookies {
public:
    // The order matters: the first-account test reads the second cookie request and expects the
    // pair "user" with the account's object name, which shows for whom the cookies were made.
    std::vector<std::pair<dvr::UString, dvr::UString>> cookiesFor(dvrSharedObject<dvrUser> const& user) override
    {
        return {{u("hash"), u("token")}, {u("user"), user->getName()}};
    }
};

// Rights as the core answers them: what the logged-in user may do; everything while there is no
// account at all.
class UserRights : public objects_fixture::CoreServicesFake {
public:
    // The answer is worked out afresh at each call from the directory and the current login. A
    // test can therefore change what an open window may do by calling logIn between two actions.
    bool hasRights(dvr::UString const& right) override
    {
        // This lets the first account be added without a login. The group tests that create no
        // account depend on it too.
        if (dvr::directory().users().empty())
            return true;
        dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(dvr::LoginState::current());
        // Once an account exists, a thread without a login gets false for every right.
        return user && user->canDo(right);
    }
};

// The devices' view of the environment's core, whose group manager the windows use.
class CoreOf : public devices_fixture::DeviceServicesFake {
public:
    // The windows find their group manager through the core of the device services. Handing out
    // the environment's core makes them work on the same groups that the fixture's groups()
    // returns.
    explicit CoreOf(dvrCore* core) : m_core(core) {}
    dvrCore* core() override { return m_core; }

private:
    // Not owned: the core must outlive this object.
    dvrCore* const m_core;
};

// Users and groups without accounts, a page, and the login of the calling thread set by the test.
struct UserAccounts {
    dvrAbstractUserManager& users() { return *environment.userManager; }
    dvrGroupManager& groups() { return *environment.groupManager; }
    // Goes straight to the user manager, so none of the dialog's checks apply. Tests that need an
    // administrator add that account first, since the first account becomes one.
    dvrSharedObject<dvrUser> add(char const* login) { return users().addUser(u(login), u("pass"), boost::none); }
    // A group holding these rights (each 1).
    std::shared_ptr<dvrGroup> groupWith(char const* label, std::vector<std::string> const& rights)
    {
        std::shared_ptr<dvrGroup> const group = groups().createGroup(u(label));
        // Each right is set as a client would set it. For "c_live" the command reads: set group,
        // the group's object name, c_live, int, 1. The object name is not the label that was
        // passed to createGroup.
        for (std::string const& right : rights) {
            dvrCommand command(u("set"));
            command << u("group") << group->getName() << dvr::UString::fromUTF8(right) << u("int") << u("1");
            group->handleCommand(command);
        }
        return group;
    }
    void logIn(dvrSharedObject<dvrUser> const& user)
    {
        // A whole new state replaces the old one, so nothing of an earlier login remains. The
        // state holds the user only weakly and does not keep a removed account alive.
        dvr::LoginState login;
        login.user.setVal(dvrWeakSharedObject<dvr::LoginUser>(dvrSharedObject<dvr::LoginUser>(user)));
        dvr::LoginState::current() = login;
    }
    static void submit(Window& window, KWindowElementContainerEvent::Values const& values)
    {
        // Nothing checks that the window has fields of these ids, so a test can send whatever a
        // browser could.
        window.content()->submit(values, {});
    }
    static dvr::UString textOf(WindowElement const* element)
    {
        auto const* const text = dynamic_cast<WindowText const*>(element);
        return text != nullptr ? text->text() : u("<none>");
    }

    // The order of these members is needed: coreOf takes the address of the environment's core and
    // devices installs coreOf. Destruction runs backwards, so the page goes first and the
    // environment last, when nothing uses its managers any more.
    users_fixture::Environment environment;
    dvr::Installed<dvr::CoreServices, UserRights> const rights;
    CoreOf coreOf{&environment.core};
    dvr::ScopedDeviceServices const devices{coreOf};
    editors_fixture::Page page;
};

// The ids in the order of the list, so a comparison also pins the order. A null element or one of
// another type gives an empty vector, which then fails the comparison and not the program.
std::vector<std::string> choiceIds(WindowElement const* element)
{
    std::vector<std::string> ids;
    if (auto const* const list = dynamic_cast<WindowMultiChoice const*>(element))
        for (auto const& choice : list->choices())
            ids.push_back(choice.id.getUTF8());
    return ids;
}

// Sends the change for any id, offered or not, which lets the tests check that foreign ids are
// ignored. The element must exist; one that is no multi-choice list makes the cast throw
// std::bad_cast.
void toggle(WindowElement* element, dvr::UString const& id, bool on)
{
    dynamic_cast<WindowMultiChoice&>(*element).change({{u("id"), id}, {u("selected"), u(on ? "1" : "0")}});
}

} // namespace

SUITE(UserWindows)
{
    TEST_FIXTURE(UserAccounts, TheAddUserChecksStopAtTheFirstRuleThatFails)
    {
        // Besides passing the rights check, this account gives the first case its taken name. It
        // also makes every account of the table at least the second, so the login of a first
        // account stays out of this test.
        logIn(add("admin"));
        // Several rows break two rules at once to pin the order of the checks. "admin" with
        // password "a" must report the taken name, and "abc" against "abd" the length. The letter
        // \xc3\xa9 counts as two bytes, so it passes the minimum for names and the three-byte
        // password is what fails.
        struct Case {
            char const* name;
            char const* login;
            char const* password;
            char const* confirmation;
            char const* error; // "" when the account is made
        } const cases[] = {
            {"existing name before a short password", "admin", "a", "a", "User `admin' already exists."},
            {"one byte", "a", "pass", "pass", "Login name is too short."},
            {"one letter of two bytes", "\xc3\xa9", "abc", "abc", "Password is too short."},
            {"blank", "a b", "pass", "pass", "Login name cannot contain a space character."},
            {"line feed", "a\nb", "pass", "pass", "Login name cannot contain a control character."},
            {"short password before the mismatch", "tab\tname", "abc", "abd", "Password is too short."},
            {"mismatch in one byte", "carol", "abcd", "abce", "Passwords do not match."},
            {"thirty-one letters", "abcdefghijklmnopqrstuvwxyzabcde", "abcd", "abcd", ""},
            {"a tab", "tab\tname", "abcd", "abcd", ""},
        };
        for (auto const& test : cases) {
            // Read again in each pass because made accounts stay. The first seven rows leave the
            // administrator alone; the eighth then goes from 1 to 2 and the ninth from 2 to 3.
            std::size_t const before = users().getUsers().size();
            AddUserWindow window;
            page.present(window);
            submit(window, {{u("loginname"), u(test.login)},
                            {u("password"), u(test.password)},
                            {u("confirmpassword"), u(test.confirmation)}});
            page.withdraw(window);
            // An empty error column stands for success, from which the count, the close request
            // and the notice all follow.
            bool const made = *test.error == '\0';
            CHECK_CASE_EQUAL(test.name, std::string(test.error), window.errorText().getUTF8());
            CHECK_CASE_EQUAL(test.name, before + (made ? 1 : 0), users().getUsers().size());
            // A refused input must leave the dialog open, so that it can be corrected and sent
            // again.
            CHECK_CASE(test.name, window.isCloseRequested() == made);
            if (made)
                CHECK_CASE_EQUAL(test.name, std::string("+User added successfully."), page.notices.back());
        }
        // A made account is an ordinary one, put in the default group.
        dvrSharedObject<dvrUser> const made = users().getUserByLoginName(u("tab\tname"));
        // Stops the test here if the account is missing, as the next line dereferences it.
        REQUIRE CHECK(made);
        CHECK(!made->isAdmin() && made->getGroup() != nullptr);
    }

    TEST_FIXTURE(UserAccounts, TheFirstAccountLogsTheBrowserInAndALaterOneDoesNot)
    {
        // The dialog asks for this service when it has made the first account, so it stays
        // installed for the whole test.
        dvr::Installed<dvr::LoginCookies, FakeCookies> const cookies;
        // The order is the point of the test: the second pass needs the account that the first one
        // made.
        for (char const* login : {"first", "second"}) {
            AddUserWindow window;
            // One recorder takes both kinds of request, so their order relative to each other can
            // be checked as well.
            EventRecorder requests(window, {KEVT_COOKIE_REQUESTED, KEVT_COMMAND_REQUESTED});
            page.present(window);
            submit(window, {{u("loginname"), u(login)}, {u("password"), u("abcd")}, {u("confirmpassword"), u("abcd")}});
            page.withdraw(window);
            if (std::string(login) == "first") {
                dvrSharedObject<dvrUser> const user = users().getUserByLoginName(u("first"));
                REQUIRE CHECK(user && user->isAdmin());
                // Two cookies and then the refresh command make three. Events 1 and 2 are read
                // below, so a smaller number must end the test.
                REQUIRE CHECK_EQUAL(3u, requests.events.size());
                CHECK_EQUAL("user", requests.at<KWindowEvent>(1)->firstText().getUTF8());
                CHECK_EQUAL(user->getName().getUTF8(), requests.at<KWindowEvent>(1)->secondText().getUTF8());
                CHECK(requests.at<KWindowCommandRequestEvent>(2) != nullptr);
                // From now on an account exists and rights depend on the login. Without this the
                // second dialog would be refused, and the absence of requests would prove nothing.
                logIn(user);
            } else {
                CHECK(requests.events.empty());
            }
        }
        // Shows that the second account was really made, so the lack of cookie requests did not
        // come from a refusal.
        CHECK_EQUAL(2u, users().getUsers().size());
    }

    TEST_FIXTURE(UserAccounts, NoHandlerChangesAnythingForALoginThatLostTheRight)
    {
        // Every window is opened by the administrator; then the page's login is one with live rights
        // only, as after a change of its rights, and the browser sends each change by hand.
        dvrSharedObject<dvrUser> const admin = add("admin");
        // Becomes a member of "Clerks", whose only right is "c_live"; neither "c_users" nor
        // "c_groups" is among its rights.
        dvrSharedObject<dvrUser> const clerk = add("clerk");
        // In no group and no administrator, so the add-member dialog offers it. It is also the
        // account that the user page tries to remove.
        dvrSharedObject<dvrUser> const loose = add("loose");
        std::shared_ptr<dvrGroup> const clerks = groupWith("Clerks", {"c_live"});
        clerks->addMember(clerk);
        // Needed before the windows are built: the user page stays empty for a login that may not
        // change the account, and would then have no button to click.
        logIn(admin);
        AddUserWindow addUser;
        AddGroupWindow addGroup;
        GroupSettingsWindow groupPage(clerks);
        AddGroupMemberWindow addMember(clerks);
        UserSettingsWindow userPage{dvrWeakSharedObject<dvrUser>(loose)};
        for (Window* const window :
             std::initializer_list<Window*>{&addUser, &addGroup, &groupPage, &addMember, &userPage})
            page.present(*window);
        // The windows stay open and keep all their elements; only the answer to the rights
        // question changes.
        logIn(clerk);

        // All input sent from here on is valid, so nothing but the missing right can stop a
        // change.
        submit(addUser,
               {{u("loginname"), u("mallory")}, {u("password"), u("abcd")}, {u("confirmpassword"), u("abcd")}});
        submit(addGroup, {{u("name"), u("Mallory")}});
        // Ticking is not a change and is accepted without the right. The click that follows has a
        // real selection to act on and must be refused by its own check.
        toggle(groupPage.element(u("groupmembersgrid")), clerk->getName(), true);
        groupPage.element(u("removeuser"))->click({});
        toggle(addMember.element(u("addgroupmemberusers")), loose->getName(), true);
        submit(addMember, {});
        groupPage.element(u("remove"))->click({});
        // The question still appears without the right; the refusal comes only when it is
        // confirmed. The same holds for the user page below.
        page.lastDialog<ConfirmDialog>()->content()->submit({}, {});
        userPage.element(u("remove"))->click({});
        page.lastDialog<ConfirmDialog>()->content()->submit({}, {});
        // Lets work that the handlers may have queued run before the state is read, so a late
        // change would still be seen.
        page.settle();
        for (Window* const window :
             std::initializer_list<Window*>{&addUser, &addGroup, &groupPage, &addMember, &userPage})
            page.withdraw(*window);

        CHECK(!users().getUserByLoginName(u("mallory")) && users().getUserById(loose->getName()));
        // "Clerks" is the one group, so the submitted "Mallory" was not created.
        CHECK_EQUAL(1u, groups().groups().size());
        CHECK(clerks->isMember(*clerk) && !clerks->isMember(*loose));
        // The refusals are silent: neither a success nor an error is announced.
        CHECK(page.notices.empty());
    }

    TEST_FIXTURE(UserAccounts, TheAddGroupChecks)
    {
        // Its label is "Staff", while its object name is given by the manager. The table uses
        // both, to show that only the object name counts as taken.
        std::shared_ptr<dvrGroup> const existing = groups().createGroup(u("Staff"));
        struct Case {
            char const* name;
            // A std::string and not a pointer, because the object name is a temporary made at run
            // time and must live as long as the table.
            std::string text;
            char const* error;
        } const cases[] = {
            {"empty", "", "Group name is too short."},
            {"one letter", "a", "Group name is too short."},
            {"blank", "two words", "Group name cannot contain a space character."},
            {"carriage return", "two\rlines", "Group name cannot contain a control character."},
            {"existing object name", existing->getName().getUTF8(), ""},
            {"one letter of two bytes", "\xc3\xa9", ""},
            {"a tab", "tab\tname", ""},
            {"a label taken by another group", "Staff", ""},
        };
        for (auto const& test : cases) {
            std::size_t const before = groups().groups().size();
            AddGroupWindow window;
            page.present(window);
            submit(window, {{u("name"), dvr::UString::fromUTF8(test.text)}});
            page.withdraw(window);
            std::string expected = test.error;
            // This message contains a name known only at run time, so the table's empty error is
            // replaced here. It has to happen before "made" is derived from the text, or the case
            // would count as a success.
            if (std::string(test.name) == "existing object name")
                expected = "Group " + test.text + " already exists.";
            bool const made = expected.empty();
            CHECK_CASE_EQUAL(test.name, expected, window.errorText().getUTF8());
            CHECK_CASE_EQUAL(test.name, before + (made ? 1 : 0), groups().groups().size());
            CHECK_CASE(test.name, window.isCloseRequested() == made);
        }
        // The last row makes a group, so its notice is the latest one.
        CHECK_EQUAL("+Group added successfully.", page.notices.back());
    }

    TEST_FIXTURE(UserAccounts, TheGroupPageListsItsMembersAndTakesThemOut)
    {
        logIn(add("admin"));
        dvrSharedObject<dvrUser> const ann = add("ann");
        dvrSharedObject<dvrUser> const bob = add("bob");
        std::shared_ptr<dvrGroup> const staff = groupWith("Staff", {"c_live"});
        // The order of joining, ann and then bob, is the order expected of the list below.
        staff->addMember(ann);
        staff->addMember(bob);
        GroupSettingsWindow window(staff);
        page.present(window);
        // The tab area comes from the group's setting editors. The members tab must stand first in
        // it although it is added after them.
        auto const* const tabs = dynamic_cast<WindowTabArea const*>(window.content()->element(u("tabs")));
        REQUIRE CHECK(tabs != nullptr && !tabs->children().empty());
        CHECK_EQUAL("groupmemberstab", tabs->children().front()->id().getUTF8());
        WindowElement* const members = window.element(u("groupmembersgrid"));
        // The extra parentheses keep the macro from taking the comma between the two names as a
        // separator of its arguments.
        CHECK((choiceIds(members) == std::vector<std::string>{ann->getName().getUTF8(), bob->getName().getUTF8()}));

        // Ticked, unticked and ticked again: once; an id the list does not offer is not taken.
        toggle(members, ann->getName(), true);
        toggle(members, ann->getName(), false);
        toggle(members, ann->getName(), true);
        // "eve" is created only now and is no member, so the list does not offer her and the tick
        // must not reach the selection.
        toggle(members, add("eve")->getName(), true);
        CHECK_EQUAL(1u, window.selectedMembers().size());
        window.element(u("removeuser"))->click({});
        // The list is rebuilt by work queued on the window when the group reports its change, so
        // it is current only after this.
        page.settle();
        CHECK(!staff->isMember(*ann) && staff->isMember(*bob));
        CHECK((choiceIds(members) == std::vector<std::string>{bob->getName().getUTF8()}));
        // The rebuilt list has nothing ticked, and the selection has to agree, or a second click
        // would act on ids no longer shown.
        CHECK(window.selectedMembers().empty());

        // A new name retitles the page.
        dvrCommand rename(u("set"));
        // The label is the group's "name" setting. Changing it by command goes round the window,
        // which must hear of it as an observer.
        rename << u("group") << staff->getName() << u("name") << u("string") << u("Guards");
        staff->handleCommand(rename);
        page.settle();
        CHECK_EQUAL("Guards", window.content()->title().getUTF8());
        page.withdraw(window);
    }

    TEST_FIXTURE(UserAccounts, TheAddMemberDialogOffersOnlyUsersWithoutAGroup)
    {
        dvrSharedObject<dvrUser> const admin = add("admin");
        logIn(admin);
        dvrSharedObject<dvrUser> const ann = add("ann");
        dvrSharedObject<dvrUser> const bob = add("bob");
        dvrSharedObject<dvrUser> const cid = add("cid");
        std::shared_ptr<dvrGroup> const staff = groupWith("Staff", {});
        std::shared_ptr<dvrGroup> const other = groupWith("Other", {});
        staff->addMember(ann);
        other->addMember(bob);
        // "cid" names a group that is gone: it belongs to none.
        std::shared_ptr<dvrGroup> const gone = groupWith("Gone", {});
        // The group is deleted while cid is still its member, so the account has belonged to a
        // group and yet must count as free.
        gone->addMember(cid);
        groups().delGroup(gone->getName());

        // The candidates are picked in the constructor, so every membership has to be settled
        // before this line.
        AddGroupMemberWindow dialog(staff);
        page.present(dialog);
        WindowElement* const offered = dialog.element(u("addgroupmemberusers"));
        // ann and bob each have a group; the administrator has none but is left out as
        // administrator. That leaves cid.
        CHECK((choiceIds(offered) == std::vector<std::string>{cid->getName().getUTF8()}));
        toggle(offered, bob->getName(), true); // not offered: ignored
        toggle(offered, cid->getName(), true);
        // No values are needed: the choice reached the dialog through the toggles.
        submit(dialog, {});
        page.withdraw(dialog);
        CHECK(dialog.isCloseRequested());
        CHECK(staff->isMember(*cid) && other->isMember(*bob) && !admin->getGroup());
    }

    TEST_FIXTURE(UserAccounts, RemovingAGroupAsksFirstAndDoesNothingOnceItIsGone)
    {
        std::shared_ptr<dvrGroup> const staff = groupWith("Staff", {});
        {
            GroupSettingsWindow window(staff);
            page.present(window);
            window.element(u("remove"))->click({});
            auto* const question = page.lastDialog<ConfirmDialog>();
            REQUIRE CHECK(question != nullptr);
            CHECK_EQUAL("Remove permission group Staff?", question->title().getUTF8());
            // Submitting the question is the confirmation; the group still exists until then.
            question->content()->submit({}, {});
            page.withdraw(window);
            CHECK(window.isCloseRequested() && groups().groups().empty());
            // The notice names the label although the group has already been deleted.
            CHECK_EQUAL("+Permission group Staff removed successfully.", page.notices.back());
        }
        // Not const, unlike the first group, because this handle must be given up below.
        std::shared_ptr<dvrGroup> other = groupWith("Other", {});
        GroupSettingsWindow window(other);
        page.present(window);
        window.element(u("remove"))->click({});
        groups().delGroup(other->getName());
        // With the manager's entry and this handle both gone, nothing here keeps the group alive.
        // The confirmation must then find no group.
        other.reset();
        page.lastDialog<ConfirmDialog>()->content()->submit({}, {});
        page.withdraw(window);
        CHECK(!window.isCloseRequested());
        // Still only the notice of the first removal: the second confirmation neither announces
        // anything nor closes the page.
        CHECK_EQUAL(1u, page.notices.size());
    }

    TEST_FIXTURE(UserAccounts, TheUserPageRemovesAnAccountAsTheUserManagerAllows)
    {
        dvrSharedObject<dvrUser> const admin = add("admin");
        dvrSharedObject<dvrUser> const ann = add("ann");
        dvrSharedObject<dvrUser> const keeper = add("keeper");
        // "c_users" suffices to change ordinary accounts, so the empty page below is due to the
        // target being an administrator.
        std::shared_ptr<dvrGroup> const keepers = groupWith("Keepers", {"c_users"});
        keepers->addMember(keeper);

        // A login with "c_users" that is no administrator sees nothing of an administrator's account.
        logIn(keeper);
        UserSettingsWindow hidden{dvrWeakSharedObject<dvrUser>(admin)};
        CHECK(hidden.children().empty());

        logIn(admin);
        {
            // The first account, an administrator, stays while others exist.
            UserSettingsWindow window{dvrWeakSharedObject<dvrUser>(admin)};
            page.present(window);
            window.element(u("remove"))->click({});
            page.lastDialog<ConfirmDialog>()->content()->submit({}, {});
            page.withdraw(window);
            // The page closes even though the removal was refused, and the account is still there.
            CHECK(window.isCloseRequested() && users().getUserById(admin->getName()));
            CHECK_EQUAL("-Administrator account cannot be removed if other users exist!", page.notices.back());
        }
        {
            UserSettingsWindow window{dvrWeakSharedObject<dvrUser>(ann)};
            page.present(window);
            // The display name retitles the page.
            ann->getSettingSet()->setS(u("name"), u("Ann Lee"));
            // The title is set by queued work and would still be the old one without this.
            page.settle();
            CHECK_EQUAL("ann (Ann Lee)", window.content()->title().getUTF8());
            window.element(u("remove"))->click({});
            // Question and notice use the label, which joins login name and display name.
            CHECK_EQUAL("Remove user ann (Ann Lee)?", page.lastDialog<ConfirmDialog>()->title().getUTF8());
            page.lastDialog<ConfirmDialog>()->content()->submit({}, {});
            page.withdraw(window);
            // The test's own handle keeps the object readable after the removal, so its id can
            // still be looked up and not found.
            CHECK(!users().getUserById(ann->getName()));
            CHECK_EQUAL("+User ann (Ann Lee) removed successfully.", page.notices.back());
        }
        {
            // Removed elsewhere: "Remove..." does nothing. The window's handle is the only one left.
            add("dan");
            UserSettingsWindow window{dvrWeakSharedObject<dvrUser>(users().getUserByLoginName(u("dan")))};
            page.present(window);
            dvr::UString error;
            CHECK(users().delUser(users().getUserByLoginName(u("dan"))->getName(), error));
            // The blocks above left dialogs in this list, so the check compares with the number
            // before the click and not with zero.
            std::size_t const dialogs = page.dialogs.size();
            window.element(u("remove"))->click({});
            page.withdraw(window);
            CHECK_EQUAL(dialogs, page.dialogs.size());
        }
    }
}

SUITE(ChangePasswordDialog)
{
    // The order is the reverse of the add-user dialog: a mismatch is reported before a short
    // password. "abc" against "abd" breaks both rules and must give the mismatch. Lengths are
    // bytes, so one character of three bytes meets a minimum of 3, and a minimum of 0 or below
    // accepts an empty password.
    TEST(ChecksMatchBeforeLengthAndConfirmsThePassword)
    {
        using Style = KChangePasswordDialog::Style;
        struct Case {
            char const* name;
            Style style;
            int minimum;
            char const* first;
            char const* second; // null: the one-field form sends none
            char const* error;  // "" when confirmed
        } const cases[] = {
            {"three bytes twice", Style::Confirm, 4, "abc", "abc", "Password is too short."},
            {"four bytes, one differs", Style::Confirm, 4, "abcd", "abce", "Passwords do not match."},
            {"three bytes, differing", Style::Confirm, 4, "abc", "abd", "Passwords do not match."},
            {"four bytes twice", Style::Confirm, 4, "abcd", "abcd", ""},
            {"empty, no minimum", Style::Simple, 0, "", nullptr, ""},
            {"negative minimum", Style::Simple, -1, "", nullptr, ""},
            {"one character of three bytes", Style::Simple, 3, "\xe2\x82\xac", nullptr, ""},
        };
        for (auto const& test : cases) {
            KChangePasswordDialog dialog(test.minimum, test.style);
            EventRecorder confirmed(dialog, {KEVT_CONFIRMED});
            KWindowElementContainerEvent::Values values{{u("password1st"), u(test.first)}};
            // The one-field form has no second input, so the key is left out altogether and not
            // sent empty.
            if (test.second != nullptr)
                values[u("password2nd")] = u(test.second);
            dialog.content()->submit(values, {});
            bool const made = *test.error == '\0';
            CHECK_CASE_EQUAL(test.name, std::string(test.error), dialog.errorText().getUTF8());
            // A refusal must raise no event at all, since a listener would take the event's text
            // as the new password.
            CHECK_CASE_EQUAL(test.name, made ? 1u : 0u, confirmed.events.size());
            CHECK_CASE(test.name, dialog.isCloseRequested() == made);
            if (made)
                CHECK_CASE_EQUAL(test.name, std::string(test.first),
                                 confirmed.at<KWindowEvent>(0)->firstText().getUTF8());
        }
    }

    TEST(OnlyAMinimumOfZeroOffersClearing)
    {
        // One value on each side of zero: a negative minimum accepts an empty password too, yet it
        // offers no button for clearing.
        for (int const minimum : {-1, 0, 4}) {
            KChangePasswordDialog dialog(minimum, KChangePasswordDialog::Simple);
            WindowElement* const clear = dialog.element(u("clearpasswordbutton"));
            CHECK_EQUAL(minimum == 0, clear != nullptr);
            if (clear == nullptr)
                continue;
            EventRecorder confirmed(dialog, {KEVT_CONFIRMED});
            clear->click({});
            REQUIRE CHECK_EQUAL(1u, confirmed.events.size());
            // Clearing is an ordinary confirmation with an empty password, and it closes the
            // dialog.
            CHECK(confirmed.at<KWindowEvent>(0)->firstText().empty() && dialog.isCloseRequested());
        }
        KChangePasswordDialog confirm(4, KChangePasswordDialog::Confirm);
        CHECK(confirm.id() == u("changepassword") && confirm.title() == u("Change password"));
        CHECK(confirm.size().GetWidth() == 420 && confirm.size().GetHeight() == 230);
        auto const* const first = dynamic_cast<WindowTextInput const*>(confirm.element(u("password1st")));
        auto const* const second = dynamic_cast<WindowTextInput const*>(confirm.element(u("password2nd")));
        REQUIRE CHECK(first != nullptr && second != nullptr);
        // Only the last field carries the submit mark, as in the add-user dialog.
        CHECK(!first->isSubmit() && second->isSubmit());
    }
}
