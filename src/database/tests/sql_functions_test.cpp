// The SQL functions: permit length limits, row access, the current user and plate comparison, called
// from SQL on a real file.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/sql_functions.h"
#include "database/tests/database_rights_fake.h"
#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>

namespace {

using dvr::UString;

constexpr std::int32_t day = 86400;
// An arbitrary moment that leaves room for the sums below: start + 90 * day is 1607776000, still
// under the 32-bit maximum of 2147483647.
constexpr std::int32_t start = 1600000000;

TEST(PermitLengthAgainstTheDayLimit)
{
    struct Case {
        char const* name;
        std::int32_t begin;
        std::int32_t end;
        std::int32_t maxDays;
        int exceeds;
    };
    // A limit of 0 means none, and the limit itself still passes: 5 days are 432000 seconds, and
    // only the 432001st exceeds them. A begin or end of 0 is open and exceeds a limit, while an
    // end before the begin does not. 30000 days are 2592000000 seconds and the last span is
    // 4000000000, so neither the product nor the difference may be computed in 32 bits.
    Case const cases[] = {
        {"no limit", start, start + 90 * day - 1, 0, 0},
        {"1 day, 90 days", start, start + 90 * day - 1, 1, 1},
        {"5 days, just under", start, start + 5 * day - 1, 5, 0},
        {"4 days, 5 days less a second", start, start + 5 * day - 1, 4, 1},
        {"exactly 5 days", start, start + 5 * day, 5, 0},
        {"5 days and a second", start, start + 5 * day + 1, 5, 1},
        {"open begin", 0, start, 5, 1},
        {"open end", start, 0, 5, 1},
        {"end before begin", start, start - 10 * day, 5, 0},
        {"limit beyond 32 bits of seconds", 1, 2000000000, 30000, 0},
        {"large limit, longer permit", -2000000000, 2000000000, 30000, 1},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.name, c.exceeds, exceedsMaxPermitDuration_impl(c.begin, c.end, c.maxDays));
}

// Members are destroyed in reverse order, so db goes before the rights and the folder that holds
// its file. The rights fake reads granted through this, so granted is declared before it.
class FunctionsFixture {
public:
    FunctionsFixture()
    {
        db = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Pos, dvr::US("sqlite3"),
                                               UString::fromUTF8(folder.file("f.db").string()));
    }

    // The one value the expression gives; "NULL" for NULL.
    std::string value(char const* expression)
    {
        // The alias gives the column a fixed name, whatever the expression, for the lookup below.
        dvrDBCustomQuery query(UString::fromUTF8(std::string("SELECT ") + expression + " AS v"));
        if (!db->executeQuery(query) || query.getRows().size() != 1)
            return "failed";
        auto const v = query.getRows()[0].find(dvr::US("v"));
        return v ? v->getUTF8() : "NULL";
    }

    dvr::testing::TempFolder folder;
    std::set<std::string> granted;
    // The set is searched at each call, so a right inserted or cleared by a test counts from the
    // next query on.
    database_fixture::DatabaseRightsFake rights{[this](UString const& right) { return granted.count(right.getUTF8()) != 0; }};
    dvrSharedObject<dvrDB_sql> db;
};

TEST_FIXTURE(FunctionsFixture, FunctionsReadTheLoginOfTheRunningThread)
{
    REQUIRE CHECK(db);
    CHECK_EQUAL("NULL", value("voreltUser()"));
    CHECK_EQUAL("0", value("hasRowAccess(NULL)"));
    CHECK_EQUAL("0", value("exceedsMaxPermitDuration(0, 0)"));

    // Each step from here changes one thing in the shared login and keeps the rest, so the order
    // of the checks matters.
    rights.user = dvr::DatabaseRights::LoginUserView{dvr::US("u-1"), false, std::nullopt};
    CHECK_EQUAL("u-1", value("voreltUser()"));
    CHECK_EQUAL("1", value("hasRowAccess(NULL)"));
    CHECK_EQUAL("1", value("hasRowAccess('u-1')"));
    CHECK_EQUAL("0", value("hasRowAccess('u-2')"));
    CHECK_EQUAL("1", value("exceedsMaxPermitDuration(1600000000, 1600000001)")); // no group
    // The one-second permit now fits, while 999999 seconds, over 11 days, exceed the limit of
    // 86400.
    rights.user->maxPermitDays = 1;
    CHECK_EQUAL("0", value("exceedsMaxPermitDuration(1600000000, 1600000001)"));
    CHECK_EQUAL("1", value("exceedsMaxPermitDuration(1600000000, 1600999999)"));
    granted.insert("c_plate_super");
    CHECK_EQUAL("1", value("hasRowAccess('u-2')"));
    // The right is taken back so that the later access to the row of u-2 can come only from the
    // system scope.
    granted.clear();
    rights.user->admin = true;
    CHECK_EQUAL("0", value("exceedsMaxPermitDuration(1600000000, 1600999999)"));
    // The admin flag is reset for the same reason: the limit of one day applies again until the
    // scope lifts it.
    rights.user->admin = false;
    {
        // The scope lasts as long as this named object, so both checks must stay inside the block.
        dvr::LoginState::SystemScope const system;
        CHECK_EQUAL("0", value("exceedsMaxPermitDuration(1600000000, 1600999999)"));
        CHECK_EQUAL("1", value("hasRowAccess('u-2')"));
    }
    CHECK_EQUAL("failed", value("hasRowAccess(1, 2)")); // wrong argument count
}

TEST_FIXTURE(FunctionsFixture, PlatesAreSoughtWithinPlates)
{
    REQUIRE CHECK(db);
    struct Case {
        char const* expression;
        char const* result;
    };
    // The second plate is sought in the first, so swapping them turns 1 into 0. With one leading
    // character missing plateMatch still agrees; with two missing only plateLike does. A NULL on
    // either side gives NULL, not 0.
    Case const cases[] = {
        {"plateMatch('ABC123', 'BC123')", "1"},  {"plateMatch('ABC123', 'C123')", "0"},
        {"plateLike('ABC123', 'C123')", "1"},    {"plateMatch('BC123', 'ABC123')", "0"},
        {"plateLike('BC123', 'ABC123')", "0"},   {"plateMatch(NULL, 'A')", "NULL"},
        {"plateLike('A', NULL)", "NULL"},        {"plateMatch('ABC', 'ABC')", "1"},
    };
    // The expression also serves as the case name, so a failure shows the SQL that was run.
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(c.expression, c.result, value(c.expression));
}

} // namespace
