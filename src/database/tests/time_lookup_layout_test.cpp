// Tests of the time-lookup statements of both layouts: their exact texts, which stored databases and
// outside readers rely on, and that rows bound to the insert template read as the literal statement.
#include "database/db_transaction.h"
#include "database/time_lookup_layout.h"

#include "testing/case_check.h"
#include "testing/locale.h"

#include <UnitTest++/UnitTestPP.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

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
    CHECK_EQUAL("CREATE TABLE IF NOT EXISTS timelookup3600.TimeLookup3600 (\n    time_s INTEGER NOT NULL,\n    camera "
                "INTEGER NOT NULL,\n    motion_mask INTEGER NOT NULL,\n    PRIMARY KEY(time_s, camera)\n)",
                text(Layout::createLevelTable(3600)));

    std::vector<std::string> separate;
    for (dvr::UString const& statement : Layout::schemaStatements(true))
        separate.push_back(text(statement));
    REQUIRE CHECK_EQUAL(10u, separate.size());
    CHECK_EQUAL("DROP TABLE IF EXISTS main.TimeLookupLevel", separate[0]);
    CHECK_EQUAL("DROP TABLE IF EXISTS main.TimeLookup", separate[1]);
    CHECK_EQUAL("DROP INDEX IF EXISTS main.idx_timelookup_seeknext", separate[2]);
    CHECK_EQUAL(text(Layout::createLevelTable(1)), separate[3]);
    CHECK_EQUAL(text(Layout::createLevelTable(3600)), separate[9]);
    std::vector<std::string> single;
    for (dvr::UString const& statement : Layout::schemaStatements(false))
        single.push_back(text(statement));
    REQUIRE CHECK_EQUAL(9u, single.size());
    CHECK_EQUAL("CREATE INDEX IF NOT EXISTS idx_timelookup_seeknext ON TimeLookup(level, camera, time_s);", single[1]);
    CHECK_EQUAL("DROP TABLE IF EXISTS timelookup5.TimeLookup5", single[3]);

    // Numbers stay plain decimal under any locale; a mask with bit 63 set is negative.
    std::string const saved = std::setlocale(LC_ALL, nullptr);
    for (bool const utf8 : {false, true}) {
        if (utf8)
            dvr::testing::useUtf8Locale();
        struct Case {
            bool separate;
            std::string insert;
            std::string erase;
        } const cases[] = {
            {false,
             "INSERT INTO TimeLookup (level, camera, time_s, motion_mask) VALUES (900, 12884901889, 6300, "
             "-9223372036854775808) ON CONFLICT(level, time_s, camera) DO UPDATE SET motion_mask = motion_mask | "
             "excluded.motion_mask",
             "DELETE FROM main.TimeLookup WHERE level=900 AND time_s<1234567890"},
            {true,
             "INSERT INTO TimeLookup900 (camera, time_s, motion_mask) VALUES (12884901889, 6300, "
             "-9223372036854775808) ON CONFLICT(time_s, camera) DO UPDATE SET motion_mask = motion_mask | "
             "excluded.motion_mask",
             "DELETE FROM timelookup900.TimeLookup900 WHERE time_s<1234567890"},
        };
        for (Case const& c : cases) {
            std::string const name = std::string(c.separate ? "per level" : "single table") + (utf8 ? " UTF-8" : " C");
            std::int64_t const mask = INT64_MIN;
            CHECK_CASE_EQUAL(name, c.insert, text(Layout::insertRow(c.separate, 900, 12884901889, 6300, mask)));
            CHECK_CASE_EQUAL(name, c.erase, text(Layout::deleteBefore(c.separate, 900, 1234567890)));
            std::vector<dvrDBValue> values;
            if (!c.separate)
                values.emplace_back(std::int64_t{900});
            values.insert(values.end(),
                          {dvrDBValue(std::int64_t{12884901889}), dvrDBValue(std::int64_t{6300}), dvrDBValue(mask)});
            dvrDBTransaction bound;
            bound.addRows(Layout::insertRowTemplate(c.separate, 900),
                          dvrDBBoundRows(Layout::insertColumns(c.separate), std::move(values)));
            std::vector<dvr::UString> const literal = bound.literalStatements(0);
            REQUIRE CHECK_CASE_EQUAL(name, 1u, literal.size());
            CHECK_CASE_EQUAL(name, c.insert, text(literal[0]));
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
    CHECK_EQUAL("SELECT min(time_s) FROM timelookup1.TimeLookup1", text(Layout::earliestSecondQuery(true)));
    CHECK_EQUAL("SELECT min(time_s) FROM main.TimeLookup WHERE level=1", text(Layout::earliestSecondQuery(false)));
}
