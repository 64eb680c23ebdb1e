// Tests of the time-lookup statements of both layouts: their exact texts, which stored databases and
// outside readers rely on, and that rows bound to the insert template read as the literal statement.
#include "database/db_transaction.h"
#include "database/time_lookup_layout.h"

#include "testing/case_check.h"
#include "testing/locale.h"

#include <UnitTest++/UnitTestPP.h>
#include <sqlite3.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

// Turns a statement into a std::string, so that the checks compare it with plain literals.
std::string text(dvr::UString const& statement)
{
    return statement.getUTF8();
}

} // namespace

TEST(TimeLookupStatementsOfBothLayoutsAreExact)
{
    using Layout = dvrTimeLookupLayout;
    CHECK_EQUAL(
        "CREATE TABLE IF NOT EXISTS main.TimeLookup (\n    level INTEGER NOT NULL,\n    time_s INTEGER NOT "
        "NULL,\n    camera INTEGER NOT NULL,\n    motion_mask INTEGER NOT NULL,\n    PRIMARY KEY(level, time_s, "
        "camera)\n)",
        std::string(Layout::sc_createTimeLookupQuery));
    // The level stands in both the schema and the table name, so this layout has no level column
    // and its key is only time_s and camera.
    CHECK_EQUAL("CREATE TABLE IF NOT EXISTS timelookup3600.TimeLookup3600 (\n    time_s INTEGER NOT NULL,\n    camera "
                "INTEGER NOT NULL,\n    motion_mask INTEGER NOT NULL,\n    PRIMARY KEY(time_s, camera)\n)",
                text(Layout::createLevelTable(3600)));

    std::vector<std::string> separate;
    for (dvr::UString const& statement : Layout::schemaStatements(true))
        separate.push_back(text(statement));
    // Stops the test before the subscripts below could run past the end of a shorter list.
    REQUIRE CHECK_EQUAL(10u, separate.size());
    CHECK_EQUAL("DROP TABLE IF EXISTS main.TimeLookupLevel", separate[0]);
    CHECK_EQUAL("DROP TABLE IF EXISTS main.TimeLookup", separate[1]);
    CHECK_EQUAL("DROP INDEX IF EXISTS main.idx_timelookup_seeknext", separate[2]);
    // Old tables and the index are dropped first; the level tables follow, from level 1 at
    // position 3 to level 3600 at position 9.
    CHECK_EQUAL(text(Layout::createLevelTable(1)), separate[3]);
    CHECK_EQUAL(text(Layout::createLevelTable(3600)), separate[9]);
    std::vector<std::string> single;
    for (dvr::UString const& statement : Layout::schemaStatements(false))
        single.push_back(text(statement));
    REQUIRE CHECK_EQUAL(9u, single.size());
    // The index is created right after position 0, and the drops of level tables, such as that of
    // level 5, come later in the list.
    CHECK_EQUAL("CREATE INDEX IF NOT EXISTS idx_timelookup_seeknext ON TimeLookup(level, camera, time_s);", single[1]);
    CHECK_EQUAL("DROP TABLE IF EXISTS timelookup5.TimeLookup5", single[3]);

    // Numbers stay plain decimal under any locale; a mask with bit 63 set is negative.
    std::string const saved = std::setlocale(LC_ALL, nullptr);
    // The first pass runs in the locale the process already has, the second in a UTF-8 one. The
    // saved name is a copy because a later setlocale call may overwrite the string it returned.
    for (bool const utf8 : {false, true}) {
        if (utf8)
            dvr::testing::useUtf8Locale();
        // The camera 12884901889 is 3 * 2^32 + 1, so a cut to 32 bits would show as 1. The time
        // 6300 is a multiple of the level, 7 * 900.
        struct Case {
            bool separate;
            std::string insert;
            std::string erase;
        } const cases[] = {
            {false,
             "INSERT OR REPLACE INTO TimeLookup (level, camera, time_s, motion_mask) VALUES (900, 12884901889, 6300, "
             "-9223372036854775808 | coalesce((SELECT motion_mask FROM TimeLookup WHERE level = 900 AND time_s = 6300 "
             "AND camera = 12884901889), 0))",
             "DELETE FROM main.TimeLookup WHERE level=900 AND time_s<1234567890"},
            {true,
             "INSERT OR REPLACE INTO TimeLookup900 (camera, time_s, motion_mask) VALUES (12884901889, 6300, "
             "-9223372036854775808 | coalesce((SELECT motion_mask FROM TimeLookup900 WHERE time_s = 6300 AND camera = "
             "12884901889), 0))",
             "DELETE FROM timelookup900.TimeLookup900 WHERE time_s<1234567890"},
        };
        for (Case const& c : cases) {
            std::string const name = std::string(c.separate ? "per level" : "single table") + (utf8 ? " UTF-8" : " C");
            // Only bit 63 is set, which a signed 64-bit column holds as -9223372036854775808.
            std::int64_t const mask = INT64_MIN;
            // The expected text ORs the new mask with the stored one; coalesce supplies 0 when the
            // bucket has no row yet, since a NULL there would make the whole mask NULL.
            CHECK_CASE_EQUAL(name, c.insert, text(Layout::insertRow(c.separate, 900, 12884901889, 6300, mask)));
            CHECK_CASE_EQUAL(name, c.erase, text(Layout::deleteBefore(c.separate, 900, 1234567890)));
            std::vector<dvrDBValue> values;
            // The values must come in the order of the template's placeholders, which differs by
            // layout: only the single table takes the level as a value of its own.
            Layout::appendInsertValues(values, c.separate, 900, 12884901889, 6300, mask);
            dvrDBTransaction bound;
            bound.addRows(Layout::insertRowTemplate(c.separate, 900),
                          dvrDBBoundRows(Layout::insertColumns(c.separate), std::move(values)));
            // Writing the one bound row out as literals must give the very text of insertRow, so
            // both ways of inserting store the same row.
            std::vector<dvr::UString> const literal = bound.literalStatements(0);
            REQUIRE CHECK_CASE_EQUAL(name, 1u, literal.size());
            CHECK_CASE_EQUAL(name, c.insert, text(literal[0]));
        }
    }
    // Puts back the process-wide locale, which would otherwise carry over into the tests that run
    // afterwards.
    std::setlocale(LC_ALL, saved.c_str());
    // The earliest time is sought in level 1 alone: in its own table, or through the level
    // condition in the single table.
    CHECK_EQUAL("SELECT min(time_s) FROM timelookup1.TimeLookup1", text(Layout::earliestSecondQuery(true)));
    CHECK_EQUAL("SELECT min(time_s) FROM main.TimeLookup WHERE level=1", text(Layout::earliestSecondQuery(false)));
}

TEST(ARowWrittenAgainKeepsTheStoredBitsWithOrWithoutTheTablesKey)
{
    // A second write of a bucket, as after a restart, ORs its mask into the stored one, in a table with
    // the layout's key and in one made without it (an index of another version), where a conflict
    // clause would refuse every row.
    using Layout = dvrTimeLookupLayout;
    // The level tables are created here without a schema name because insertRow names them without
    // one, so a single database with nothing attached is enough.
    struct Case {
        char const* name;
        bool separate;
        char const* table;
    } const cases[] = {
        {"single table", false, Layout::sc_createTimeLookupQuery},
        {"single table without its key", false,
         "CREATE TABLE TimeLookup (level INTEGER, time_s INTEGER, camera INTEGER, motion_mask INTEGER)"},
        {"level table", true,
         "CREATE TABLE TimeLookup900 (time_s INTEGER NOT NULL, camera INTEGER NOT NULL, "
         "motion_mask INTEGER NOT NULL, PRIMARY KEY(time_s, camera))"},
        {"level table without its key", true,
         "CREATE TABLE TimeLookup900 (time_s INTEGER, camera INTEGER, motion_mask INTEGER)"},
    };
    for (Case const& c : cases) {
        // Each case gets its own in-memory database, so no table or row of an earlier case is left
        // in it.
        sqlite3* db = nullptr;
        REQUIRE CHECK(sqlite3_open(":memory:", &db) == SQLITE_OK);
        CHECK_CASE_EQUAL(c.name, SQLITE_OK, sqlite3_exec(db, c.table, nullptr, nullptr, nullptr));
        // With the key the one row grows from 1 to 5 and then to INT64_MIN | 5. Without it REPLACE
        // finds no conflict and adds a row each time: 1, then 5, then INT64_MIN joined with the
        // mask of whichever row the subquery returns.
        for (std::int64_t const mask : {std::int64_t{1}, std::int64_t{4}, INT64_MIN})
            CHECK_CASE_EQUAL(c.name, SQLITE_OK,
                             sqlite3_exec(db, text(Layout::insertRow(c.separate, 900, 7, 6300, mask)).c_str(), nullptr,
                                          nullptr, nullptr));
        // Reads the bucket without naming the camera, as each case writes only camera 7.
        std::string const query = c.separate ? "SELECT motion_mask FROM TimeLookup900 WHERE time_s = 6300"
                                             : "SELECT motion_mask FROM TimeLookup WHERE level = 900 AND time_s = 6300";
        sqlite3_stmt* statement = nullptr;
        REQUIRE CHECK(sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK);
        std::vector<std::int64_t> masks;
        while (sqlite3_step(statement) == SQLITE_ROW)
            masks.push_back(sqlite3_column_int64(statement, 0));
        // The statement must be finalized first, since sqlite3_close refuses to close a connection
        // that still has one.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        // With the key one row holds every bit; without it the rows are not replaced (as before), and
        // together they hold every bit.
        std::int64_t all = 0;
        // Joining the masks makes the check independent of the number of rows and of their order.
        for (std::int64_t const mask : masks)
            all |= mask;
        // The written masks 1, 4 and INT64_MIN set bits 0, 2 and 63, and none of them may be lost.
        CHECK_CASE_EQUAL(c.name, INT64_MIN | 5, all);
        // The case name decides whether a single row is demanded, so a new case for a table
        // without the key needs "without" in its name.
        if (std::string(c.name).find("without") == std::string::npos)
            CHECK_CASE_EQUAL(c.name, 1u, masks.size());
    }
}
