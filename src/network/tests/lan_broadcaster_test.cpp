// Tests of the shared LAN broadcaster over loopback: one instance per port pair, the kept message,
// reading datagrams, and answering search queries.
#include "network/lan_broadcaster.h"
#include "network/search_proof.h"
#include "network/tests/udp_loopback.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cstring>
#include <string>

using dvr::testing::freeUdpPort;
using dvr::testing::LoopbackPeer;
using namespace std::chrono_literals;

namespace {

// The next datagram on the broadcaster, waiting at most about a second.
std::optional<dvrLANReply> awaitReply(dvrLANBroadcaster& broadcaster)
{
    // Polls 500 times with a 2 ms sleep after each miss, because a datagram just sent need not be
    // readable at the first call. A datagram that is already there is returned without any sleep.
    for (int i = 0; i < 500; ++i) {
        if (std::optional<dvrLANReply> reply = broadcaster.receive(false))
            return reply;
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

} // namespace

SUITE(LANBroadcaster)
{
    TEST(OneInstancePerPortPairCarryingTheLatestMessage)
    {
        int const a = freeUdpPort();
        int const b = freeUdpPort();
        // Both calls name the same pair of ports, so the second gives back the first pointer and
        // its text replaces the kept message.
        dvrLANBroadcaster* const first = dvrLANBroadcaster::create(a, b, "127.0.0.1", "first");
        dvrLANBroadcaster* const second = dvrLANBroadcaster::create(a, b, "127.0.0.1", "second");
        CHECK(first != nullptr);
        CHECK(first == second);
        CHECK_EQUAL("second", second->getMessage());
        // The pair is ordered: the same two ports the other way round belong to a different
        // instance.
        dvrLANBroadcaster* const swapped = dvrLANBroadcaster::create(b, a, "127.0.0.1", "x");
        CHECK(swapped != nullptr && swapped != first);

        // The kept message holds at most 127 characters, so of 200 only the first 127 stay, and
        // the reported length is the shortened one.
        std::string const longMessage(200, 'm');
        first->setMessage(longMessage.c_str(), 200);
        CHECK_EQUAL(127, first->getMessageLen());
        CHECK_EQUAL(std::string(127, 'm'), first->getMessage());
        // The length is passed explicitly, so a zero byte inside the message counts: five bytes
        // are kept, while reading them as C text stops after "ab".
        first->setMessage("ab\0cd", 5);
        CHECK_EQUAL(5, first->getMessageLen());
        CHECK_EQUAL("ab", first->getMessage());

        // -1 and 65536 lie just outside the port range, one tried in each port position; either
        // one gives a null pointer.
        CHECK(dvrLANBroadcaster::create(-1, b, "", "x") == nullptr);
        CHECK(dvrLANBroadcaster::create(a, 65536, "", "x") == nullptr);
    }

    TEST(ListenPortInUseGivesNoBroadcaster)
    {
        int const taken = freeUdpPort();
        // The occupant has to hold the port before create is called. Its own check comes first
        // because without a bound port the null result below would prove nothing.
        LoopbackPeer occupant(taken);
        CHECK(occupant.valid());
        CHECK(dvrLANBroadcaster::create(freeUdpPort(), taken, "", "x") == nullptr);
    }

    TEST(BroadcastReachesThePortAndDatagramsAreRead)
    {
        int const peerPort = freeUdpPort();
        int const listenPort = freeUdpPort();
        // The peer is bound before the broadcast, so the datagram finds a socket waiting for it.
        LoopbackPeer peer(peerPort);
        dvrLANBroadcaster* const broadcaster = dvrLANBroadcaster::create(peerPort, listenPort, "127.0.0.1", "hello");
        CHECK(broadcaster != nullptr && peer.valid());
        // A failed CHECK only records the failure and goes on, so a null pointer has to leave the
        // test here, before it is used.
        if (broadcaster == nullptr)
            return;
        CHECK(!broadcaster->receive(false).has_value());

        CHECK(broadcaster->broadcastNow());
        CHECK_EQUAL("hello", peer.receive(1s).value_or("<none>"));

        // 300 bytes exceed both limits of a reply: the data keeps 256 bytes with a zero behind
        // them at index 256, and the message text keeps 127.
        std::string const big(300, 'z');
        peer.sendTo(listenPort, big);
        std::optional<dvrLANReply> const reply = awaitReply(*broadcaster);
        CHECK(reply.has_value());
        if (!reply)
            return;
        CHECK_EQUAL(256u, reply->dataLength);
        CHECK_EQUAL(0, reply->data[256]);
        CHECK_EQUAL(std::string(127, 'z'), std::string(reply->message.data()));
        CHECK_EQUAL("127.0.0.1", std::string(reply->host.data()));

        // An address that cannot be parsed makes the broadcast report failure. This comes last
        // because the broadcast above needs the loopback address.
        broadcaster->setBroadcastAddress(dvr::US("not.an.address"));
        CHECK(!broadcaster->broadcastNow());
    }

    TEST(AnsweringSideAnswersQueriesOnly)
    {
        int const searcherPort = freeUdpPort();
        int const answerPort = freeUdpPort();
        LoopbackPeer searcher(searcherPort);
        // The size passed to create is one more than the text, so the terminating zero is part of
        // the message.
        std::string const answerTemplate = dvr::searchAnswerTemplate(0xCAFE, "Hall", 8000);
        dvrLANBroadcaster* const answering = dvrLANBroadcaster::create(
            searcherPort, answerPort, "", answerTemplate.c_str(), static_cast<int>(answerTemplate.size() + 1));
        CHECK(answering != nullptr);
        if (answering == nullptr)
            return;

        // Both datagrams carry the same two numbers and differ only in the leading word, so that
        // word decides which one is answered.
        searcher.sendTo(answerPort, "HELLO 00000001 00000002");
        searcher.sendTo(answerPort, "DVRSEARCH 00000001 00000002");
        // With true, neither datagram may be handed to the caller. All 200 rounds run, at least
        // 400 ms, so that both datagrams are dealt with before the answer is read.
        for (int i = 0; i < 200; ++i) {
            CHECK(!answering->receive(true).has_value());
            std::this_thread::sleep_for(2ms);
        }
        std::optional<std::string> const answer = searcher.receive(1s);
        std::optional<dvr::SearchAnswer> const read = dvr::parseSearchAnswer(answer.value_or(""));
        CHECK(read.has_value());
        if (read) {
            CHECK_EQUAL(0xCAFEu, read->serial);
            CHECK_EQUAL("Hall", read->name);
            // 1 and 2 are the numbers sent in the query; the proof has to fit them and the search
            // key of the shared settings.
            CHECK(dvr::answerProvesChallenge(*read, {1, 2}, dvr::LanSearchSettings::instance().searchKey()));
        }
        // One answer was taken above, so a second one would mean that the HELLO datagram was
        // answered too.
        CHECK(!searcher.receive(50ms).has_value());
    }
}
