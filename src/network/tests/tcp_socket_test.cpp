// Tests of TCP clients and servers over loopback: exchange, partial and early reads, a peer that
// closes, a peer that stops reading, aborts, refused connections and binding rules.
#include "network/network_bsdsockets.h"
#include "runtime/statistic.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class StopFlag : public dvrAbortChecker {
public:
    bool checkForAbort() override { return stop; }
    std::atomic<bool> stop{false};
};

// A server bound to an ephemeral loopback port, with one client connected to it and the accepted side.
struct LoopbackPair {
    explicit LoopbackPair(char const* host = "127.0.0.1")
    {
        server->setBindHost(dvr::UString::fromUTF8(host));
        if (!server->bind(0, SocketType::Stream) == false) {
            int error = 0;
            client.reset(dvrNetworkClient::create());
            if (!client->connect(dvrIPAddress(dvr::UString::fromUTF8(host), server->port()), &error, nullptr) ==
                false) {
                for (int i = 0; i < 200 && !accepted; ++i) {
                    accepted.reset(server->accept());
                    if (!accepted)
                        std::this_thread::sleep_for(5ms);
                }
            }
        }
    }
    bool ready() const { return client && accepted; }

    std::unique_ptr<dvrNetworkServer_bsdsockets> server = std::make_unique<dvrNetworkServer_bsdsockets>();
    std::unique_ptr<dvrNetworkClient> client;
    std::unique_ptr<dvrNetwork> accepted;
};

} // namespace

SUITE(TcpSockets)
{
    TEST(ClientAndServerExchangeDataInBothDirections)
    {
        LoopbackPair pair;
        REQUIRE CHECK(pair.ready());
        CHECK(pair.accepted->getRemoteAddress().getHost() == "127.0.0.1");
        CHECK_EQUAL(pair.server->port(), pair.client->getRemoteAddress().getPort());
        CHECK(pair.client->getLocalAddress() == pair.accepted->getRemoteAddress());

        CHECK_EQUAL(0, pair.client->sendData("", 0, nullptr));
        long long const sentBefore = dvrNetwork::totalSent();
        long long const receivedBefore = dvrNetwork::totalReceived();
        CHECK_EQUAL(11, pair.client->sendText("hello\r\nrest", nullptr));
        CHECK_EQUAL(sentBefore + 11, static_cast<long long>(dvrNetwork::totalSent()));
        char line[32];
        CHECK_EQUAL(6, pair.accepted->receiveLine(line, sizeof(line), nullptr, 2000));
        CHECK_EQUAL(std::string("hello"), std::string(line));
        CHECK_EQUAL(receivedBefore + 7, static_cast<long long>(dvrNetwork::totalReceived()));

        // A receive without returnEarly waits for every byte, arriving in pieces.
        std::thread writer([&] {
            std::this_thread::sleep_for(20ms);
            pair.client->sendText("AB", nullptr);
            std::this_thread::sleep_for(20ms);
            pair.client->sendText("CD", nullptr);
        });
        char block[8] = {};
        CHECK_EQUAL(8, pair.accepted->receiveData(block, 8, nullptr, false, nullptr));
        CHECK_EQUAL(std::string("restABCD"), std::string(block, 8));
        writer.join();

        // With returnEarly: nothing waiting gives 0, else what one read gave.
        CHECK_EQUAL(0, pair.client->receiveData(block, sizeof(block), nullptr, true, nullptr));
        pair.accepted->sendText("xyz", nullptr);
        int got = 0;
        for (int i = 0; i < 200 && got == 0; ++i) {
            got = pair.client->receiveData(block, sizeof(block), nullptr, true, nullptr);
            if (got == 0)
                std::this_thread::sleep_for(5ms);
        }
        CHECK_EQUAL(3, got);
    }

    TEST(PeerCloseFailsTheReceiveAndClosesTheConnection)
    {
        LoopbackPair pair;
        REQUIRE CHECK(pair.ready());
        pair.client->disconnect();
        char buffer[4];
        CHECK_EQUAL(-1, pair.accepted->receiveData(buffer, sizeof(buffer), nullptr, false, nullptr));
        CHECK(!pair.accepted->isSocketGood());
        CHECK(pair.accepted->checkForAbort());
        CHECK_EQUAL(-1, pair.accepted->sendText("x", nullptr));
        CHECK_EQUAL(-1, pair.client->receiveData(buffer, sizeof(buffer), nullptr, true, nullptr));
    }

    TEST(AbortedReceiveLeavesTheConnectionOpen)
    {
        LoopbackPair pair;
        REQUIRE CHECK(pair.ready());
        StopFlag abort;
        std::thread stopper([&] {
            std::this_thread::sleep_for(30ms);
            abort.stop = true;
        });
        char buffer[4];
        CHECK_EQUAL(0, pair.accepted->receiveData(buffer, sizeof(buffer), &abort, false, nullptr));
        stopper.join();
        CHECK(pair.accepted->isSocketGood());
        CHECK_EQUAL(-1, pair.accepted->sendText("x", &abort));
    }

    TEST(SenderToAStalledPeerEndsOnAbortOrClose)
    {
        // The client never reads: the accepted side's send buffer fills, and its send must end when
        // asked to, without holding up a close from another thread.
        LoopbackPair pair;
        REQUIRE CHECK(pair.ready());
        std::vector<char> const chunk(1 << 20, 'x');
        StopFlag abort;
        std::atomic<int> result{1};
        std::thread sender([&] {
            int r = 0;
            while (r >= 0)
                r = pair.accepted->sendData(chunk.data(), static_cast<unsigned>(chunk.size()), &abort);
            result = r;
        });
        std::this_thread::sleep_for(200ms);
        auto const start = std::chrono::steady_clock::now();
        pair.accepted->disconnect();
        sender.join();
        CHECK(std::chrono::steady_clock::now() - start < 2s);
        CHECK_EQUAL(-1, result.load());
        CHECK(!pair.accepted->isSocketGood());

        LoopbackPair second;
        REQUIRE CHECK(second.ready());
        std::thread stalled([&] {
            int r = 0;
            while (r >= 0)
                r = second.accepted->sendData(chunk.data(), static_cast<unsigned>(chunk.size()), &abort);
        });
        std::this_thread::sleep_for(200ms);
        abort.stop = true;
        stalled.join();
        CHECK(second.accepted->isSocketGood());
    }

    TEST(ConnectFailures)
    {
        // A port that was just bound and closed has no listener.
        auto probe = std::make_unique<dvrNetworkServer_bsdsockets>();
        probe->setBindHost("127.0.0.1");
        REQUIRE CHECK(!probe->bind(0, SocketType::Stream) == false);
        int const port = probe->port();
        probe->disconnect();
        CHECK_EQUAL(-1, probe->port());

        std::unique_ptr<dvrNetworkClient> client(dvrNetworkClient::create());
        int error = 0;
        CHECK(!client->connect(dvrIPAddress("127.0.0.1", port), &error, nullptr));
        CHECK_EQUAL(ECONNREFUSED, error);
        CHECK(!client->isSocketGood());

        CHECK(!client->connect(dvrIPAddress("no-such-host.invalid", port), &error, nullptr));
        CHECK(error != 0);

        StopFlag abort;
        abort.stop = true;
        // 192.0.2.1 is reserved for documentation: the attempt stays in progress until aborted.
        CHECK(!client->connect(dvrIPAddress("192.0.2.1", 9), &error, &abort));
    }

    TEST(BindingRules)
    {
        dvrNetworkServer_bsdsockets first;
        first.setBindHost("127.0.0.1");
        CHECK_EQUAL(-1, first.port());
        CHECK(first.accept() == nullptr);
        REQUIRE CHECK(!first.bind(0, SocketType::Stream) == false);
        CHECK(first.port() > 0);
        CHECK(first.accept() == nullptr);

        dvrNetworkServer_bsdsockets second;
        second.setBindHost("127.0.0.1");
        CHECK(!second.bind(first.port(), SocketType::Stream));
        CHECK(!first.joinMulticastGroup("239.255.255.250"));

        // A port left in TIME_WAIT binds again.
        LoopbackPair pair;
        REQUIRE CHECK(pair.ready());
        int const port = pair.server->port();
        pair.accepted->disconnect();
        pair.client->disconnect();
        pair.server->disconnect();
        dvrNetworkServer_bsdsockets again;
        again.setBindHost("127.0.0.1");
        CHECK(!again.bind(port, SocketType::Stream) == false);

        dvrNetworkServer_bsdsockets datagram;
        datagram.setBindHost("127.0.0.1");
        CHECK(!datagram.isSocketGood());
        CHECK(!datagram.joinMulticastGroup("239.255.255.250"));
        REQUIRE CHECK(!datagram.bind(0, SocketType::Datagram) == false);
        CHECK(datagram.isSocketGood());
        datagram.disconnect();
        CHECK(!datagram.isSocketGood());
    }

    TEST(IPv6LoopbackWhereAvailable)
    {
        LoopbackPair pair("::1");
        if (!pair.ready())
            return; // no IPv6 loopback on this host
        CHECK(pair.accepted->getRemoteAddress().getHost() == "::1");
        CHECK_EQUAL(2, pair.client->sendText("v6", nullptr));
        char buffer[2];
        CHECK_EQUAL(2, pair.accepted->receiveData(buffer, 2, nullptr, false, nullptr));
    }
}
