// Tests of the day list and the minute list on a loopback connection over a recording index: the
// days of a month with recordings of the view's cameras, the bitmap of a two-day window sent whole and
// then where it changed, what a login without the recording right gets, and a run waiting for its
// coverage when the connection ends.
#include "store/tests/recorded_store.h"
#include "server/tests/request_fixture.h"
#include "server/tests/test_cameras.h"

#include "database/tests/database_rights_fake.h"
#include "database/time_lookup.h"
#include "devices/camera.h"
#include "devices/tests/camera_fixture.h"
#include "store/store_frame_caches.h"
#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/time_zone.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using dvr::testing::eventually;

using servertest::NumberedCamera;
using servertest::ProtocolClient;
using servertest::RequestFixture;
using servertest::Response;

namespace {

// The recording right "c_rec" of every login, switched by the test; other rights as before.
class RecordingRightSwitch : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(dvr::UString const& right) override
    {
        return (granted || right.getUTF8() != "c_rec") && CoreServicesFake::hasRights(right);
    }
    std::atomic<bool> granted{true};
};

long localSeconds(int year, int month, int day, int hour)
{
    std::tm value{};
    value.tm_year = year - 1900;
    value.tm_mon = month - 1;
    value.tm_mday = day;
    value.tm_hour = hour;
    value.tm_isdst = -1;
    return static_cast<long>(std::mktime(&value));
}

std::string nulEnded(std::string const& text)
{
    return text + std::string(1, '\0');
}

// A minute-list reply: the four header fields and the covered seconds of its bitmap.
struct MinuteList {
    long rangeBegin = 0, rangeEnd = 0, windowBegin = 0, windowEnd = 0;
    std::size_t bitmapBytes = 0;
    std::set<long> covered;
};

std::optional<MinuteList> parseMinuteList(std::string const& bytes)
{
    if (bytes.size() < 16)
        return std::nullopt;
    auto const field = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return static_cast<long>(static_cast<std::int32_t>(value));
    };
    MinuteList list{field(0), field(4), field(8), field(12), bytes.size() - 16, {}};
    for (std::size_t k = 0; k < 8 * list.bitmapBytes; ++k)
        if ((static_cast<unsigned char>(bytes[16 + k / 8]) >> (k % 8)) & 1)
            list.covered.insert(list.rangeBegin + static_cast<long>(k));
    return list;
}

// One listed camera (device 10) over a recording index in local time of Berlin.
struct DayMinuteLists : RequestFixture {
    DayMinuteLists()
    {
        loginRights.grant("c_rec");
        camera->init();
        environment.cameras.push_back(dvrSharedObject<dvrObject>(camera));
    }
    ~DayMinuteLists()
    {
        server.deinit();
        environment.cameras.clear();
    }

    // Logs in, lists the cameras (the view shows them) and pauses the view at time.
    bool connect(ProtocolClient& client, long time)
    {
        if (!logIn(client, "alice", "s3cret"))
            return false;
        client.request(2, -1, "listcameras");
        std::optional<Response> const listed = client.readResponse();
        client.sendLine("setspeed 0");
        client.sendLine("seekto " + std::to_string(time) + " 0");
        return listed && listed->id == 2;
    }
    // Time-lookup rows of the level for the camera's device.
    bool record(int level, std::vector<long> const& starts, int device = 10)
    {
        std::string sql;
        for (long const start : starts)
            sql += "INSERT INTO TimeLookup(level, camera, time_s, motion_mask) VALUES (" + std::to_string(level) +
                   ", " + std::to_string(dvrCameraID(device, 0).toInt64()) + ", " + std::to_string(start) + ", -1);";
        return recorded.run(sql);
    }
    std::string ask(ProtocolClient& client, std::uint32_t id, std::string const& text)
    {
        client.request(id, -1, text);
        std::optional<Response> const answer = client.readResponse();
        return answer && answer->id == id ? answer->payload : std::string("none");
    }
    // The next response of the request id, skipping others.
    std::optional<MinuteList> next(ProtocolClient& client, std::uint32_t id)
    {
        for (int i = 0; i < 20; ++i) {
            std::optional<Response> const answer = client.readResponse();
            if (!answer)
                return std::nullopt;
            if (answer->id != id)
                continue;
            return answer->payload.empty() ? std::optional<MinuteList>(MinuteList{}) : parseMinuteList(answer->payload);
        }
        return std::nullopt;
    }

    dvr::testing::TimeZoneScope const zone{"Europe/Berlin"};
    store_fixture::RecordedStore recorded;
    camera_fixture::Services cameraServices;
    objects_fixture::MainLoopFake mainLoop;
    dvr::Installed<dvr::CoreServices, servertest::LoginRightsFake> loginRights; // above the cameras' rights
    dvr::Installed<dvr::CoreServices, RecordingRightSwitch> recordingRight;
    database_fixture::DatabaseRightsFake databaseRights{
        [this](dvr::UString const& right) { return recordingRight.hasRights(right); }};
    dvr::IndexTimeLookups lookups;
    dvr::ScopedService<dvr::TimeLookups> const lookupsInstalled{&lookups};
    // The coverage follows the store's frame cache after each query.
    dvr::StoreFrameCaches frameCaches;
    dvr::ScopedService<dvr::RecordFrameCaches> const frameCachesInstalled{&frameCaches};
    dvrSharedObject<NumberedCamera> camera{new NumberedCamera(10)};
};

TEST_FIXTURE(DayMinuteLists, TheDayListNamesTheDaysWithRecordingsOfTheViewsCameras)
{
    // Hour rows: an hour ending at midnight of March 1st, March 15th, the last hour of March 31st,
    // the leap day; another camera's hour on March 20th; a second row on March 10th without its hour.
    REQUIRE CHECK(record(3600, {localSeconds(2024, 3, 1, 23), localSeconds(2024, 3, 15, 9),
                                localSeconds(2024, 3, 31, 23), localSeconds(2024, 2, 29, 12)}));
    REQUIRE CHECK(record(3600, {localSeconds(2024, 3, 20, 9)}, 99));
    REQUIRE CHECK(record(1, {localSeconds(2024, 3, 10, 9)}));
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client, localSeconds(2024, 3, 15, 12)));
    struct Case {
        char const* name;
        std::string text;
        std::string answer;
    } const cases[] = {
        {"March", "getdaylist 3 2024", nulEnded("3 1 15 31\r\n")},
        {"the leap day", "getdaylist 2 2024", nulEnded("1 29\r\n")},
        {"nothing in April", "getdaylist 4 2024", nulEnded("0\r\n")},
        {"the leading number of a word", "getdaylist 03x 2024", nulEnded("3 1 15 31\r\n")},
        {"a month that is no number reads 0: December before, first day only", "getdaylist x 2024", nulEnded("0\r\n")},
        {"no year", "getdaylist 3", nulEnded("0\r\n")},
    };
    std::uint32_t id = 10;
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.name, c.answer, ask(client, ++id, c.text));

    recordingRight.granted = false;
    CHECK_EQUAL(nulEnded("0\r\n"), ask(client, ++id, "getdaylist 3 2024"));
}

TEST_FIXTURE(DayMinuteLists, TheMinuteListSendsTheWindowThenWhatEnteredItOrChanged)
{
    long const midnight = localSeconds(2024, 3, 15, 0);
    long const t = midnight + 3600; // the window starts an hour before the midnight a day earlier
    long const windowBegin = t - 86400;
    std::set<long> const seconds = {windowBegin,  windowBegin + 7, windowBegin + 8, midnight - 2,
                                    midnight - 1, midnight,        midnight + 1,    t + 86399};
    REQUIRE CHECK(record(1, std::vector<long>(seconds.begin(), seconds.end())));
    REQUIRE CHECK(record(1, {windowBegin - 1, t + 86400})); // just outside
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client, t));

    client.request(20, 200, "minutelist");
    std::optional<MinuteList> const first = next(client, 20);
    REQUIRE CHECK(first.has_value());
    CHECK_EQUAL(windowBegin, first->rangeBegin);
    CHECK_EQUAL(t + 86400, first->rangeEnd);
    CHECK_EQUAL(windowBegin, first->windowBegin);
    CHECK_EQUAL(t + 86400, first->windowEnd);
    CHECK_EQUAL(172800u / 8, first->bitmapBytes);
    CHECK(seconds == first->covered);

    // While the paused view stays, runs answer with nothing (length 0); when it moves on by three
    // seconds, the next reply with content tells just those, in the moved window.
    client.sendLine("seekto " + std::to_string(t + 3) + " 0");
    std::optional<MinuteList> moved;
    for (int i = 0; i < 100 && (!moved || moved->bitmapBytes == 0); ++i)
        moved = next(client, 20);
    REQUIRE CHECK(moved.has_value());
    CHECK_EQUAL(t + 86400, moved->rangeBegin);
    CHECK_EQUAL(t + 86403, moved->rangeEnd);
    CHECK_EQUAL(windowBegin + 3, moved->windowBegin);
    CHECK_EQUAL(t + 86403, moved->windowEnd);
    CHECK_EQUAL(1u, moved->bitmapBytes);
    CHECK(std::set<long>{t + 86400} == moved->covered);

    // Dropping the buffer makes the next reply cover the whole window again.
    client.sendLine("clearbuffer");
    std::optional<MinuteList> whole;
    for (int i = 0; i < 100 && (!whole || whole->rangeEnd - whole->rangeBegin < 172800); ++i)
        whole = next(client, 20);
    REQUIRE CHECK(whole.has_value());
    CHECK_EQUAL(windowBegin + 3, whole->rangeBegin);
    CHECK_EQUAL(t + 86403, whole->rangeEnd);
    CHECK_EQUAL(4u, whole->covered.count(midnight - 2) + whole->covered.count(midnight - 1) +
                        whole->covered.count(midnight) + whole->covered.count(midnight + 1));
}

TEST_FIXTURE(DayMinuteLists, WithoutTheRecordingRightTheMinuteListIsEmpty)
{
    long const t = localSeconds(2024, 3, 15, 12);
    REQUIRE CHECK(record(1, {t - 10, t, t + 10}));
    recordingRight.granted = false;
    REQUIRE CHECK(start());
    ProtocolClient client(port());
    REQUIRE CHECK(connect(client, t));
    client.request(20, -1, "minutelist");
    std::optional<MinuteList> const first = next(client, 20);
    REQUIRE CHECK(first.has_value());
    CHECK_EQUAL(172800u / 8, first->bitmapBytes);
    CHECK(first->covered.empty());
}

// Lookups that block until interrupted (at most 20 s).
class BlockingLookups final : public dvr::TimeLookups {
public:
    class Reader final : public dvr::TimeLookupReader {
    public:
        explicit Reader(BlockingLookups& owner) : m_owner(owner) {}
        void addCoverage(dvrAreaSet<long>&, long, dvrRecordSearch const& search, TemporalDirection,
                         dvrAbortChecker*) override
        {
            if (search.getCameras().empty())
                return;
            std::unique_lock lock(m_lock);
            ++m_owner.blocked;
            m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_interrupted; });
        }
        void interrupt() override
        {
            {
                std::lock_guard lock(m_lock);
                m_interrupted = true;
            }
            ++m_owner.interrupted;
            m_wake.notify_all();
        }

    private:
        BlockingLookups& m_owner;
        std::mutex m_lock;
        std::condition_variable m_wake;
        bool m_interrupted = false; // guarded by m_lock
    };

    std::unique_ptr<dvr::TimeLookupReader> open(dvrRecordSource const&) override
    {
        return std::make_unique<Reader>(*this);
    }

    std::atomic<int> blocked{0};
    std::atomic<int> interrupted{0};
};

TEST_FIXTURE(DayMinuteLists, AConnectionEndingDuringTheWaitInterruptsTheLookups)
{
    BlockingLookups blocking;
    dvr::ScopedService<dvr::TimeLookups> const installed(&blocking);
    REQUIRE CHECK(start());
    {
        ProtocolClient client(port());
        REQUIRE CHECK(connect(client, localSeconds(2024, 3, 15, 12)));
        client.request(20, -1, "minutelist");
        REQUIRE CHECK(eventually([&] { return blocking.blocked.load() >= 2; }));
    }
    // The connection ends: the waiting run interrupts the forward and backward video lookups.
    CHECK(eventually([&] { return blocking.interrupted.load() >= 2; }));
    server.deinit();
}

} // namespace

