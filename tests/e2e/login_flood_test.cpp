// The daemon's recorder protocol server and web server under floods of connections that never log
// in, from one loopback address: connections held without a byte and connections that send the start
// of a request (a line, a request head, a TLS handshake) and no more. Meanwhile an administrator from
// another loopback address logs in, every time within a bound; the daemon's threads and memory read
// from /proc before, during and after are printed for the record.
#include "daemon_home.h"
#include "daemon_process.h"
#include "protocol_session.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/loopback_connect.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using dvr::e2e::DaemonProcess;

// Named, not anonymous: the unity build joins this file with others that have helpers of these names.
namespace login_flood {

std::string const password = "Op3n-Sesame";
// What one login may take while a flood runs, the connection and the TLS handshake included: a bound
// on being let in at all (the floods kept administrators out for minutes), not a measure of speed,
// which the soak bench takes: generous for a sanitizer build on two cores busy with other tests, and
// never below several times the slowest login without a flood, which such a machine may itself take
// seconds for; the times themselves are printed beside those without a flood.
constexpr long loginBoundMs = 30000;
constexpr long loginBoundTimesAlone = 8;
// Threads the daemon may start of its own while a flood runs (the scheduler's pool, a camera's
// reconnection); a flood that held threads per connection would cost hundreds.
constexpr long threadSlack = 16;
// Of the connections that sent something, those that hold threads or tasks before their login: the
// recorder protocol's threaded share of one address (three threads each), the web server's tasks of
// one address without a whole first head (a worker each, twice: the plain and the encrypted port).
constexpr long protocolFloodThreads = 8 * 3;
constexpr long webFloodThreads = 2 * 8;

using Usage = dvr::e2e::ProcessUsage;
using dvr::e2e::usageOf;

void report(char const* server, char const* when, Usage const& usage)
{
    std::printf("login flood: %-16s %-24s threads %4ld, RSS %7ld KiB\n", server, when, usage.threads, usage.rssKiB);
    std::fflush(stdout);
}

// Floods from 127.0.0.2, one held connection stream and one for each greeting, while alive.
class Floods {
public:
    Floods(std::vector<std::pair<int, std::string>> const& targets)
    {
        for (auto const& [port, greeting] : targets)
            m_floods.push_back(std::make_unique<dvr::testing::ConnectionFlood>("127.0.0.2", port, greeting, 300));
    }
    int opened() const
    {
        int total = 0;
        for (auto const& flood : m_floods)
            total += flood->opened();
        return total;
    }
    bool eachOpened(int count) const
    {
        return std::all_of(m_floods.begin(), m_floods.end(),
                           [count](auto const& flood) { return flood->opened() > count; });
    }

private:
    std::vector<std::unique_ptr<dvr::testing::ConnectionFlood>> m_floods;
};

// Runs the floods and times rounds of the login; each must succeed within its bound. The daemon's
// use is checked against before during the flood and once the flood has gone.
void floodWhileLoggingIn(char const* server, DaemonProcess& daemon,
                         std::vector<std::pair<int, std::string>> const& targets, long floodThreads,
                         std::function<bool()> const& login)
{
    auto const timed = [&](std::vector<long>& took) {
        auto const started = std::chrono::steady_clock::now();
        bool const in = login();
        took.push_back(static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
        return in;
    };
    std::vector<long> alone;
    for (int round = 0; round < 3; ++round)
        CHECK_CASE_EQUAL(std::string(server) + " alone " + std::to_string(round), true, timed(alone));
    long const boundMs = std::max(loginBoundMs, loginBoundTimesAlone * *std::max_element(alone.begin(), alone.end()));
    Usage const before = usageOf(daemon.pid());
    report(server, "before the flood", before);
    std::vector<long> took;
    Usage during;
    int opened = 0;
    {
        Floods floods(targets);
        REQUIRE CHECK(dvr::testing::eventually(
            "the floods run", [&] { return floods.eachOpened(300); }, 30s));
        for (int round = 0; round < 5; ++round) {
            bool const in = timed(took);
            CHECK_CASE_EQUAL(std::string(server) + " " + std::to_string(round), true, in);
            CHECK_CASE_EQUAL(std::string(server) + " " + std::to_string(round), true, took.back() < boundMs);
        }
        during = usageOf(daemon.pid());
        opened = floods.opened();
    }
    std::printf("login flood: %-16s logins without a flood took", server);
    for (long ms : alone)
        std::printf(" %ld", ms);
    std::printf(" ms, during a flood of %d connections", opened);
    for (long ms : took)
        std::printf(" %ld", ms);
    std::printf(" ms\n");
    report(server, "during the flood", during);
    CHECK(during.threads <= before.threads + floodThreads + threadSlack);
    CHECK(during.rssKiB <= before.rssKiB + 100 * 1024);
    CHECK(dvr::testing::eventually(
        "the flood's threads end", [&] { return usageOf(daemon.pid()).threads <= before.threads + threadSlack; }, 30s));
    report(server, "after the flood", usageOf(daemon.pid()));
}

} // namespace login_flood

using login_flood::floodWhileLoggingIn;

SUITE(DaemonLoginFlood)
{
    TEST(AnAdministratorLogsInPromptlyWhileEachServerIsFloodedBeforeLogin)
    {
        int const protocolPort = dvr::e2e::freeLoopbackPort();
        int const webPort = dvr::e2e::freeLoopbackPort();
        int const sslPort = dvr::e2e::freeLoopbackPort();
        REQUIRE CHECK(protocolPort > 0 && webPort > 0 && sslPort > 0);
        REQUIRE CHECK(protocolPort != webPort && webPort != sslPort && protocolPort != sslPort);
        dvr::e2e::DaemonHome home;
        std::string const server = "c0000000-0000-4000-8000-000000000061";
        std::string const web = "c0000000-0000-4000-8000-000000000062";
        REQUIRE CHECK(home.writeSettings("adduser alice " + login_flood::password + "\n" +
                                         dvr::e2e::recordingSpaceLines() + "adddevice server " + server +
                                         "\n"
                                         "set device " +
                                         server + " port int " + std::to_string(protocolPort) +
                                         "\n"
                                         "set device " +
                                         server +
                                         " broadcastonlan int 0\n"
                                         "adddevice httpserver " +
                                         web +
                                         "\n"
                                         "set device " +
                                         web +
                                         " protocols int 3\n"
                                         "set device " +
                                         web + " port int " + std::to_string(webPort) +
                                         "\n"
                                         "set device " +
                                         web + " sslport int " + std::to_string(sslPort) + "\n"));
        DaemonProcess daemon(home.arguments(), home.options());
        REQUIRE CHECK(daemon.started());
        REQUIRE CHECK(daemon.waitForFile(daemon.logFile(), dvr::e2e::startedLine, 120s));
        REQUIRE CHECK(dvr::e2e::waitForListener(protocolPort, 30s));
        REQUIRE CHECK(dvr::e2e::waitForListener(webPort, 30s));
        REQUIRE CHECK(dvr::e2e::waitForListener(sslPort, 30s));

        floodWhileLoggingIn("recorder protocol", daemon, {{protocolPort, ""}, {protocolPort, "p"}},
                            login_flood::protocolFloodThreads, [&] {
                                servertest::ProtocolClient administrator(protocolPort);
                                return dvr::e2e::encrypt(administrator) &&
                                       dvr::e2e::passwordLogin(administrator, "alice", login_flood::password) ==
                                           std::string("login successful", 17);
                            });

        std::string const curl =
            "curl -s -o /dev/null -w '%{http_code}' --max-time 10 -u alice:" + login_flood::password + " ";
        floodWhileLoggingIn(
            "web server", daemon,
            {{webPort, ""}, {webPort, "GET / HTTP/1.1\r\n"}, {sslPort, ""}, {sslPort, "\x16\x03\x01"}},
            login_flood::webFloodThreads, [&] {
                return dvr::e2e::shellOutput(curl + "http://127.0.0.1:" + std::to_string(webPort) + "/statistics",
                                             20) == "200" &&
                       dvr::e2e::shellOutput(curl + "-k https://127.0.0.1:" + std::to_string(sslPort) + "/statistics",
                                             20) == "200";
            });
    }
}
