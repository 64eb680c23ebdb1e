// Tests of what a recorder link learns of the recordings of this recorder's own server on loopback:
// frames the server's store records reach the link's frame cache, and the day list of a month names
// the days with recordings of the server's cameras.
#include "server/tests/link_fixture.h"
#include "store/tests/recorded_store.h"

#include "database/tests/database_rights_fake.h"
#include "database/time_lookup.h"
#include "records/record_frame_caches.h"
#include "store/frame_cache.h"
#include "store/store_frame_caches.h"
#include "store/tests/queued_frame.h"
#include "testing/eventually.h"
#include "tools/camera_id.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace link_coverage_test {

using State = dvrConnection::State;
using dvr::US;

// A camera of the served recorder, without device, recording under device 10, channel 0.
class RecordedCamera : public dvrCamera {
public:
    RecordedCamera() : dvrObject(nullptr), dvrCamera(nullptr, nullptr) { setLegacyName(US("cam10")); }
    ~RecordedCamera() override { deinit(); }
    dvr::UString getType() const override { return US("testcamera"); }
    int getDeviceID() const override { return 10; }
    int getChannel() const override { return 0; }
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

// The served recorder records into a store of its own and lists one camera; its store's frame cache
// is what the recording report reads.
struct CoverageFixture : servertest::LinkFixture {
    CoverageFixture()
    {
        environment.cameras.push_back(dvrSharedObject<dvrObject>(camera));
        recorded.install();
    }
    // The link and the server's connections end while the store, the camera and the services exist.
    ~CoverageFixture()
    {
        linkSettings().setI(US("disconnect"), 1);
        server.deinit();
        environment.cameras.clear();
    }

    bool record(std::int32_t seconds, bool key)
    {
        static unsigned char const payload[64] = {};
        return recorded.write(store_fixture::queuedFrame(sizeof payload, key ? dvrImageHeader::KEY : 0u,
                                                         dvrTime(seconds, 0), dvrCameraID(10, 0)),
                              payload);
    }
    // Waits at most the time until the link's cache has held a frame of each of the times, collecting
    // what it sees (the cache moves on as the server's store does).
    bool seen(std::set<std::int32_t> const& times, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        auto const end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            dvrSharedObject<dvrFrameCache const> const cache = link.getFrameCache();
            for (std::uint64_t at = cache->getLowerBound(); at < cache->getUpperBound(); ++at)
                if ((*cache)[at].device == 10 && (*cache)[at].channel == 0)
                    entries[(*cache)[at].t.secs()] = (*cache)[at];
            if (std::all_of(times.begin(), times.end(), [&](std::int32_t time) { return entries.count(time) != 0; }))
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    database_fixture::DatabaseRightsFake databaseRights{[](dvr::UString const& right) { return right == US("c_rec"); }};
    dvr::StoreFrameCaches storeCaches;
    dvr::ScopedService<dvr::RecordFrameCaches> const storeCachesInstalled{&storeCaches};
    dvr::IndexTimeLookups lookups;
    dvr::ScopedService<dvr::TimeLookups> const lookupsInstalled{&lookups};
    store_fixture::RecordedStore recorded;
    dvrSharedObject<RecordedCamera> camera{new RecordedCamera};
    std::map<std::int32_t, dvrDataIndex> entries; // the frames the link's cache held, by second
};

} // namespace link_coverage_test

using link_coverage_test::CoverageFixture;
using link_coverage_test::State;
using dvr::US;

SUITE(LinkCoverage)
{
    TEST_FIXTURE(CoverageFixture, FramesRecordedOnTheServerReachTheLinksFrameCache)
    {
        int reader = 0;
        link.requireFrameCache(true, &reader);
        REQUIRE CHECK(connectUntil(State::Connected));
        // The server reports the frames of its store's cache from the report's first run on, and the
        // store moves frames it has indexed out of that cache: record until the first one arrives.
        std::int32_t time = static_cast<std::int32_t>(std::time(nullptr)) - 100;
        bool arrived = false;
        for (int attempt = 0; attempt < 30 && !arrived; ++attempt) {
            REQUIRE CHECK(record(++time, true));
            arrived = seen({time}, std::chrono::seconds(1));
        }
        REQUIRE CHECK(arrived);

        REQUIRE CHECK(record(time + 1, true));
        REQUIRE CHECK(record(time + 2, false));
        REQUIRE CHECK(seen({time + 1, time + 2}));
        dvrDataIndex const key = entries[time + 1];
        dvrDataIndex const next = entries[time + 2];
        CHECK_EQUAL('a', key.mountpoint);
        CHECK_EQUAL(dvrDataIndex::KEY, key.flags & dvrDataIndex::KEY);
        CHECK_EQUAL(0, next.flags & dvrDataIndex::KEY);
        CHECK(key.page == next.page && key.pointer < next.pointer);

        // Without readers the feed ends and the cache starts afresh.
        link.requireFrameCache(false, &reader);
        CHECK(eventually([&] { return link.getFrameCache()->isEmpty() && link.getFrameCache()->getLowerBound() == 0; }));
    }

    TEST_FIXTURE(CoverageFixture, TheDayListOfAMonthNamesTheDaysWithRecordings)
    {
        std::string sql;
        for (long const start : {link_coverage_test::localSeconds(2024, 3, 1, 9), link_coverage_test::localSeconds(2024, 3, 15, 9), link_coverage_test::localSeconds(2024, 3, 31, 9)})
            sql += "INSERT INTO TimeLookup(level, camera, time_s, motion_mask) VALUES (3600, " +
                   std::to_string(dvrCameraID(10, 0).toInt64()) + ", " + std::to_string(start) + ", -1);";
        REQUIRE CHECK(recorded.run(sql));
        REQUIRE CHECK(connectUntil(State::Connected));
        // The server's view shows the listed cameras once the camera list has been asked for.
        REQUIRE CHECK(eventually([&] { return linkSettings().getI(US("receivedcameras")) == 1; }));

        std::set<int> days;
        link.getDayList(2024, 3, days);
        CHECK((days == std::set<int>{1, 15, 31}));
        std::set<int> none;
        link.getDayList(2024, 4, none);
        CHECK(none.empty());
    }
}
