// The record-search statements, exact to the byte, and the reading of their rows from a real index.
#include "database/record_search_query.h"

#include "database/db_sql.h"
#include "database/legacy_level_queries.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

namespace {

using dvr::UString;

// Checks the record-search queries on two levels. The first tests build dvrRecordSearch values and
// compare the generated SQL with fixed strings, so a changed space or bracket fails them. The
// fixture tests then run the same query classes on a small SQLite index in a temporary folder and
// read the decoded rows back from the query objects. Both levels get their searches from one
// helper, where a time of 0 leaves that bound unset and each camera is added without an area
// filter.
dvrRecordSearch searchOf(std::int32_t from, std::int32_t to, std::vector<dvrCameraID> const& cameras)
{
    dvrRecordSearch search;
    if (from != 0)
        search.begin = dvrTime(from, 0);
    if (to != 0)
        search.end = dvrTime(to, 0);
    // Subscripting inserts a default entry for the camera, which is enough to select it. Tests
    // that need an area filter change that entry afterwards.
    for (dvrCameraID const& camera : cameras)
        search.getCameras()[camera];
    return search;
}

struct Searches {
    char const* name;
    dvrRecordSearch search;
};

// The searches run from nothing set (S0) through one bound each (S1, S2) to both bounds with one
// camera (S3) and two (S4). The tables of expected text below rely on this order, as they are
// matched by index.
std::vector<Searches> fiveSearches()
{
    return {
        {"S0", dvrRecordSearch()},
        {"S1", searchOf(11223344, 0, {dvrCameraID(3, 14159)})},
        {"S2", searchOf(0, 22334455, {dvrCameraID(9, 11)})},
        {"S3", searchOf(11223344, 22334455, {dvrCameraID(3, 14159)})},
        {"S4", searchOf(11223344, 22334455, {dvrCameraID(3, 14159), dvrCameraID(9, 11)})},
    };
}

TEST(RecordSearchStatementsOfTheFiveSearches)
{
    // The expected numbers follow from the inputs. Camera (3, 14159) is 3 * 2^32 + 14159 =
    // 12884916047, and second 11223344 becomes 11223344000 ms. The begin is inclusive and the end
    // exclusive. A search without cameras selects nothing, hence WHERE 0 for S0.
    char const* const datum[] = {
        "SELECT * FROM Datum WHERE 0 ORDER BY time_ms ASC",
        "SELECT * FROM Datum WHERE (time_ms >= 11223344000 AND camera = 12884916047) ORDER BY time_ms ASC",
        "SELECT * FROM Datum WHERE (time_ms < 22334455000 AND camera = 38654705675) ORDER BY time_ms ASC",
        "SELECT * FROM Datum WHERE ((time_ms >= 11223344000 AND time_ms < 22334455000) AND camera = 12884916047) "
        "ORDER BY time_ms ASC",
        "SELECT * FROM Datum WHERE ((time_ms >= 11223344000 AND time_ms < 22334455000) AND (camera = 12884916047 OR "
        "camera = 38654705675)) ORDER BY time_ms ASC",
    };
    // TimeLookup holds whole seconds, so the bounds appear undivided and the level is added as one
    // more condition. GROUP BY gives a second once even if several cameras have a row for it.
    char const* const times[] = {
        "SELECT time_s FROM TimeLookup WHERE 0 GROUP BY time_s ORDER BY time_s ASC",
        "SELECT time_s FROM TimeLookup WHERE (level = 1 AND (time_s >= 11223344 AND camera = 12884916047)) GROUP BY "
        "time_s ORDER BY time_s ASC",
        "SELECT time_s FROM TimeLookup WHERE (level = 1 AND (time_s < 22334455 AND camera = 38654705675)) GROUP BY "
        "time_s ORDER BY time_s ASC",
        "SELECT time_s FROM TimeLookup WHERE (level = 1 AND ((time_s >= 11223344 AND time_s < 22334455) AND camera = "
        "12884916047)) GROUP BY time_s ORDER BY time_s ASC",
        "SELECT time_s FROM TimeLookup WHERE (level = 1 AND ((time_s >= 11223344 AND time_s < 22334455) AND (camera = "
        "12884916047 OR camera = 38654705675))) GROUP BY time_s ORDER BY time_s ASC",
    };
    // S0 asks for plain time_s instead of min(time_s). An aggregate without GROUP BY returns one
    // row even when nothing matches, whereas the plain column with WHERE 0 returns no row.
    char const* const seek[] = {
        "SELECT time_s FROM TimeLookup WHERE 0 ORDER BY time_s ASC",
        "SELECT min(time_s) FROM TimeLookup WHERE (level = 1 AND (time_s >= 11223344 AND camera = 12884916047)) "
        "ORDER BY time_s ASC",
        "SELECT min(time_s) FROM TimeLookup WHERE (level = 1 AND (time_s < 22334455 AND camera = 38654705675)) "
        "ORDER BY time_s ASC",
        "SELECT min(time_s) FROM TimeLookup WHERE (level = 1 AND ((time_s >= 11223344 AND time_s < 22334455) AND "
        "camera = 12884916047)) ORDER BY time_s ASC",
        "SELECT min(time_s) FROM TimeLookup WHERE (level = 1 AND ((time_s >= 11223344 AND time_s < 22334455) AND "
        "(camera = 12884916047 OR camera = 38654705675))) ORDER BY time_s ASC",
    };
    std::vector<Searches> const searches = fiveSearches();
    for (std::size_t i = 0; i < searches.size(); ++i) {
        Searches const& s = searches[i];
        CHECK_CASE_EQUAL(s.name, datum[i], dvrDBDatumQuery(s.search, FORWARD).generateQuery().getUTF8());
        CHECK_CASE_EQUAL(s.name, times[i], dvrDBTimeQuery(s.search, 1, FORWARD).generateQuery().getUTF8());
        CHECK_CASE_EQUAL(s.name, seek[i], dvrDBSeekNextQuery(s.search, 1, FORWARD).generateQuery().getUTF8());

        // Backward: descending, and the seek looks for the latest second.
        std::string backward = seek[i];
        // S0 contains no min(, so only its sort order is changed. The guard also keeps replace
        // from being called with npos, which would throw.
        if (backward.find("min(") != std::string::npos)
            backward.replace(backward.find("min("), 4, "max(");
        // Each expected statement ends in ASC, so swapping the last three characters is enough to
        // turn the order round.
        backward.replace(backward.size() - 3, 3, "DESC");
        CHECK_CASE_EQUAL(s.name, backward, dvrDBSeekNextQuery(s.search, 1, BACKWARD).generateQuery().getUTF8());
    }
}

TEST(RecordSearchClausesOfTheOddCases)
{
    // Both subscripts reach the entry that searchOf already made, so the search still has one
    // camera, now limited to the areas in mask 255.
    dvrRecordSearch motion = searchOf(100, 0, {dvrCameraID(3, 14159)});
    motion.getCameras()[dvrCameraID(3, 14159)].areaSearch = true;
    motion.getCameras()[dvrCameraID(3, 14159)].searchArea = 255;
    // With mask 0 no area can match, so the camera contributes no condition. As it is the only
    // camera, the whole clause falls back to WHERE 0 and the time bounds disappear as well.
    dvrRecordSearch maskZero = searchOf(100, 200, {dvrCameraID(3, 14159)});
    maskZero.getCameras()[dvrCameraID(3, 14159)].areaSearch = true;
    maskZero.getCameras()[dvrCameraID(3, 14159)].searchArea = 0;
    // Only areaSearch is switched on here and the mask keeps its default. The expected -1 shows
    // that this default has all bits set and is written as a signed 64-bit number.
    dvrRecordSearch topBit = searchOf(0, 0, {dvrCameraID(1, 1)});
    topBit.getCameras()[dvrCameraID(1, 1)].areaSearch = true;
    // In whole seconds the begin 100.500 goes down to 100 and the end 200.001 goes up to 201.
    // Seconds that the range only partly covers therefore stay in the result. The next search ends
    // exactly on 200.000 and must keep 200.
    dvrRecordSearch halfSeconds = searchOf(0, 0, {dvrCameraID(0, 1)});
    halfSeconds.begin = dvrTime(100, 500);
    halfSeconds.end = dvrTime(200, 1);
    dvrRecordSearch wholeSeconds = searchOf(0, 200, {dvrCameraID(0, 1)});

    struct Case {
        char const* name;
        dvrRecordSearch search;
        bool milliseconds;
        bool invert;
        bool allCameras;
        char const* clause;
    };
    std::vector<Searches> const five = fiveSearches();
    // Inversion applies to the camera part only: time_ms >= 100000 stays, while "camera and mask"
    // becomes "other camera or no common bit". In SQLite & binds tighter than =, so motion_mask &
    // 255 = 0 tests the masked value. With no cameras the inverted clause is WHERE 1, without the
    // time bounds. With allCameras the camera part is dropped, and if no bound is left either, so
    // is the word WHERE.
    Case const cases[] = {
        {"motion area", motion, true, false, false,
         "WHERE (time_ms >= 100000 AND (camera = 12884916047 AND motion_mask & 255))"},
        {"motion area inverted", motion, true, true, false,
         "WHERE (time_ms >= 100000 AND (camera != 12884916047 OR motion_mask & 255 = 0))"},
        {"mask 0 adds nothing", maskZero, true, false, false, "WHERE 0"},
        {"time bounds without cameras", searchOf(100, 200, {}), true, false, false, "WHERE 0"},
        {"nothing left inverted", searchOf(100, 200, {}), true, true, false, "WHERE 1"},
        {"full mask written negative", topBit, true, false, false, "WHERE (camera = 4294967297 AND motion_mask & -1)"},
        {"seconds round the end up", halfSeconds, false, false, false, "WHERE ((time_s >= 100 AND time_s < 201) AND camera = 1)"},
        {"whole seconds stay", wholeSeconds, false, false, false, "WHERE (time_s < 200 AND camera = 1)"},
        {"all cameras, no bounds", five[0].search, true, false, true, ""},
        {"all cameras, S3", five[3].search, true, false, true, "WHERE (time_ms >= 11223344000 AND time_ms < 22334455000)"},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.name, c.clause,
                         dvrDBRecordSearchQuery::getWhereSegment(c.search, c.milliseconds, c.invert, c.allCameras)
                             .getUTF8());

    // S0 would give WHERE 0, but m_allCameras removes the camera condition. The same object is
    // then changed step by step, so each check builds on the settings made before it.
    dvrDBDatumQuery all(five[0].search, FORWARD);
    all.m_allCameras = true;
    CHECK_EQUAL("SELECT * FROM Datum ORDER BY time_ms ASC", all.generateQuery().getUTF8());
    // An offset alone changes nothing, because SQLite accepts OFFSET only after a LIMIT. It
    // appears once m_limit is set, and goes away again when it is 0.
    all.m_offset = 100;
    CHECK_EQUAL("SELECT * FROM Datum ORDER BY time_ms ASC", all.generateQuery().getUTF8());
    all.m_limit = 50;
    CHECK_EQUAL("SELECT * FROM Datum ORDER BY time_ms ASC LIMIT 50 OFFSET 100", all.generateQuery().getUTF8());
    all.m_offset = 0;
    CHECK_EQUAL("SELECT * FROM Datum ORDER BY time_ms ASC LIMIT 50", all.generateQuery().getUTF8());

    // The subquery finds the camera's last keyframe (flags&1) before the end, and the rows start
    // at the later of that keyframe and the begin. Without any such keyframe max() is NULL, the
    // comparison is never true, and no row comes back.
    dvrDBKeyframeQuery const keyframe(dvrCameraID(12, 34), dvrTime(12345678, 90), dvrTime(23456789, 1));
    CHECK_EQUAL("SELECT * FROM Datum WHERE time_ms>=(SELECT max(time_ms) FROM Datum WHERE flags&1 AND "
                "time_ms<23456789001 AND camera=51539607586) AND time_ms>=12345678090 AND time_ms<23456789001 AND "
                "camera=51539607586 ORDER BY time_ms ASC",
                keyframe.generateQuery().getUTF8());
}

// The rewriting moves the level from the condition into the table name: level=15 becomes 1 and
// TimeLookup becomes TimeLookup15. The rest of the text is kept as it is, even the dangling OR of
// one case and the odd spaces of another.
TEST(LegacyLevelQueriesReadThePerLevelTables)
{
    struct Case {
        char const* in;
        char const* out; // null: unchanged
    };
    // A bare WHERE 0 names no level, so table 1 serves; it yields no rows anyway. The null cases
    // mark the limits: another table, a level list, a longer column name, a missing number,
    // anything but a clause end after 0, and lower-case keywords all leave the statement alone.
    Case const cases[] = {
        {"SELECT DISTINCT time_s FROM TimeLookup WHERE level=15;", "SELECT DISTINCT time_s FROM TimeLookup15 WHERE 1;"},
        {"SELECT DISTINCT time_s FROM TimeLookup WHERE level=1 AND time_s > 1234567890 AND time_s < 2000000000;",
         "SELECT DISTINCT time_s FROM TimeLookup1 WHERE 1 AND time_s > 1234567890 AND time_s < 2000000000;"},
        {"SELECT min(time_s) FROM TimeLookup WHERE level=1 AND camera=1234;",
         "SELECT min(time_s) FROM TimeLookup1 WHERE 1 AND camera=1234;"},
        {"SELECT DISTINCT time_s FROM TimeLookup WHERE (level = 1 AND ((time_s >= 1401809236 AND time_s < 1401818231) "
         "AND (camera = 7066710769592696847 OR camera = 7066710769592696846 OR ))) ORDER BY time_s ASC",
         "SELECT DISTINCT time_s FROM TimeLookup1 WHERE (1 AND ((time_s >= 1401809236 AND time_s < 1401818231) AND "
         "(camera = 7066710769592696847 OR camera = 7066710769592696846 OR ))) ORDER BY time_s ASC"},
        {"SELECT DISTINCT time_s FROM TimeLookup WHERE 0 ORDER BY time_s ASC",
         "SELECT DISTINCT time_s FROM TimeLookup1 WHERE 0 ORDER BY time_s ASC"},
        {"SELECT time_s FROM TimeLookup WHERE 0 GROUP BY time_s", "SELECT time_s FROM TimeLookup1 WHERE 0 GROUP BY time_s"},
        {"SELECT time_s FROM TimeLookup WHERE 0", "SELECT time_s FROM TimeLookup1 WHERE 0"},
        {"SELECT time_s FROM TimeLookup WHERE  0 ; ", "SELECT time_s FROM TimeLookup1 WHERE  0 ; "},
        {"SELECT time_s FROM TimeLookup WHERE 0 LIMIT 3", "SELECT time_s FROM TimeLookup1 WHERE 0 LIMIT 3"},
        {"SELECT * FROM Datum WHERE level=1", nullptr},
        {"SELECT time_s FROM TimeLookup WHERE level IN (1, 5)", nullptr},
        {"SELECT time_s FROM TimeLookup WHERE levelx=1", nullptr},
        {"SELECT time_s FROM TimeLookup WHERE level=", nullptr},
        {"SELECT time_s FROM TimeLookup WHERE 0 AND camera=1", nullptr},
        {"SELECT time_s FROM TimeLookup WHERE 01", nullptr},
        {"select time_s from TimeLookup where level=1", nullptr},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.in, c.out != nullptr ? c.out : c.in, alterLegacyLevelQueries(c.in));
}

// Gives each test an empty index with the two tables the queries read. Tests must check ok first,
// since db may be null if opening failed.
class IndexFixture {
public:
    IndexFixture()
    {
        db = dvrDB_sql::doCreate(dvrDBPurpose::BackupIndex, dvr::US("sqlite3"),
                                 UString::fromUTF8(folder.file("index.db").string()), false, true);
        // motion_mask defaults to -1 in Datum, so a test that wants NULL there has to store it
        // explicitly.
        dvrDBCustomQuery schema(dvr::US(
            "CREATE TABLE Datum(id INTEGER PRIMARY KEY, time_ms INTEGER, bytes INTEGER, flags INTEGER, "
            "conditions INTEGER, codec TEXT, camera INTEGER, phys_partition TEXT, phys_fn INTEGER, phys_offset "
            "INTEGER, motion_mask INTEGER DEFAULT -1);"
            "CREATE TABLE TimeLookup(level INTEGER, time_s INTEGER, camera INTEGER, motion_mask INTEGER);"));
        ok = db && db->executeQuery(schema);
    }

    bool run(char const* text)
    {
        dvrDBCustomQuery query(UString::fromUTF8(text));
        return db->executeQuery(query);
    }

    // Declared before db, so the folder outlives the database handle when the fixture is
    // destroyed.
    dvr::testing::TempFolder folder;
    dvrSharedObject<dvrDB_sql> db;
    bool ok = false;
};

// The direction must not change the order in which a caller finds rows in m_data: time ascends for
// BACKWARD too.
TEST_FIXTURE(IndexFixture, DatumRowsArriveInAscendingTimeInBothDirections)
{
    REQUIRE CHECK(ok);
    dvrCameraID const camera(3, 14159);
    // Three rows belong to the searched camera. The one at 2500 has camera 1 and must be filtered
    // out, although its time lies between the others.
    CHECK(run("INSERT INTO Datum(time_ms, bytes, flags, codec, camera, phys_partition, phys_fn, phys_offset) VALUES "
              "(1000, 10, 1, 'H264', 12884916047, 'A', 7, 70), (2000, 20, 0, 'H264xxxxx', 12884916047, 'AB', 8, 80), "
              "(3000, 30, 0, 'H264', 12884916047, 'A', 9, 90), (2500, 5, 1, 'H264', 1, 'A', 1, 1);"
              "UPDATE Datum SET motion_mask = NULL WHERE time_ms = 3000;"));
    dvrRecordSearch const search = searchOf(0, 0, {camera});
    for (TemporalDirection const direction : {FORWARD, BACKWARD}) {
        dvrDBDatumQuery query(search, direction);
        CHECK(db->executeQuery(query));
        REQUIRE CHECK_EQUAL(3u, query.m_data.size());
        CHECK_EQUAL(1000, query.m_data[0].time_ms);
        CHECK_EQUAL(2000, query.m_data[1].time_ms);
        CHECK_EQUAL(3000, query.m_data[2].time_ms);
        // The stored codec has nine characters and is cut to seven, still ending in a terminator.
        CHECK_EQUAL("H264xxx", std::string(query.m_data[1].codec));
        CHECK_EQUAL("AB", std::string(query.m_data[1].phys_partition));
        CHECK_EQUAL(8, query.m_data[1].phys_fn);
        CHECK_EQUAL(80, query.m_data[1].phys_offset);
        CHECK_EQUAL(camera.toInt64(), query.m_data[1].camera);
        CHECK_EQUAL(-1, query.m_data[2].motion_mask); // NULL keeps the default
    }

    // Extra columns of a join are ignored; the keyframe query starts at the last keyframe before the end.
    dvrDBKeyframeQuery keyframe(camera, dvrTime(0, 500), dvrTime(2, 500));
    // The last keyframe of this camera before 2500 ms is the row at 1000, later than the begin at
    // 500. That leaves 1000 and 2000; the row at 3000 is past the end.
    CHECK(db->executeQuery(keyframe));
    REQUIRE CHECK_EQUAL(2u, keyframe.m_data.size());
    CHECK_EQUAL(1000, keyframe.m_data[0].time_ms);
}

TEST_FIXTURE(IndexFixture, TimeAndSeekQueriesReadSeconds)
{
    REQUIRE CHECK(ok);
    CHECK(run("INSERT INTO TimeLookup VALUES (1, 10, 5, -1), (1, 11, 5, -1), (1, 11, 6, -1), (5, 20, 5, -1)"));
    dvrRecordSearch const search = searchOf(0, 0, {dvrCameraID(0, 5), dvrCameraID(0, 6)});
    // Second 11 has a row for each of the two cameras but is listed once. Second 20 exists only at
    // level 5 and is left out. Unlike Datum rows, the seconds do come in descending order.
    dvrDBTimeQuery backward(search, 1, BACKWARD);
    CHECK(db->executeQuery(backward));
    CHECK(backward.m_times == std::vector<std::int32_t>({11, 10}));

    // The lower bound is inclusive, so a seek from 11 finds 11 itself.
    dvrDBSeekNextQuery next(searchOf(11, 0, {dvrCameraID(0, 5)}), 1, FORWARD);
    CHECK(db->executeQuery(next));
    CHECK(next.m_times == std::vector<std::int32_t>({11}));
    // Camera 5 has nothing from second 12 on at level 1, so min() yields NULL. That must read as
    // no time at all, not as second 0.
    dvrDBSeekNextQuery none(searchOf(12, 0, {dvrCameraID(0, 5)}), 1, FORWARD);
    CHECK(db->executeQuery(none)); // one NULL row
    CHECK(none.m_times.empty());
}

} // namespace
