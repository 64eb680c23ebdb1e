// Tests of the connection accepter on loopback: handing connections to a slot, restarts, a port that
// is taken, and connections nobody keeps.
#include "network/connection_accepter.h"

#include "network/network_bsdsockets.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace accepter_test {

using namespace std::chrono_literals;

// Keeps every connection it is handed.
class Keeper : public dvr::Slot<dvrSharedObject<dvrNetwork>> {
public:
    // Done here and not left to the base class, whose destructor runs only after m_lock and
    // m_connections are gone, when a signal could still arrive.
    ~Keeper() override { disconnectAll(dvr::WaitMode::Wait); }
    void receiveSignal(dvrSharedObject<dvrNetwork> connection) override
    {
        // Connections arrive on another thread while the test polls count, so each access to the
        // list takes the lock.
        std::lock_guard lock(m_lock);
        // The stored handle is what keeps the connection open after the signal; the last test
        // shows what happens without one.
        m_connections.push_back(connection);
    }
    std::size_t count()
    {
        std::lock_guard lock(m_lock);
        return m_connections.size();
    }
    dvrSharedObject<dvrNetwork> at(std::size_t index)
    {
        std::lock_guard lock(m_lock);
        // Throws when there is no such connection, so tests check count first. The caller gets its
        // own handle and can use it without the lock.
        return m_connections.at(index);
    }

private:
    std::mutex m_lock;
    std::vector<dvrSharedObject<dvrNetwork>> m_connections;
};

// Null when the connection fails, which the tests also use to show that nothing listens on a port
// any more.
std::unique_ptr<dvrNetworkClient> connectTo(int port)
{
    std::unique_ptr<dvrNetworkClient> client(dvrNetworkClient::create());
    int error = 0;
    if (!client->connect(dvrIPAddress(dvr::UString("127.0.0.1"), port), &error, nullptr))
        return nullptr;
    return client;
}

} // namespace accepter_test

SUITE(ConnectionAccepter)
{
    using namespace accepter_test;

    TEST(HandsEveryConnectionToTheSlotAndStops)
    {
        // Declared before the keeper and so destroyed after it: the keeper disconnects from a
        // signal that still exists.
        dvr::ConnectionAccepter accepter;
        Keeper keeper;
        accepter.signal.connect(keeper);
        accepter.setBindHost(dvr::UString("127.0.0.1"));
        // Port 0 lets the system choose a free port, so the test cannot collide with one in use;
        // port then tells which it was.
        REQUIRE CHECK(accepter.start(0));
        CHECK(accepter.started());
        int const port = accepter.port();
        CHECK(port > 0);
        // The same requested port keeps the running listener.
        CHECK(accepter.start(0));
        CHECK_EQUAL(port, accepter.port());

        auto first = connectTo(port);
        auto second = connectTo(port);
        REQUIRE CHECK(first && second);
        CHECK(eventually([&] { return keeper.count() == 2; }));
        // The check above only records a failure; this one ends the test before at is called for a
        // connection that never came.
        REQUIRE CHECK_EQUAL(2u, keeper.count());
        // Each handle is a live connection to one of the clients.
        CHECK_EQUAL(5, first->sendData("hello", 5, nullptr));
        // Both clients send the same text because the keeper may have received the two connections
        // in either order.
        CHECK_EQUAL(5, second->sendData("hello", 5, nullptr));
        char buffer[5];
        CHECK_EQUAL(5, keeper.at(0)->receiveData(buffer, 5, nullptr));
        CHECK_EQUAL(5, keeper.at(1)->receiveData(buffer, 5, nullptr));

        // Stopping has to interrupt the wait for connections; the bound of two seconds leaves room
        // for a slow machine.
        auto const stopping = std::chrono::steady_clock::now();
        accepter.stop();
        CHECK(std::chrono::steady_clock::now() - stopping < 2s);
        CHECK(!accepter.started());
        CHECK_EQUAL(-1, accepter.port());
        CHECK(connectTo(port) == nullptr);
    }

    TEST(TakenPortLeavesTheAccepterIdle)
    {
        dvrNetworkServer_bsdsockets holder;
        holder.setBindHost(dvr::UString("127.0.0.1"));
        // Passes when the bind succeeded. The holder stays in scope and so keeps its port taken
        // for the rest of the test.
        REQUIRE CHECK(!holder.bind(0, SocketType::Stream) == false);

        dvr::ConnectionAccepter accepter;
        accepter.setBindHost(dvr::UString("127.0.0.1"));
        REQUIRE CHECK(accepter.start(0));
        // Remembered now, because the check that the old listener is closed needs its number after
        // the move.
        int const previous = accepter.port();
        // Moving to a taken port closes the old listener and leaves nothing open; the log keeps the
        // reason of the failed bind, not what later calls left in errno.
        dvr::testing::LogCapture log;
        CHECK(!accepter.start(holder.port()));
        CHECK(!accepter.started());
        CHECK(connectTo(previous) == nullptr);
        CHECK(log.contains(std::string("[SERVER] Bind failed: ") + std::strerror(EADDRINUSE)));
        CHECK(!log.contains(std::string("Bind failed: ") + std::strerror(0)));
    }

    TEST(FailedBindsKeepTheirErrorNumber)
    {
        dvrNetworkServer_bsdsockets holder;
        holder.setBindHost(dvr::UString("127.0.0.1"));
        REQUIRE CHECK(!holder.bind(0, SocketType::Stream) == false);
        CHECK_EQUAL(0, holder.lastError());

        dvrNetworkServer_bsdsockets second;
        second.setBindHost(dvr::UString("127.0.0.1"));
        dvr::testing::LogCapture log;
        // The holder has this port on the same host, so the bind fails, and the number has to
        // survive the logging of the failure.
        CHECK(!second.bind(holder.port(), SocketType::Stream));
        CHECK_EQUAL(EADDRINUSE, second.lastError());
        CHECK(log.contains(std::strerror(EADDRINUSE)));
        // A host that is no address of this machine.
        dvrNetworkServer_bsdsockets stranger;
        // This address comes from a block reserved for documentation, so no interface should carry
        // it and the bind fails for a reason other than a taken port.
        stranger.setBindHost(dvr::UString("192.0.2.1"));
        CHECK(!stranger.bind(0, SocketType::Stream));
        CHECK_EQUAL(EADDRNOTAVAIL, stranger.lastError());
        // A later success clears it.
        CHECK(!second.bind(0, SocketType::Stream) == false);
        CHECK_EQUAL(0, second.lastError());
    }

    TEST(ConnectionNobodyKeepsIsClosed)
    {
        // No slot is connected to the signal, so no handle outlives its sending.
        dvr::ConnectionAccepter accepter;
        accepter.setBindHost(dvr::UString("127.0.0.1"));
        REQUIRE CHECK(accepter.start(0));
        auto client = connectTo(accepter.port());
        REQUIRE CHECK(client != nullptr);
        char buffer[1];
        // The client sends nothing and passes no abort checker, so the read waits until the
        // accepter's side closes the connection, which shows as -1.
        CHECK_EQUAL(-1, client->receiveData(buffer, 1, nullptr));
    }
}
