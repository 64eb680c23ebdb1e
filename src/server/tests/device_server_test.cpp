// Tests of the server device and its accepter: admission within the connection limits, the status
// settings, "Disconnect all", the end of a connection with a slow request, a port in use, and the
// LAN discovery answer.
#include "server/server_accepter_thread.h"
#include "server/tests/protocol_client.h"
#include "server/tests/request_fixture.h"
#include "server/tests/server_fixture.h"
#include "testing/eventually.h"
#include "tools/steady_clock.h"

#include "devices/type_registry.h"
#include "network/lan_search_settings.h"
#include "network/search_proof.h"
#include "network/tests/udp_loopback.h"
#include "objects/local_host.h"
#include "runtime/statistic.h"
#include "testing/case_check.h"
#include "testing/heap_bytes.h"
#include "testing/log_capture.h"
#include "testing/loopback_connect.h"
#include "testing/sanitizers.h"

#include <UnitTest++/UnitTestPP.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <thread>

using dvr::testing::eventually;

using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::ServerFixture;

namespace {

// The threads of this process now.
int threadCount()
{
    std::FILE* const status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    int threads = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "Threads: %d", &threads) == 1)
            break;
    std::fclose(status);
    return threads;
}

int connectionCountSetting(ServerFixture& fixture)
{
    return fixture.settings().getI(dvr::US("connectioncount"));
}

TEST_FIXTURE(ServerFixture, ConnectionsAreListedAndRemovedWhenTheyEnd)
{
    REQUIRE CHECK(start());
    CHECK_EQUAL("", settings().getS(dvr::US("connectionlist")).getUTF8());
    {
        ProtocolClient first(port());
        ProtocolClient second(port());
        CHECK(eventually([&] { return connectionCountSetting(*this) == 2; }));
        CHECK_EQUAL("127.0.0.1\n127.0.0.1", settings().getS(dvr::US("connectionlist")).getUTF8());
    }
    CHECK(eventually([&] { return connectionCountSetting(*this) == 0; }));
    CHECK_EQUAL(0u, server.connectionCount());
}

TEST_FIXTURE(ServerFixture, ConnectionsBeyondTheLimitAreRefused)
{
    dvr::testing::LogCapture captured;
    settings().setIn(dvr::US("maxconns"), 1);
    REQUIRE CHECK(start());
    ProtocolClient first(port());
    REQUIRE CHECK(first.login());
    ProtocolClient second(port());
    CHECK(second.closed());
    CHECK(logged(captured, "Connection limit reached, dropping incoming connection"));
    first.sendLine("ping");
    CHECK(first.readLine().has_value());
}

TEST_FIXTURE(ServerFixture, TheMostIdleConnectionMakesRoomWhenAllowed)
{
    dvr::testing::LogCapture captured;
    settings().setIn(dvr::US("maxconns"), 2);
    settings().setIn(dvr::US("dropinactive"), 1);
    REQUIRE CHECK(start());
    ProtocolClient idle(port());
    REQUIRE CHECK(idle.login());
    ProtocolClient active(port());
    REQUIRE CHECK(active.login());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    active.sendLine("ping");
    REQUIRE CHECK(active.readLine().has_value());

    ProtocolClient newcomer(port());
    CHECK(newcomer.login());
    CHECK(idle.closed());
    active.sendLine("ping");
    CHECK(active.readLine().has_value());
    CHECK_EQUAL(2, connectionCountSetting(*this));
    CHECK(logged(captured, "Connection limit reached. Dropping connection from incoming_connection_"));
}

// A newcomer beyond the bound closes the quietest connection without login instead of being refused.
TEST_FIXTURE(ServerFixture, ConnectionsWaitingForLoginAreBounded)
{
    dvr::testing::LogCapture captured;
    settings().setI(dvr::US("maxprelogin"), 1);
    REQUIRE CHECK(start());
    ProtocolClient waiting(port());
    REQUIRE CHECK(eventually([&] { return server.connectionCount() == 1; }));
    ProtocolClient newcomer(port());
    CHECK(waiting.closed());
    // Once the newcomer has logged in, another may wait for its login beside it.
    REQUIRE CHECK(newcomer.login());
    ProtocolClient next(port());
    CHECK(next.login());
    newcomer.sendLine("ping");
    CHECK(newcomer.readLine().has_value());
    CHECK_EQUAL(1u, loggedCount(captured, "Too many connections waiting for login"));
}

// Connections that never log in take turns in their address's share of the bound: they neither
// keep the connections of other addresses out nor close them, and an administrator from their own
// address gets in at once, without waiting for their login time-out.
TEST_FIXTURE(RequestFixture, IdleConnectionsWithoutLoginDoNotKeepAnAdministratorOut)
{
    wxLog::FlushActive(); // what earlier tests' threads logged goes to the earlier target
    dvr::testing::LogCapture captured;
    REQUIRE CHECK(start());
    std::size_t const share = dvrDevice_server::preloginBoundOfOneAddress(64);
    std::vector<int> held;
    for (int i = 0; i < 300; ++i) {
        held.push_back(dvr::testing::connectFrom("127.0.0.2", port()));
        REQUIRE CHECK(held.back() >= 0);
    }
    REQUIRE CHECK(eventually([&] { return server.connectionCount() == share; }));
    std::vector<std::unique_ptr<ProtocolClient>> others;
    for (std::size_t i = 0; i < share - 1; ++i)
        others.push_back(std::make_unique<ProtocolClient>(port()));
    REQUIRE CHECK(eventually([&] { return server.connectionCount() == 2 * share - 1; }));
    ProtocolClient administrator(port());
    CHECK(logIn(administrator, "alice", "s3cret"));
    // The flood from the other address closed none of these.
    for (auto& other : others)
        CHECK(!other->closed(std::chrono::milliseconds(20)));
    CHECK_EQUAL(1u, loggedCount(captured, "Too many connections waiting for login"));
    for (int fd : held)
        ::close(fd);
}

// A client that opens connections as fast as the server takes them, from the administrator's own
// address, and never logs in: the administrator still logs in, each of several times.
TEST_FIXTURE(RequestFixture, AFloodOfConnectionsWithoutLoginLetsAnAdministratorIn)
{
    REQUIRE CHECK(start());
    auto flood = std::make_unique<dvr::testing::ConnectionFlood>("127.0.0.1", port());
    REQUIRE CHECK(eventually([&] { return flood->opened() > 500; }));
    std::vector<double> seconds;
    for (int round = 0; round < 5; ++round) {
        auto const started = std::chrono::steady_clock::now();
        ProtocolClient administrator(port());
        bool const in = logIn(administrator, "alice", "s3cret");
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        CHECK_CASE(std::to_string(round), in);
    }
    int const opened = flood->opened();
    flood.reset();
    std::printf("logins during the flood of %d connections took", opened);
    for (double value : seconds)
        std::printf(" %.3f", value);
    std::printf(" s\n");
}

// Connections that send a byte and never a login hold connection threads only within their
// address's share of the threaded ones: a crowd of them from one address costs a bounded number of
// threads, and an administrator from another address logs in while such a crowd is renewed as fast
// as the server takes it.
TEST_FIXTURE(RequestFixture, ConnectionsThatSentSomethingHoldThreadsBeforeLoginOnlyWithinTheirShare)
{
    if (dvr::testing::threadSanitizerBuild)
        return;
    REQUIRE CHECK(start());
    std::size_t const share = dvrDevice_server::maxThreadedBeforeLogin / dvrDevice_server::preloginShareOfOneAddress;
    int const threadsBefore = threadCount();
    std::vector<int> held;
    for (int i = 0; i < 40; ++i) {
        held.push_back(dvr::testing::connectFrom("127.0.0.2", port()));
        REQUIRE CHECK(held.back() >= 0);
        REQUIRE CHECK_EQUAL(1, static_cast<int>(::send(held.back(), "p", 1, MSG_NOSIGNAL)));
    }
    CHECK(eventually("the share is held", [&] { return server.connectionCount() == share; }));
    int const threadsHeld = threadCount();
    CHECK(threadsHeld - threadsBefore <= static_cast<int>(3 * share));
    for (int fd : held)
        ::close(fd);

    auto flood = std::make_unique<dvr::testing::ConnectionFlood>("127.0.0.2", port(), "p");
    REQUIRE CHECK(eventually([&] { return flood->opened() > 200; }));
    for (int round = 0; round < 3; ++round) {
        ProtocolClient administrator(port());
        CHECK_CASE(std::to_string(round), logIn(administrator, "alice", "s3cret"));
    }
    int const threadsFlooded = threadCount();
    int const opened = flood->opened();
    flood.reset();
    std::printf("threads before %d, with 40 connections that sent a byte %d, during a flood of %d such %d\n",
                threadsBefore, threadsHeld, opened, threadsFlooded);
}

// Each connection that sends a byte starts the connection's threads, which log; a flood of them, one
// after another, must not leave memory behind once they have ended.
TEST_FIXTURE(ServerFixture, ConnectionsThatSentAByteLeaveNoMemoryBehindOnceEnded)
{
    dvr::testing::LogCapture captured;
    REQUIRE CHECK(start());
    auto const settled = [&captured] {
        wxLog::FlushActive(); // lines of other threads wait for the main thread
        captured.clear();
        return static_cast<std::int64_t>(dvr::testing::heapBytesInUse());
    };
    // Rounds of as many connections as one address may hold threads for before login, so that none
    // is closed for another.
    std::size_t const share = dvrDevice_server::maxThreadedBeforeLogin / dvrDevice_server::preloginShareOfOneAddress;
    auto const connectAndLeave = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < share; ++i) {
                int const fd = dvr::testing::connectFrom("127.0.0.2", port());
                REQUIRE CHECK(fd >= 0);
                CHECK_EQUAL(1, static_cast<int>(::send(fd, "p", 1, MSG_NOSIGNAL)));
                ::close(fd);
            }
            REQUIRE CHECK(eventually("the connections end", [&] { return server.connectionCount() == 0; }));
            settled(); // the captured lines stay few
        }
    };
    connectAndLeave(5); // what the server and the framework set up once
    std::int64_t const before = settled();
    constexpr int rounds = 50;
    connectAndLeave(rounds);
    int const connections = rounds * static_cast<int>(share);
    std::int64_t const grown = settled() - before;
    std::printf("the heap grew by %lld bytes over %d connections that sent a byte\n", static_cast<long long>(grown),
                connections);
    CHECK(grown < connections * 256);
}

// The one policy without encryption would leave no way to log in: passwords go only over encrypted
// connections and keys are granted only by a logged-in administrator. The setting refuses it.
TEST_FIXTURE(ServerFixture, APolicyWithoutEncryptionIsRefused)
{
    dvr::testing::LogCapture captured;
    struct Case {
        int value;
        int kept;
    };
    Case const cases[] = {{1, 1}, {2, 1}, {0, 0}, {2, 0}, {3, 0}, {-1, 0}};
    for (Case const& c : cases) {
        settings().setI(dvr::US("encryptionpolicy"), c.value);
        CHECK_CASE_EQUAL(std::to_string(c.value), c.kept, settings().getI(dvr::US("encryptionpolicy")));
    }
    CHECK(logged(captured, "The encryption policy 2 is refused"));
    CHECK_EQUAL(2u, settings().get(dvr::US("encryptionpolicy"))->options.size());
}

TEST_FIXTURE(ServerFixture, LoweringTheLimitClosesTheEarliestConnections)
{
    REQUIRE CHECK(start());
    std::vector<std::unique_ptr<ProtocolClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<ProtocolClient>(port()));
        REQUIRE CHECK(clients.back()->login(static_cast<std::uint32_t>(i + 1)));
    }
    settings().setI(dvr::US("maxconns"), 1);
    CHECK(clients[0]->closed());
    CHECK(clients[1]->closed());
    clients[2]->sendLine("ping");
    CHECK(clients[2]->readLine().has_value());
    CHECK_EQUAL(1, connectionCountSetting(*this));
}

// A request that ignores nothing but its abort flag must not hold the accepter: ending the
// connection aborts it before waiting for it.
TEST_FIXTURE(ServerFixture, DisconnectAllEndsConnectionsWithSlowRequests)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    client.request(5, -1, "slow");
    REQUIRE CHECK(eventually([&] { return log.slowStarted.load() == 1; }));

    settings().setI(dvr::US("disconnectall"), 1);
    CHECK(eventually([&] { return server.connectionCount() == 0; }));
    CHECK_EQUAL(1, log.slowAborted.load());
    CHECK_EQUAL(0, settings().getI(dvr::US("disconnectall")));
    CHECK(client.closed());

    // The accepter goes on taking connections.
    ProtocolClient later(port());
    CHECK(later.login());
}

TEST_FIXTURE(ServerFixture, StoppingTheServerAbortsSlowRequests)
{
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(client.login());
    client.request(5, -1, "slow");
    REQUIRE CHECK(eventually([&] { return log.slowStarted.load() == 1; }));
    server.deinit();
    CHECK_EQUAL(1, log.slowAborted.load());
    CHECK_EQUAL(0, static_cast<int>(dvrDevice_server::serverThreadCount().get()));
    CHECK(client.closed());
}

TEST_FIXTURE(ServerFixture, APortInUseLeavesTheServerNotRunning)
{
    REQUIRE CHECK(start());
    dvr::testing::LogCapture captured;
    ServerFixture second;
    second.settings().setIn(dvr::US("port"), port());
    CHECK(!second.start());
    CHECK(!second.server.isCapturing());
    CHECK(logged(captured, "[SERVER] Bind failed: "));
}

TEST(DiscoveryAnswerTemplate)
{
    struct Case {
        std::int32_t serial;
        char const* name;
        std::int32_t port;
        char const* expected;
    };
    Case const cases[] = {
        {0, "", 0, "DVR 00000000 %08X %08X %08X %08X at 0 is Recorder "},
        {1234, "Front desk", 9191, "DVR 000004D2 %08X %08X %08X %08X at 9191 is Front\\ desk "},
        {987654321, "a\\b", 1, "DVR 3ADE68B1 %08X %08X %08X %08X at 1 is a\\\\b "},
        {-1, "Kühlraum", 9191, "DVR FFFFFFFF %08X %08X %08X %08X at 9191 is Kühlraum "},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.expected, std::string(c.expected),
                         dvrServerAccepterThread::createBroadcastMessage(c.serial, wxString::FromUTF8(c.name), c.port));
}

// Sets the process-wide host number while alive and puts the previous one back.
class HostNumber {
public:
    explicit HostNumber(std::int32_t number) : m_previous(dvr::LocalHost::getNumber())
    {
        dvr::LocalHost::setNumber(number);
    }
    ~HostNumber() { dvr::LocalHost::setNumber(m_previous); }
    HostNumber(HostNumber const&) = delete;
    HostNumber& operator=(HostNumber const&) = delete;

private:
    std::int32_t m_previous;
};

// A searcher that finds this recorder and a link that asks it for its serial number get the same
// number, so a link found again by a later search is recognised by it.
TEST_FIXTURE(ServerFixture, DiscoveryQueriesAreAnsweredWithThePortAndTheLinksSerial)
{
    HostNumber const host(0x5EED1234);
    int const queryPort = dvr::testing::freeUdpPort();
    int const answerPort = dvr::testing::freeUdpPort();
    REQUIRE CHECK(queryPort > 0 && answerPort > 0 && queryPort != answerPort);
    server.setDiscoveryPorts(queryPort, answerPort);
    settings().setIn(dvr::US("broadcastonlan"), 1);
    REQUIRE CHECK(start());
    dvr::testing::LoopbackPeer searcher(answerPort);
    REQUIRE CHECK(searcher.valid());

    searcher.sendTo(queryPort, "hello recorder");
    CHECK(!searcher.receive(std::chrono::milliseconds(1200)).has_value());

    dvr::SearchBlock const challenge{0x12345678u, 0x9ABCDEF0u};
    searcher.sendTo(queryPort, dvr::searchQuery(challenge));
    std::optional<std::string> const datagram = searcher.receive(std::chrono::seconds(5));
    REQUIRE CHECK(datagram.has_value());
    std::optional<dvr::SearchAnswer> const answer = dvr::parseSearchAnswer(*datagram);
    REQUIRE CHECK(answer.has_value());
    CHECK_EQUAL(port(), answer->port);
    CHECK_EQUAL(0x5EED1234u, answer->serial);
    CHECK(dvr::answerProvesChallenge(*answer, challenge, dvr::LanSearchSettings::instance().searchKey()));
    ProtocolClient link(port());
    REQUIRE CHECK(link.request(1, -1, "getserialnumber"));
    std::optional<servertest::Response> const serial = link.readResponse();
    REQUIRE CHECK(serial.has_value());
    CHECK_EQUAL(std::to_string(static_cast<std::int32_t>(answer->serial)) + std::string(1, '\0'), serial->payload);

    // Switched off, queries go unanswered.
    settings().setI(dvr::US("broadcastonlan"), 0);
    searcher.sendTo(queryPort, dvr::searchQuery(challenge));
    CHECK(!searcher.receive(std::chrono::milliseconds(1200)).has_value());
}

} // namespace

namespace {

TEST(TheServerTypeIsRegisteredWithItsCreator)
{
    PeripheralFactory<dvrDevice> const* const type = getDeviceType(dvr::US("server"));
    REQUIRE CHECK(type != nullptr);
    CHECK_EQUAL("Local server", type->displayName.ToStdString());
    CHECK(type->creator != nullptr);
    CHECK_EQUAL(1398, getDeviceTypeId(dvr::US("server")));
}

} // namespace
