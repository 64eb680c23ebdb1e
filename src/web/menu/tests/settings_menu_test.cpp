// Tests of the whole settings menu over a small live system: its XML against the golden file, what
// each rebuild lists after devices, cameras and rules change, the camera rights of the cameras list,
// the windows that clicks and add actions open with the rights those windows state, and the rule
// numbers that entry ids read as.
#include "devices/counter.h"
#include "devices/internal_button.h"
#include "devicewindows/camera_settings_windows.h"
#include "devicewindows/device_settings_window.h"
#include "devicewindows/network_camera_settings_window.h"
#include "editors/rule_settings_window.h"
#include "rules/rule_set.h"
#include "rules/tests/rules_fixture.h"
#include "store/spaces/recording_space.h"
#include "store/spaces/recording_space_container.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "web/menu/object_submenus.h"
#include "web/menu/tests/menu_fixture.h"
#include "web/menu/web_menu.h"
#include "window/window.h"
#include "window/window_events.h"
#include "windows/menu_section_window.h"

#include <UnitTest++/UnitTestPP.h>

#include <boost/uuid/string_generator.hpp>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using menu_fixture::Camera;
using menu_fixture::Device;

namespace {

void registerMenuTestTypes()
{
    static bool const registered = [] {
        registerDeviceType(PeripheralFactory<dvrDevice>(0, "menutestboard", "Board", nullptr, nullptr, nullptr,
                                                        dvr::Cameraness::NotCamera, dvr::DeviceCategory::CaptureBoard));
        registerDeviceType(PeripheralFactory<dvrDevice>(0, "menutestio", "I/O", nullptr, nullptr, nullptr,
                                                        dvr::Cameraness::NotCamera, dvr::DeviceCategory::IODevice));
        registerDeviceType(PeripheralFactory<dvrDevice>(0, "menutestremote", "Recorder", nullptr, nullptr, nullptr,
                                                        dvr::Cameraness::NotCamera, dvr::DeviceCategory::Remote));
        return true;
    }();
    static_cast<void>(registered);
}

// The UUID 00000000-0000-0000-0000-0000000000nn, so that the golden file can name objects.
template <typename Object> Object& identified(Object& object, int number)
{
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-0000000000%02d", number);
    object.setUUID(boost::uuids::string_generator()(text));
    return object;
}

// The system of the golden file: an I/O device listed before a capture board with one camera, a
// connection to another recorder with one camera, two network cameras (one a dome) with two
// analytics objects, two users, a group, a button and a counter.
struct Menu : menu_fixture::Environment {
    explicit Menu(bool interfaceShown = true) : menu_fixture::Environment(interfaceShown)
    {
        registerMenuTestTypes();
        menu_fixture::System& live = system;
        identified(*live.addDevice(new Device("menutestio", "io1", "Door contacts")), 1);
        board = live.addDevice(new Device("menutestboard", "board1", "Board <1>"));
        identified(*board, 2);
        identified(*live.addChannel(new Camera("boardcam", "Board camera", &*board)), 3);
        peer = live.addDevice(new Device("menutestremote", "peer", "Branch office"));
        identified(*peer, 4);
        identified(*live.addChannel(new Camera("peercam", "Branch camera", &*peer)), 5);
        front = live.addDevice(new Camera("front", "Front & door"));
        identified(*front, 6);
        identified(*live.addDevice(new Camera("dome", "Yard dome", nullptr, "pelco")), 7);
        auto* const wire = new menu_fixture::Analyzer("wire", "front", true);
        live.objectList.emplace_back(&identified(*wire, 8));
        auto* const mirrored = new menu_fixture::Analyzer("mirrored", "front", false);
        mirrored->setDevicehost(dvr::US("10.0.0.2"));
        live.objectList.emplace_back(&identified(*mirrored, 9));
        identified(*live.addUser("admin", true), 10);
        identified(*live.addUser("anna", false), 11);
        identified(*live.groupManager->createGroup(dvr::US("Operators")), 12);
        auto* const button = new dvrInternalButton();
        button->getSettingSet()->setSn(dvr::US("name"), dvr::US("Gate"));
        live.objectList.emplace_back(&identified(*button, 13));
        auto* const counter = new dvrCounter();
        counter->getSettingSet()->setSn(dvr::US("name"), dvr::US("Visitors"));
        live.objectList.emplace_back(&identified(*counter, 14));

        root->showSystemConfiguration = true;
        root->refresh();
        root->Bind(wxEventTypeTag<wxEvent>(KEVT_MENU_OPEN_WINDOW_REQUEST),
                   [this](wxEvent& event) { opened.reset(static_cast<KMenuEvent&>(event).window); });
        root->Bind(wxEventTypeTag<wxEvent>(KEVT_MENU_OPEN_FRAME_REQUEST),
                   [this](wxEvent& event) { frame = static_cast<KMenuEvent&>(event).url.getUTF8(); });
    }

    // The ids of the children of the submenu (of the root for the empty id).
    std::vector<std::string> childIds(char const* submenu) const
    {
        dvrSharedObject<WebSubmenu> const found =
            *submenu == '\0' ? dvrSharedObject<WebSubmenu>(root) : root->submenu(dvr::UString::fromUTF8(submenu));
        std::vector<std::string> ids;
        if (found)
            for (dvrSharedObject<WebMenuItem> const& child : *found->children())
                ids.push_back(child->id().getUTF8());
        return ids;
    }

    dvrSharedObject<Device> board;
    dvrSharedObject<Device> peer;
    dvrSharedObject<Camera> front;
    dvrSharedObject<WebMenu> const root{new WebMenu(nullptr, {})};
    std::unique_ptr<Window> opened;
    std::string frame;
};

std::string goldenFile(char const* name)
{
    std::ifstream file(std::string(VORELT_TEST_DATA_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    while (!content.empty() && content.back() == '\n')
        content.pop_back();
    return content;
}

// One line per element: the golden file is readable and its differences show by line.
std::string byLines(std::string xml)
{
    std::string lines;
    for (std::size_t at = 0; at < xml.size(); ++at) {
        if (xml[at] == '<' && at > 0 && xml[at - 1] == '>')
            lines += '\n';
        lines += xml[at];
    }
    return lines;
}

} // namespace

SUITE(SettingsMenu)
{
    TEST(MenuXmlMatchesTheGoldenFile)
    {
        Menu const menu;
        CHECK_EQUAL(goldenFile("settings_menu.expected"), byLines(menu_fixture::xmlText(menu.root->toXml())));
    }

    TEST(OptionalSubmenusAreLeftOutAndTheOrderStays)
    {
        Menu menu(false);
        menu.root->showSystemConfiguration = false;
        menu.root->refresh();
        CHECK((menu.childIds("") == std::vector<std::string>{"settings", "users", "groups", "networkConnections",
                                                             "networkCameras", "devices", "buttons", "counters",
                                                             "rules"}));
        // A storage working copy puts its submenu between the cameras and the devices, with its
        // spaces under their letters (the long folder is left to the space's window); the menu is
        // rebuilt at once.
        dvr::testing::TempFolder folder;
        RecordingSpaceContainer container;
        container.add(RecordingSpaceContainer::Space(new RecordingSpace(
            &container, dvr::US("b"), true, dvr::UString::fromUTF8(folder.file("b").string()), DataSize(), nullptr)));
        menu.root->setRecordingSpaceContainer(&container);
        CHECK((menu.childIds("") == std::vector<std::string>{"settings", "users", "groups", "networkConnections",
                                                             "networkCameras", "recordingSpaces", "devices", "buttons",
                                                             "counters", "rules"}));
        dvrSharedObject<WebSubmenu> const storage = menu.root->submenu(dvr::US("recordingSpaces"));
        REQUIRE CHECK(storage && storage->children()->size() == 1);
        CHECK_EQUAL("b", (*storage->children())[0]->id().getUTF8());
        CHECK_EQUAL("Storage unit b", (*storage->children())[0]->title().getUTF8());
        menu.root->setRecordingSpaceContainer(nullptr);
    }

    TEST(TheCamerasListHoldsOnlyCamerasTheLoginMaySee)
    {
        Menu menu;
        menu.services.rights.seesAllCameras = false;
        menu.root->refresh();
        CHECK(menu.childIds("networkCameras").empty());
        // Named by hand, such a camera is answered as missing.
        menu.root->submenu(dvr::US("networkCameras"))->click(dvr::US("front"));
        CHECK(!menu.opened);
        // The cameras of a board or a connection are listed whatever the login's camera rights.
        CHECK((menu.childIds("00000000-0000-0000-0000-000000000002") ==
               std::vector<std::string>{"00000000-0000-0000-0000-000000000003"}));
        CHECK((menu.childIds("00000000-0000-0000-0000-000000000004") ==
               std::vector<std::string>{"00000000-0000-0000-0000-000000000005"}));
    }

    TEST(RebuildsFollowDevicesCamerasAndRules)
    {
        Menu menu;
        dvrSharedObject<WebSubmenu> const connection = menu.root->submenu(menu.peer->getName());
        CHECK(connection && connection->children()->size() == 1);
        // The connection goes: its own next rebuild lists nothing, the root's next rebuild drops it.
        std::erase(menu.system.deviceList, dvrSharedObject<dvrObject>(menu.peer));
        std::erase_if(menu.system.cameraList, [&](dvrSharedObject<dvrObject> const& camera) {
            return camera.dynamicCast<dvrCamera>()->getDevice() == &*menu.peer;
        });
        menu.peer = {};
        connection->refresh();
        CHECK(connection->children()->empty());
        menu.root->refresh();
        CHECK(menu.childIds("networkConnections").empty());

        // A new camera and a rule show from the next rebuild on, the rule under its number with blanks
        // for underscores.
        identified(*menu.system.addDevice(new Camera("back", "Back")), 20);
        int const rule = g_ruleset->addRule(dvr::US("Night_shift"));
        CHECK(menu.childIds("rules").empty());
        menu.root->refresh();
        CHECK((menu.childIds("networkCameras") == std::vector<std::string>{"00000000-0000-0000-0000-000000000006",
                                                                           "00000000-0000-0000-0000-000000000007",
                                                                           "00000000-0000-0000-0000-000000000020"}));
        dvrSharedObject<WebSubmenu> const rules = menu.root->submenu(dvr::US("rules"));
        CHECK(rules->children()->size() == 1);
        CHECK((*rules->children())[0]->id().getUTF8() == std::to_string(rule));
        CHECK_EQUAL("Night shift", (*rules->children())[0]->title().getUTF8());
    }

    TEST(ClicksOpenTheirWindowsWhichStateTheirRights)
    {
        Menu menu;
        // The rule window evaluates its rule for its icon.
        dvr::Installed<dvr::RuleServices, rules_fixture::FakeRuleServices> ruleServices;
        int const rule = g_ruleset->addRule(dvr::US("Doors"));
        menu.root->refresh();
        struct Case {
            std::string submenu;
            std::string id;
            char const* window; // "" for none
            Window::AccessRights rights;
        } const cases[] = {
            {"settings", "", "globalsettings", {Window::Setup}},
            {"settings", "x", "", {}},
            {"interface", "", "interface", {Window::Setup}},
            {"users", "", "users", {Window::Setup}},
            {"users", "nobody", "", {}},
            {"groups", "00000000-0000-0000-0000-000000000012", "groupsettings", {Window::Groups}},
            {"groups", "", "groupsoverview", {}},
            {"networkConnections", "", "networkConnectionSettings", {}},
            {"networkConnections", "00000000-0000-0000-0000-000000000004", "devicesettings", {}},
            {"00000000-0000-0000-0000-000000000004",
             "00000000-0000-0000-0000-000000000005",
             "networkcamerasettings",
             {}},
            {"networkCameras", "", "networkcamerassettings", {}},
            {"networkCameras", "front", "networkcamerasettings", {}},
            {"00000000-0000-0000-0000-000000000006", "00000000-0000-0000-0000-000000000008", "analyzersettings", {}},
            {"00000000-0000-0000-0000-000000000006", "00000000-0000-0000-0000-000000000013", "", {}},
            // An analyzer of another camera, named through this camera's entry.
            {"00000000-0000-0000-0000-000000000007", "00000000-0000-0000-0000-000000000008", "", {}},
            {"devices", "io1", "devicesettings", {}},
            {"devices", "", "devicesoverview", {}},
            {"buttons", "", "buttonsoverview", {}},
            {"counters", "", "countersoverview", {}},
            // A button's and a counter's window is named after the object.
            {"buttons", "00000000-0000-0000-0000-000000000013", "00000000-0000-0000-0000-000000000013", {}},
            {"buttons", "00000000-0000-0000-0000-000000000014", "", {}},
            {"counters", "00000000-0000-0000-0000-000000000014", "00000000-0000-0000-0000-000000000014", {}},
            {"rules", std::to_string(rule) + "abc", "rulesettings", {Window::Rules}},
            {"rules", "", "rulesoverview", {}},
        };
        for (Case const& test : cases) {
            std::string const name = test.submenu + " / " + test.id;
            menu.opened.reset();
            dvrSharedObject<WebSubmenu> const submenu = menu.root->submenu(dvr::UString::fromUTF8(test.submenu));
            CHECK_CASE(name, submenu);
            if (!submenu)
                continue;
            submenu->click(dvr::UString::fromUTF8(test.id));
            CHECK_CASE_EQUAL(name, std::string(test.window), menu.opened ? menu.opened->id().getUTF8() : std::string());
            if (menu.opened)
                CHECK_CASE(name, menu.opened->rightsRequired().rights() == test.rights.rights());
        }
        // A heading without settings of its own says what its entries are for, and names its submenu.
        menu.root->submenu(dvr::US("counters"))->click(dvr::UString());
        auto const* const section = dynamic_cast<MenuSectionWindow const*>(menu.opened.get());
        REQUIRE CHECK(section != nullptr);
        CHECK_EQUAL("counters", section->menuId().getUTF8());
        CHECK(section->text().getUTF8().find("Counters hold numbers") == 0);
        auto* const ruleWindow = dynamic_cast<RuleSettingsWindow*>(
            (menu.root->submenu(dvr::US("rules"))->click(dvr::UString::fromUTF8(std::to_string(rule))),
             menu.opened.get()));
        CHECK(ruleWindow != nullptr && ruleWindow->ruleId() == rule);

        menu.root->submenu(dvr::US("systemconfiguration"))->click(dvr::US("net"));
        CHECK_EQUAL("/webmin/net/", menu.frame);
        menu.root->submenu(dvr::US("systemconfiguration"))->click(dvr::US(""));
        CHECK_EQUAL("/webmin/", menu.frame);
        menu.frame.clear();
        menu.root->submenu(dvr::US("systemconfiguration"))->click(dvr::US("../../cgi-bin/x"));
        CHECK(menu.frame.empty());
    }

    TEST(AddActions)
    {
        Menu menu;
        struct Case {
            char const* submenu;
            char const* window;
            Window::AccessRights rights;
        } const cases[] = {
            {"users", "adduserdialog", {Window::Users}},
            {"groups", "addgroupdialog", {Window::Groups}},
            {"networkConnections", "adddevicedialog", {Window::DeviceSetup}},
            {"networkCameras", "addnetworkcameradialog", {Window::CameraSetup}},
            {"devices", "adddevicedialog", {Window::DeviceSetup}},
            {"00000000-0000-0000-0000-000000000002", "addcaptureboardcamdialog", {Window::CameraSetup}},
            {"rules", "addruledialog", {Window::Rules}},
        };
        for (auto const& test : cases) {
            menu.opened.reset();
            menu.root->submenu(dvr::UString::fromUTF8(test.submenu))->clickAdd();
            CHECK_CASE_EQUAL(test.submenu, std::string(test.window), menu.opened ? menu.opened->id().getUTF8() : "");
            if (menu.opened)
                CHECK_CASE(test.submenu, menu.opened->rightsRequired().rights() == test.rights.rights());
        }
        // Buttons and counters are made at once, open nothing and show from the next rebuild; a rule
        // waits for its name in its dialog.
        menu.opened.reset();
        menu.root->submenu(dvr::US("buttons"))->clickAdd();
        menu.root->submenu(dvr::US("counters"))->clickAdd();
        CHECK(!menu.opened);
        CHECK(menu.childIds("buttons").size() == 1);
        menu.root->refresh();
        CHECK(menu.childIds("buttons").size() == 2 && menu.childIds("counters").size() == 2);
        CHECK(menu.childIds("rules").empty());
        CHECK(dvrObject::isValidUUID(dvr::UString::fromUTF8(menu.childIds("buttons")[1])));
    }

    TEST(RuleNumbersReadAsStrtolReadsThem)
    {
        struct Case {
            char const* id;
            std::optional<int> number;
        } const cases[] = {
            {"12", 12},
            {"12abc", 12},
            {"  7", 7},
            {"-3", -3},
            {"+4", 4},
            {"abc", 0},
            {"", 0},
            {"99999999999999999999", std::nullopt},
            {"4294967297", std::nullopt},
        };
        for (auto const& test : cases)
            CHECK_CASE(test.id, RulesSubmenu::ruleNumber(dvr::UString::fromUTF8(test.id)) == test.number);
    }
}
