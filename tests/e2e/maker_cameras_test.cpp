// The daemon records cameras of three makers' drivers added with only their type, host, port and
// login: each streams from the local GStreamer RTSP source at its maker's path (the Panasonic one over
// UDP), the store's check reads what was recorded back, and a password holding "@", "/" and "#"
// reaches the source while the log, the output and the settings file never show it.
#include "daemon_home.h"
#include "daemon_process.h"

#include "store/store_check.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;

namespace {

// The H.264 rows of each recorded camera.
std::map<std::int64_t, std::size_t> h264RowsByCamera(std::filesystem::path const& root,
                                                     std::filesystem::path const& index)
{
    std::map<std::int64_t, std::size_t> rows;
    for (dvr::StoreRow const& row : dvr::StoreCheck(root, index).readRows().value_or(std::vector<dvr::StoreRow>()))
        if (row.codec == "H264")
            ++rows[row.camera];
    return rows;
}

bool eachRecorded(std::map<std::int64_t, std::size_t> const& rows, std::size_t cameras, std::size_t least)
{
    std::size_t enough = 0;
    for (auto const& [camera, count] : rows)
        enough += count >= least ? 1 : 0;
    return enough >= cameras;
}

} // namespace

SUITE(DaemonMakerCameras)
{
    TEST(MakersCamerasAddedByTypeHostAndLoginAreRecorded)
    {
        std::string const password = "p@ss/w#rd";
        dvr::testing::LocalRtspSource source("digest", 0, "cam", password, false, 240,
                                             {"--mount", "/axis-media/media.amp=h264", "--mount",
                                              "/profile2/media.smp=h264", "--mount", "/MediaInput/h264=h264"});
        if (!source.missing().empty()) {
            std::printf("Daemon maker cameras test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);

        struct Camera {
            char const* type;
            char const* id;
            std::string extra;
        };
        std::vector<Camera> const cameras = {
            {"axis", "c0000000-0000-4000-8000-000000000061", ""},
            {"samsung", "c0000000-0000-4000-8000-000000000062", ""},
            {"panasonic", "c0000000-0000-4000-8000-000000000063", "media_type string h264\n"},
        };
        dvr::e2e::DaemonHome home;
        std::string lines = dvr::e2e::recordingSpaceLines();
        for (Camera const& camera : cameras) {
            std::string const set = std::string("set device ") + camera.id + " ";
            lines += std::string("adddevice ") + camera.type + " " + camera.id + "\n" + set + "name string " +
                     camera.type + "\n" + set + "host string 127.0.0.1\n" + set + "rtsp_port int " +
                     std::to_string(source.port()) + "\n" + set + "user string cam\n" + set + "password string " +
                     password + "\n";
            if (!camera.extra.empty())
                lines += set + camera.extra;
        }
        REQUIRE CHECK(home.writeSettings(lines));

        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        // Two seconds of video at 15 frames/s from each camera.
        std::filesystem::path const captureRoot = home.captureRoot();
        std::filesystem::path const index = home.index();
        auto const deadline = std::chrono::steady_clock::now() + 90s;
        while (!eachRecorded(h264RowsByCamera(captureRoot, index), cameras.size(), 30) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(500ms);
        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));

        CHECK(eachRecorded(h264RowsByCamera(captureRoot, index), cameras.size(), 30));
        dvr::StoreCheckResult const check = dvr::StoreCheck(captureRoot, index).run();
        CHECK_EQUAL("", check.error);
        for (dvr::StoreFault const& fault : check.faults)
            CHECK_EQUAL("", fault.row.where() + ": " + fault.reason);

        std::string const saved = dvr::e2e::readFile(home.settingsFile());
        for (Camera const& camera : cameras)
            CHECK_CASE(camera.type,
                       saved.find(std::string("set camera ") + camera.id + " password string ") != std::string::npos);
        CHECK(saved.find(password) == std::string::npos);
        CHECK(dvr::e2e::readFile(daemon.logFile()).find(password) == std::string::npos);
        CHECK(daemon.output().find(password) == std::string::npos);
    }
}
