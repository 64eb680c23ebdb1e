// The daemon's RTSP server under load on loopback: SETUP floods of a login without camera rights and
// of one with them, and a flood of connections that never log in while an administrator logs in;
// the daemon's threads and memory read from /proc before, during and after, printed for the record.
// Rendered sizes of 0, 1, -2 and 8000 give streams that a real player decodes. SIGTERM during a
// flood ends the daemon within its bound.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"
#include "rtsp_raw_client.h"

#include "network/tests/local_rtsp_source.h"
#include "rtsp/authentication_database.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;
using dvr::e2e::RawRtspClient;

namespace {

std::string const password = "Op3n-Sesame";

// Threads the daemon may start and end of its own while a flood runs (a camera's reconnection, the
// store's work); a flood that cost threads would cost hundreds.
constexpr long threadSlack = 8;

using Usage = dvr::e2e::ProcessUsage;
using dvr::e2e::usageOf;

void report(char const* when, Usage const& usage)
{
    std::printf("RTSP server load: %-32s threads %4ld, RSS %7ld KiB\n", when, usage.threads, usage.rssKiB);
    std::fflush(stdout);
}

// One connection of a login: a DESCRIBE without credentials fetches the challenge, every later
// request answers it.
class Login {
public:
    Login(int port, std::string user, std::string const& url) : m_client(port), m_user(std::move(user))
    {
        std::string const challenge = m_client.request("DESCRIBE", url);
        std::size_t const at = challenge.find("nonce=\"");
        if (at != std::string::npos)
            m_nonce = challenge.substr(at + 7, challenge.find('"', at + 7) - at - 7);
    }
    bool ready() const { return m_client.connected() && !m_nonce.empty(); }

    std::string request(std::string const& method, std::string const& url, std::string const& headers = {})
    {
        using rtsp::AuthenticationDatabase;
        std::string const ha1 = AuthenticationDatabase::md5Hex(m_user + ":" + rtsp::defaultRealm + ":" + password);
        std::string const response = AuthenticationDatabase::md5Hex(ha1 + ":" + m_nonce + ":" +
                                                                    AuthenticationDatabase::md5Hex(method + ":" + url));
        return m_client.request(method, url,
                                "Authorization: Digest username=\"" + m_user + "\", realm=\"" + rtsp::defaultRealm +
                                    "\", nonce=\"" + m_nonce + "\", uri=\"" + url + "\", response=\"" + response +
                                    "\"\r\n" + headers);
    }
    std::string setupUdp(std::string const& url, int clientPort)
    {
        return request("SETUP", url,
                       "Transport: RTP/AVP;unicast;client_port=" + std::to_string(clientPort) + "-" +
                           std::to_string(clientPort + 1) + "\r\n");
    }

private:
    RawRtspClient m_client;
    std::string const m_user;
    std::string m_nonce;
};

bool startsWith(std::string const& text, std::string const& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Opens loopback connections to the port as fast as it can, keeping the newest 300 open, until
// stopped; half of them send the start of a request head and nothing more.
class ConnectionFlood {
public:
    explicit ConnectionFlood(int port)
        : m_thread([this, port] {
              std::vector<int> held;
              while (!m_stop) {
                  int const socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                  sockaddr_in address{};
                  address.sin_family = AF_INET;
                  address.sin_port = htons(static_cast<std::uint16_t>(port));
                  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                  if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                      if (socket >= 0)
                          ::close(socket);
                      continue;
                  }
                  if (held.size() % 2 == 0)
                      ::send(socket, "DESCRIBE rtsp://127.0.0.1/x RTSP/1.0\r\n", 38, MSG_NOSIGNAL);
                  held.push_back(socket);
                  ++m_opened;
                  if (held.size() > 300) {
                      ::close(held.front());
                      held.erase(held.begin());
                  }
              }
              for (int socket : held)
                  ::close(socket);
          })
    {
    }
    ~ConnectionFlood() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    long opened() const { return m_opened; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_opened{0};
    std::thread m_thread;
};

} // namespace

SUITE(DaemonRtspServerLoad)
{
    TEST(TheRtspServerStaysBoundedUnderFloodsAndEndsOnSigterm)
    {
        dvr::testing::LocalRtspSource source("none", 0, "admin", "secret", false, 400);
        if (!source.missing().empty()) {
            std::printf("RTSP server load test skipped: %s\n", source.missing().c_str());
            return;
        }
        REQUIRE CHECK(source.port() > 0);
        int const port = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(port > 0);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000051";
        std::string const camera = "c0000000-0000-4000-8000-000000000052";
        REQUIRE CHECK(
            home.writeSettings(dvr::e2e::rtspServerWithLoginsLines(password, server, port, camera, source.port())));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(port, 30s));
        std::string const base = "rtsp://127.0.0.1:" + std::to_string(port) + "/";
        auto const asUser = [&](std::string const& user, std::string const& parameters) {
            return "rtsp://" + user + ":" + password + "@127.0.0.1:" + std::to_string(port) + "/" + camera + "?" +
                   parameters;
        };
        // The camera streams before the floods begin.
        std::string const probed = dvr::e2e::probeUntilCodec(asUser("carol", "live=true"), "h264", 60);
        REQUIRE CHECK_EQUAL("h264\n", probed);

        // Rendered sizes: below 2 is no size (the camera's own), 8000 is bounded by the camera's own
        // 320 x 240; each stream sends pictures that ffmpeg decodes.
        struct SizeCase {
            char const* parameters;
            char const* size;
        } const sizes[] = {{"width=0&height=0", "320,240"},
                           {"width=1&height=1", "320,240"},
                           {"width=-2&height=-2", "320,240"},
                           {"width=8000&height=8000", "320,240"}};
        for (auto const& c : sizes) {
            std::string const url = asUser("carol", std::string("fps=5&") + c.parameters);
            std::string const frames = dvr::e2e::shellOutput(
                "ffmpeg -nostdin -v error -rtsp_transport tcp -i \"" + url + "\" -frames:v 3 -f framemd5 -", 60);
            CHECK_CASE_EQUAL(c.parameters, true, frames.find("\n0,") != std::string::npos || startsWith(frames, "0,"));
            std::string const probedSize = dvr::e2e::shellOutput(
                "ffmpeg -nostdin -v error -rtsp_transport tcp -i \"" + url +
                    "\" -frames:v 1 -f image2pipe -c:v ppm - 2>/dev/null | head -c 20 | head -n 2 | tail -n 1",
                60);
            CHECK_CASE_EQUAL(c.parameters, std::string(c.size), [&] {
                std::string text = probedSize;
                while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                    text.pop_back();
                for (char& ch : text)
                    if (ch == ' ')
                        ch = ',';
                return text;
            }());
        }

        // The memory a sanitizer build holds back grows with the rendered streams above; the floods
        // are measured from here.
        Usage const before = usageOf(daemon.pid());
        report("before the floods", before);

        // A login without the camera's right: every SETUP is refused before anything is built for it.
        std::string const rendered = base + camera + "?fps=5";
        {
            std::vector<std::unique_ptr<Login>> logins;
            int refused = 0;
            for (int connection = 0; connection < 30; ++connection) {
                logins.push_back(std::make_unique<Login>(port, "bob", rendered));
                REQUIRE CHECK(logins.back()->ready());
                for (int setup = 0; setup < 10; ++setup)
                    refused +=
                        startsWith(logins.back()->setupUdp(rendered + "/track1", 41000 + 2 * setup), "RTSP/1.0 404")
                            ? 1
                            : 0;
            }
            CHECK_EQUAL(300, refused);
            Usage const during = usageOf(daemon.pid());
            report("during 300 refused SETUPs", during);
            CHECK(during.threads <= before.threads + threadSlack);
        }

        // A login with every camera: rendered streams with a view of their own are few per login;
        // the rest is refused with 453, and threads stay bounded.
        {
            std::vector<std::unique_ptr<Login>> logins;
            int accepted = 0;
            int refused = 0;
            for (int connection = 0; connection < 20; ++connection) {
                logins.push_back(std::make_unique<Login>(port, "carol", rendered));
                REQUIRE CHECK(logins.back()->ready());
                for (int setup = 0; setup < 4; ++setup) {
                    std::string const answer = logins.back()->setupUdp(rendered + "/track1", 42000 + 2 * setup);
                    accepted += startsWith(answer, "RTSP/1.0 200") ? 1 : 0;
                    refused += startsWith(answer, "RTSP/1.0 453") ? 1 : 0;
                }
            }
            CHECK_EQUAL(4, accepted);
            CHECK_EQUAL(76, refused);
            Usage const during = usageOf(daemon.pid());
            report("during 80 SETUPs of one login", during);
            CHECK(during.threads <= before.threads + 4 * 4 + threadSlack);
            CHECK(during.rssKiB <= before.rssKiB + 150 * 1024);
        }
        // Their sessions ended with their connections; the views' threads are gone soon after.
        CHECK(dvr::testing::eventually(
            "the streams' threads to end",
            [&] { return usageOf(daemon.pid()).threads <= before.threads + threadSlack; }, 60s));
        report("after the SETUP floods", usageOf(daemon.pid()));

        // Connections that never log in, from one address as fast as a client can open them, while
        // an administrator connects and logs in: answered within 2 s every time.
        {
            ConnectionFlood flood(port);
            CHECK(dvr::testing::eventually([&] { return flood.opened() > 500; }, 60s));
            long slowest = 0;
            for (int round = 0; round < 10; ++round) {
                auto const started = std::chrono::steady_clock::now();
                Login admin(port, "alice", base + camera);
                std::string const described = admin.ready() ? admin.request("DESCRIBE", base + camera) : std::string();
                long const took = static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                        .count());
                slowest = std::max(slowest, took);
                CHECK_CASE_EQUAL(round, true, startsWith(described, "RTSP/1.0 200 OK"));
                CHECK_CASE_EQUAL(round, true, took < 2000);
            }
            Usage const during = usageOf(daemon.pid());
            std::printf("RTSP server load: %ld connections opened, slowest administrator login %ld ms\n",
                        flood.opened(), slowest);
            report("during the connection flood", during);
            CHECK(during.threads <= before.threads + threadSlack);
            CHECK(during.rssKiB <= before.rssKiB + 150 * 1024);

            // SIGTERM while the flood goes on and a login holds sessions over UDP.
            Login carolLogin(port, "carol", rendered);
            REQUIRE CHECK(carolLogin.ready());
            std::string const setup = carolLogin.setupUdp(rendered + "/track1", 43000);
            CHECK(startsWith(setup, "RTSP/1.0 200"));
            // Her session is hers: another login, the administrator's included, naming it gets 454.
            std::string session = RawRtspClient::header(setup, "Session");
            session = session.substr(0, session.find(';'));
            for (char const* user : {"alice", "bob"}) {
                Login other(port, user, rendered);
                for (char const* method : {"TEARDOWN", "PLAY"})
                    CHECK_CASE_EQUAL(
                        std::string(user) + " " + method, true,
                        startsWith(other.request(method, rendered, "Session: " + session + "\r\n"), "RTSP/1.0 454"));
            }
            CHECK(startsWith(carolLogin.request("GET_PARAMETER", rendered, "Session: " + session + "\r\n"),
                             "RTSP/1.0 200"));
            auto const signalled = std::chrono::steady_clock::now();
            daemon.signal(SIGTERM);
            std::optional<int> const status = daemon.wait(60s);
            CHECK(status.has_value());
            std::printf("RTSP server load: SIGTERM during the flood ended the daemon after %ld ms\n",
                        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - signalled)
                                              .count()));
        }
    }
}
