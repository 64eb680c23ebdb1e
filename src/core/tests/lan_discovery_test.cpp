// Tests of the LAN search for recorders against peers on loopback: the answering side of the shared
// broadcaster, and a scripted peer that sends chosen datagrams. Ports are picked free for each test,
// the query goes to 127.0.0.1, and the timing tests run on a test clock.
#include "core/lan_discovery.h"

#include "core/tests/services_fixture.h"
#include "devices/device.h"
#include "link/device_client.h"
#include "network/lan_broadcaster.h"
#include "network/search_proof.h"
#include "network/tests/udp_loopback.h"
#include "objects/setting_set.h"
#include "testing/log_capture.h"
#include "tools/abort_checker.h"
#include "tools/steady_clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

using dvr::testing::LoopbackPeer;
using namespace std::chrono_literals;

namespace {

using Found = std::deque<dvrSharedObject<dvrDevice>>;

// The search takes this as its own serial, so an answer carrying it must be left out of the
// results.
constexpr std::uint32_t ownSerial = 0x777;

// Each call picks fresh ports. The search sends its query to queryPort and listens on answerPort,
// so a test peer binds the first and sends to the second.
dvr::LanSearchOptions loopbackOptions()
{
    dvr::LanSearchOptions options;
    options.queryPort = dvr::testing::freeUdpPort();
    options.answerPort = dvr::testing::freeUdpPort();
    options.ownSerial = ownSerial;
    return options;
}

// A time that passes only when the search pauses (or per reading when asked), so the tests neither
// sleep nor depend on the machine's speed: the steady clock while alive, in ms from 0. onPause runs at
// each pause before the time moves on and may hold the time still by answering false. One at a time,
// read on the test's thread only.
struct TestClock {
    // The time source is swapped before s_active is set, and read() goes through s_active, so
    // nobody may read the clock between the two steps.
    TestClock() : m_previous(dvrSteadyClock::replace(&read)) { s_active = this; }
    ~TestClock()
    {
        // The former source goes back first; with s_active cleared earlier, a reading in between
        // would go through a null pointer.
        dvrSteadyClock::replace(m_previous);
        s_active = nullptr;
    }
    TestClock(TestClock const&) = delete;
    TestClock& operator=(TestClock const&) = delete;

    std::int64_t now = 0;
    // Added after each reading, so with 100 the readings show 0, 100, 200 and so on even when
    // nothing pauses.
    std::int64_t perReading = 0;
    std::function<bool()> onPause = [] { return true; };

    // The stored function keeps a pointer to this clock, so the clock must live until the search
    // using these options has returned.
    void attach(dvr::LanSearchOptions& options)
    {
        options.sleep = [this](int milliseconds) {
            // The short real sleep gives datagrams on loopback time to arrive, while the test time
            // moves only by the pause that was asked for.
            std::this_thread::sleep_for(1ms);
            if (onPause())
                now += milliseconds;
        };
    }

private:
    static dvrSteadyClock::time_point read()
    {
        // The value is kept before the step is added, so the first reading shows the starting
        // time.
        std::int64_t const shown = s_active->now;
        s_active->now += s_active->perReading;
        return dvrSteadyClock::time_point(std::chrono::milliseconds(shown));
    }

    static inline TestClock* s_active = nullptr;
    dvrSteadyClock::Source m_previous;
};

// The answer of a recorder with this serial, name and port to the query.
std::string answerTo(std::string const& query, std::uint32_t serial, wxString const& name, int port)
{
    // An empty string stands for a query that got no answer, so a bad query shows up in the test's
    // checks.
    return dvr::answerSearchQuery(query, dvr::searchAnswerTemplate(serial, name, port),
                                  dvr::LanSearchSettings::instance().searchKey())
        .value_or("");
}

dvr::SearchBlock challengeOf(std::string const& query)
{
    return dvr::parseSearchQuery(query).value_or(dvr::SearchBlock{});
}

int linesWith(dvr::testing::LogCapture const& log, std::string const& text)
{
    // Counts messages, not occurrences: a message holding the text twice counts once.
    int count = 0;
    for (auto const& message : log.messages())
        count += message.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

dvr::UString setting(dvrSharedObject<dvrDevice> const& device, char const* name)
{
    return device->getSettingSet()->getS(dvr::UString::fromASCII(name));
}

int intSetting(dvrSharedObject<dvrDevice> const& device, char const* name)
{
    return device->getSettingSet()->getI(dvr::UString::fromASCII(name));
}

// Asks the given function at every check, so the abort can become true in the middle of a search.
// It keeps no count itself.
class CountingAbort : public dvrAbortChecker {
public:
    explicit CountingAbort(std::function<bool()> when) : m_when(std::move(when)) {}
    bool checkForAbort() override { return m_when(); }

private:
    std::function<bool()> m_when;
};

} // namespace

SUITE(LanDiscovery)
{
    TEST(FindsARecorderAnsweringThroughTheBroadcaster)
    {
        // Declared before the result list, so the devices found are released while the services
        // are still installed. The tests in which no device is found do without it.
        core_fixture::CoreServicesInstalled const services;
        dvr::LanSearchOptions const options = loopbackOptions();
        std::string const answerTemplate = dvr::searchAnswerTemplate(0x1234, "Front office", 9191);
        // The ports are seen from the peer: it sends to the answer port and listens on the query
        // port. The length includes the closing zero of the template.
        dvrLANBroadcaster* const answering =
            dvrLANBroadcaster::create(options.answerPort, options.queryPort, "", answerTemplate.c_str(),
                                      static_cast<int>(answerTemplate.size() + 1));
        // CHECK only records a failure and goes on, so the return below keeps the thread from
        // using a null pointer.
        CHECK(answering != nullptr);
        if (answering == nullptr)
            return;
        std::atomic<bool> stop = false;
        std::thread peer([&] {
            while (!stop.load()) {
                answering->receive(true);
                std::this_thread::sleep_for(1ms);
            }
        });

        Found found;
        // No test clock is installed here, so this test really waits out the quiet period.
        auto const start = std::chrono::steady_clock::now();
        dvr::searchLan(&found, nullptr, "127.0.0.1", options);
        auto const took = std::chrono::steady_clock::now() - start;
        // The thread loops until the flag is set, and it must be joined before the test ends,
        // because destroying a joinable std::thread terminates the program.
        stop.store(true);
        peer.join();

        CHECK_EQUAL(1u, found.size());
        if (found.size() != 1)
            return;
        // Bound by reference on purpose: a copied handle would be a second owner, and the check
        // for a unique one below would fail.
        dvrSharedObject<dvrDevice> const& device = found.front();
        CHECK_EQUAL("client", device->getType().getUTF8());
        CHECK_EQUAL("Front office", setting(device, "name").getUTF8());
        // The serial travels as hexadecimal and is stored as a number: 0x1234 is 4096 + 512 + 48 +
        // 4 = 4660.
        CHECK_EQUAL(4660, intSetting(device, "sernr"));
        CHECK_EQUAL("127.0.0.1", setting(device, "host").getUTF8());
        CHECK_EQUAL(9191, intSetting(device, "port"));
        CHECK(device->initialized());
        CHECK(device->getName() != dvr::US("00000000-0000-0000-0000-000000000000"));
        CHECK(device.unique());
        // The quiet period runs from the answer, a little after the query.
        CHECK(took >= 1000ms && took < 3000ms);
    }

    // At the first pause the peer takes the query and sends seven datagrams; the later pauses only
    // let time pass. Two of the seven are accepted, two are refused as unauthorized, one is
    // reported as invalid, and the searcher's own answer and the returned query are dropped
    // without a log line.
    TEST(EachKindOfDatagramIsTreatedAsItShouldBe)
    {
        core_fixture::CoreServicesInstalled const services;
        dvr::LanSearchOptions options = loopbackOptions();
        LoopbackPeer peer(options.queryPort);
        TestClock clock;
        clock.attach(options);
        bool sent = false;
        clock.onPause = [&] {
            if (sent)
                return true;
            std::string const query = peer.receive(2s).value_or("");
            dvr::SearchBlock const challenge = challengeOf(query);
            // Differs from the real challenge in one bit. The response sent with it is correct for
            // this other block, so only the comparison with the query's own challenge can refuse
            // the answer.
            dvr::SearchBlock const other{challenge.first ^ 1, challenge.second};
            std::string const office = dvr::searchAnswerTemplate(0x1234, "Front office", 9191);
            dvr::SearchKey const key = dvr::LanSearchSettings::instance().searchKey();
            peer.sendTo(options.answerPort, answerTo(query, 0x1234, "Front office", 9191));
            peer.sendTo(options.answerPort, answerTo(query, ownSerial, "Myself", 9191));
            peer.sendTo(options.answerPort, dvr::fillSearchAnswer(office, other, dvr::searchEncipher(other, key)));
            // The opposite case: the right challenge with a response that was not made with the
            // key.
            peer.sendTo(options.answerPort, dvr::fillSearchAnswer(office, challenge, {1, 2}));
            peer.sendTo(options.answerPort, "HELLO");
            peer.sendTo(options.answerPort, query);
            // Properly authorized but with odd contents. FFFFFFFE read as a signed 32-bit number
            // is -2, and the bytes FF FE are not valid UTF-8, so the device is still listed, with
            // an empty name.
            peer.sendTo(options.answerPort, dvr::fillSearchAnswer("DVR FFFFFFFE %08X %08X %08X %08X at 1 is \xFF\xFE ",
                                                                  challenge, dvr::searchEncipher(challenge, key)));
            sent = true;
            return true;
        };

        dvr::testing::LogCapture log;
        Found found;
        dvr::searchLan(&found, nullptr, "127.0.0.1", options);

        CHECK_EQUAL(2u, found.size());
        if (found.size() == 2) {
            CHECK_EQUAL("Front office", setting(found[0], "name").getUTF8());
            CHECK_EQUAL(-2, intSetting(found[1], "sernr"));
            CHECK_EQUAL("", setting(found[1], "name").getUTF8());
            CHECK(found[0]->getName() != found[1]->getName());
        }
        // Both refused answers were filled from the office template, so both log lines show its
        // serial.
        CHECK_EQUAL(2, linesWith(log, "Received an unauthorized server UDP reply: DVR 00001234"));
        CHECK_EQUAL(1, linesWith(log, "Received invalid server UDP reply: HELLO"));
        CHECK_EQUAL(0, linesWith(log, "DVRSEARCH"));
        CHECK_EQUAL(0, linesWith(log, "Myself"));
    }

    TEST(NobodyAnswers)
    {
        dvr::LanSearchOptions options = loopbackOptions();
        TestClock clock;
        clock.attach(options);
        Found found;
        dvr::searchLan(&found, nullptr, "127.0.0.1", options);
        CHECK(found.empty());
        // Time moves only by pauses, so the search ends at 1000 ms plus at most the overshoot of
        // its last pause, for which 50 ms are allowed.
        CHECK(clock.now >= 1000 && clock.now <= 1050);
    }

    TEST(AnAcceptedAnswerStartsTheQuietPeriodAgain)
    {
        core_fixture::CoreServicesInstalled const services;
        dvr::LanSearchOptions options = loopbackOptions();
        LoopbackPeer peer(options.queryPort);
        TestClock clock;
        clock.attach(options);
        Found found;
        std::string query;
        int heldStill = 0;
        clock.onPause = [&] {
            // The fallback is not empty, so a query that never came is waited for only once and
            // not at every pause.
            if (query.empty())
                query = peer.receive(2s).value_or("?");
            // The pauses have to land on exactly 900 for the answer to be sent. The first hold
            // raises heldStill to 1, which prevents a second sending; after 2000 tries time moves
            // on, so a lost answer fails the checks instead of hanging the test.
            if (clock.now == 900 && heldStill == 0)
                peer.sendTo(options.answerPort, answerTo(query, 0x42, "Late", 1));
            // Time stands still until the answer has been taken, at 900 ms.
            if (clock.now == 900 && found.empty() && ++heldStill < 2000)
                return false;
            return true;
        };
        dvr::searchLan(&found, nullptr, "127.0.0.1", options);
        CHECK_EQUAL(1u, found.size());
        // Accepted at 900, the answer moves the end to 900 + 1000 = 1900. Without the restart the
        // search would end near 1000.
        CHECK(clock.now >= 1900 && clock.now <= 1950);
    }

    TEST(ForeignDatagramsDoNotKeepTheSearchAlive)
    {
        dvr::LanSearchOptions options = loopbackOptions();
        LoopbackPeer peer(options.queryPort);
        TestClock clock;
        // Makes time pass while the search reads queued datagrams without pausing; otherwise the
        // whole queue could be read at a single moment.
        clock.perReading = 100;
        clock.attach(options);
        bool sent = false;
        clock.onPause = [&] {
            if (!sent && peer.receive(2s))
                for (int i = 0; i < 100; ++i)
                    peer.sendTo(options.answerPort, "JUNK " + std::to_string(i));
            sent = true;
            return true;
        };
        dvr::testing::LogCapture log;
        Found found;
        dvr::searchLan(&found, nullptr, "127.0.0.1", options);
        int const read = linesWith(log, "Received invalid server UDP reply: JUNK");
        // Shows that the junk did arrive, without which the upper bound would prove nothing.
        CHECK(read > 0);
        // At 100 ms per reading the 1000 ms are used up after about ten readings, so most of the
        // 100 datagrams must stay unread.
        CHECK(read <= 12);
    }

    TEST(AnAbortEndsTheSearchKeepingWhatWasFound)
    {
        core_fixture::CoreServicesInstalled const services;
        dvr::LanSearchOptions options = loopbackOptions();
        LoopbackPeer peer(options.queryPort);
        TestClock clock;
        clock.attach(options);
        Found found;
        bool sent = false;
        clock.onPause = [&] {
            if (!sent) {
                std::string const query = peer.receive(2s).value_or("");
                peer.sendTo(options.answerPort, answerTo(query, 1, "First", 1));
                peer.sendTo(options.answerPort, answerTo(query, 2, "Second", 1));
                sent = true;
            }
            return true;
        };
        // Becomes true with the first accepted answer. The second is already on its way by then,
        // so a single result shows that the abort is checked between two answers.
        CountingAbort abort([&] { return !found.empty(); });
        dvr::searchLan(&found, &abort, "127.0.0.1", options);
        CHECK_EQUAL(1u, found.size());
        CHECK(clock.now < 1000);
    }

    TEST(NoResultListOrNoBroadcasterEndsAtOnce)
    {
        dvr::LanSearchOptions options = loopbackOptions();
        LoopbackPeer peer(options.queryPort);
        dvr::searchLan(nullptr, nullptr, "127.0.0.1", options);
        // Without a result list not even the query may go out.
        CHECK(!peer.receive(100ms).has_value());

        // Holds the answer port, so the search cannot open its own socket there. It must return
        // well before the 1000 ms of a quiet period.
        LoopbackPeer occupant(options.answerPort);
        Found found;
        auto const start = std::chrono::steady_clock::now();
        dvr::searchLan(&found, nullptr, "127.0.0.1", options);
        CHECK(std::chrono::steady_clock::now() - start < 500ms);
        CHECK(found.empty());
    }
}
