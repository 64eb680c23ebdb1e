// Tests of the time lookup read from time-lookup rows: the level a resolution picks, buckets merged
// into ranges in either direction, seeks to the next and previous recorded second with and without
// motion, both layouts of the rows, and what a login without the recording right or an empty search
// gets.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/time_lookup.h"
#include "database/time_lookup_layout.h"
#include "runtime/mutex.h"

#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using dvr::UString;

// The recording right is held exactly while granted is set.
class RecordingRight : public objects_fixture::CoreServicesFake {
public:
    bool hasRights(UString const& right) override { return granted && right.getUTF8() == "c_rec"; }
    std::atomic<bool> granted{true};
};

// Buckets of camera 5 at every level: 1 s at 10, 11 and 13; 15 s at 0 and 30; 60 s at 120, 180 and 300
// (motion in zone 0, 1 and 0); 3600 s at 0. Camera 6 has a 60 s bucket at 600.
struct LookupFixture {
    LookupFixture()
    {
        db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::US("sqlite3"),
                                 UString::fromUTF8(folder.file("index.db").string()), false, true);
        dvrDBCustomQuery fill(
            dvr::US("CREATE TABLE TimeLookup(level INTEGER, time_s INTEGER, camera INTEGER, motion_mask INTEGER);"
                    "INSERT INTO TimeLookup VALUES (1, 10, 5, -1), (1, 11, 5, -1), (1, 13, 5, -1), (15, 0, 5, -1), "
                    "(15, 30, 5, -1), (60, 120, 5, 1), (60, 180, 5, 2), (60, 300, 5, 1), (3600, 0, 5, -1), "
                    "(60, 600, 6, -1);"));
        ok = db && db->executeQuery(fill);
        search.getCameras()[dvrCameraID(0, 5)];
    }

    std::string coverage(long resolution, TemporalDirection direction)
    {
        std::ostringstream out;
        out << *dvrTimeLookup(db).getTimeBuffer(resolution, search, direction, nullptr);
        return out.str();
    }

    dvr::testing::TempFolder folder;
    dvrSharedObject<dvrDB_sql> db;
    bool ok = false;
    dvrRecordSearch search;
    dvr::Installed<dvr::CoreServices, RecordingRight> rights;
};

TEST_FIXTURE(LookupFixture, CoverageIsMadeOfWholeBucketsOfTheChosenLevel)
{
    REQUIRE CHECK(ok);
    struct Case {
        char const* name;
        long resolution;
        std::string coverage;
    } const cases[] = {
        {"resolution 0 reads nothing", 0, "()"},           {"touching 1 s buckets merge", 1, "(10 - 12,13 - 14)"},
        {"59 reads level 15", 59, "(0 - 15,30 - 45)"},     {"60 reads level 60", 60, "(120 - 240,300 - 360)"},
        {"100000 reads level 3600", 100000, "(0 - 3600)"},
    };
    for (Case const& c : cases)
        for (TemporalDirection const direction : {FORWARD, BACKWARD})
            CHECK_CASE_EQUAL(std::string(c.name) + (direction == FORWARD ? " forward" : " backward"), c.coverage,
                             coverage(c.resolution, direction));

    // An area search reads only the buckets whose motion shares a zone.
    search.getCameras()[dvrCameraID(0, 5)].areaSearch = true;
    search.getCameras()[dvrCameraID(0, 5)].searchArea = 2;
    CHECK_EQUAL("(180 - 240)", coverage(60, FORWARD));
}

TEST_FIXTURE(LookupFixture, CoverageNeedsTheRecordingRightAndAStream)
{
    REQUIRE CHECK(ok);
    // Added to a set that holds ranges already, the new ones merge in.
    dvrSharedObject<dvrAreaSet<long>> out(new dvrAreaSet<long>(240, 250));
    dvrTimeLookup lookup(db);
    dvrSharedObject<dvrAreaSet<long>> const same = lookup.getTimeBuffer(out, 60, search, FORWARD, nullptr);
    CHECK(same == out);
    std::ostringstream merged;
    merged << *out;
    CHECK_EQUAL("(120 - 250,300 - 360)", merged.str());

    rights.granted = false;
    CHECK_EQUAL("()", coverage(60, FORWARD));
    rights.granted = true;
    search.getCameras().clear();
    CHECK_EQUAL("()", coverage(60, FORWARD));
    // Without a database there is nothing to read.
    search.getCameras()[dvrCameraID(0, 5)];
    std::ostringstream none;
    none << *dvrTimeLookup(dvrSharedObject<dvrDB_sql>()).getTimeBuffer(60, search, FORWARD, nullptr);
    CHECK_EQUAL("()", none.str());
}

// Rows of both layouts on a recording-index connection, written with the layout's own statements
// for frames (camera, second, mask) at every level.
struct LayoutFixture {
    explicit LayoutFixture(bool separate) : separate(separate)
    {
        db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Index, dvr::US("sqlite3"),
                                               UString::fromUTF8(folder.file("index.db").string()));
        dvrDBTransaction schema;
        for (UString const& statement : dvrTimeLookupLayout::schemaStatements(separate))
            schema.add(statement);
        std::map<std::pair<long, std::pair<std::int64_t, long>>, std::int64_t> buckets;
        struct Frame {
            std::int64_t camera;
            long second;
            std::int64_t mask;
        } const frames[] = {{5, 10, 1}, {5, 15, 2}, {5, 3700, 2}, {5, 7300, 1}, {5, 7310, 2}, {7, 7199, 0}};
        for (Frame const& frame : frames)
            for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
                buckets[{level, {frame.camera, frame.second / level * level}}] |= frame.mask;
        for (auto const& [key, mask] : buckets)
            schema.add(dvrTimeLookupLayout::insertRow(separate, key.first, key.second.first, key.second.second, mask));
        ok = db && db->executeTransaction(schema);
        setLayout(separate);
    }
    ~LayoutFixture() { setLayout(saved); }
    static void setLayout(bool value)
    {
        dvrMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex, nullptr, false);
        dvrTimeLookupLayout::s_separateTimeLookupTables = value;
    }

    bool const saved = dvrTimeLookupLayout::s_separateTimeLookupTables.load();
    bool const separate;
    dvr::testing::TempFolder folder;
    dvrSharedObject<dvrDB_sql> db;
    bool ok = false;
    dvr::Installed<dvr::CoreServices, RecordingRight> rights;
};

TEST(SeeksFindTheNearestRecordedSecondInBothLayouts)
{
    struct Case {
        char const* name;
        long time;
        TemporalDirection direction;
        std::int64_t motion; // 0: no area search
        long to;             // the search's end
        long expected;
    } const cases[] = {
        {"forward skips the starting second", 10, FORWARD, 0, 2147483647, 15},
        {"backward skips the starting second", 15, BACKWARD, 0, 2147483647, 10},
        {"forward into a later hour", 15, FORWARD, 0, 2147483647, 3700},
        {"nothing before the first", 10, BACKWARD, 0, 2147483647, 10},
        {"nothing after the last", 7310, FORWARD, 0, 2147483647, 7310},
        {"the window ends the search", 15, FORWARD, 0, 3000, 15},
        {"motion from the start", 0, FORWARD, 1, 2147483647, 10},
        {"motion only before t in the hour: on to the next matching hour", 3800, FORWARD, 2, 2147483647, 7310},
        // The hour holding t is stored under 7200, before t: the coarse read must start there.
        {"motion later in the hour of t", 7250, FORWARD, 1, 2147483647, 7300},
        {"motion backward passes a second of other zones", 7310, BACKWARD, 2, 2147483647, 3700},
        {"motion in no zone recorded", 0, FORWARD, 4, 2147483647, 0},
    };
    for (bool const separate : {false, true}) {
        LayoutFixture fixture(separate);
        REQUIRE CHECK(fixture.ok);
        dvrTimeLookup lookup(fixture.db);
        for (Case const& c : cases) {
            dvrRecordSearch search;
            search.end = dvrTime(static_cast<std::int32_t>(c.to), 0);
            dvrRecordSearch::SearchArea& area = search.getCameras()[dvrCameraID(0, 5)];
            area.areaSearch = c.motion != 0;
            area.searchArea = c.motion;
            CHECK_CASE_EQUAL(std::string(c.name) + (separate ? " (per level)" : " (single table)"), c.expected,
                             lookup.seekNext(c.time, search, c.direction));
        }
        // A second at an hour's last second lies in the buckets of every level that hold it.
        dvrRecordSearch other;
        other.getCameras()[dvrCameraID(0, 7)];
        std::ostringstream coverage;
        coverage << *lookup.getTimeBuffer(1, other, FORWARD, nullptr)
                 << *lookup.getTimeBuffer(60, other, BACKWARD, nullptr)
                 << *lookup.getTimeBuffer(3600, other, FORWARD, nullptr);
        CHECK_EQUAL("(7199 - 7200)(7140 - 7200)(3600 - 7200)", coverage.str());
        CHECK_EQUAL(7199, lookup.seekPrev(7200, other));

        // Nothing without the right to recordings, nor without a database.
        fixture.rights.granted = false;
        CHECK_EQUAL(10, lookup.seekNext(10, other, FORWARD));
        fixture.rights.granted = true;
        CHECK_EQUAL(10, dvrTimeLookup(dvrSharedObject<dvrDB_sql>()).seekNext(10, other, FORWARD));
    }
}

} // namespace
