// Tests of the settings set editor over a synthetic set: which entries get rows, tabs and boxes, the
// visibility masks of the user levels, the updates that follow flag and dependency changes, the copy
// button and a set that goes away.
#include "editors/window_setting_set.h"

#include "devices/tests/camera_fixture.h"
#include "editors/copy_settings_dialog.h"
#include "editors/editor_factories.h"
#include "editors/option_file_select_dialog.h"
#include "editors/tests/editors_fixture.h"
#include "editors/window_setting.h"
#include "objects/tests/object_fixture.h"
#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "users/directory.h"
#include "users/user.h"
#include "window/window_containers.h"
#include "window/window_inputs.h"
#include "window/window_multi_choice.h"
#include "windows/change_password_dialog.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using editors_fixture::all;
using editors_fixture::find;
using setting_fixture::u;

namespace {

void text(dvrSettingSet& set, char const* name, std::uint32_t flags = 0)
{
    // The name serves as label too, so tests can look for one word in both ids and titles.
    set.add(u(name), u(name), {}, {DVR_TEXT, DVR_VALUE_STRING}, {0, 0}, flags);
}

// loose | A (copyable): plain realtime advanced hidden gui admin dependent switch [N: inner] |
// Empty: gui2 | AllHidden: h1 | after
void fill(dvrSettingSet& set)
{
    text(set, "loose");
    // Each beginGroup needs its endGroup, and the order is what nests them: grp_n opens before
    // grp_a is closed and so lies inside it. Two endGroup calls follow "inner" for that reason.
    set.beginGroup(u("grp_a"), u("A"), DVR_SETTING_COPYABLE);
    text(set, "plain");
    text(set, "realtime", DVR_SETTING_REALTIME);
    text(set, "advanced", DVR_SETTING_ADVANCED);
    text(set, "hidden", DVR_SETTING_HIDDEN);
    text(set, "gui", DVR_SETTING_GUI_FLAGGED);
    text(set, "admin", DVR_SETTING_ADMIN_ONLY);
    text(set, "nosave", DVR_SETTING_NOSAVE);
    text(set, "dependent");
    set.add(u("switch"), u("Switch"), {}, {DVR_CHECKBOX, DVR_VALUE_INT});
    // Set only when both entries are in the set, since "dependent" is added before "switch". The
    // switch starts at 0, so the row of "dependent" starts hidden.
    set.setDepend(u("dependent"), u("switch"));
    set.beginGroup(u("grp_n"), u("N"));
    text(set, "inner");
    set.endGroup();
    set.endGroup();
    set.beginGroup(u("grp_empty"), u("Empty"));
    // A setting with this flag gets no row, which leaves the group without content and without a
    // tab. The setting "h1" in the next group does get a row, a hidden one, and so that group
    // keeps its tab.
    text(set, "gui2", DVR_SETTING_GUI_FLAGGED);
    set.endGroup();
    set.beginGroup(u("grp_hiddenall"), u("AllHidden"));
    text(set, "h1", DVR_SETTING_HIDDEN);
    set.endGroup();
    text(set, "after");
}

// Members are destroyed in reverse order, so the set goes before the page and its editors, and the
// services go last. The pointer lets a test end the set even earlier, as
// AfterTheSetIsGoneTheEditorIsEmpty does.
struct SetFixture {
    SetFixture() { fill(*set); }

    // The set has no owner, so its row ids carry "global": "plain" is found as
    // "settingrow-globalplain". The search covers only the container given, which lets a test ask
    // whether a row lies in one part of the editor. Null means there is no such row.
    WindowSetting* row(WindowElementContainer const& editor, char const* name) const
    {
        return find<WindowSetting>(editor, ("settingrow-global" + std::string(name)).c_str());
    }

    setting_fixture::Services services;
    editors_fixture::Page page;
    std::unique_ptr<dvrSettingSet> set = std::make_unique<dvrSettingSet>();
};

} // namespace

SUITE(WindowSettingSet)
{
    TEST_FIXTURE(SetFixture, EntriesGetRowsTabsAndBoxesAsTheMasksSay)
    {
        WindowSettingSet* const editor = addSettingSet(page.window, set.get(), {});
        CHECK_EQUAL("settingset-global", editor->id().getUTF8());
        // One child for the settings outside groups and one for the tabs. "loose" and "after"
        // share the first list although the groups stand between them in the set.
        REQUIRE CHECK_EQUAL(2u, editor->children().size());
        auto const* const first = dynamic_cast<WindowList const*>(editor->children().front());
        REQUIRE CHECK(first != nullptr);
        CHECK_EQUAL(2u, first->children().size()); // loose and after
        auto const* const tabs = find<WindowTabArea>(*editor, "tabs");
        REQUIRE CHECK(tabs != nullptr);
        std::vector<WindowTab*> const tabList = all<WindowTab>(*tabs);
        REQUIRE CHECK_EQUAL(2u, tabList.size()); // the empty group has none
        CHECK_EQUAL("A", tabList[0]->title().getUTF8());
        CHECK_EQUAL("AllHidden", tabList[1]->title().getUTF8());

        // Having no row and having a hidden one are different outcomes. A hidden row is built and
        // can be shown later without a new editor; a setting without a row never appears in this
        // one.
        struct Case {
            char const* name;
            bool row;
            bool hidden;
        };
        // Nobody is logged in here, which hides "admin", and the switch is at 0, which hides
        // "dependent". The settings flagged realtime or gui get no row at all.
        Case const cases[] = {
            {"plain", true, false}, {"realtime", false, false}, {"advanced", true, false}, {"hidden", true, true},
            {"gui", false, false},  {"admin", true, true},      {"dependent", true, true}, {"inner", true, false},
            {"gui2", false, false}, {"h1", true, true},
        };
        for (Case const& c : cases) {
            WindowSetting const* const found = row(*editor, c.name);
            CHECK_EQUAL(std::string(c.name) + (c.row ? " row" : " none"),
                        std::string(c.name) + (found ? " row" : " none"));
            // Reached only for a row that exists. The second string ends in "wrong" and never
            // equals the first, so the check always fails here and names the setting with the
            // state expected of it.
            if (found != nullptr && found->isHidden() != c.hidden)
                CHECK_EQUAL(std::string(c.name) + (c.hidden ? " hidden" : " shown"), std::string(c.name) + " wrong");
        }
        // The nested box is titled and comes after the group's own rows; the box of only hidden rows
        // is hidden, its tab stays.
        auto const* const groupBox = dynamic_cast<WindowContent const*>(tabList[0]->children().front());
        REQUIRE CHECK(groupBox != nullptr && groupBox->children().size() == 3u); // rows, N, copy button
        // The second of the three children, after the group's own rows and before the copy button.
        auto const* const nested = dynamic_cast<WindowContent const*>(*std::next(groupBox->children().begin()));
        REQUIRE CHECK(nested != nullptr);
        CHECK_EQUAL("N", nested->title().getUTF8());
        WindowContent const* const hiddenBox = all<WindowContent>(*tabList[1]).front();
        CHECK(hiddenBox->isHidden());
        // The copyable group's button names its end entry and is disabled without targets.
        int const end = set->getGroupEnd(set->getNum(u("grp_a")));
        auto const* const copy = find<WindowButton>(*editor, ("copysettings-" + std::to_string(end)).c_str());
        REQUIRE CHECK(copy != nullptr);
        CHECK(copy->isDisabled());
    }

    // A driver that declares a common setting again in its own group: one row, in the later place,
    // the one the name reads and writes.
    TEST(ASettingDeclaredTwiceHasOneRowWhereItsNameLeads)
    {
        setting_fixture::Services services;
        editors_fixture::Page page;
        dvrSettingSet set;
        text(set, "host");
        set.beginGroup(u("grp_connection"), u("Connection"));
        text(set, "port");
        set.endGroup();
        // Declares "host" a second time, behind "port" and so inside the group, with another
        // label. The set now has two entries under one name, one outside the groups and one
        // within.
        set.addAfter(u("port"), u("host"), u("IP address"), {}, {DVR_TEXT, DVR_VALUE_STRING}, 0, {0, 0});
        WindowSettingSet* const editor = addSettingSet(page.window, &set, {});
        std::vector<WindowSetting*> hosts;
        // Collects all rows with the id instead of calling find, which yields a single row and
        // would hide a duplicate.
        for (WindowSetting* const row : all<WindowSetting>(*editor))
            if (row->id() == u("settingrow-globalhost"))
                hosts.push_back(row);
        REQUIRE CHECK_EQUAL(1u, hosts.size());
        auto const* const tabs = find<WindowTabArea>(*editor, "tabs");
        REQUIRE CHECK(tabs != nullptr);
        // The same row must be found within the tabs, which shows that the later declaration in
        // the group kept its row and the first one outside lost it.
        CHECK(find<WindowSetting>(*tabs, "settingrow-globalhost") == hosts[0]);
    }

    TEST_FIXTURE(SetFixture, AdministratorsSeeTheirSettings)
    {
        // Lasts to the end of the test, so the mask, the building of the editor and the question
        // about the row all fall under the system login.
        dvr::LoginState::SystemScope const system;
        CHECK_EQUAL(129, WindowSettingSet::userMask());
        WindowSettingSet* const editor = addSettingSet(page.window, set.get(), {});
        CHECK(!row(*editor, "admin")->isHidden());
    }

    // A message that names a row hidden from the login changes nothing: the row of an administrators'
    // setting, one its dependency switches off, one hidden for everyone. The answer is asked when the
    // change arrives: the same row takes it from an administrator.
    TEST_FIXTURE(SetFixture, HiddenRowsTakeNoChange)
    {
        WindowSettingSet* const editor = addSettingSet(page.window, set.get(), {});
        // Sends a change to the input of a row, as a browser message would, and returns what the
        // set holds afterwards. A refused change therefore shows as the old value, which is empty
        // for settings not written before.
        auto const send = [&](char const* name, char const* value) {
            WindowSetting* const found = row(*editor, name);
            REQUIRE CHECK(found != nullptr);
            found->element(found->gid())->change(u(value));
            return set->getS(u(name)).getUTF8();
        };
        dvrSharedObject<dvrUser> const staff(new dvrUser(nullptr));
        dvrUser::setLoggedIn(dvr::LoginState::current(), staff);
        CHECK_EQUAL("", send("admin", "forged"));
        CHECK_EQUAL("", send("dependent", "forged"));
        CHECK_EQUAL("", send("hidden", "forged"));
        // The counterpart to the three refusals: the same call with the same login does store a
        // value where the row is shown, so the refusals are not owed to send() itself.
        CHECK_EQUAL("typed", send("plain", "typed"));

        dvrSharedObject<dvrUser> const admin(new dvrUser(nullptr));
        admin->makeAdmin();
        // The editor is not made anew. Its row for "admin" was built with nobody logged in, and
        // still the change now goes through, because the login is asked at the change and not at
        // the building.
        dvrUser::setLoggedIn(dvr::LoginState::current(), admin);
        CHECK_EQUAL("kept", send("admin", "kept"));
        // Logs out again, as the login state is not part of the fixture and would reach into later
        // tests.
        dvrUser::setLoggedIn(dvr::LoginState::current(), dvrSharedObject<dvrUser>());
    }

    // For every kind of row and every kind of login, the window's two answers agree: a row it shows
    // takes a change, and a row it hides takes none.
    TEST_FIXTURE(SetFixture, ARowTakesAChangeExactlyWhenTheLoginSeesIt)
    {
        dvrSharedObject<dvrUser> const staff(new dvrUser(nullptr));
        dvrSharedObject<dvrUser> const admin(new dvrUser(nullptr));
        admin->makeAdmin();
        struct Login {
            char const* name;
            dvrSharedObject<dvrUser> account;
            // The system login has no account and gets its rights from forceAdminMode alone. It is
            // tested next to an administrator's account because the two reach the same rights by
            // different ways.
            bool system;
        } const logins[] = {
            {"nobody", {}, false}, {"staff", staff, false}, {"administrator", admin, false}, {"system", {}, true}};
        // Only settings that get a row may stand here. One such as "realtime" or "gui" would stop
        // the test at the REQUIRE below.
        char const* const rows[] = {"loose", "plain", "advanced", "hidden", "admin", "dependent", "inner", "h1"};
        int n = 0;
        for (Login const& login : logins) {
            // Starts from a fresh state, so that neither the account nor the forced mode of the
            // login before is carried over.
            dvr::LoginState::current() = dvr::LoginState();
            dvrUser::setLoggedIn(dvr::LoginState::current(), login.account);
            dvr::LoginState::current().forceAdminMode = login.system;
            WindowSettingSet* const editor = addSettingSet(page.window, set.get(), {});
            for (char const* const name : rows) {
                WindowSetting* const found = row(*editor, name);
                std::string const label = std::string(name) + " / " + login.name;
                REQUIRE CHECK(found != nullptr);
                // Each change sends a value of its own, "v1" to "v32" for 4 logins with 8 rows
                // each. The set lives through all logins, so a repeated value left by an earlier
                // one would look like a change that was taken.
                std::string const value = "v" + std::to_string(++n);
                found->element(found->gid())->change(dvr::UString::fromUTF8(value));
                // Compares two answers with each other, not with a fixed table: whether the row is
                // shown and whether the value arrived. A hidden row that stores fails as much as a
                // shown row that refuses.
                CHECK_CASE_EQUAL(label, !found->isHidden(), set->getS(u(name)).getUTF8() == value);
            }
        }
        // The last login was the system, whose rights must not stay in force for the tests that
        // follow.
        dvr::LoginState::current() = dvr::LoginState();
    }

    // Every message through which a settings row changes its setting (the change of each kind of input,
    // a button's click, the submit of the password dialog and of the upload dialog a row opens) is
    // taken exactly when the login that sends it sees the row. The dialogs are opened by the system
    // beforehand: what counts is the login at their submit, as for a dialog left open after a right went.
    TEST(EveryMessageThatChangesARowIsTakenExactlyWhenTheLoginSeesTheRow)
    {
        setting_fixture::Services services;
        editors_fixture::Page page;
        dvrSharedObject<dvrUser> const staff(new dvrUser(nullptr));
        dvrSharedObject<dvrUser> const admin(new dvrUser(nullptr));
        admin->makeAdmin();
        struct Login {
            char const* name;
            dvrSharedObject<dvrUser> account;
            bool system;
            // The expected answer: whether this login sees settings meant for administrators. It
            // is written out by hand, so the test does not take its expectation from the code it
            // checks.
            bool admin;
        } const logins[] = {{"nobody", {}, false, false},
                            {"staff", staff, false, false},
                            {"administrator", admin, false, true},
                            {"system", {}, true, true}};
        // The state is replaced first, because an old forced mode would otherwise remain; then
        // come the account and the mode of the login.
        auto const logIn = [](Login const& login) {
            dvr::LoginState::current() = dvr::LoginState();
            dvrUser::setLoggedIn(dvr::LoginState::current(), login.account);
            dvr::LoginState::current().forceAdminMode = login.system;
        };
        auto const input = [](WindowSetting& row) { return row.element(row.gid()); };
        // Runs one step with system rights and then puts the sender's login back, so that a dialog
        // can be opened by a login that may not open it itself. The result is stored in a
        // variable, so the step has to return something, even if it is a plain 0.
        auto const asSystem = [&](auto const& open) {
            dvr::LoginState const sender = dvr::LoginState::current();
            dvr::LoginState::current().forceAdminMode = true;
            auto opened = open();
            dvr::LoginState::current() = sender;
            return opened;
        };
        using Send = std::function<void(WindowSetting&, dvrSettingSet&)>;
        // One way of changing a setting: how the setting is declared and the message that changes
        // it. Each message has to move the value away from its start, as the test sees acceptance
        // only by a difference. A new kind of input belongs in this table.
        struct Kind {
            char const* name;
            dvrControlType control;
            dvrValueType value;
            std::uint32_t flags;
            Send send;
        } const kinds[] = {
            {"text", DVR_TEXT, DVR_VALUE_STRING, 0,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->change(u("x")); }},
            {"textarea", DVR_TEXT, DVR_VALUE_STRING, DVR_SETTING_MULTILINE,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->change(u("x")); }},
            {"choice", DVR_CHOICE, DVR_VALUE_INT, 0,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->change(u("2")); }},
            {"combo", DVR_COMBO, DVR_VALUE_STRING, 0,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->change(u("First")); }},
            {"slider", DVR_SLIDER, DVR_VALUE_INT, 0,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->change(u("42")); }},
            {"number", DVR_NUMBER, DVR_VALUE_INT, 0,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->change(u("17")); }},
            {"checkbox", DVR_CHECKBOX, DVR_VALUE_INT, 0,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->change(u("true")); }},
            {"color", DVR_COLOR, DVR_VALUE_STRING, 0,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->change(u("#a0b1c2")); }},
            {"checklist", DVR_MULTICHOICE, DVR_VALUE_STRING, 0,
             [&](WindowSetting& row, dvrSettingSet&) { all<WindowCheckBox>(row).front()->change(u("true")); }},
            {"button", DVR_BUTTON, DVR_VALUE_INT, 0,
             [&](WindowSetting& row, dvrSettingSet&) { input(row)->click({}); }},
            {"password", DVR_TEXT, DVR_VALUE_STRING, DVR_SETTING_PASSWORD,
             [&](WindowSetting& row, dvrSettingSet&) {
                 // Only the click is made by the system. The submit further down runs after the
                 // login was put back and so is judged by the login under test.
                 asSystem([&] {
                     input(row)->click({});
                     return 0;
                 });
                 auto* const dialog = page.lastDialog<KChangePasswordDialog>();
                 REQUIRE CHECK(dialog != nullptr);
                 // Both entries are the same, so a mismatch cannot be the reason when the password
                 // stays unchanged.
                 dialog->content()->submit({{u("password1st"), u("secret")}, {u("password2nd"), u("secret")}}, {});
             }},
            {"upload", DVR_FILE_CONTENT, DVR_VALUE_STRING, 0,
             [&](WindowSetting& row, dvrSettingSet& set) {
                 // The dialog the row's "Browse..." button opens, without its wait.
                 std::string const name = row.id().getUTF8().substr(std::string("settingrow-global").size());
                 // The name is what follows the prefix in the row's id:
                 // "settingrow-globalupload_admin" gives "upload_admin". This lets one function
                 // serve both settings of the kind.
                 dvrSetting* const setting = set.get(u(name.c_str())).get();
                 auto dialog = asSystem([&] {
                     return std::make_unique<OptionFileSelectDialog>(&set, setting, std::chrono::milliseconds(0));
                 });
                 dialog->content()->submit({{u("optionfile"), u("QUJD")}}, {});
             }},
        };
        for (Login const& login : logins) {
            dvr::LoginState::current() = dvr::LoginState();
            // The editor is built with system rights for each login alike, so every row exists
            // whoever sends later. logIn() switches to the login under test only when the editor
            // stands.
            dvr::LoginState::current().forceAdminMode = true;
            // A new set for each login. With a shared one, a value stored by an earlier login
            // would be sent again, nothing would differ, and a change that was taken would count
            // as refused.
            dvrSettingSet set;
            for (Kind const& kind : kinds) {
                for (bool const adminOnly : {false, true}) {
                    std::string const name = std::string(kind.name) + (adminOnly ? "_admin" : "");
                    // Each of the 12 kinds is declared twice, open and for administrators, as
                    // "text" and "text_admin". The range of 0 to 100 leaves room for the 42 and 17
                    // sent to the slider and the number.
                    set.add(u(name.c_str()), u(name.c_str()), {}, {kind.control, kind.value}, {0, 100},
                            kind.flags | (adminOnly ? DVR_SETTING_ADMIN_ONLY : 0));
                    // All kinds get the same two options, whatever their control, which keeps the
                    // declaration free of special cases. The choice, the combo and the checklist
                    // need them for their messages.
                    set.addOption(u(name.c_str()), u("First"), 0, u("first-value"));
                    set.addOption(u(name.c_str()), u("Second"), 1, u("2"));
                }
            }
            WindowSettingSet* const editor = addSettingSet(page.window, &set, {});
            logIn(login);
            for (Kind const& kind : kinds) {
                for (bool const adminOnly : {false, true}) {
                    std::string const name = std::string(kind.name) + (adminOnly ? "_admin" : "");
                    std::string const label = name + " / " + login.name;
                    WindowSetting* const row = find<WindowSetting>(*editor, ("settingrow-global" + name).c_str());
                    REQUIRE CHECK(row != nullptr);
                    // Text and number are joined because some kinds hold a string and others an
                    // integer. A difference in either half counts as a change.
                    std::string const before =
                        set.getS(u(name.c_str())).getUTF8() + "|" + std::to_string(set.getI(u(name.c_str())));
                    kind.send(*row, set);
                    std::string const after =
                        set.getS(u(name.c_str())).getUTF8() + "|" + std::to_string(set.getI(u(name.c_str())));
                    // Open settings are taken from every login, those for administrators only
                    // where the table says so: "text_admin / staff" must stay as it was,
                    // "text_admin / system" must change. The label names the pair that fails.
                    CHECK_CASE_EQUAL(label, !adminOnly || login.admin, before != after);
                }
            }
            dvr::LoginState::current() = dvr::LoginState();
            // The set ends with this round, so dialogs and windows that refer to it go first, and
            // settle() runs the posted work while it still exists. It also keeps lastDialog() from
            // finding a dialog of the round before.
            page.dialogs.clear();
            page.window.clear();
            page.settle();
        }
        dvr::LoginState::current() = dvr::LoginState();
    }

    // A setting of a camera takes a change only while the login may see that camera, asked when the
    // change arrives: a window left open after the right went changes nothing.
    TEST(ACameraSettingTakesNoChangeFromALoginThatMayNotSeeTheCamera)
    {
        camera_fixture::Services services;
        // The login may see every camera at first, so the first change below has to arrive. The
        // camera is taken away only after that.
        services.rights.seesAllCameras = true;
        dvr::Installed<dvr::Directory, editors_fixture::ListDirectory> directory;
        editors_fixture::Page page;
        dvrSharedObject<dvrCamera> const camera(new camera_fixture::PlainCamera);
        dvrSettingSet& settings = *camera->getSettingSet();
        settings.add(u("note"), u("Note"), {}, {DVR_TEXT, DVR_VALUE_STRING}, {0, 0}, 0);
        WindowSettingSet* const editor = addSettingSet(page.window, &settings, {});
        // The set belongs to a camera, so the row's id carries the camera's name where a set
        // without owner has "global".
        auto* const row = find<WindowSetting>(*editor, ("settingrow-" + camera->getName().getUTF8() + "note").c_str());
        REQUIRE CHECK(row != nullptr);
        row->element(row->gid())->change(u("seen"));
        CHECK_EQUAL("seen", settings.getS(u("note")).getUTF8());
        // Hides the camera while the editor stays open. The change that follows goes through the
        // same row as the one accepted before, so only the right can make the difference.
        services.rights.hiddenCameras = {camera->getName().getUTF8()};
        row->element(row->gid())->change(u("forged"));
        // The value of the accepted change is still there: the refused one neither replaced nor
        // cleared it.
        CHECK_EQUAL("seen", settings.getS(u("note")).getUTF8());
    }

    TEST_FIXTURE(SetFixture, FlagAndDependencyChangesShowAndHideRowsAndBoxes)
    {
        WindowSettingSet* const editor = addSettingSet(page.window, set.get(), {});
        set->setI(u("switch"), 1);
        // The rows follow the set through posted work, so each change needs a settle() before its
        // effect is checked.
        page.settle();
        CHECK(!row(*editor, "dependent")->isHidden());
        set->setI(u("switch"), 0);
        page.settle();
        CHECK(row(*editor, "dependent")->isHidden());

        // The second tab is that of the group with only hidden settings. Its box is fetched once
        // and checked after both changes, so it has to be shown and hidden in place, not replaced
        // by a new one.
        WindowTab const* const allHidden = all<WindowTab>(*find<WindowTabArea>(*editor, "tabs"))[1];
        WindowContent const* const box = all<WindowContent>(*allHidden).front();
        set->setVisible(u("h1"), true);
        page.settle();
        CHECK(!row(*editor, "h1")->isHidden());
        // The box was hidden because it had no visible row; its single row coming into view is
        // enough to show it, and below it goes again together with that row.
        CHECK(!box->isHidden());
        set->setVisible(u("h1"), false);
        page.settle();
        CHECK(row(*editor, "h1")->isHidden());
        CHECK(box->isHidden());
    }

    TEST_FIXTURE(SetFixture, OneGroupShowsItsRowsFirstAndItsNestedGroupsAsTabs)
    {
        // The third argument limits the editor to one group. Its own settings then take the first
        // list, which the whole set gives to the settings outside groups.
        WindowSettingSet* const editor = addSettingSet(page.window, set.get(), u("grp_a"));
        auto const* const first = dynamic_cast<WindowList const*>(editor->children().front());
        REQUIRE CHECK(first != nullptr);
        // Searched in the first list alone, which proves the place of the row and not just that it
        // exists.
        CHECK(row(*first, "plain") != nullptr);
        CHECK(row(*editor, "loose") == nullptr);
        std::vector<WindowTab*> const tabList = all<WindowTab>(*editor);
        REQUIRE CHECK_EQUAL(1u, tabList.size());
        // The same nested group is a titled box inside a tab when the whole set is shown; here,
        // one level up, it becomes a tab itself.
        CHECK_EQUAL("N", tabList[0]->title().getUTF8());
    }

    TEST_FIXTURE(SetFixture, TheCopyButtonOffersTheGroupsCopyableSettings)
    {
        // With system rights the row of "admin" is visible, so its absence from the list below
        // comes from its flag and not from the login.
        dvr::LoginState::SystemScope const system;
        object_fixture::Sample owner;
        // The set of a real object is filled this time, because copying needs an owner and other
        // objects to copy to.
        fill(*owner.getSettingSet());
        dvr::Installed<dvr::Directory, editors_fixture::ListDirectory> directory;
        // One possible target is enough to enable the button, which is disabled in the first test
        // of this suite. It has to be in the directory before the editor is built.
        directory.targets = {dvrSharedObject<dvrObject>(new object_fixture::Sample)};
        WindowSettingSet* const editor = addSettingSet(page.window, owner.getSettingSet(), u(""));
        int const end = owner.getSettingSet()->getGroupEnd(owner.getSettingSet()->getNum(u("grp_a")));
        auto* const copy = find<WindowButton>(*editor, ("copysettings-" + std::to_string(end)).c_str());
        REQUIRE CHECK(copy != nullptr);
        CHECK(!copy->isDisabled());
        copy->click({});
        auto const* const dialog = page.lastDialog<KCopySettingsDialog>();
        REQUIRE CHECK(dialog != nullptr);
        auto* const list = find<WindowMultiChoice>(*dialog, "settingstobecopied");
        std::string names;
        for (WindowMultiChoice::Choice const& choice : list->choices())
            names += choice.id.getUTF8() + " ";
        // Not the real-time, hidden, dialog-button, not-saved or administrator-only ones, nor those
        // whose dependency fails; the nested group's included.
        CHECK_EQUAL("plain advanced switch inner ", names);
    }

    TEST_FIXTURE(SetFixture, AfterTheSetIsGoneTheEditorIsEmpty)
    {
        WindowSettingSet* const editor = addSettingSet(page.window, set.get(), {});
        int const end = set->getGroupEnd(set->getNum(u("grp_a")));
        // Fetched while the set still exists, since both the number in the id and the button come
        // from it.
        auto* const copy = find<WindowButton>(*editor, ("copysettings-" + std::to_string(end)).c_str());
        set->setI(u("switch"), 1); // work posted before the end is dropped
        set.reset();
        // The button is still in the window, as nothing has run since the set ended. A click at
        // this moment must open no dialog, which the last check confirms.
        copy->click({});
        page.settle();
        // The editor clears itself through posted work, so its children are gone only after
        // settle().
        CHECK(editor->children().empty());
        CHECK(page.dialogs.empty());
    }
}
