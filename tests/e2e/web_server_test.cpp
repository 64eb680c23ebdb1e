// The daemon's web server on loopback, run as the unprivileged user: curl for heads, redirects,
// HEAD, gzip, keep-alive and Basic, openssl s_client over HTTPS, the secrets file kept out of the
// settings dump, a taken port logged with its setting, bad heads that end only their connection, the
// built-in pictures and a camera's live picture as JPEG.
#include "daemon_home.h"
#include "daemon_process.h"
#include "network/tests/local_rtsp_source.h"
#include "protocol_session.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::startedLine;
using dvr::e2e::waitForListener;

namespace {

std::string run(std::string const& command)
{
    return dvr::e2e::shellOutput(command, 30);
}

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// A loopback listener that holds its port while it lives.
class TakenPort {
public:
    TakenPort()
    {
        m_fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd, 1) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin6_port);
    }
    ~TakenPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = -1;
};

// A loopback connection to the port with the raw bytes sent on it, whose reads wait at most 20 s;
// -1 when it cannot connect. The caller closes it.
int sendTo(int port, std::string const& bytes)
{
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    timeval const limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    static_cast<void>(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    return fd;
}

// Raw bytes to the port; true when the server closed without answering them.
bool closedWithoutAnswer(int port, std::string const& bytes)
{
    int const fd = sendTo(port, bytes);
    char c;
    bool const closed = fd >= 0 && ::recv(fd, &c, 1, 0) == 0;
    if (fd >= 0)
        ::close(fd);
    return closed;
}

// The status code of the first answer to the raw bytes on a fresh loopback connection; 0 without one.
int statusOf(int port, std::string const& bytes)
{
    int const fd = sendTo(port, bytes);
    std::string line;
    char c;
    while (fd >= 0 && line.size() < 64 && line.find('\n') == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
        line += c;
    if (fd >= 0)
        ::close(fd);
    return line.size() > 12 ? std::atoi(line.c_str() + 9) : 0;
}

std::string readWhole(std::filesystem::path const& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

SUITE(DaemonWebServer)
{
    TEST(TheWebServerAnswersRealClientsKeepsItsSecretsAndSurvivesBadHeads)
    {
        int const port = dvr::e2e::freeLoopbackPort();
        int const sslPort = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0 && sslPort > 0 && port != sslPort);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000051";
        REQUIRE CHECK(home.writeSettings(
            "adduser alice Op3n-Sesame\n"
            "adddevice httpserver " + server + "\n"
            "set device " + server + " protocols int 3\n"
            "set device " + server + " port int " + std::to_string(port) + "\n"
            "set device " + server + " sslport int " + std::to_string(sslPort) + "\n"));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));
        std::string const base = "http://127.0.0.1:" + std::to_string(port);

        std::string const icon = run("curl -s -i " + base + "/favicon.ico");
        CHECK(contains(icon, "HTTP/1.1 200"));
        CHECK(contains(icon, "Content-Type: image/x-icon"));
        std::string const head = run("curl -s -I " + base + "/favicon.ico");
        CHECK(contains(head, "HTTP/1.1 200"));
        CHECK(contains(head, "Content-Length: "));
        CHECK_EQUAL("302 " + base + "/?redirectUrl=%2flive%3fa%3d1",
                    run("curl -s -o /dev/null -H 'Accept: text/html' -w '%{http_code} %{redirect_url}' '" + base +
                        "/live?a=1'"));
        std::string const statistics = run("curl -s -i --compressed -u alice:Op3n-Sesame " + base + "/statistics");
        CHECK(contains(statistics, "HTTP/1.1 200"));
        CHECK(contains(statistics, "<table>"));
        std::string const qr = run("curl -s -D - --compressed -u alice:Op3n-Sesame '" + base + "/qr/?text=abc'");
        CHECK(contains(qr, "Content-Encoding: gzip"));
        CHECK(contains(qr, "<svg"));
        std::string const twice = run("curl -s -v " + base + "/favicon.ico " + base + "/favicon.ico -o /dev/null -o /dev/null");
        CHECK(contains(twice, "Re-using existing connection"));

        std::string const tls =
            run("sh -c \"printf 'GET /favicon.ico HTTP/1.0\\r\\n\\r\\n' | openssl s_client -quiet -connect 127.0.0.1:" +
                std::to_string(sslPort) + "\"");
        CHECK(contains(tls, "HTTP/1.1 200"));

        // The secrets live owner-only beside the settings, never in the dump.
        std::filesystem::path const keys = home.path() / ".vorelt" / "webserver.keys";
        std::string const secrets = readWhole(keys);
        REQUIRE CHECK(contains(secrets, "digestkey="));
        struct stat status {};
        CHECK(::stat(keys.c_str(), &status) == 0 && (status.st_mode & 0777) == 0600);
        std::string const dump = run("curl -s -u alice:Op3n-Sesame " + base + "/settingdump");
        CHECK(contains(dump, "::DATASTART::"));
        std::string const key = secrets.substr(secrets.find('=') + 1, 12);
        CHECK(!contains(dump, key));

        // curl's Digest login answers the server's challenge.
        CHECK_EQUAL("200", run("curl -s -o /dev/null -w '%{http_code}' --digest -u alice:Op3n-Sesame " + base +
                               "/statistics"));
        // A wrong password gets the challenge again and is logged with the user and the address, never
        // with the password.
        std::string const wrong = run("curl -s -i -u alice:Wr0ng-Guess " + base + "/statistics");
        CHECK(contains(wrong, "HTTP/1.1 401"));
        CHECK(contains(wrong, "WWW-Authenticate: Digest realm="));
        CHECK(daemon.waitForFile(daemon.logFile(), "Failed login of user \"alice\" from 127.0.0.1.", 30s));
        CHECK(!contains(readWhole(daemon.logFile()), "Wr0ng-Guess"));

        CHECK(closedWithoutAnswer(port, "GARBAGE\r\n\r\n"));
        CHECK(closedWithoutAnswer(port, "GET / HTTP/1.1\r\n" + std::string(9000, 'a') + "\r\n\r\n"));
        CHECK(closedWithoutAnswer(sslPort, "GET / HTTP/1.1\r\n\r\n"));
        CHECK(contains(run("curl -s -i " + base + "/favicon.ico"), "HTTP/1.1 200"));
        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }

    // Before its first account the recorder serves its own host the settings page, where that account
    // is made, over HTTP and WebSocket alike (peers of other hosts are refused: the web server's own
    // tests show that with a peer address of this machine's other than loopback).
    TEST(WithoutAccountsTheOwnHostGetsTheSettingsPage)
    {
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000055";
        REQUIRE CHECK(home.writeSettings("adddevice httpserver " + server + "\n"
                                         "set device " + server + " protocols int 1\n"
                                         "set device " + server + " port int " + std::to_string(port) + "\n"));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));
        std::string const upgrade = "GET /websettings HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
        CHECK_EQUAL(101, statusOf(port, upgrade + "\r\n"));
        CHECK_EQUAL(200, statusOf(port, "GET /settings/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // A page of another site gets no settings page of it.
        CHECK(statusOf(port, upgrade + "Origin: http://evil.example\r\n\r\n") != 101);
        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }

    TEST(TheBuiltInPicturesAndACamerasPictureAreServed)
    {
        dvr::testing::LocalRtspSource source("none");
        if (!source.missing().empty()) {
            std::printf("camera picture test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000053";
        std::string const camera = "c0000000-0000-4000-8000-000000000054";
        // The camera keeps no name of its own.
        REQUIRE CHECK(home.writeSettings(
            "adduser alice Op3n-Sesame\n"
            "adddevice httpserver " + server + "\n"
            "set device " + server + " protocols int 1\n"
            "set device " + server + " port int " + std::to_string(port) + "\n" +
            dvr::e2e::localRtspCameraLines({.id = camera, .port = source.port(), .name = ""})));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        REQUIRE CHECK(waitForListener(port, 30s));
        std::string const base = "http://127.0.0.1:" + std::to_string(port);

        // The pages' pictures are the signed built-in files, read at start-up.
        std::string const arrow = run("curl -s -o /dev/null -w '%{http_code} %{content_type} %{size_download}' " + base +
                                      "/images/arrow_left.png");
        CHECK(arrow.rfind("200 image/png ", 0) == 0 && arrow != "200 image/png 0");
        CHECK(contains(run("curl -s -o /dev/null -w '%{http_code}' " + base + "/images/nothing.png"), "404"));

        // The camera's latest picture, scaled as asked, once its stream runs.
        std::filesystem::path const picture = home.path() / "picture.jpg";
        std::string const ask = "curl -s -u alice:Op3n-Sesame -o " + picture.string() + " -w '%{http_code} %{content_type}' '" +
                                base + "/camera/1?width=320&height=240&quality=80'";
        std::string answer;
        for (int attempt = 0; attempt < 40 && answer != "200 image/jpeg"; ++attempt) {
            answer = run(ask);
            if (answer != "200 image/jpeg")
                std::this_thread::sleep_for(500ms);
        }
        CHECK_EQUAL("200 image/jpeg", answer);
        CHECK_EQUAL("mjpeg,320,240\n", run("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " +
                                            picture.string()));
        CHECK(contains(run("curl -s -u alice:Op3n-Sesame " + base + "/camera/2"), "Invalid camera."));
        CHECK(!daemon.ended());
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }

    TEST(APortThatCannotBeBoundIsLoggedWithItsSetting)
    {
        TakenPort taken;
        REQUIRE CHECK(taken.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000052";
        REQUIRE CHECK(home.writeSettings("adddevice httpserver " + server + "\n"
                                         "set device " + server + " protocols int 3\n"
                                         "set device " + server + " port int " + std::to_string(port) + "\n"
                                         "set device " + server + " sslport int " + std::to_string(taken.port()) +
                                         "\n"));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), startedLine, 120s));
        CHECK(daemon.waitForFile(daemon.logFile(),
                                 "cannot listen on port " + std::to_string(taken.port()) + " (setting \"sslport\")", 30s));
        REQUIRE CHECK(waitForListener(port, 30s));
        CHECK(contains(run("curl -s -i http://127.0.0.1:" + std::to_string(port) + "/favicon.ico"), "HTTP/1.1 200"));
        daemon.signal(SIGTERM);
        CHECK(daemon.wait(60s).has_value());
    }
}
