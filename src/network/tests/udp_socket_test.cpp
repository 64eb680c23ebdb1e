// Tests of UDP sockets, the multicast request collector and the adapter list over loopback; the
// multicast group test runs inside a private network namespace.
#include "network/lan_multicaster.h"
#include "network/network_adapter.h"
#include "network/network_bsdsockets.h"
#include "network/tests/udp_loopback.h"
#include "network/udp_socket.h"
#include "runtime/statistic.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using dvr::testing::freeUdpPort;
using dvr::testing::LoopbackPeer;
using namespace std::chrono_literals;

namespace {

// The next datagram on the socket, waiting at most about a second.
int awaitPacket(dvrUDPSocket& socket, char* buffer, unsigned size, dvrIPAddress* sender)
{
    for (int i = 0; i < 500; ++i) {
        int const count = socket.readPacketWithSenderAddress(buffer, size, nullptr, sender);
        // Zero means that nothing has arrived yet. A negative count is handed back at once, so a
        // socket error does not use up the wait.
        if (count != 0)
            return count;
        std::this_thread::sleep_for(2ms);
    }
    return 0;
}

// Sets only the address and the description; the other fields keep their defaults, so the adapter
// choice can rest on nothing else.
dvrNetworkAdapter adapter(char const* addr, char const* description)
{
    dvrNetworkAdapter result;
    result.addr = dvr::UString::fromUTF8(addr);
    result.description = dvr::UString::fromUTF8(description);
    return result;
}

} // namespace

SUITE(UdpSockets)
{
    TEST(ReceiveFromAPeerWithItsAddressAndCutLongDatagrams)
    {
        std::unique_ptr<dvrUDPSocket> socket(dvrUDPSocket::create(0, "127.0.0.1", dvrUDPSocket::UNICAST));
        REQUIRE CHECK(socket->isValid());
        // getPort() gives back the port asked for, 0 here, and getBoundPort() the one the system
        // picked.
        CHECK_EQUAL(0, socket->getPort());
        int const port = socket->getBoundPort();
        CHECK(port > 0);

        unsigned char small[4];
        int error = -1;
        // An empty socket gives 0 at once: the read does not wait, which is why awaitPacket polls.
        CHECK_EQUAL(0, socket->readPacket(small, sizeof(small), &error));

        // The counter is asked of the class, not of this socket, so it may hold bytes of earlier
        // tests and only its growth is compared.
        long long const before = dvrUDPSocket::totalReceived();
        LoopbackPeer peer;
        peer.sendTo(port, "hello");
        char buffer[64] = {};
        dvrIPAddress sender;
        CHECK_EQUAL(5, awaitPacket(*socket, buffer, sizeof(buffer), &sender));
        CHECK_EQUAL(std::string("hello"), std::string(buffer, 5));
        CHECK_EQUAL(before + 5, static_cast<long long>(dvrUDPSocket::totalReceived()));
        CHECK(sender == dvrIPAddress("127.0.0.1", peer.port()));

        // Longer than the buffer: cut, and the rest of that datagram is gone.
        peer.sendTo(port, "0123456789");
        // Both datagrams are sent before the first read, so a second read that returned 4567 would
        // show that the rest had been kept.
        peer.sendTo(port, "next");
        CHECK_EQUAL(4, awaitPacket(*socket, buffer, 4, nullptr));
        CHECK_EQUAL(std::string("0123"), std::string(buffer, 4));
        CHECK_EQUAL(4, awaitPacket(*socket, buffer, sizeof(buffer), nullptr));
        CHECK_EQUAL(std::string("next"), std::string(buffer, 4));
    }

    TEST(SendToIPv4AndUnresolvableDestinations)
    {
        // A socket on the any-address is dual-stack: IPv4 peers are reached through mapped addresses.
        std::unique_ptr<dvrUDPSocket> socket(dvrUDPSocket::create(0, "127.0.0.1", dvrUDPSocket::UNICAST));
        REQUIRE CHECK(socket->isValid());
        LoopbackPeer peer;
        socket->setDestination(dvrIPAddress("127.0.0.1", peer.port()));
        int error = -1;
        CHECK_EQUAL(4, socket->sendPacket("ping", 4, &error));
        CHECK(peer.receive(1s) == std::optional<std::string>("ping"));

        // The .invalid domain is reserved and never resolves. The send fails with -1 while error
        // is 0, so callers must go by the return value.
        socket->setDestination(dvrIPAddress("no-such-host.invalid", 9));
        CHECK_EQUAL(-1, socket->sendPacket("x", 1, &error));
        CHECK_EQUAL(0, error);
    }

    TEST(IPv6LoopbackWhereAvailable)
    {
        std::unique_ptr<dvrUDPSocket> receiver(dvrUDPSocket::create(0, "::1", dvrUDPSocket::UNICAST));
        if (!receiver->isValid())
            return; // no IPv6 loopback on this host
        std::unique_ptr<dvrUDPSocket> sender(dvrUDPSocket::create(0, "::1", dvrUDPSocket::UNICAST));
        REQUIRE CHECK(sender->isValid());
        sender->setDestination(dvrIPAddress("::1", receiver->getBoundPort()));
        CHECK_EQUAL(2, sender->sendPacket("v6", 2, nullptr));
        char buffer[8];
        dvrIPAddress from;
        CHECK_EQUAL(2, awaitPacket(*receiver, buffer, sizeof(buffer), &from));
        CHECK(from == dvrIPAddress("::1", sender->getBoundPort()));
    }

    TEST(APortAlreadyHeldGivesAnInvalidSocket)
    {
        std::unique_ptr<dvrUDPSocket> first(dvrUDPSocket::create(0, "127.0.0.1", dvrUDPSocket::UNICAST));
        REQUIRE CHECK(first->isValid());
        int const port = first->getBoundPort();
        std::unique_ptr<dvrUDPSocket> second(dvrUDPSocket::create(port, "127.0.0.1", dvrUDPSocket::UNICAST));
        CHECK(!second->isValid());
        // getPort() still names the port asked for, so it does not tell whether the bind worked;
        // isValid() does.
        CHECK_EQUAL(port, second->getPort());
        char buffer[4];
        CHECK(second->readPacketWithSenderAddress(buffer, sizeof(buffer), nullptr, nullptr) <= 0);
        std::unique_ptr<dvrUDPSocket> bad(dvrUDPSocket::create(0, "not an address", dvrUDPSocket::UNICAST));
        CHECK(!bad->isValid());
    }

    TEST(MulticasterCollectsAnswersByHostUntilItsTimeOut)
    {
        // A loopback socket stands in for the group: it answers the request twice, and the two answers
        // are joined under its host.
        std::unique_ptr<dvrUDPSocket> responder(dvrUDPSocket::create(0, "127.0.0.1", dvrUDPSocket::UNICAST));
        REQUIRE CHECK(responder->isValid());
        std::unique_ptr<dvrLanMulticaster> multicaster(
            dvrLanMulticaster::create(dvrIPAddress("127.0.0.1", responder->getBoundPort()), "M-SEARCH", "127.0.0.1"));
        multicaster->setTimeout(300);
        CHECK_EQUAL(300, multicaster->getTimeout());
        std::string request;
        std::thread answering([&] {
            char buffer[64] = {};
            dvrIPAddress sender;
            int const count = awaitPacket(*responder, buffer, sizeof(buffer), &sender);
            request.assign(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
            // The answers go to the address the request came from, which is where the multicaster
            // listens for them.
            responder->setDestination(sender);
            responder->sendPacket("one;", 4, nullptr);
            responder->sendPacket("two", 3, nullptr);
        });
        std::map<std::string, std::string> answers;
        auto const start = std::chrono::steady_clock::now();
        multicaster->doMulticast(answers, nullptr);
        auto const took = std::chrono::steady_clock::now() - start;
        // The request is a plain string written by the other thread, so it may be read only after
        // this join.
        answering.join();
        CHECK_EQUAL(std::string("M-SEARCH"), request);
        // Both answers come early, yet the call has to last its full time out, since it cannot
        // know how many hosts will still answer.
        CHECK(took >= 300ms);
        CHECK(took < 3s);
        REQUIRE CHECK_EQUAL(1u, answers.size());
        CHECK_EQUAL(std::string("127.0.0.1"), answers.begin()->first);
        // The texts are joined in order of arrival with nothing put between them; the semicolon
        // belongs to the first answer.
        CHECK_EQUAL(std::string("one;two"), answers.begin()->second);
    }

    TEST(NiceAdapterChoice)
    {
        CHECK(getNiceNetworkAdapter({}).addr.empty());
        std::vector<dvrNetworkAdapter> const list = {adapter("127.0.0.1", "lo"), adapter("0.0.0.0", "eth0"),
                                                     adapter("192.168.56.1", "VirtualBox Host-Only"),
                                                     adapter("192.168.0.1", "eth1")};
        CHECK(getNiceNetworkAdapter(list).addr == "192.168.0.1");
        // Loopback is a last resort but not excluded: alone in the list, it is returned.
        CHECK(getNiceNetworkAdapter({adapter("127.0.0.1", "lo")}).addr == "127.0.0.1");

        // Without this flag the checks in the loop would pass unseen on a list that has no
        // loopback entry.
        bool loopback = false;
        for (dvrNetworkAdapter const& found : getNetworkAdapters())
            if (found.addr == "127.0.0.1") {
                loopback = true;
                CHECK(found.netmask == "255.0.0.0");
                CHECK(found.broadcast == "127.255.255.255");
                CHECK(found.name == found.description);
            }
        CHECK(loopback);
    }
}

// Multicast needs a route for the group, so it is tested only where the test can have a network of
// its own: the parent test runs this executable again inside a private network namespace, with
// loopback up and the multicast range routed to it, and the child runs the suite below.
SUITE(MulticastInNamespace)
{
    TEST(GroupMemberAnswersAMulticastRequest)
    {
        // In an ordinary run the variable is unset and the test passes at once; it does its work
        // only in the child process.
        if (std::getenv("VORELT_IN_NETNS") == nullptr)
            return;
        dvrNetworkServer_bsdsockets member;
        REQUIRE CHECK(!member.bind(0, SocketType::Datagram) == false);
        // The group is joined before the request goes out, as a datagram sent to a group reaches
        // only its current members.
        CHECK(member.joinMulticastGroup("239.255.255.250"));
        int const port = member.port();
        std::thread answering([&] {
            char buffer[64] = {};
            dvrIPAddress sender;
            int count = 0;
            for (int i = 0; i < 500 && count == 0; ++i) {
                count = member.receiveData(buffer, sizeof(buffer), nullptr, true, &sender);
                if (count == 0)
                    std::this_thread::sleep_for(2ms);
            }
            if (count <= 0 || std::string(buffer, static_cast<std::size_t>(count)) != "WHO")
                return;
            // Replies from a socket of its own, so the answer comes from another port than the one
            // the request went to.
            std::unique_ptr<dvrUDPSocket> reply(dvrUDPSocket::create(0, dvrUDPSocket::UNICAST));
            reply->setDestination(sender);
            reply->sendPacket("ME", 2, nullptr);
        });
        std::unique_ptr<dvrLanMulticaster> multicaster(
            dvrLanMulticaster::create(dvrIPAddress("239.255.255.250", port), "WHO", ""));
        multicaster->setTimeout(500);
        std::map<std::string, std::string> answers;
        multicaster->doMulticast(answers, nullptr);
        // Joined before the REQUIRE and before the group is left, since the thread uses member
        // until it ends.
        answering.join();
        REQUIRE CHECK_EQUAL(1u, answers.size());
        CHECK_EQUAL(std::string("ME"), answers.begin()->second);
        CHECK(member.leaveMulticastGroup("239.255.255.250"));
    }
}

SUITE(UdpMulticast)
{
    TEST(MulticastGroupInAPrivateNetworkNamespace)
    {
        // The reverse of the guard above: it keeps the child from starting a further child.
        if (std::getenv("VORELT_IN_NETNS") != nullptr)
            return;
        // A trial run of the same tools: where namespaces are not permitted, or unshare or ip is
        // missing, the test is skipped and does not fail.
        if (std::system("unshare -rn sh -c 'ip link set lo up' >/dev/null 2>&1") != 0) {
            std::printf("multicast test skipped: no private network namespace here\n");
            return;
        }
        char self[4096] = {};
        // readlink writes no terminator, so one byte less is offered and the zeroed array ends the
        // path.
        ssize_t const length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        REQUIRE CHECK(length > 0);
        // The path is passed as an argument and becomes $0 of the inner shell, so a path with
        // spaces stays one word. The /4 route covers 224 to 239, and with it the group
        // 239.255.255.250.
        std::string const command = "unshare -rn sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo && "
                                    "VORELT_IN_NETNS=1 exec \"$0\" GroupMemberAnswersAMulticastRequest' '" +
                                    std::string(self) + "'";
        // The steps are chained with && and the test run replaces the shell, so 0 means that both
        // the setup and the child's run succeeded.
        CHECK_EQUAL(0, std::system(command.c_str()));
    }
}
