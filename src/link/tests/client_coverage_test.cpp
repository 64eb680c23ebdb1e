// Tests of what a recorder link learns of the remote recorder's recordings: the records of the
// recordings report, the frame cache they feed (made, moved on, grown) and the feed the client thread
// keeps open, and the day list with its waits that end by answer, abort or a closed link.
#include "link/client_framing.h"
#include "link/device_client.h"
#include "link/tests/scripted_peer.h"
#include "store/frame_cache.h"

#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using dvr::testing::eventually;
using clienttest::ScriptedPeer;
using dvr::US;

namespace {

// One record as the remote recorder writes it: ten CR LF separated fields, then the optional lines.
std::string record(std::uint64_t number, std::int32_t page, std::string const& optional = "\r\nflags=1")
{
    return std::to_string(number) + "\r\n7\r\n2\r\n1\r\n1700000000\r\n250\r\nd\r\n" + std::to_string(page) +
           "\r\n4096\r\n-5" + optional;
}

// An answer of the feed: the front number and the records, each ended by a NUL byte.
std::string answer(std::string const& front, std::vector<std::string> const& records = {})
{
    std::string text = front + '\0';
    for (std::string const& one : records)
        text += one + '\0';
    return text;
}

// Count records of pages first, first + 1, ...
std::vector<std::string> records(std::size_t count, std::int32_t first)
{
    std::vector<std::string> made;
    for (std::size_t i = 0; i < count; ++i)
        made.push_back(record(9999, first + static_cast<std::int32_t>(i)));
    return made;
}

// Hands the answer to one of the link's handlers as the client thread does: with a zero byte behind
// the bytes, which the length does not count.
void deliver(dvrDevice_client& link, void (dvrDevice_client::*handler)(unsigned char*, unsigned, unsigned),
             std::string bytes, unsigned id = 1)
{
    unsigned const length = static_cast<unsigned>(bytes.size());
    bytes.push_back('\0');
    (link.*handler)(reinterpret_cast<unsigned char*>(bytes.data()), length, id);
}

// A link whose answers the tests hand straight to its handlers.
struct Handlers {
    void feed(std::string const& bytes) { deliver(link, &dvrDevice_client::receiveRecordings, bytes); }
    dvrSharedObject<dvrFrameCache const> cache() const { return link.getFrameCache(); }

    objects_fixture::WithoutCore withoutCore;
    dvrDevice_client link{nullptr, dvrDevice_client::Mode::Ordinary};
};

// A scripted peer past the handshake requests the link sends first.
struct HandshakenPeer : ScriptedPeer {
    HandshakenPeer()
    {
        readRequest();
        readRequest();
    }
    // The id and text of the next request frame; id 0 when none came.
    std::pair<unsigned, std::string> nextRequest()
    {
        std::string const header = readLine();
        unsigned id = 0;
        int interval = 0;
        unsigned length = 0;
        if (std::sscanf(header.c_str(), "request %u %d %u", &id, &interval, &length) != 3)
            return {0, header};
        lastInterval = interval;
        return {id, readBytes(length)};
    }
    void answerWith(unsigned id, std::string const& payload)
    {
        send("response " + std::to_string(id) + " " + std::to_string(payload.size()) + "\r\n" + payload);
    }
    int lastInterval = 0;
};

// The same, logged in.
struct ConnectedPeer : HandshakenPeer {
    ConnectedPeer() { logIn(); }
};

class FlagChecker : public dvrAbortChecker {
public:
    bool checkForAbort() override { return raised.load(); }
    std::atomic<bool> raised{false};
};

} // namespace

SUITE(ClientCoverage)
{
    TEST(RecordsOfTheRecordingsReportAreReadByPosition)
    {
        struct Case {
            char const* name;
            std::string text;
            bool read;
            std::int32_t flags;
            std::int32_t duration; // -1: none
            int codec;             // -1: none
        } const cases[] = {
            {"the ten fields alone", record(42, 9, ""), true, dvrDataIndex::KEY, -1, -1},
            {"optional lines", record(42, 9, "\r\nduration_ms=40\r\ncodec=H264\r\nflags=32769"), true, 32769, 40,
             dvrCodec::H264},
            {"an unreadable duration is none", record(42, 9, "\r\nduration_ms=x\r\nflags=0"), true, 0, -1, -1},
            {"unreadable flags keep the keyframe value", record(42, 9, "\r\nflags=lots"), true, dvrDataIndex::KEY, -1,
             -1},
            {"nine fields", "42\r\n7\r\n2\r\n1\r\n1700000000\r\n250\r\nd\r\n9\r\n4096", false, 0, -1, -1},
            {"a letter for the channel", "42\r\n7\r\nx\r\n1\r\n1700000000\r\n250\r\nd\r\n9\r\n4096\r\n0", false, 0, -1,
             -1},
            {"milliseconds past 999", "42\r\n7\r\n2\r\n1\r\n1700000000\r\n1000\r\nd\r\n9\r\n4096\r\n0", false, 0, -1,
             -1},
            {"two letters for the partition", "42\r\n7\r\n2\r\n1\r\n1700000000\r\n250\r\ncd\r\n9\r\n4096\r\n0", false,
             0, -1, -1},
            {"a negative offset", "42\r\n7\r\n2\r\n1\r\n1700000000\r\n250\r\nd\r\n9\r\n-1\r\n0", false, 0, -1, -1},
        };
        for (Case const& c : cases) {
            std::int64_t number = 0;
            dvrDataIndex index;
            CHECK_CASE_EQUAL(c.name, c.read, dvr::client::parseRecordingHeader(c.text.c_str(), number, index));
            if (!c.read)
                continue;
            CHECK_CASE_EQUAL(c.name, 42, number);
            CHECK_CASE(c.name, index.device == 7 && index.channel == 2 && index.mountpoint == 'd' && index.page == 9 &&
                                   index.pointer == 4096u && index.motionMask == -5);
            CHECK_CASE(c.name, index.t == dvrTime(1'700'000'000, 250));
            CHECK_CASE_EQUAL(c.name, c.flags, index.flags);
            CHECK_CASE_EQUAL(c.name, c.duration, index.durationMs ? *index.durationMs : -1);
            CHECK_CASE_EQUAL(c.name, c.codec, index.codec ? static_cast<int>(*index.codec) : -1);
        }
    }

    // The first answer starts the cache at its front number; a later front moves the cache on, keeping
    // what it still holds from there; an earlier front keeps it. Rows go to the end in the order sent.
    TEST_FIXTURE(Handlers, TheFrontNumberStartsAndMovesTheCache)
    {
        dvrSharedObject<dvrFrameCache const> const initial = cache();
        feed(answer("1000", records(600, 0)));
        dvrSharedObject<dvrFrameCache const> const first = cache();
        CHECK(!initial->isVolatile());
        REQUIRE CHECK(first->isVolatile());
        CHECK_EQUAL(1000u, first->getLowerBound());
        CHECK_EQUAL(1600u, first->getUpperBound());
        CHECK_EQUAL(1000u, first->getCapacity());
        CHECK_EQUAL(0, (*first)[1000].page);
        CHECK_EQUAL(599, (*first)[1599].page);

        feed(answer("1500", records(1, 600)));
        dvrSharedObject<dvrFrameCache const> const moved = cache();
        CHECK(!first->isVolatile());
        REQUIRE CHECK(moved->isVolatile());
        CHECK_EQUAL(1500u, moved->getLowerBound());
        CHECK_EQUAL(1601u, moved->getUpperBound());
        CHECK_EQUAL(500, (*moved)[1500].page);
        CHECK_EQUAL(600, (*moved)[1600].page);

        feed(answer("1200", records(1, 601)));
        CHECK(cache().operator->() == moved.operator->());
        CHECK_EQUAL(1602u, moved->getUpperBound());

        // The first record alone moves the cache and adds nothing.
        feed(answer("1601"));
        CHECK_EQUAL(1601u, cache()->getLowerBound());
        CHECK_EQUAL(1602u, cache()->getUpperBound());
        CHECK_EQUAL(601, (*cache())[1601].page);
    }

    TEST_FIXTURE(Handlers, AFullCacheGrowsByAThousand)
    {
        feed(answer("0", records(1, 0)));
        dvrSharedObject<dvrFrameCache const> const first = cache();
        feed(answer("0", records(1000, 1)));
        dvrSharedObject<dvrFrameCache const> const grown = cache();
        CHECK(!first->isVolatile());
        REQUIRE CHECK(grown->isVolatile());
        CHECK_EQUAL(2000u, grown->getCapacity());
        CHECK_EQUAL(0u, grown->getLowerBound());
        CHECK_EQUAL(1001u, grown->getUpperBound());
        CHECK_EQUAL(0, (*grown)[0].page);
        CHECK_EQUAL(1000, (*grown)[1000].page);
    }

    // An answer whose first record is missing, unended or no number changes nothing; a row that does
    // not read is skipped and the rest still count; an unended last record is not read.
    TEST_FIXTURE(Handlers, MalformedAnswersAndRowsChangeNothingElse)
    {
        std::string const unended = "1000";
        std::string const malformed[] = {"", std::string("\0", 1), answer("12x"), answer("-5"), answer("+5"),
                                         answer("\xC3\xA4"), unended, answer("99999999999999999999")};
        dvrSharedObject<dvrFrameCache const> const before = cache();
        for (std::string const& bytes : malformed) {
            feed(bytes);
            CHECK_CASE(bytes, cache().operator->() == before.operator->());
            CHECK_CASE(bytes, before->isVolatile() && before->isEmpty());
        }

        std::string bytes = answer("5", {record(1, 1), "5\r\n7\r\nbroken", record(3, 3)}) + record(4, 4);
        feed(bytes);
        REQUIRE CHECK_EQUAL(5u, cache()->getLowerBound());
        CHECK_EQUAL(7u, cache()->getUpperBound());
        CHECK_EQUAL(1, (*cache())[5].page);
        CHECK_EQUAL(3, (*cache())[6].page);
    }

    // While a reader of the cache is registered the client thread keeps the feed open from the login
    // on (the remote recorder refuses it before); the answers fill the cache; when the last reader
    // goes the feed ends and the cache starts afresh.
    TEST_FIXTURE(HandshakenPeer, TheFeedIsOpenWhileTheCacheHasReadersAfterTheLogin)
    {
        int reader = 0;
        link.requireFrameCache(true, &reader);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CHECK(!peer->waitForData(0));
        logIn();
        auto const [id, text] = nextRequest();
        CHECK_EQUAL("observerecordings includeoptionalinfo", text);
        CHECK_EQUAL(40, lastInterval);
        answerWith(id, answer("10", {record(10, 3, "\r\ncodec=H264\r\nflags=1")}));
        CHECK(eventually([&] { return link.getFrameCache()->getUpperBound() == 11; }));
        dvrSharedObject<dvrFrameCache const> const fed = link.getFrameCache();
        CHECK_EQUAL(10u, fed->getLowerBound());
        CHECK_EQUAL(3, (*fed)[10].page);

        link.requireFrameCache(false, &reader);
        CHECK_EQUAL("delrequest " + std::to_string(id) + " 0", readLine());
        CHECK(eventually([&] { return !fed->isVolatile(); }));
        CHECK(link.getFrameCache()->isEmpty());
        CHECK_EQUAL(0u, link.getFrameCache()->getLowerBound());
    }

    // The question names the month, then the year; the answer's days reach the caller's set up to the
    // first malformed one; a list ended by CR LF keeps its last day.
    TEST_FIXTURE(ConnectedPeer, TheDayListAsksForTheMonthAndReadsTheDays)
    {
        struct Case {
            char const* answer;
            std::set<int> days;
        } const cases[] = {
            {"3 1 15 31", {1, 15, 31}},
            {"3 1 15 31\r\n", {1, 15, 31}},
            {"3 1 x 31", {1}},
            {"5 2 3", {2, 3}},
            {"0\r\n", {}},
            {"", {}}, // no count: the answer is dropped, the wait ends with the link's next check
        };
        for (Case const& c : cases) {
            std::set<int> days;
            std::atomic<bool> done{false};
            FlagChecker giveUp;
            std::thread caller([&] {
                link.getDayList(2024, 3, days, &giveUp);
                done = true;
            });
            auto const [id, text] = nextRequest();
            CHECK_CASE_EQUAL(c.answer, std::string("getdaylist 3 2024"), text);
            CHECK_CASE_EQUAL(c.answer, -1, lastInterval);
            answerWith(id, std::string(c.answer) + '\0');
            if (*c.answer == '\0') {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                CHECK_CASE(c.answer, !done.load());
                giveUp.raised = true;
            }
            caller.join();
            CHECK_CASE(c.answer, c.days == days);
        }
    }

    // Before the login (the remote recorder would refuse the question) and on a link that is gone the
    // call returns at once. An abort ends the wait with the set unchanged and tells the remote
    // recorder; an answer nobody waits for is dropped; a link that closes ends every wait.
    TEST_FIXTURE(HandshakenPeer, DayListWaitsEndByAbortOrWithTheLink)
    {
        std::set<int> days;
        link.getDayList(2024, 2, days);
        CHECK(days.empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        CHECK(!peer->waitForData(0));
        logIn();

        FlagChecker abort;
        std::thread caller([&] { link.getDayList(2024, 3, days, &abort); });
        auto const [id, text] = nextRequest();
        CHECK_EQUAL("getdaylist 3 2024", text);
        abort.raised = true;
        caller.join();
        CHECK(days.empty());
        CHECK_EQUAL("delrequest " + std::to_string(id) + " 0", readLine());
        deliver(link, &dvrDevice_client::receiveDayList, "2 4 5", id);
        CHECK(days.empty());

        std::thread stranded([&] { link.getDayList(2024, 4, days); });
        CHECK_EQUAL("getdaylist 4 2024", nextRequest().second);
        link.closeConnection(true);
        stranded.join();
        CHECK(days.empty());

        link.getDayList(2024, 5, days);
        CHECK(days.empty());
    }
}
