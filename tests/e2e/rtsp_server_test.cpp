// The daemon's RTSP server played by libavformat's RTSP client (ffprobe and ffmpeg): a camera recorded
// from the local GStreamer source is passed through live to several players at once, behind Digest
// logins of the recorder's users (a user without the camera's right gets nothing); a player killed
// mid-stream leaves the others served. A bare client seeks an own view of the recording to a clock
// time and plays it at twice the speed, read back from the time stamped into the pictures.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"
#include "rtsp_raw_client.h"

#include "image/image.h"
#include "image/pixel_format.h"
#include "image/tests/picture_settings.h"
#include "network/tests/local_rtsp_source.h"
#include "store/store_check.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "text/ustring.h"
#include "tools/installation_layout.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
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

// The stamp of a rendered stream: the view's time as local "YYYY-MM-DD HH:MM:SS", here in green Roboto Bold
// of 18 pixels with its baseline at row 20, drawn by the picture area's own text drawing in this
// process onto black. Its font is the packaged Roboto Bold, found through a resources folder of the
// test's own.
class StampReader {
public:
    StampReader()
    {
        std::filesystem::create_directories(m_resources.file("fonts"));
        std::filesystem::create_symlink("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
                                        m_resources.file("fonts") / "Roboto-Bold.ttf");
        dvr::InstallationLayout layout = dvr::installationLayout();
        layout.resourcesDirectory = dvr::UString::fromUTF8(m_resources.path().string());
        dvr::setInstallationLayout(layout);
    }

    // The second among the candidates whose stamp is nearest the top rows of the picture (RGB24 rows
    // of width pixels), or nothing when the picture is narrower than the stamp's area or no stamp could
    // be drawn. The stamp is green, which the source's pictures and the logo never are.
    std::optional<std::time_t> read(unsigned char const* rgb, unsigned width, std::time_t first, std::time_t last)
    {
        if (width < stampWidth)
            return std::nullopt;
        std::optional<std::time_t> best;
        long bestDistance = std::numeric_limits<long>::max();
        for (std::time_t candidate = first; candidate <= last; ++candidate) {
            std::vector<unsigned char> const& stamp = stampOf(candidate);
            if (stamp.empty())
                return std::nullopt;
            long distance = 0;
            for (unsigned y = 0; y < stampRows; ++y)
                for (unsigned x = 0; x < stampWidth; ++x)
                    distance += std::labs(long(greenness(rgb + 3 * (y * width + x))) - long(stamp[y * stampWidth + x]));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
        return best;
    }

private:
    // How green a pixel is: its green above its red and blue. The source's white ball, its black and the
    // grey logo all read 0.
    static unsigned greenness(unsigned char const* pixel)
    {
        int const other = std::max(pixel[0], pixel[2]);
        return pixel[1] > other ? unsigned(pixel[1] - other) : 0u;
    }

    // The greenness of the stamp's rows (0 to 25) for that second; empty when drawing failed.
    std::vector<unsigned char> const& stampOf(std::time_t seconds)
    {
        auto found = m_stamps.find(seconds);
        if (found != m_stamps.end())
            return found->second;
        std::vector<unsigned char>& rows = m_stamps[seconds];
        std::tm fields{};
        localtime_r(&seconds, &fields);
        char text[64];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
        dvrImage black(stampWidth, stampRows + 8, dvr::PixelFormat::RGB24, std::nullopt, 1);
        auto* const pixels = const_cast<std::uint8_t*>(black.getPlane(0));
        for (unsigned y = 0; y < stampRows + 8; ++y)
            std::memset(pixels + y * static_cast<unsigned>(black.getLinesize(0)), 0, 3 * stampWidth);
        dvrImage const stamped = black.addText(18, 2, 20, dvr::UString::fromUTF8(text), dvrImage::Font::RobotoBold, 0, 255,
                                               0, 255, false, 0, false);
        if (!stamped.isOk() || stamped.getPixelFormat() != dvr::PixelFormat::RGB24)
            return rows;
        for (unsigned y = 0; y < stampRows; ++y) {
            std::uint8_t const* const row = stamped.getPlane(0) + y * static_cast<unsigned>(stamped.getLinesize(0));
            for (unsigned x = 0; x < stampWidth; ++x)
                rows.push_back(static_cast<unsigned char>(greenness(row + 3 * x)));
        }
        return rows;
    }

    // The stamp's area: "YYYY-MM-DD HH:MM:SS" at 18 pixels takes about 170 columns, and the
    // narrowest picture of the stream (the square logo at 240 x 240) is wider than this.
    static constexpr unsigned stampRows = 26;
    static constexpr unsigned stampWidth = 200;
    dvr::Installed<dvr::ImageSettings, image_test::PictureSettings> m_pictureSettings;
    dvr::testing::TempFolder m_resources;
    std::map<std::time_t, std::vector<unsigned char>> m_stamps;
};

// What one PLAY of a rendered stream gave: each frame's RTP time (90 kHz) and the second stamped into
// its picture (nothing where it could not be read).
struct PlayedView {
    std::string setupReply;
    std::string playReply;
    std::vector<std::uint32_t> rtpTimes;
    std::vector<std::optional<std::time_t>> stamps;
};

// DESCRIBE, SETUP over TCP and PLAY with the extra header lines; the frames of the next seconds
// decoded by ffmpeg in the folder and their stamps read among the candidate seconds.
PlayedView playView(int port, std::string const& url, std::string const& playHeaders, std::chrono::milliseconds time,
                    std::filesystem::path const& folder, StampReader& stamps, std::time_t first, std::time_t last)
{
    PlayedView played;
    dvr::e2e::RawRtspClient client(port);
    if (!client.connected())
        return played;
    std::string const described = client.request("DESCRIBE", url, "Accept: application/sdp\r\n");
    std::string base = dvr::e2e::RawRtspClient::header(described, "Content-Base");
    std::size_t const video = described.find("m=video");
    std::size_t const control = described.find("a=control:", video == std::string::npos ? 0 : video);
    if (base.empty() || video == std::string::npos || control == std::string::npos)
        return played;
    std::string const track = described.substr(control + 10, described.find("\r\n", control) - control - 10);
    played.setupReply = client.request("SETUP", base + track, "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    std::string session = dvr::e2e::RawRtspClient::header(played.setupReply, "Session");
    session = session.substr(0, session.find(';'));
    played.playReply = client.request("PLAY", base, "Session: " + session + "\r\n" + playHeaders);
    std::vector<dvr::e2e::RawRtspClient::Frame> const frames = client.readFrames(0, time);
    client.request("TEARDOWN", base, "Session: " + session + "\r\n");
    // The frames as one MPEG-4 elementary stream (the configuration comes in-band with keyframes),
    // decoded one picture file per frame at the frame's own size: the stream starts with the logo
    // while the playback camera has no picture yet, and its size changes with the camera's picture.
    std::filesystem::path const stream = folder / "view.m4v";
    std::filesystem::path const pictures = folder / "pictures";
    std::filesystem::remove_all(pictures);
    std::filesystem::create_directories(pictures);
    {
        std::ofstream out(stream, std::ios::binary | std::ios::trunc);
        for (dvr::e2e::RawRtspClient::Frame const& frame : frames)
            out << frame.bytes;
    }
    dvr::e2e::shellOutput("ffmpeg -nostdin -v error -y -f m4v -i '" + stream.string() +
                              "' -autoscale 0 -fps_mode passthrough -f image2 '" + (pictures / "%04d.ppm").string() + "'",
                          60);
    std::vector<std::string> decoded;
    for (std::size_t i = 1;; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04zu.ppm", i);
        if (!std::filesystem::exists(pictures / name))
            break;
        decoded.push_back(dvr::e2e::readFile(pictures / name));
    }
    // A decoder that dropped leading frames keeps the later ones: the pictures line up from the end.
    std::size_t const skipped = frames.size() > decoded.size() ? frames.size() - decoded.size() : 0;
    for (std::size_t i = skipped; i < frames.size(); ++i) {
        played.rtpTimes.push_back(frames[i].rtpTime);
        // "P6 <width> <height> 255" and one blank, then the RGB rows.
        std::string const& picture = decoded[i - skipped];
        unsigned width = 0;
        unsigned height = 0;
        int headerLength = 0;
        std::optional<std::time_t> stamp;
        if (std::sscanf(picture.c_str(), "P6 %u %u 255%n", &width, &height, &headerLength) == 2 && headerLength > 0 &&
            picture.size() == std::size_t(headerLength) + 1 + 3u * width * height)
            stamp = stamps.read(reinterpret_cast<unsigned char const*>(picture.data()) + headerLength + 1, width, first, last);
        played.stamps.push_back(stamp);
    }
    return played;
}

// "YYYYMMDDTHHMMSSZ" of a UTC second.
std::string clockTime(std::time_t seconds)
{
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &fields);
    return text;
}

// Waits until the index holds at least span of H.264 video (and, when asked, an audio row) or the
// time is up; the first and last video rows' times (ms since 1970), both 0 when none.
struct RecordedSpan {
    std::int64_t firstMs = 0;
    std::int64_t lastMs = 0;
    bool audio = false;
};
RecordedSpan waitForRecording(dvr::e2e::DaemonHome const& home, std::chrono::milliseconds span, bool withAudio,
                              std::chrono::seconds limit)
{
    RecordedSpan recorded;
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while ((recorded.lastMs - recorded.firstMs < span.count() || (withAudio && !recorded.audio)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1s);
        for (dvr::StoreRow const& row :
             dvr::StoreCheck(home.captureRoot(), home.index()).readRows().value_or(std::vector<dvr::StoreRow>())) {
            recorded.audio = recorded.audio || row.codec == "MLAW";
            if (row.codec != "H264")
                continue;
            recorded.firstMs = recorded.firstMs == 0 ? row.timeMs : std::min(recorded.firstMs, row.timeMs);
            recorded.lastMs = std::max(recorded.lastMs, row.timeMs);
        }
    }
    return recorded;
}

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
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000041";
        std::string const camera = "c0000000-0000-4000-8000-000000000042";
        REQUIRE CHECK(home.writeSettings(dvr::e2e::rtspServerWithLoginsLines(viewerPassword, server, port, camera, source.port())));
        DaemonProcess daemon(home.arguments(), home.options());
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
        std::string const probed = dvr::e2e::probeUntilCodec(withLogin, "h264", 30);
        CHECK_EQUAL("h264\n", probed);
        // With logins asked for, a user logged in without the camera's right gets no stream, live or
        // rendered, where a user of a group with every camera gets both.
        auto asUser = [&](std::string const& user, std::string const& parameters) {
            return "rtsp://" + user + ":" + viewerPassword + "@127.0.0.1:" + std::to_string(port) + "/" + camera + "?" +
                   parameters;
        };
        std::string const refused = runPlayer("ffprobe -v error -rtsp_transport tcp \"" + asUser("bob", "live=true") + "\"", &status);
        CHECK(status != 0);
        CHECK(refused.find("404") != std::string::npos); // logged in, but no such stream for him
        CHECK_EQUAL("h264\n", runPlayer("ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_name -of csv=p=0 \"" +
                                            asUser("carol", "live=true") + "\"", &status));
        std::string const framesOf = "timeout 20 ffmpeg -nostdin -v error -rtsp_transport tcp -i \"";
        std::string const oneFrame = "\" -frames:v 1 -f framemd5 -";
        auto const decodedAFrame = [](std::string const& hashes) {
            return hashes.rfind("0,", 0) == 0 || hashes.find("\n0,") != std::string::npos;
        };
        CHECK(!decodedAFrame(runPlayer(framesOf + asUser("bob", "fps=5&width=320&height=240") + oneFrame)));
        CHECK(decodedAFrame(runPlayer(framesOf + asUser("carol", "fps=5&width=320&height=240") + oneFrame)));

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
            // A decoding player keeps the stream's own time base: in ffmpeg's default of one tick a
            // frame, two frames whose stamps a loaded recorder set less than a frame apart (a late
            // frame is stamped when it arrives) round to one tick, which ffmpeg reports as a dts that
            // does not increase; with the finer base only stamps that really do not increase are.
            std::string const work = index < 3 ? " -t 5 -enc_time_base -1 -f null -" : " -t 5 -c copy -f null -";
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
                // Over UDP a player that the loaded machine holds back loses or reorders datagrams,
                // which ffmpeg reports as gaps or timestamps that do not increase: that is the
                // transport's loss, not the stream's; any other line is an error.
                std::string errors;
                std::istringstream lines(output);
                for (std::string line; std::getline(lines, line);) {
                    bool const datagramLoss = line.find("non monotonically increasing dts") != std::string::npos ||
                                              line.find("RTP: missed") != std::string::npos ||
                                              line.find("max delay reached") != std::string::npos;
                    if (!(index == 1 && datagramLoss))
                        errors += line + "\n";
                }
                CHECK_CASE_EQUAL(index, "", errors);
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
    TEST(PlayersOfRecordedAndLiveStreamsEndAndReadThePictureSize)
    {
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 300);
        if (!source.missing().empty()) {
            std::printf("RTSP server probe test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000045";
        std::string const silent = "c0000000-0000-4000-8000-000000000046";
        std::string const heard = "c0000000-0000-4000-8000-000000000047";
        // One camera of the source without its audio, one with it.
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() + "adddevice rtspserver " + server + "\nset device " +
                                         server + " port int " + std::to_string(port) + "\nset device " + server +
                                         " requireauth int 0\n" +
                                         dvr::e2e::localRtspCameraLines({.id = silent, .port = source.port()}) +
                                         dvr::e2e::localRtspCameraLines({.id = heard, .port = source.port(), .name = "Hall"}) +
                                         "set device " + heard + " setupaudio int 1\n"));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));

        // Twenty seconds of both cameras' video and of the audio in the index.
        RecordedSpan const recorded = waitForRecording(home, 20s, true, 150s);
        REQUIRE CHECK(recorded.lastMs - recorded.firstMs >= 20000 && recorded.audio);
        std::string const base = "rtsp://127.0.0.1:" + std::to_string(port) + "/";
        std::string const past = "?time=" + std::to_string(recorded.firstMs / 1000 + 5);
        // Each stream's tracks as ffprobe reads them, and ffmpeg copying ten seconds of it, both
        // within 15 s: a track without packets would keep them waiting for ever.
        struct StreamCase {
            std::string path;
            char const* tracks;
        } const streams[] = {
            {silent + past, "mpeg4,video,320,240\n"},
            {silent, "mpeg4,video,320,240\n"},
            {silent + "?live=true", "h264,video,320,240\n"},
            {heard + past, "pcm_mulaw,audio\nmpeg4,video,320,240\n"},
            {heard, "pcm_mulaw,audio\nmpeg4,video,320,240\n"},
        };
        for (StreamCase const& c : streams) {
            std::string const url = base + c.path;
            auto const started = std::chrono::steady_clock::now();
            int status = -1;
            std::string const probed = runPlayer("timeout -s KILL 15 ffprobe -v error -rtsp_transport tcp -show_entries "
                                                 "stream=codec_type,codec_name,width,height -of csv=p=0 \"" + url + "\"",
                                                 &status);
            CHECK_CASE_EQUAL(c.path, c.tracks, probed);
            CHECK_CASE_EQUAL(c.path, 0, status);
            std::string const copied = runPlayer("timeout -s KILL 15 ffmpeg -nostdin -v error -rtsp_transport tcp -t 10 -i \"" +
                                                 url + "\" -c copy -f null -", &status);
            CHECK_CASE_EQUAL(c.path, 0, status);
            CHECK_CASE_EQUAL(c.path, true, std::chrono::steady_clock::now() - started < 30s);
        }
        // The recorded audio itself reaches the player, not only silence: the source's tone.
        std::string const samples = runPlayer("timeout -s KILL 15 ffmpeg -nostdin -v error -rtsp_transport tcp -t 6 -i \"" +
                                              base + heard + past + "\" -map 0:a -c copy -f mulaw -");
        std::size_t const sounding = static_cast<std::size_t>(
            std::count_if(samples.begin(), samples.end(), [](char sample) { return static_cast<unsigned char>(sample) < 0xf0; }));
        CHECK(samples.size() >= 8000u * 4);
        CHECK(sounding >= samples.size() / 4);
        CHECK(!daemon.ended());
    }
    TEST(TheReadmesRtspExamplesPlayTheRunCommandsDemoCamera)
    {
        // The demo camera as the run command starts it, and the settings and the first login it
        // writes, with the test's own ports.
        dvr::testing::LocalRtspSource source("digest", 0, "demo", "demo", false, 300);
        if (!source.missing().empty()) {
            std::printf("README RTSP test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const project = std::string(VORELT_E2E_SOURCE_DIR) + "/../..";
        int status = -1;
        runPlayer("'" + project + "/scripts/demo-settings.sh' '" + home.settingsFile().string() + "' " +
                      std::to_string(source.port()) + " " + std::to_string(port),
                  &status);
        REQUIRE CHECK_EQUAL(0, status);
        std::filesystem::path const loginFile = home.path() / "first-login.txt";
        runPlayer("'" + project + "/scripts/first-login.sh' '" + home.settingsFile().string() + "' '" +
                      loginFile.string() + "' http://127.0.0.1:8080/",
                  &status);
        REQUIRE CHECK_EQUAL(0, status);
        std::string const login = dvr::e2e::readFile(loginFile);
        std::size_t const passwordAt = login.find("\npassword ");
        REQUIRE CHECK(passwordAt != std::string::npos && login.find("\nuser admin\n") != std::string::npos);
        std::string const password = login.substr(passwordAt + 10, login.find('\n', passwordAt + 1) - passwordAt - 10);
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));
        // The recorded example starts half a minute back: forty seconds of recording first.
        RecordedSpan const recorded = waitForRecording(home, 40s, false, 180s);
        REQUIRE CHECK(recorded.lastMs - recorded.firstMs >= 40000);

        // Each example line of the README's RTSP section, with the login and the port put in, run by
        // the shell as a user would: ffplay's as ffprobe and as ffmpeg copying ten seconds, within
        // 15 s each; GStreamer's pipeline played for three seconds.
        std::string const readme = dvr::e2e::readFile(project + "/README.md");
        std::size_t const section = readme.find("## Watching over RTSP");
        REQUIRE CHECK(section != std::string::npos);
        std::istringstream lines(readme.substr(section, readme.find("\n## ", section + 3) - section));
        auto const filled = [&](std::string line) {
            for (auto const& [from, to] : {std::pair<std::string, std::string>{"USER:PASSWORD", "admin:" + password},
                                          {"127.0.0.1:8554", "127.0.0.1:" + std::to_string(port)}})
                for (std::size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
                    line.replace(at, from.size(), to);
            return line;
        };
        int ffplayExamples = 0;
        int gstreamerExamples = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("    ffplay ", 0) == 0) {
                ++ffplayExamples;
                std::string const rest = filled(line.substr(10));
                std::string const probed = runPlayer("timeout -s KILL 15 ffprobe -v error -show_entries "
                                                     "stream=codec_name,width,height -of csv=p=0" + rest, &status);
                CHECK_CASE_EQUAL(line, 0, status);
                CHECK_CASE_EQUAL(line, true, probed.find(",320,240\n") != std::string::npos);
                runPlayer("timeout -s KILL 15 ffmpeg -nostdin -v error -t 10" + rest + " -c copy -f null -", &status);
                CHECK_CASE_EQUAL(line, 0, status);
            } else if (line.rfind("    gst-launch-1.0 ", 0) == 0) {
                ++gstreamerExamples;
                std::string const played = runPlayer("timeout -s KILL 20 /usr/bin/python3 '" +
                                                     std::string(VORELT_E2E_SOURCE_DIR) + "/gst_play.py'" +
                                                     filled(line.substr(18)) + " 2>&1", &status);
                CHECK_CASE_EQUAL(line, "played\n", played);
                CHECK_CASE_EQUAL(line, 0, status);
            }
        }
        CHECK_EQUAL(2, ffplayExamples);
        CHECK_EQUAL(1, gstreamerExamples);
        CHECK(!daemon.ended());
    }
    TEST(AnOwnViewPlaysFromAClockTimeAndTwiceAsFastAtScaleTwo)
    {
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 240);
        if (!source.missing().empty()) {
            std::printf("RTSP server view test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000043";
        std::string const camera = "c0000000-0000-4000-8000-000000000044";
        // Logins off, so the bare client needs none.
        REQUIRE CHECK(home.writeSettings(dvr::e2e::recordingSpaceLines() + "adddevice rtspserver " + server +
                                         "\n"
                                         "set device " + server + " port int " + std::to_string(port) + "\n"
                                         "set device " + server + " requireauth int 0\n" +
                                         dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port()})));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));

        // Half a minute of recording in the index.
        RecordedSpan const recorded = waitForRecording(home, 30s, false, 150s);
        REQUIRE CHECK(recorded.lastMs - recorded.firstMs >= 30000);
        std::int64_t const firstMs = recorded.firstMs;
        std::time_t const seek = static_cast<std::time_t>(firstMs / 1000 + 5);
        std::time_t const now = std::time(nullptr);
        StampReader stamps;
        std::string const parameters = "fps=5&width=320&height=240&showTime=true&timeColor=00ff00";
        // A stream of the camera's name, seeked without a scale: it starts at the asked second and
        // runs at the wall clock's pace.
        PlayedView const plain = playView(port, "rtsp://127.0.0.1:" + std::to_string(port) + "/" + camera + "?" + parameters,
                                          "Range: clock=" + clockTime(seek) + "-\r\n", 5s, home.path(), stamps,
                                          seek - 60, now + 60);
        CHECK(plain.playReply.find("RTSP/1.0 200") == 0);
        CHECK_EQUAL("clock=" + clockTime(seek) + "-", dvr::e2e::RawRtspClient::header(plain.playReply, "Range"));
        REQUIRE CHECK(plain.stamps.size() >= 10u);
        REQUIRE CHECK(plain.stamps.front().has_value() && plain.stamps.back().has_value());
        std::time_t const plainFirst = *plain.stamps.front();
        CHECK(plainFirst >= seek && plainFirst <= seek + 1);
        double const plainWall = double(plain.rtpTimes.back() - plain.rtpTimes.front()) / 90000.0;
        double const plainAdvance = double(*plain.stamps.back() - plainFirst);
        CHECK(plainWall >= 3.0);
        CHECK(plainAdvance >= plainWall - 1.5 && plainAdvance <= plainWall + 1.5);

        // A stream of a camera list at scale 2: it starts there too, and its stamped time runs about
        // twice as fast as its RTP time, which follows the wall clock.
        PlayedView const fast = playView(port, "rtsp://127.0.0.1:" + std::to_string(port) + "/?cameras=" + camera + "&" + parameters,
                                         "Range: clock=" + clockTime(seek) + "-\r\nScale: 2\r\n", 6s, home.path(), stamps,
                                         seek - 60, now + 60);
        CHECK(fast.playReply.find("RTSP/1.0 200") == 0);
        CHECK_EQUAL("2.000000", dvr::e2e::RawRtspClient::header(fast.playReply, "Scale"));
        REQUIRE CHECK(fast.stamps.size() >= 10u);
        REQUIRE CHECK(fast.stamps.front().has_value() && fast.stamps.back().has_value());
        std::time_t const fastFirst = *fast.stamps.front();
        CHECK(fastFirst >= seek && fastFirst <= seek + 2);
        double const fastWall = double(fast.rtpTimes.back() - fast.rtpTimes.front()) / 90000.0;
        double const fastAdvance = double(*fast.stamps.back() - fastFirst);
        CHECK(fastWall >= 4.0);
        double const ratio = fastAdvance / fastWall;
        if (ratio < 1.6 || ratio > 2.5)
            std::printf("scale 2: stamps advanced %.0f s in %.2f s of RTP time\n", fastAdvance, fastWall);
        CHECK(ratio >= 1.6 && ratio <= 2.5);
        CHECK(!daemon.ended());
    }
}
