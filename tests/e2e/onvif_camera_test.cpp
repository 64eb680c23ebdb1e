// The daemon records an ONVIF camera added with only its host, port, user and password: the cameras
// tests' fake ONVIF camera (python3 on loopback) answers the discovery, its stream address points at
// the local GStreamer RTSP source, and the store's check reads what was recorded back.
#include "daemon_home.h"
#include "daemon_process.h"

#include "store/store_check.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "network/tests/local_http_server.h"
#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;

namespace {

// The fake camera lies in the cameras tests' data folder, beside the network tests' one that the
// local servers start their scripts from.
std::string const fakeOnvifCamera = "../../../cameras/tests/data/onvif_camera_server.py";

std::size_t h264Rows(std::filesystem::path const& root, std::filesystem::path const& index)
{
    std::size_t count = 0;
    for (dvr::StoreRow const& row : dvr::StoreCheck(root, index).readRows().value_or(std::vector<dvr::StoreRow>()))
        count += row.codec == "H264" ? 1 : 0;
    return count;
}

} // namespace

SUITE(DaemonOnvifCamera)
{
    TEST(AnOnvifCameraAddedByHostPortAndLoginIsDiscoveredAndRecorded)
    {
        std::string const password = "0nvif-Pass";
        dvr::testing::LocalRtspSource source("digest", 0, "admin", password, false, 240);
        if (!source.missing().empty()) {
            std::printf("Daemon ONVIF test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        // Every stream address is there at once (no empty first answer).
        dvr::testing::LocalHttpServer fake(fakeOnvifCamera, {std::to_string(source.port()), "admin", password, "0"});
        REQUIRE CHECK(fake.port() > 0);

        dvr::e2e::DaemonHome home;
        std::filesystem::path const captureRoot = home.captureRoot();
        std::string const uuid = "c0000000-0000-4000-8000-000000000051";
        std::string const set = "set device " + uuid + " ";
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() + "adddevice onvif " + uuid + "\n" + set +
                                         "name string Door\n" + set + "host string 127.0.0.1\n" + set + "port int " +
                                         std::to_string(fake.port()) + "\n" + set + "user string admin\n" + set +
                                         "password string " + password + "\n"));

        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        // Two seconds of video at 15 frames/s.
        std::filesystem::path const index = home.index();
        auto const deadline = std::chrono::steady_clock::now() + 75s;
        while (h264Rows(captureRoot, index) < 30 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(500ms);
        std::string const requests = dvr::e2e::shellOutput("curl -s " + fake.url("/control/requests"), 10);
        std::string const streamUris = dvr::e2e::shellOutput("curl -s '" + fake.url("/control/bodies?op=GetStreamUri") + "'", 10);
        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));

        // Discovered: capabilities, then the profiles, of which the first H.264 one streams, on the
        // source's port and path behind the configured host.
        CHECK(requests.find("/onvif/device_service GetCapabilities digest") != std::string::npos);
        CHECK(requests.find("/onvif/media_service GetProfiles digest") != std::string::npos);
        CHECK(requests.find("GetStreamUri digest") != std::string::npos);
        CHECK(streamUris.find("prof_main") != std::string::npos);
        std::string const saved = dvr::e2e::readFile(home.settingsFile());
        std::string const camera = "set camera " + uuid + " ";
        CHECK(saved.find(camera + "onvif_token string prof_main\n") != std::string::npos);
        CHECK(saved.find(camera + "rtsp_path string h264\n") != std::string::npos);
        CHECK(saved.find(camera + "rtsp_port int " + std::to_string(source.port()) + "\n") != std::string::npos);

        // Every row names a complete record in a page file whose headers say what the row says.
        dvr::StoreCheckResult const check = dvr::StoreCheck(captureRoot, index).run();
        CHECK_EQUAL("", check.error);
        for (dvr::StoreFault const& fault : check.faults)
            CHECK_EQUAL("", fault.row.where() + ": " + fault.reason);
        std::size_t video = 0;
        for (dvr::StoreRow const& row : check.rows)
            video += row.codec == "H264" ? 1 : 0;
        CHECK(video >= 30u);
        // The password stays out of the log, the output and the fake's request lines.
        CHECK(dvr::e2e::readFile(daemon.logFile()).find(password) == std::string::npos);
        CHECK(daemon.output().find(password) == std::string::npos);
        CHECK(requests.find(password) == std::string::npos);
    }
}
