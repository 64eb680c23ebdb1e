// The settings page in Debian's Chromium at 1280 x 800 against the daemon on loopback, with
// "requireauth" on (tests/browser/settings.js): a login that may watch live video lands on the live
// view, one that may only set the system up on the settings page; there one tab of the first window
// is shown at a time and its buttons switch them, every heading of the menu opens a window that shows
// what it is for, the storage entry's label fits the menu, and "+" on Rules asks for the new rule's
// name, refusing an empty and a taken one, before the rule joins the menu and the settings file. The
// screenshots stay in the build tree (test-output/e2e_browser_settings).
#include "browser_script.h"
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <filesystem>
#include <string>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;

namespace {

// The texts of a JSON array of strings, each followed by "|".
std::string joined(Json::Value const& list)
{
    std::string all;
    for (Json::Value const& item : list)
        all += item.asString() + "|";
    return all;
}

// The index of each tab a person sees, each followed by " ".
std::string shownTabs(Json::Value const& area)
{
    std::string shown;
    for (Json::ArrayIndex index = 0; index < area["shown"].size(); ++index)
        if (area["shown"][index].asBool())
            shown += std::to_string(index) + " ";
    return shown;
}

} // namespace

SUITE(DaemonBrowserSettings)
{
    TEST(TheSettingsPageShowsOneTabOpensEveryHeadingAndAsksANewRulesName)
    {
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000071";
        std::string const admin = "c0000000-0000-4000-8000-0000000000a7";
        std::string const setter = "c0000000-0000-4000-8000-0000000000b7";
        std::string const setters = "c0000000-0000-4000-8000-0000000000c7";
        // Users made here keep the group given them: no conversion of old per-user rights.
        std::string settings;
        for (std::string const& line :
             {std::string("set global global converteduserstogroups int 1"), "adduser " + admin + " Op3n-Sesame",
              "set user " + admin + " loginname string alice", "addgroup " + setters,
              "set group " + setters + " c_remote int 1", "set group " + setters + " c_setup int 1",
              "adduser " + setter + " S3t-Only", "set user " + setter + " loginname string dave",
              "set user " + setter + " group string " + setters, "adddevice httpserver " + server,
              "set device " + server + " protocols int 1", "set device " + server + " requireauth int 1",
              "set device " + server + " port int " + std::to_string(port), std::string("addrule Guard")})
            settings += line + "\n";
        REQUIRE CHECK(home.writeSettings(settings + dvr::e2e::recordingSpaceLines()));
        std::filesystem::path const screenshots = VORELT_SETTINGS_SCREENSHOTS;
        std::filesystem::remove_all(screenshots);
        std::filesystem::create_directories(screenshots);
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));

        Json::Value const result = dvr::e2e::browserResult(
            "settings.js", std::to_string(port) + " alice Op3n-Sesame dave S3t-Only '" + screenshots.string() + "'",
            170);

        // The first page after the login follows the login's live right.
        CHECK_EQUAL("/live", result["landed"].asString());
        CHECK_EQUAL("/", result["other"]["landed"].asString());
        CHECK(result["other"]["menu"].asBool());

        // The system settings come first, one tab of each tab area shown; the second tab's button
        // shows the second tab alone.
        CHECK_EQUAL("globalsettings", result["first"].asString());
        Json::Value const& areas = result["tabs"];
        REQUIRE CHECK(areas.isArray() && areas.size() >= 1 && areas[0]["titles"].size() >= 2);
        for (Json::Value const& area : areas)
            CHECK_EQUAL("0 ", shownTabs(area));
        CHECK_EQUAL("1 ", shownTabs(result["tabsAfterClick"][0]));

        // Every heading opens a window with a text and is marked while it is shown; those without
        // settings of their own say what their entries are for.
        struct Heading {
            char const* submenu;
            char const* window; // "" for any
            char const* text;   // the start of the shown text, "" for any
        } const expected[] = {
            {"settings", "globalsettings", ""},
            {"users", "users", ""},
            {"groups", "groupsoverview", "Permissions\nA permission group holds the rights of its users"},
            {"networkConnections", "", ""},
            {"networkCameras", "", ""},
            {"recordingSpaces", "", ""},
            {"devices", "devicesoverview", "Devices\nDevices are the capture boards"},
            {"buttons", "buttonsoverview", "Buttons\nButtons are push buttons"},
            {"counters", "countersoverview", "Counters\nCounters hold numbers"},
            {"rules", "rulesoverview", "Rules\nA rule carries out its actions"},
        };
        Json::Value const& headings = result["headings"];
        std::string opened;
        for (Json::Value const& heading : headings)
            opened += heading["submenu"].asString() + " ";
        CHECK_EQUAL("settings users groups networkConnections networkCameras recordingSpaces devices buttons counters "
                    "rules ",
                    opened);
        for (Heading const& want : expected) {
            Json::Value shown;
            for (Json::Value const& heading : headings)
                if (heading["submenu"].asString() == want.submenu)
                    shown = heading;
            std::string const window = shown["window"].asString();
            std::string const text = shown["text"].asString();
            CHECK_CASE(want.submenu, !window.empty() && !text.empty());
            if (*want.window != '\0')
                CHECK_CASE_EQUAL(want.submenu, std::string(want.window), window);
            CHECK_CASE(want.submenu, text.starts_with(want.text));
            CHECK_CASE_EQUAL(want.submenu, std::string(want.submenu), shown["selected"].asString());
        }

        // The storage unit is listed under its letter, inside the menu.
        Json::Value const& storage = result["storage"];
        REQUIRE CHECK_EQUAL(1u, storage.size());
        CHECK_EQUAL("Storage unit a", storage[0]["label"].asString());
        CHECK(storage[0]["inside"].asBool());

        // "+" asks for the name, with the field ready for typing; cancelling, an empty name and a
        // taken one add nothing; the rule the menu then lists is the named one alone.
        Json::Value const& asked = result["addRule"];
        CHECK_EQUAL("Add rule", asked["title"].asString());
        CHECK_EQUAL("rulename", asked["focused"].asString());
        CHECK_EQUAL("Please enter a name for the rule.", asked["empty"].asString());
        CHECK_EQUAL("A rule named \"Guard\" exists already.", asked["duplicate"].asString());
        CHECK_EQUAL("Guard|", joined(asked["before"]));
        CHECK_EQUAL("Guard|Door Watch|", joined(asked["after"]));
        CHECK(daemon.waitForFile(home.settingsFile(), "addrule Door_Watch\n", 90s));
        CHECK(dvr::e2e::readFile(home.settingsFile()).find("Rule_") == std::string::npos);

        for (char const* name : {"settings.png", "settings-tab.png", "settings-rules.png", "settings-add-rule.png"})
            CHECK_CASE(name, std::filesystem::exists(screenshots / name) &&
                                 std::filesystem::file_size(screenshots / name) > 0);

        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }
}
