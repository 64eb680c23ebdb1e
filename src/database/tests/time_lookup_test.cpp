// Tests of the coverage read from time-lookup rows: the level a resolution picks, buckets merged into
// ranges in either direction, and what a login without the recording right or an empty search gets.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/time_lookup.h"

#include "objects/tests/core_services_fake.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <sstream>
#include <string>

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
    search.getCameras()[dvrCameraID(0, 5)].restricted = true;
    search.getCameras()[dvrCameraID(0, 5)].setMask(2);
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

} // namespace
