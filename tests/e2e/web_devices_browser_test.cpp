// Adding a camera from the settings page in Debian's Chromium (tests/browser/devices.js,
// playwright-core) against the daemon on loopback with "requireauth" on: the administrator opens the
// add-device dialog (device types, no camera type) and cancels it, adds one generic RTSP camera
// through the add-network-camera dialog, opens the new camera from the cameras submenu and types the
// local GStreamer source's port and path into its settings. The settings file then holds the camera.
// Its address goes in by the settings file's way, the daemon stopped (the address field of the
// camera's window keeps no typed value yet), and after the next start its frames reach the recording
// index. The screenshots stay in the build tree
// (test-output/e2e_browser_devices).
#include "browser_script.h"
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "network/tests/local_rtsp_source.h"
#include "store/store_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>
#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;

namespace {

// The number of frame rows of the index; 0 while it cannot be read (yet).
std::size_t indexedFrames(std::filesystem::path const& root, std::filesystem::path const& index)
{
    return dvr::StoreCheck(root, index).readRows().value_or(std::vector<dvr::StoreRow>()).size();
}

bool contains(Json::Value const& list, std::string const& text)
{
    for (Json::Value const& item : list)
        if (item.asString() == text)
            return true;
    return false;
}

} // namespace

SUITE(DaemonBrowserDevices)
{
    TEST(AnAdministratorAddsAnRtspCameraThroughTheDialogsAndItRecords)
    {
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 400);
        if (!source.missing().empty()) {
            std::printf("Daemon browser devices test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000151";
        std::string const admin = "c0000000-0000-4000-8000-0000000001a5";
        std::string settings;
        for (std::string const& line :
             {std::string("set global global converteduserstogroups int 1"), "adduser " + admin + " Op3n-Sesame",
              "set user " + admin + " loginname string alice", "adddevice httpserver " + server,
              "set device " + server + " protocols int 1", "set device " + server + " requireauth int 1",
              "set device " + server + " port int " + std::to_string(port)})
            settings += line + "\n";
        REQUIRE CHECK(home.writeSettings(settings + dvr::e2e::recordingSpaceLines()));
        std::filesystem::path const screenshots = VORELT_DEVICES_SCREENSHOTS;
        std::filesystem::remove_all(screenshots);
        std::filesystem::create_directories(screenshots);
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));

        Json::Value const result =
            dvr::e2e::browserResult("devices.js",
                                    std::to_string(port) + " alice Op3n-Sesame " + std::to_string(source.port()) +
                                        " '" + screenshots.string() + "'",
                                    170);

        // The device dialog offers devices, not cameras; the camera dialog starts at one generic RTSP
        // camera.
        CHECK_EQUAL("Select device type", result["devices"]["title"].asString());
        CHECK(!contains(result["devices"]["types"], "rtsp"));
        CHECK(!contains(result["devices"]["types"], "httpserver"));
        CHECK_EQUAL("Add cameras", result["cameras"]["title"].asString());
        CHECK_EQUAL("rtsp", result["cameras"]["type"].asString());
        CHECK_EQUAL("1", result["cameras"]["count"].asString());
        std::string const camera = result["camera"].asString();
        REQUIRE CHECK(!camera.empty());
        CHECK_EQUAL(std::to_string(source.port()), result["shown"]["rtsp_port"].asString());
        CHECK_EQUAL("h264", result["shown"]["rtsp_path"].asString());
        CHECK_EQUAL("127.0.0.1", result["shown"]["host"].asString());

        // The camera is in the settings file as a person added it.
        std::string const set = "set device " + camera + " ";
        CHECK(daemon.waitForFile(home.settingsFile(), "adddevice rtsp " + camera + "\n", 90s));
        if (!daemon.waitForFile(home.settingsFile(), "rtsp_port int " + std::to_string(source.port()) + "\n", 90s))
            UnitTest::CurrentTest::Results()->OnTestFailure(
                *UnitTest::CurrentTest::Details(),
                ("no RTSP port in " + dvr::e2e::readFile(home.settingsFile())).c_str());
        // The address typed in the camera's window, kept (the window edits the driver's own field).
        if (!daemon.waitForFile(home.settingsFile(), "set camera " + camera + " host string 127.0.0.1\n", 90s))
            UnitTest::CurrentTest::Results()->OnTestFailure(
                *UnitTest::CurrentTest::Details(),
                ("no camera address in " + dvr::e2e::readFile(home.settingsFile())).c_str());
        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());

        // Marked as a camera that has sent frames before (as the README's lines do), then it records.
        {
            std::ofstream file(home.settingsFile(), std::ios::binary | std::ios::app);
            file << set << "hassuccessfullyreceivedaframeinthepast int 1\n";
        }
        REQUIRE CHECK(dvr::e2e::runShell("cd '" + home.settingsFile().parent_path().string() +
                                         "' && sha1sum dvr.conf > .dvr.conf.SHA1SUM"));
        DaemonProcess again(home.arguments(), home.options());
        REQUIRE CHECK(again.started());
        REQUIRE CHECK(again.waitForFile(again.logFile(), startedLine, 120s));
        CHECK(dvr::testing::eventually(
            "the camera's frames in the index", [&] { return indexedFrames(home.captureRoot(), home.index()) > 0; },
            120s));

        for (char const* name : {"add-device.png", "add-camera.png", "camera.png"})
            CHECK(std::filesystem::exists(screenshots / name) && std::filesystem::file_size(screenshots / name) > 0);

        if (UnitTest::CurrentTest::Results()->GetFailureCount() > 0)
            std::printf("%s", dvr::e2e::shellOutput("tail -n 80 " + again.logFile().string(), 10).c_str());
        CHECK(!again.ended());
        again.signal(SIGTERM);
        CHECK(again.wait(60s).has_value());
    }
}
