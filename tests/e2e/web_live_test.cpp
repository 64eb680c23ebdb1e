// The live view in the browser's protocol against the daemon, spoken by a WebSocket client
// (web_live_client.py, Debian's python3-websockets): a camera on the local GStreamer source is
// recorded; an administrator's view page and picture connection get live tiles in binary and
// base64, seek into the past and play the recording there, export a clip that ffprobe reads, and
// go live again, which logs "Watched recordings" from "Web"; a user of a group with the live right
// gets the view, one without it only the no-rights dialog, and no picture connection opens for
// another user's view page or for none; an "event text" line reaches the notifications.
#include "daemon_process.h"
#include "protocol_session.h"

#include "network/tests/local_rtsp_source.h"
#include "server/tests/protocol_client.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;

namespace {

std::string const client = std::string(VORELT_E2E_SOURCE_DIR) + "/web_live_client.py";

// Runs the client in a mode; its output, with its exit status through status.
std::string runClient(std::string const& arguments, int seconds, int& status)
{
    return dvr::e2e::shellOutput("/usr/bin/python3 " + client + " " + arguments, seconds, &status);
}

bool hasText(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

SUITE(DaemonWebLive)
{
    TEST(ABrowserWatchesLiveAndRecordedPicturesExportsAClipAndHearsEvents)
    {
        if (!dvr::e2e::runShell("/usr/bin/python3 -c 'import websockets'")) {
            std::printf("Daemon web live test skipped: python3-websockets is missing\n");
            return;
        }
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 240);
        if (!source.missing().empty()) {
            std::printf("Daemon web live test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        int const protocolPort = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0 && protocolPort > 0 && port != protocolPort);

        dvr::testing::TempFolder home;
        std::filesystem::create_directories(home.path() / ".vorelt");
        std::filesystem::path const captureRoot = home.path() / "capture";
        std::filesystem::create_directories(captureRoot / "a");
        std::string const http = "c0000000-0000-4000-8000-000000000061";
        std::string const server = "c0000000-0000-4000-8000-000000000062";
        std::string const camera = "c0000000-0000-4000-8000-000000000063";
        std::string const watchers = "c0000000-0000-4000-8000-000000000064";
        std::string const blind = "c0000000-0000-4000-8000-000000000065";
        // The first account is the administrator; "watch" may watch live, "peek" may only log in. The
        // accounts are of groups already, so no group is made for each at the start.
        std::ofstream(home.path() / ".vorelt" / "dvr.conf")
            << "set global global converteduserstogroups int 1\n"
               "adduser admin Adm1n-Pass\n"
               "addgroup " + watchers + "\n"
               "set group " + watchers + " c_remote int 1\n"
               "set group " + watchers + " c_live int 1\n"
               "set group " + watchers + " c_rec int 1\n"
               "set group " + watchers + " permitallcameras int 1\n"
               "addgroup " + blind + "\n"
               "set group " + blind + " c_remote int 1\n"
               "set group " + blind + " permitallcameras int 1\n"
               "adduser watch Watch-Pass1\n"
               "set user watch group string " + watchers + "\n"
               "adduser peek Peek-Pass1\n"
               "set user peek group string " + blind + "\n"
               "set global global usenewrecordingspacesettings int 1\n"
               "set global global recordingspaceid0 string a\n"
               "set global global recordingspacesize0 int 1\n"
               "set global global recordingspaceisdb0 int 1\n"
               "adddevice httpserver " + http + "\n"
               "set device " + http + " protocols int 1\n"
               "set device " + http + " port int " + std::to_string(port) + "\n"
               "adddevice server " + server + "\n"
               "set device " + server + " port int " + std::to_string(protocolPort) + "\n"
               "set device " + server + " broadcastonlan int 0\n"
               "adddevice rtsp " + camera + "\n"
               "set device " + camera + " name string Gate\n"
               "set device " + camera + " host string 127.0.0.1\n"
               "set device " + camera + " rtsp_port int " + std::to_string(source.port()) + "\n"
               "set device " + camera + " rtsp_path string h264\n"
               "set device " + camera + " transprot int 0\n";

        DaemonProcess daemon({"--disable-watchdog", "--captureroot=" + captureRoot.string()},
                             DaemonProcess::Options::inHome(home.path()));
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));
        // Recordings to seek into.
        std::this_thread::sleep_for(25s);

        int status = -1;
        std::string const common = "--port " + std::to_string(port) + " --camera " + camera;
        std::string const view = runClient("view " + common + " --login admin:Adm1n-Pass --other watch:Watch-Pass1 --seek-back 15", 400, status);
        std::printf("%s", view.c_str());
        CHECK_EQUAL(0, status);
        CHECK(hasText(view, "OK a live tile gets a JPEG in a binary frame"));
        CHECK(hasText(view, "OK ffprobe reads the downloaded clip"));

        std::string const refused = runClient("refusal " + common + " --login peek:Peek-Pass1", 60, status);
        std::printf("%s", refused.c_str());
        CHECK_EQUAL(0, status);

        // The notifications page hears an event that the console posts.
        std::string const command = "/usr/bin/python3 " + client + " notifications " + common +
                                    " --login watch:Watch-Pass1 --text door_opened_now 2>&1";
        FILE* const listener = ::popen(command.c_str(), "r");
        REQUIRE CHECK(listener != nullptr);
        std::string heard;
        char line[512];
        while (std::fgets(line, sizeof line, listener) != nullptr) {
            heard += line;
            if (hasText(heard, "READY"))
                break;
        }
        CHECK(hasText(heard, "READY"));
        {
            servertest::ProtocolClient console(protocolPort);
            REQUIRE CHECK(dvr::e2e::encrypt(console));
            CHECK_EQUAL(std::string("login successful", 17), dvr::e2e::passwordLogin(console, "admin", "Adm1n-Pass"));
            CHECK(console.sendLine("console event text web x 00FF00 door_opened_now"));
            while (std::fgets(line, sizeof line, listener) != nullptr)
                heard += line;
        }
        int const listened = ::pclose(listener);
        std::printf("%s", heard.c_str());
        CHECK(WIFEXITED(listened) && WEXITSTATUS(listened) == 0);
        CHECK(hasText(heard, "OK an event text becomes a notification"));

        // The playback was logged for the administrator, from the web.
        std::filesystem::path const log = captureRoot / "a" / "logs.db";
        std::string const watched = dvr::e2e::shellOutput(
            "sqlite3 " + log.string() + " 'SELECT count(*) FROM UserLog WHERE action = 3 AND actionsource = 3'", 30);
        CHECK_EQUAL("1\n", watched);

        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
        if (UnitTest::CurrentTest::Results()->GetFailureCount() > 0)
            std::printf("%s", dvr::e2e::shellOutput("tail -n 150 " + daemon.logFile().string(), 10).c_str());
    }
}
