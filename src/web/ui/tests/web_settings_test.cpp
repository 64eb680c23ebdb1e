// The settings page over loopback: a system login gets the system menu, the whole menu and a first
// main window with its selection; menu clicks open windows and follow them with the selection; add
// actions and storage confirmation; a login without "c_setup" gets the no-rights dialog and its menu
// messages open nothing.
#include "web/ui/web_settings.h"

#include "page_client.h"

#include "rules/rule_set.h"
#include "store/spaces/recording_space_container.h"
#include "store/spaces/recording_store_services.h"
#include "testing/eventually.h"
#include "testing/temp_folder.h"
#include "tools/installation_layout.h"
#include "web/menu/tests/menu_fixture.h"
#include "web/menu/web_menu.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

using dvr::testing::eventually;
using page_testing::readMessage;
using page_testing::textFrame;

namespace {

using TestSettings = page_testing::TestablePage<WebSettings>;

// The stylesheets of the source tree, and capture folders in a temporary folder.
struct Layout {
    Layout()
    {
        dvr::InstallationLayout layout = previous;
        layout.resourcesDirectory = dvr::US(VORELT_WEB_FILES_DIR);
        layout.captureRoot = dvr::UString::fromUTF8(folder.path().string());
        dvr::setInstallationLayout(layout);
    }
    ~Layout() { dvr::setInstallationLayout(previous); }

    dvr::InstallationLayout const previous = dvr::installationLayout();
    dvr::testing::TempFolder folder;
};

struct SettingsFixture : Layout, menu_fixture::Environment, page_testing::PageClient {
    // The page for a login with the system flag (every right), or for nobody.
    explicit SettingsFixture(bool system = true, std::set<std::string> const& rights = {}, bool withAccount = true)
        : noStore(&RecordingStoreServices::standIn())
    {
        services.rights.held = rights;
        this->system.addDevice(new menu_fixture::Camera("front", "Front & door"));
        this->system.addDevice(new menu_fixture::Camera("dome", "Yard dome", nullptr, "pelco"));
        if (withAccount)
            this->system.addUser("carol", false);
        dvr::LoginState login;
        login.forceAdminMode = system;
        dvr::LoginState::current() = login;
        services.rights.seesAllCameras = true;
        page = open<TestSettings>("/websettings", login);
    }
    ~SettingsFixture()
    {
        page.reset();
        dvr::LoginState::current() = dvr::LoginState();
    }

    void menuMessage(std::string const& body) { client.write(textFrame(R"({"messagetype":"menu",)" + body + "}")); }
    // The next message of that type and, for commands and menu messages, that command.
    Json::Value next(std::string const& type, std::string const& command)
    {
        for (Json::Value message = readMessage(client); !message.isNull(); message = readMessage(client))
            if (message["type"].asString() == type && message["message"]["command"].asString() == command)
                return message["message"];
        return Json::Value();
    }

    // The storage overview asks for the size of the recording database: there is none.
    dvr::ScopedService<RecordingStoreServices> const noStore;
    std::unique_ptr<TestSettings> page;
};

// The recorder's own host before the first account: the system's login.
struct NoAccountsFixture : SettingsFixture {
    NoAccountsFixture() : SettingsFixture(true, {}, false) {}
};

struct RefusedFixture : SettingsFixture {
    RefusedFixture() : SettingsFixture(false) {}
};

// A login that may set the system up but not manage users.
struct SetupOnlyFixture : SettingsFixture {
    SetupOnlyFixture() : SettingsFixture(false, {"c_setup"}) {}
};

// A login that may set cameras up and adjust them.
struct CameraSetupFixture : SettingsFixture {
    CameraSetupFixture() : SettingsFixture(false, {"c_setup", "c_camsetup", "c_camadjust", "c_devsetup", "c_devadjust"})
    {
    }
};

} // namespace

SUITE(WebSettings)
{
    TEST_FIXTURE(SettingsFixture, TheMenuAndTheFirstWindowWithItsSelection)
    {
        REQUIRE CHECK(opened);
        Json::Value const whole = next("menu", "update");
        CHECK_EQUAL("", whole["menu"].asString());
        std::string const html = whole["content"].asString();
        CHECK(html.find("networkCameras") != std::string::npos && html.find("Front &amp; door") != std::string::npos);
        // A storage working copy with problems comes first for a login with "c_recspaces".
        bool problems = false;
        page->onPageThread([&] { problems = !page->recordingSpaceContainer()->problems().empty(); });
        std::string const first = problems ? "recordingSpaces" : "globalsettings";
        Json::Value const main = next("command", "openpage");
        CHECK(main["param"].asString().find(first) != std::string::npos);
        Json::Value const selection = next("menu", "select");
        CHECK_EQUAL(problems ? "recordingSpaces" : "settings", selection["menu"].asString());
        CHECK(selection["ids"].isArray() && selection["ids"].empty());
        CHECK_EQUAL(first, page->mainId());
        // The heading of the general settings opens them, in the administrator's view.
        menuMessage(R"("command":"go","submenu":"settings","id":"")");
        CHECK(next("command", "openpage")["param"].asString().find("exportsettings") != std::string::npos);
        CHECK_EQUAL("settings", next("menu", "select")["menu"].asString());
    }

    TEST_FIXTURE(SettingsFixture, MenuClicksOpenWindowsAndTheSelectionFollows)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!next("menu", "select").isNull());
        menuMessage(R"("command":"go","submenu":"networkCameras","id":"front")");
        CHECK(!next("command", "openpage").isNull());
        Json::Value selection = next("menu", "select");
        CHECK_EQUAL("networkCameras", selection["menu"].asString());
        CHECK_EQUAL(1u, selection["ids"].size());
        CHECK_EQUAL("networkcamerasettings", page->mainId());
        // "select" turns the single camera's window into a multi-camera window holding both.
        menuMessage(R"("command":"select","submenu":"networkCameras","id":"dome")");
        CHECK(!next("command", "openpage").isNull());
        selection = next("menu", "select");
        selection = next("menu", "select");
        CHECK_EQUAL("networkCameras", selection["menu"].asString());
        CHECK_EQUAL(2u, selection["ids"].size());
        CHECK_EQUAL("multicamerasettings", page->mainId());

        // A window that states a right is opened for the system login; an unknown submenu and an
        // unknown command do nothing; members of the wrong type count as empty.
        menuMessage(R"("command":"go","submenu":"groups","id":"nobody")");
        menuMessage(R"("command":"go","submenu":"nothing","id":"")");
        menuMessage(R"("command":"jump")");
        menuMessage(R"("command":"go","submenu":["users"],"id":"")");
        menuMessage(R"("command":"add","id":"users")");
        // The add-user window is a dialog over the page, which keeps its main window.
        CHECK(next("command", "opendialog")["param"].asString().find("adduserdialog") != std::string::npos);
        CHECK_EQUAL("multicamerasettings", page->mainId());
    }

    TEST_FIXTURE(NoAccountsFixture, BeforeTheFirstAccountThePageAsksForIt)
    {
        REQUIRE CHECK(opened);
        Json::Value const asked = next("command", "opendialog");
        CHECK(asked["param"].asString().find("adduserdialog") != std::string::npos);
    }

    TEST_FIXTURE(RefusedFixture, ALoginWithoutSetupGetsTheNoRightsDialogAndNoMenu)
    {
        REQUIRE CHECK(opened);
        Json::Value const refused = next("command", "opendialog");
        CHECK(refused["param"].asString().find("errorDialog") != std::string::npos);
        menuMessage(R"("command":"go","submenu":"settings","id":"")");
        page->onPageThread([] {});
        CHECK_EQUAL("none", page->mainId());
    }

    TEST_FIXTURE(SetupOnlyFixture, AWindowIsOpenedOnlyWithTheRightsItStates)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!next("menu", "select").isNull());
        CHECK_EQUAL("globalsettings", page->mainId());
        // The users list needs only "c_setup"; a user's window and the new-user window need "c_users".
        menuMessage(R"("command":"go","submenu":"users","id":"")");
        CHECK(next("command", "openpage")["param"].asString().find("data-window=\"users\"") != std::string::npos);
        menuMessage(R"("command":"add","id":"users")");
        Json::Value const refused = next("command", "opendialog");
        CHECK(refused["param"].asString().find("errorDialog") != std::string::npos);
        CHECK_EQUAL("users", page->mainId());
    }

    // A camera the login may not see is answered as one that does not exist when a menu or "select"
    // message names its id: no window of it opens and no window takes it in.
    TEST_FIXTURE(CameraSetupFixture, ACameraTheLoginMayNotSeeIsNotReachedByItsId)
    {
        std::string const dome = system.deviceList[1]->getName().getUTF8();
        services.rights.hiddenCameras = {dome};
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!next("menu", "select").isNull());
        for (std::string const& id : {dome, std::string("dome")}) {
            menuMessage(R"("command":"go","submenu":"networkCameras","id":")" + id + R"(")");
            menuMessage(R"("command":"go","submenu":"networkConnections","id":")" + id + R"(")");
        }
        menuMessage(R"("command":"go","submenu":"networkCameras","id":"front")");
        Json::Value const opened = next("command", "openpage");
        CHECK(opened["param"].asString().find("Yard dome") == std::string::npos);
        Json::Value selection = next("menu", "select");
        CHECK_EQUAL(1u, selection["ids"].size());
        CHECK_EQUAL(system.deviceList[0]->getName().getUTF8(), selection["ids"][0].asString());
        CHECK_EQUAL("networkcamerasettings", page->mainId());

        // The multi-camera window made for "select" holds the shown camera alone.
        menuMessage(R"("command":"select","submenu":"networkCameras","id":")" + dome + R"(")");
        CHECK(!next("command", "openpage").isNull());
        selection = next("menu", "select");
        selection = next("menu", "select");
        CHECK_EQUAL("multicamerasettings", page->mainId());
        CHECK_EQUAL(1u, selection["ids"].size());
        CHECK_EQUAL(system.deviceList[0]->getName().getUTF8(), selection["ids"][0].asString());
    }

    TEST_FIXTURE(SettingsFixture, ARenameResendsTheSubmenusAndOtherSettingsDoNot)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!next("menu", "select").isNull());
        dvrSharedObject<dvrObject> const front = system.deviceList.front();
        page->onPageThread([] {});
        front->getSettingSet()->setSn(dvr::US("dometype"), dvr::US("pelco"));
        front->getSettingSet()->setSn(dvr::US("name"), dvr::US("Front gate"));
        Json::Value const update = next("menu", "update");
        CHECK_EQUAL("settings", update["menu"].asString());
        // Every top-level submenu follows, the cameras with the new label and the dome's picture.
        Json::Value cameras;
        for (Json::Value message = next("menu", "update"); !message.isNull(); message = next("menu", "update"))
            if (message["menu"].asString() == "networkCameras") {
                cameras = message;
                break;
            }
        std::string const html = cameras["content"].asString();
        CHECK(html.find("Front gate") != std::string::npos && html.find("Front &amp; door") == std::string::npos);
        CHECK(html.find("ptz.png") != std::string::npos);
        CHECK(!next("menu", "select").isNull());
    }

    TEST_FIXTURE(SettingsFixture, TheApplyButtonAsksForConfirmation)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!next("menu", "select").isNull());
        menuMessage(R"("command":"ok")");
        Json::Value const dialog = next("command", "opendialog");
        CHECK(dialog["param"].asString().find("recordingspaceconfirm") != std::string::npos);
        // A second one is refused while the first is open.
        menuMessage(R"("command":"ok")");
        page->onPageThread([] {});
        std::size_t dialogs = 0;
        page->onPageThread([&] { dialogs = page->dialogCount(); });
        CHECK_EQUAL(1u, dialogs);
    }

    TEST_FIXTURE(SettingsFixture, StorageEditsShowTheApplyButtonAndLeavingThemAsksFirst)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!next("menu", "select").isNull());
        // A storage window edits the working copy: the menu is resent, a notice and the apply button
        // follow.
        menuMessage(R"("command":"go","submenu":"recordingSpaces","id":"")");
        REQUIRE CHECK(!next("command", "openpage").isNull());
        bool added = false;
        page->onPageThread([&] {
            added = static_cast<bool>(page->recordingSpaceContainer()->add(dvr::US("b"), dvr::UString(), false));
        });
        REQUIRE CHECK(added);
        CHECK_EQUAL("Storage unit added successfully.", next("notification", "")["text"].asString());
        Json::Value const button = next("menu", "showapplybutton");
        CHECK_EQUAL("recordingSpaces", button["menu"].asString());
        CHECK_EQUAL("true", button["show"].asString());
        // Leaving the storage windows with the change unapplied opens the confirmation over the window
        // the click opens; going to another storage entry does not.
        menuMessage(R"("command":"go","submenu":"recordingSpaces","id":"b")");
        REQUIRE CHECK(!next("command", "openpage").isNull());
        std::size_t dialogs = 1;
        page->onPageThread([&] { dialogs = page->dialogCount(); });
        CHECK_EQUAL(0u, dialogs);
        menuMessage(R"("command":"go","submenu":"users","id":"")");
        CHECK(next("command", "opendialog")["param"].asString().find("recordingspaceconfirm") != std::string::npos);
        CHECK_EQUAL("users", page->mainId());
        // "Undo changes" shows the general settings, rebuilds the copy from the settings and hides the
        // button.
        client.write(
            textFrame(R"({"messagetype":"window","windowId":"recordingspaceconfirm","contentId":"confirmcontent",)"
                      R"("elementId":"undo","controlType":"click","arg":null})"));
        bool undone = false;
        for (Json::Value message = readMessage(client); !message.isNull(); message = readMessage(client)) {
            // Edits of the working copy before the undo still told the button to show.
            if (message["type"].asString() == "menu" && message["message"]["command"].asString() == "showapplybutton" &&
                message["message"]["show"].asString() == "false") {
                undone = true;
                break;
            }
        }
        CHECK(undone);
        CHECK_EQUAL("globalsettings", page->mainId());
        bool modified = true;
        page->onPageThread([&] { modified = page->recordingSpaceContainer()->isModified(); });
        CHECK(!modified);
    }

    TEST_FIXTURE(SettingsFixture, ClosingAUsersWindowReturnsToTheUsersList)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!next("menu", "select").isNull());
        std::string const name = system.userList.front()->getName().getUTF8();
        menuMessage(R"("command":"go","submenu":"users","id":")" + name + R"(")");
        REQUIRE CHECK(!next("command", "openpage").isNull());
        Json::Value const selection = next("menu", "select");
        CHECK_EQUAL("users", selection["menu"].asString());
        CHECK(selection["ids"].size() == 1 && selection["ids"][0].asString() == name);
        CHECK_EQUAL("usersettings", page->mainId());
        page->onPageThread([this] { page->mainWindow()->requestClose(); });
        CHECK_EQUAL("users", page->mainId());
        // Closing any other main window returns to the general settings.
        page->onPageThread([this] { page->mainWindow()->requestClose(); });
        CHECK_EQUAL("globalsettings", page->mainId());
    }

    TEST_FIXTURE(SettingsFixture, ANewRuleResendsTheSubmenus)
    {
        REQUIRE CHECK(opened);
        REQUIRE CHECK(!next("menu", "select").isNull());
        page->onPageThread([] {});
        int const id = g_ruleset->addRule(dvr::US("Night_watch"));
        Json::Value rules;
        for (Json::Value message = next("menu", "update"); !message.isNull(); message = next("menu", "update"))
            if (message["menu"].asString() == "rules") {
                rules = message;
                break;
            }
        std::string const html = rules["content"].asString();
        CHECK(html.find("Night watch") != std::string::npos);
        CHECK(html.find("data-item=\"" + std::to_string(id) + "\"") != std::string::npos);
    }
}
