// The storage windows and the system errors dialog in Debian's Chromium at 1280 x 800 against the
// daemon on loopback (tests/browser/storage.js): a storage unit that reserves more than its disk holds
// raises a system error; the storage overview shows its figures, "+" on Storage adds a second unit that the apply
// button writes to the settings file, and the system errors dialog lists the error and acknowledges it. The screenshots
// stay in the build tree (test-output/e2e_browser_storage).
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

SUITE(DaemonBrowserStorage)
{
    TEST(TheStorageWindowsAddAUnitAndTheSystemErrorsDialogAcknowledgesAnError)
    {
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000081";
        std::string const admin = "c0000000-0000-4000-8000-0000000000a8";
        std::string settings;
        // 30,000 GB: more than the test machine's disk holds, fewer pages than a store's table takes.
        for (std::string const& line :
             {std::string("set global global converteduserstogroups int 1"), "adduser " + admin + " Op3n-Sesame",
              "set user " + admin + " loginname string alice", "adddevice httpserver " + server,
              "set device " + server + " protocols int 1", "set device " + server + " requireauth int 1",
              "set device " + server + " port int " + std::to_string(port),
              std::string("set global global usenewrecordingspacesettings int 1"),
              std::string("set global global recordingspaceid0 string a"),
              std::string("set global global recordingspacesize0 int 30000"),
              std::string("set global global recordingspaceisdb0 int 1")})
            settings += line + "\n";
        REQUIRE CHECK(home.writeSettings(settings));
        std::filesystem::path const screenshots = VORELT_STORAGE_SCREENSHOTS;
        std::filesystem::remove_all(screenshots);
        std::filesystem::create_directories(screenshots);
        dvr::e2e::DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(port, 30s));

        Json::Value const result = dvr::e2e::browserResult(
            "storage.js", std::to_string(port) + " alice Op3n-Sesame '" + screenshots.string() + "'", 170);

        // The overview's figures: 5 % of the reservation is the database's.
        Json::Value const& figures = result["figures"];
        CHECK_EQUAL("28500 GB", figures["reservedforrecordings"].asString());
        CHECK_EQUAL("0 GB (0.0%)", figures["usedforrecordings"].asString());
        CHECK_EQUAL("1500 GB", figures["reservedfordatabase"].asString());

        // The drives offered are the free letters; the one added is listed and written when applied.
        CHECK_EQUAL("Add storage units", result["addTitle"].asString());
        REQUIRE CHECK(result["drives"].size() >= 1);
        CHECK_EQUAL("b", result["drives"][0].asString());
        CHECK_EQUAL(2u, result["entries"].size());
        CHECK(daemon.waitForFile(home.settingsFile(), "recordingspaceid1 string b\n", 90s));

        // The error of the unit that does not fit is listed, unresolved, and acknowledged.
        CHECK_EQUAL("System errors", result["errorsTitle"].asString());
        Json::Value const& before = result["rowsBefore"];
        REQUIRE CHECK(before.size() >= 1);
        bool listed = false;
        for (Json::Value const& row : before)
            listed = listed || (row["cells"][1].asString().starts_with("Insufficient space for recordings. (") &&
                                row["error"].asBool() && !row["disabled"].asBool());
        CHECK(listed);
        CHECK_EQUAL(before.size() - 1, result["rowsAfter"].size());

        for (char const* name : {"storage.png", "storage-add.png", "system-errors.png"})
            CHECK_CASE(name, std::filesystem::exists(screenshots / name) &&
                                 std::filesystem::file_size(screenshots / name) > 0);

        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }
}
