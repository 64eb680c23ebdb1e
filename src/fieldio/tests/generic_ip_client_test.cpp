// The generic TCP client device against a python listener and a port that refuses: status texts,
// the connection-failure error on the test's clock, reconnects and "enable".
#include "fieldio/generic_ip_client.h"
#include "fieldio/generic_ip_client_connector.h"

#include "devices/device_services.h"
#include "fieldio/tests/fieldio_fixture.h"
#include "fieldio/tests/python_peer.h"
#include "objects/setting_set.h"
#include "testing/eventually.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

using dvr::testing::eventually;
using fieldio_test::setLine;

namespace {

// Smallest concrete form of the device: it supplies a type name and counts the openings. It names
// dvrObject in its own initializer list because that is a virtual base, which the most derived
// class has to construct. The services must be installed before one is made, since the constructor
// asks them for the core.
class Client : public dvr::Device_genericIPClient {
public:
    Client() : dvrObject(dvr::deviceServices().core()) {}
    // deinit() is called here, while the overrides and the counter still exist; in a base
    // destructor a virtual call would no longer reach this class.
    ~Client() override { deinit(); }
    dvr::UString getType() const override { return dvr::US("testclient"); }
    void onConnectionOpened() override { ++opened; }

    // Atomic, so that a test can poll the count while a scheduler worker raises it.
    std::atomic<int> opened = 0;
};

// A loopback port on which nothing listens: connections to it are refused.
class RefusingPort {
public:
    // Binds to port 0, so the system picks a free port, and reads the choice back with
    // getsockname. listen() is not called, so a connection attempt is refused. The socket stays
    // open for the object's lifetime to keep the number from going to another program.
    RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        // The port comes back in network byte order; the "port" setting wants the plain number.
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(m_fd); }
    RefusingPort(RefusingPort const&) = delete;
    RefusingPort& operator=(RefusingPort const&) = delete;
    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

// The client is started in the constructor body, after all members exist, so its first attempt
// runs without a host or port.
struct ClientFixture {
    ClientFixture() { client.init(); }

    // Lets the next attempt come due.
    void nextAttempt()
    {
        // The division turns the interval into whole seconds, and the extra 1 in the smaller unit
        // carries the clock just past the due time instead of exactly onto it.
        clock.advance(dvrTime(dvr::Device_genericIPClient::sc_attemptInterval / 1000, 1));
        // Moving a fixed clock by hand wakes no one: the scheduler has to be told to look at its
        // due times again.
        scheduler.get()->wakeUp();
    }
    dvr::UString state() const { return client.getSettingSet()->getS(dvr::US("connectionstate")); }
    void set(std::string const& setting, std::string const& value, bool text = false)
    {
        client.handleCommand(setLine(client.getName(), setting, value, text));
    }
    dvrSharedObject<dvr::Error> error() const
    {
        return errors.error(dvr::Device_genericIPClient_connector::errorId(client.getName()));
    }

    // The order of the members matters. The clock is fixed before anything reads the time, the
    // scheduler exists before the core that gets its pointer, and the client comes last, so it is
    // destroyed first, while all it uses is still there.
    dvr::FixedClock clock{dvrTime(1'000'000, 0)};
    fieldio_test::Scheduler scheduler;
    dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const core{scheduler.get()};
    dvr::Installed<dvr::DeviceServices, fieldio_test::QueuedCommands> services;
    fieldio_test::ProcessErrors errors;
    Client client;
};

} // namespace

SUITE(GenericIPClient)
{
    // Uses no ClientFixture, because that calls init() and the state before it is the subject
    // here.
    TEST(ANewClientIsBrokenWithoutStatusUntilItStarts)
    {
        fieldio_test::Scheduler scheduler;
        dvr::Installed<dvr::CoreServices, objects_fixture::SchedulerFake> const core{scheduler.get()};
        dvr::Installed<dvr::DeviceServices, fieldio_test::QueuedCommands> const services;
        Client client;
        CHECK(client.isBroken());
        CHECK(!client.isCapturing());
        CHECK(client.getSettingSet()->getS(dvr::US("connectionstate")).empty());
        CHECK(!client.getConnection());
        CHECK(client.checkForAbort());
        CHECK_EQUAL(1, client.getSettingSet()->getI(dvr::US("enable")));
        CHECK_EQUAL(10, client.getSettingSet()->getI(dvr::US("connectionfailuretimeout")));
    }

    TEST_FIXTURE(ClientFixture, WithoutHostItIsDisconnectedAndNeverRaisesTheError)
    {
        // Waiting for the first status also makes sure the start-up attempt is over before the
        // settings change.
        CHECK(eventually([&] { return state() == dvr::US("Disconnected"); }));
        set("connectionfailuretimeout", "0");
        // With time-out 0 a refused connection would raise the error by the second attempt, so
        // three rounds show that a missing host does not count as a failure.
        for (int i = 0; i < 3; ++i)
            nextAttempt();
        CHECK(eventually([&] { return state() == dvr::US("Disconnected"); }));
        CHECK(!error());
        CHECK(client.isBroken());
    }

    // Only the port changes between the failing and the working half. The default time-out of 10
    // applies and is counted from the first refusal, not from init().
    TEST_FIXTURE(ClientFixture, RefusedAttemptsRaiseTheErrorOnceAfterTheTimeoutAndAConnectionResolvesIt)
    {
        RefusingPort refusing;
        set("port", std::to_string(refusing.port()));
        set("host", "127.0.0.1", true);
        // The first attempt was made before the address was set; the next one is refused.
        nextAttempt();
        CHECK(eventually([&] { return state() == dvr::US("Connection failed"); }));
        // The first refusal only starts the count: no time has passed since it.
        CHECK(!error());
        // Ten seconds are not more than the time-out, the next attempt after them is.
        clock.advance(dvrTime(5, 0));
        nextAttempt();
        // The error is listed before its properties are filled in: wait for its description.
        CHECK(eventually([&] { return error() && error()->description.getValue() == dvr::US("Connection failure"); }));
        CHECK(!error()->resolved.getValue());
        CHECK(client.isBroken());

        // The python peer takes over from the refusing port; the host stays the same.
        fieldio_test::PythonPeer peer("tcp_peer.py");
        REQUIRE CHECK(peer.port() > 0);
        set("port", std::to_string(peer.port()));
        nextAttempt();
        CHECK(eventually([&] { return state() == dvr::US("Ok"); }));
        CHECK(eventually([&] { return error()->resolved.getValue(); }));
        CHECK(!client.isBroken());
        CHECK(!client.checkForAbort());
        CHECK_EQUAL(1, client.opened.load());
        CHECK(static_cast<bool>(client.getConnection()));
        // In the peer's answer the first number goes up with each connection and the second with
        // each one that ended: "1 0" is one connection, still open.
        CHECK(eventually([&] { return peer.ask("count") == "count 1 0"; }));
    }

    TEST_FIXTURE(ClientFixture, WithTimeoutZeroTheErrorComesAtTheFirstCheckAfterTheClockMoved)
    {
        RefusingPort refusing;
        set("connectionfailuretimeout", "0");
        set("port", std::to_string(refusing.port()));
        set("host", "127.0.0.1", true);
        nextAttempt();
        CHECK(eventually([&] { return state() == dvr::US("Connection failed"); }));
        // Zero does not mean at once: the time since the first refusal must be more than 0, and
        // the clock stands still until the next nextAttempt().
        CHECK(!error());
        nextAttempt();
        CHECK(eventually([&] { return static_cast<bool>(error()); }));
        // Turned off, the error stays raised.
        set("erroronconnectionfailure", "0");
        CHECK(!error()->resolved.getValue());
    }

    TEST_FIXTURE(ClientFixture, AfterAConnectionNoAttemptsRunUntilAReconnect)
    {
        fieldio_test::PythonPeer peer("tcp_peer.py");
        REQUIRE CHECK(peer.port() > 0);
        set("port", std::to_string(peer.port()));
        set("host", "127.0.0.1", true);
        nextAttempt();
        CHECK(eventually([&] { return state() == dvr::US("Ok"); }));

        // The peer closing is not noticed by the device itself.
        CHECK(eventually([&] { return peer.ask("count") == "count 1 0"; }));
        CHECK_EQUAL("closed", peer.ask("close"));
        // Three intervals go by; had an attempt run, the peer would count a second connection.
        for (int i = 0; i < 3; ++i)
            nextAttempt();
        CHECK_EQUAL("count 1 1", peer.ask("count"));
        CHECK(state() == dvr::US("Ok"));

        // A subclass asks for a reconnect as a console line; the line's value does not matter.
        client.queueReconnect();
        // The fake services only record the line and do not carry it out, so the test sends its
        // own "reconnect" below to make it happen.
        auto const lines = services.lines();
        REQUIRE CHECK_EQUAL(1u, lines.size());
        CHECK_EQUAL("set device " + client.getName().getUTF8() + " reconnect int 1", lines[0]);
        set("reconnect", "0");
        CHECK(eventually([&] { return peer.ask("count") == "count 2 1"; }));
        CHECK(eventually([&] { return client.opened.load() == 2; }));
    }

    TEST_FIXTURE(ClientFixture, DisablingDropsTheConnectionAndEnablingResumes)
    {
        fieldio_test::PythonPeer peer("tcp_peer.py");
        REQUIRE CHECK(peer.port() > 0);
        set("port", std::to_string(peer.port()));
        set("host", "127.0.0.1", true);
        nextAttempt();
        CHECK(eventually([&] { return state() == dvr::US("Ok"); }));

        set("enable", "0");
        // Read without waiting: the command has done its work by the time handleCommand returns.
        CHECK(state() == dvr::US("Disabled"));
        CHECK(!client.isCapturing());
        CHECK(client.isBroken());
        CHECK(client.checkForAbort());
        CHECK(!client.getConnection());
        CHECK(eventually([&] { return peer.ask("count") == "count 1 1"; }));
        // An interval passing must not revive a disabled client.
        nextAttempt();
        CHECK(state() == dvr::US("Disabled"));

        set("enable", "1");
        // The clock is not advanced here: enabling itself brings the new attempt.
        CHECK(eventually([&] { return state() == dvr::US("Ok"); }));
        CHECK(eventually([&] { return peer.ask("count") == "count 2 1"; }));
    }

    TEST_FIXTURE(ClientFixture, AConnectionHeldByAProtocolThreadOutlivesTheStop)
    {
        fieldio_test::PythonPeer peer("tcp_peer.py");
        REQUIRE CHECK(peer.port() > 0);
        set("port", std::to_string(peer.port()));
        set("host", "127.0.0.1", true);
        nextAttempt();
        CHECK(eventually([&] { return state() == dvr::US("Ok"); }));
        // A second reference to the connection, as a protocol thread would have while it reads or
        // writes.
        dvrSharedObject<dvrNetwork> held = client.getConnection();
        set("enable", "0");
        CHECK(held->isSocketGood());
        CHECK(eventually([&] { return peer.ask("count") == "count 1 0"; }));
        // Dropping the last reference is what closes the socket, so only now does the peer see the
        // end: "1 0" becomes "1 1".
        held = dvrSharedObject<dvrNetwork>();
        CHECK(eventually([&] { return peer.ask("count") == "count 1 1"; }));
    }
}
