// The daemon's protocol server spoken to by a scripted client on loopback: the server device and a
// camera behind a Digest login (the local GStreamer source) come from the settings file as a user
// writes them. What a connection may do before login and in the clear, the password login over TLS,
// the camera list without secrets, live frames passed through, and lines over the bounds, which close
// only their own connection while the daemon serves the others.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "server/tests/protocol_client.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "network/tests/local_rtsp_source.h"

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::ask;
using dvr::e2e::encrypt;
using dvr::e2e::passwordLogin;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;
using servertest::ProtocolClient;
using servertest::Response;

namespace {

std::string const userPassword = "Op3n-Sesame";
std::string const cameraPassword = "pa:ss@w/rd";

// The scrambled camera password the daemon saved in its settings file; empty when none is there.
std::string savedCameraPassword(std::filesystem::path const& settingsFile, std::string const& uuid)
{
    std::string const prefix = "set camera " + uuid + " password string ";
    std::ifstream in(settingsFile);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix))
            return line.substr(prefix.size());
    return {};
}

// One live frame of a "getvideo" response: the header line "<codec> <width> <height> <bytes>" and
// that many bytes (the picture, then the 198-byte motion grid). The reason when it is not that.
std::string checkFrame(std::string const& payload)
{
    std::size_t const end = payload.find("\r\n");
    if (end == std::string::npos)
        return "no header line";
    char codec[8] = {};
    unsigned width = 0;
    unsigned height = 0;
    unsigned long bytes = 0;
    std::string const header = payload.substr(0, end);
    if (std::sscanf(header.c_str(), "%7s %u %u %lu", codec, &width, &height, &bytes) != 4)
        return "a header that does not parse: " + header;
    if (std::string(codec) != "H264")
        return "codec " + std::string(codec);
    if (bytes <= 198 || end + 2 + bytes != payload.size())
        return "a frame of " + std::to_string(payload.size() - end - 2) + " bytes under the header " + header;
    return {};
}

} // namespace

SUITE(DaemonProtocol)
{
    TEST(AScriptedClientLogsInListsCamerasAndReadsLiveFramesAndBadLinesCloseOnlyTheirConnection)
    {
        dvr::testing::LocalRtspSource source("digest", 0, "admin", cameraPassword);
        if (!source.missing().empty()) {
            std::printf("Daemon protocol test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);

        dvr::e2e::DaemonHome home;
        std::filesystem::path const settingsFile = home.settingsFile();
        // The first account is the administrator; the server answers on the port, without LAN discovery.
        std::string const server = "c0000000-0000-4000-8000-000000000031";
        std::string const camera = "c0000000-0000-4000-8000-000000000032";
        REQUIRE CHECK(home.writeSettings(
            "adduser alice " + userPassword + "\n" + dvr::e2e::recordingSpaceLines() + "adddevice server " + server +
            "\n"
            "set device " + server + " port int " + std::to_string(port) + "\n"
            "set device " + server + " broadcastonlan int 0\n" +
            dvr::e2e::localRtspCameraLines(
                {.id = camera, .port = source.port(), .user = "admin", .password = cameraPassword})));

        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));

        // Before login: the handshake set is answered, everything else refused with the connection
        // kept; a password login in the clear is refused.
        ProtocolClient clear(port);
        REQUIRE CHECK(clear.connected());
        CHECK(ask(clear, 2, "versioninfo").starts_with("5 "));
        CHECK(clear.request(3, -1, "listcameras"));
        CHECK_EQUAL("403 Login required", clear.readLine().value_or("none"));
        CHECK_EQUAL(std::string("login failed", 13), passwordLogin(clear, "alice", userPassword));
        CHECK(clear.request(4, -1, "getvideo 0"));
        CHECK_EQUAL("403 Login required", clear.readLine().value_or("none"));
        CHECK(clear.sendLine("ping"));
        CHECK(clear.readLine().value_or("none").starts_with("100 pong "));

        // Over TLS the password decides.
        {
            ProtocolClient wrong(port);
            REQUIRE CHECK(encrypt(wrong));
            CHECK_EQUAL(std::string("login failed", 13), passwordLogin(wrong, "alice", "wrong"));
        }
        ProtocolClient client(port);
        REQUIRE CHECK(encrypt(client));
        REQUIRE CHECK_EQUAL(std::string("login successful", 17), passwordLogin(client, "alice", userPassword));

        // The camera list carries the camera's settings, its user name among them, but no secret.
        std::string const cameras = ask(client, 5, "listcameras");
        std::string const objects = ask(client, 6, "listobjects t=all");
        CHECK(cameras.starts_with("1\r\n"));
        CHECK(cameras.find("set camera tmpID name string Gate\n") != std::string::npos);
        CHECK(cameras.find("set camera tmpID user string admin\n") != std::string::npos);

        // Live frames of the listed camera, passed through as the camera sent them.
        REQUIRE CHECK(client.request(7, 0, "getvideo 0"));
        int frames = 0;
        auto const deadline = std::chrono::steady_clock::now() + 60s;
        while (frames < 10 && std::chrono::steady_clock::now() < deadline) {
            std::optional<Response> const answer = client.readResponse(20s);
            REQUIRE CHECK(answer.has_value());
            CHECK_EQUAL(7u, answer->id);
            std::string const fault = checkFrame(answer->payload);
            CHECK_EQUAL("", fault);
            ++frames;
        }
        CHECK_EQUAL(10, frames);

        // Lines over the bounds close their own connection; the others go on.
        struct Case {
            char const* name;
            std::string bytes;
        };
        Case const cases[] = {
            {"a line of over 1 MiB", std::string(1024 * 1024 + 4096, 'x')},
            {"a request without numbers", "request one two three\r\n"},
            {"a request of 64 GiB", "request 8 -1 68719476736\r\n"},
        };
        std::uint32_t pingId = 20;
        for (Case const& c : cases) {
            ProtocolClient bad(port);
            REQUIRE CHECK(bad.connected());
            bad.sendRaw(c.bytes);
            CHECK_CASE(c.name, bad.closed(60s));
            ++pingId;
            CHECK_CASE(c.name, clear.request(pingId, -1, "ping"));
            CHECK_CASE(c.name, clear.readResponse().value_or(Response{}).id == pingId);
        }
        // The logged-in connection ends its live request and still answers; the frames sent meanwhile
        // come first.
        CHECK(client.sendLine("delrequest 7"));
        CHECK(client.request(10, -1, "ping"));
        bool pong = false;
        auto const pongDeadline = std::chrono::steady_clock::now() + 60s;
        while (!pong && std::chrono::steady_clock::now() < pongDeadline) {
            std::optional<Response> const answer = client.readResponse();
            REQUIRE CHECK(answer.has_value());
            pong = answer->id == 10;
        }
        CHECK(pong);
        CHECK(!daemon.ended());

        daemon.signal(SIGTERM);
        CHECK_EQUAL(1, daemon.wait(120s).value_or(-1));
        std::string const log = dvr::e2e::readFile(daemon.logFile());
        CHECK(log.find("Line too long from client") != std::string::npos);
        CHECK(log.find("Request of 68719476736 bytes from client") != std::string::npos);

        // The password in clear and in the scrambled form the daemon saved is in neither list.
        std::string const saved = savedCameraPassword(settingsFile, camera);
        CHECK(!saved.empty());
        for (std::string const& text : {cameras, objects}) {
            CHECK(text.find(" password ") == std::string::npos);
            CHECK(text.find(cameraPassword) == std::string::npos);
            CHECK(saved.empty() || text.find(saved) == std::string::npos);
        }
    }
}
