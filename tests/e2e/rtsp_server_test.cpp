// The daemon's RTSP server played by libavformat's RTSP client (ffprobe and ffmpeg): a camera recorded
// from the local GStreamer source is passed through live to several players at once, behind Digest
// logins of the recorder's users; a player killed mid-stream leaves the others served.
#include "daemon_process.h"
#include "protocol_session.h"

#include "network/tests/local_rtsp_source.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;

namespace {

// A player's output; its exit status through status.
std::string runPlayer(std::string const& command, int* status = nullptr)
{
    return dvr::e2e::shellOutput(command, 90, status);
}


std::string const viewerPassword = "Op3n-Sesame";

} // namespace

SUITE(DaemonRtspServer)
{
    TEST(ACameraIsPassedThroughLiveToPlayersThatLogIn)
    {
        dvr::testing::LocalRtspSource source("none");
        if (!source.missing().empty()) {
            std::printf("RTSP server test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::testing::TempFolder home;
        std::filesystem::create_directories(home.path() / ".vorelt");
        std::filesystem::path const captureRoot = home.path() / "capture";
        std::filesystem::create_directories(captureRoot / "a");
        std::string const server = "c0000000-0000-4000-8000-000000000041";
        std::string const camera = "c0000000-0000-4000-8000-000000000042";
        std::ofstream(home.path() / ".vorelt" / "dvr.conf")
            << "adduser alice " + viewerPassword + "\n"
               "set global global usenewrecordingspacesettings int 1\n"
               "set global global recordingspaceid0 string a\n"
               "set global global recordingspacesize0 int 1\n"
               "set global global recordingspaceisdb0 int 1\n"
               "adddevice rtspserver " + server + "\n"
               "set device " + server + " port int " + std::to_string(port) + "\n"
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

        std::string const base = "rtsp://127.0.0.1:" + std::to_string(port) + "/" + camera + "?live=true";
        std::string const withLogin = "rtsp://alice:" + viewerPassword + "@127.0.0.1:" + std::to_string(port) + "/" + camera + "?live=true";
        int status = -1;
        // Logins are asked for by default: no credentials or a wrong password get no stream.
        runPlayer("ffprobe -v error -rtsp_transport tcp \"" + base + "\"", &status);
        CHECK(status != 0);
        runPlayer("ffprobe -v error -rtsp_transport tcp \"rtsp://alice:wrong@127.0.0.1:" + std::to_string(port) + "/" + camera +
                "?live=true\"",
            &status);
        CHECK(status != 0);
        // The camera's frames reach the ring once it streams; then the stream is its own H.264.
        std::string probed;
        for (int attempt = 0; attempt < 30 && probed.find("h264") == std::string::npos; ++attempt) {
            probed = runPlayer("ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name -of csv=p=0 \"" + withLogin + "\"", &status);
            if (probed.find("h264") == std::string::npos)
                std::this_thread::sleep_for(1s);
        }
        CHECK_EQUAL("h264\n", probed);
        // The first frame is a keyframe.
        std::string const first = runPlayer("ffprobe -v error -rtsp_transport tcp -select_streams v -read_intervals %+#1 "
                                      "-show_entries frame=key_frame -of csv=p=0 \"" + withLogin + "\"");
        CHECK(first.rfind("1", 0) == 0);

        // Twenty players at once: three decoding over TCP and UDP, seventeen copying, and one more
        // killed mid-stream. Each decodes or copies five seconds without an error, the copying ones
        // getting the camera's frames (the source sends 15 a second).
        std::vector<FILE*> players;
        for (int index = 0; index < 20; ++index) {
            char const* const transport = index == 1 ? "udp" : "tcp";
            std::string const report = index < 3 ? "" : " -progress pipe:1 -nostats";
            std::string const work = index < 3 ? " -t 5 -f null -" : " -t 5 -c copy -f null -";
            players.push_back(::popen(("timeout 60 ffmpeg -nostdin -v error" + report + " -rtsp_transport " + std::string(transport) +
                                       " -i \"" + withLogin + "\"" + work + " 2>&1").c_str(),
                                      "r"));
        }
        runPlayer("timeout -s KILL 2 ffmpeg -v error -rtsp_transport tcp -i \"" + withLogin + "\" -f null -");
        for (std::size_t index = 0; index < players.size(); ++index) {
            FILE* const player = players[index];
            REQUIRE CHECK(player != nullptr);
            std::string output;
            char buffer[4096];
            std::size_t count = 0;
            while ((count = std::fread(buffer, 1, sizeof buffer, player)) > 0)
                output.append(buffer, count);
            int const result = ::pclose(player);
            CHECK_CASE_EQUAL(index, 0, WIFEXITED(result) ? WEXITSTATUS(result) : -1);
            if (index < 3) {
                CHECK_CASE_EQUAL(index, "", output);
                continue;
            }
            // The progress report's last frame count; anything else would be an error line.
            long frames = 0;
            std::istringstream lines(output);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("frame=", 0) == 0)
                    frames = std::atol(line.c_str() + 6);
                else if (line.find('=') == std::string::npos)
                    CHECK_CASE_EQUAL(index, "", line);
            }
            CHECK_CASE_EQUAL(index, true, frames >= 60);
        }
        CHECK(!daemon.ended());

        // Without "live" the camera is rendered: its playback camera's pictures encoded as MPEG-4,
        // here at 10 frames per second and 320 x 240.
        std::string const rendered = "rtsp://alice:" + viewerPassword + "@127.0.0.1:" + std::to_string(port) + "/" + camera +
                                     "?fps=10&width=320&height=240";
        CHECK_EQUAL("mpeg4,320,240\n",
                    runPlayer("ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name,width,height -of csv=p=0 \"" +
                        rendered + "\"", &status));
        CHECK_EQUAL("", runPlayer("ffmpeg -v error -rtsp_transport tcp -i \"" + rendered + "\" -t 3 -f null -", &status));
        CHECK_EQUAL(0, status);
        CHECK(!daemon.ended());
    }
}
