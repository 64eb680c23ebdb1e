// The authorizer's rights matrix, run as real statements on a recording index with its attached
// plate database.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/sql_authorizer.h"
#include "database/tests/database_rights_fake.h"
#include "runtime/login_state.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <string>

namespace {

using dvr::UString;

// Runs real statements on a SQLite index and checks which rights let them pass. This set holds the
// rights of the pretended login: the fixture's rights fake looks them up here at each question, so
// a test changes them by assigning the set. Two handles share one file: system builds tables and
// rows unhindered, while user has its statements checked. The tests cover the table of rights,
// trigger exemptions, running without accounts, statements from a remote peer and the separate
// rules of point-of-sale databases. The name patterns are tested directly.
std::set<std::string> s_granted;

// Each test starts with a fresh index, its attached plate database and no rights granted. Tests
// check ok first, because a failed set-up would make every refusal look right.
class AuthorizerFixture {
public:
    AuthorizerFixture()
    {
        UString const path = UString::fromUTF8(folder.file("index.db").string());
        system = dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Index, dvr::US("sqlite3"), path);
        // The table names probe the edges of the name rules. timelookup7 differs from TimeLookup5
        // in case and MyPlate has Plate only at its end, so neither may profit from the rights for
        // the similar names.
        ok = system && run(*system,
                           "CREATE TABLE Datum(id INTEGER PRIMARY KEY, time_ms INTEGER, camera INTEGER);"
                           "CREATE TABLE TimeLookup(level INTEGER, time_s INTEGER);"
                           "CREATE TABLE TimeLookup5(time_s INTEGER); CREATE TABLE timelookup7(time_s INTEGER);"
                           "CREATE TABLE Pointer(x); CREATE TABLE WhoWhat(x); CREATE TABLE TextEvent(x);"
                           "CREATE TABLE EventDatumRelation(x); CREATE TABLE Counter_Value(x);"
                           "CREATE TABLE Counter_Object(x); CREATE TABLE MyPlate(x);"
                           "CREATE TABLE plate.Plate_Permit(id INTEGER PRIMARY KEY, name TEXT);"
                           "CREATE TABLE plate.Plate_Vehicle(id INTEGER PRIMARY KEY);"
                           "CREATE TABLE plate.Plate_Vehicle_Permit_Relation(vehicle INTEGER, permit INTEGER);"
                           "CREATE TABLE plate.Plate_Permit_Object_Relation(permit INTEGER, object INTEGER);"
                           "CREATE VIEW plate.v_DriveIn AS SELECT id FROM Plate_Vehicle;"
                           "CREATE TRIGGER plate.clean_vhc_spec_permits AFTER DELETE ON Plate_Vehicle_Permit_Relation "
                           "BEGIN DELETE FROM Plate_Permit WHERE id = OLD.permit AND name IS NULL; END;"
                           "CREATE TRIGGER plate.clean_vhc_spec_permits_more AFTER UPDATE ON Plate_Vehicle "
                           "BEGIN UPDATE Datum SET time_ms = 0; END;");
        // Opened only after the schema is in place, on the same file. Statements on this handle
        // are the ones measured against s_granted.
        user = dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US("sqlite3"), path, true, false);
        ok = ok && user;
    }

    static bool run(dvrDB_sql& db, char const* text)
    {
        dvrDBCustomQuery query(UString::fromUTF8(text));
        return db.executeQuery(query);
    }

    // The statement's outcome for a user holding the given rights, rolled back afterwards.
    bool allowed(char const* statement, std::set<std::string> const& rights)
    {
        // Rights are set for this one call and cleared before it returns, so no grant reaches the
        // next statement.
        s_granted = rights;
        dvrDBCustomQuery query(UString::fromUTF8(statement));
        bool result = false;
        {
            // BEGIN and ROLLBACK run as the system, since the rights under test need not permit
            // them. Each scope is closed before or opened after the tested statement, which must
            // run with the login's rights alone.
            dvr::LoginState::SystemScope const scope;
            run(*user, "BEGIN");
        }
        result = user->executeQuery(query);
        {
            dvr::LoginState::SystemScope const scope;
            // Undoes whatever an allowed statement did. Otherwise a table made or a row inserted
            // by one case would change the outcome of a later one.
            run(*user, "ROLLBACK");
        }
        s_granted.clear();
        // The caller gets false for any failure, not just for a refusal. The text of other errors
        // is kept here to tell a broken statement from a forbidden one.
        if (!result && query.getErrorCode() != dvrDBOperation::DB_AUTH)
            lastError = query.getErrorText().getUTF8();
        return result;
    }

    dvr::testing::TempFolder folder;
    // Asks s_granted at the moment of each check, so a changed set applies to connections that are
    // already open.
    database_fixture::DatabaseRightsFake rights{[](UString const& right) { return s_granted.count(right.getUTF8()) != 0; }};
    dvrSharedObject<dvrDB_sql> system;
    dvrSharedObject<dvrDB_sql> user;
    std::string lastError;
    bool ok = false;
};

TEST_FIXTURE(AuthorizerFixture, RightsMatrixOnARealIndex)
{
    REQUIRE CHECK(ok);
    struct Case {
        char const* statement;
        char const* right; // the one right that allows it; null: no right needed; "-": refused to all
    };
    // The pairs matter as much as the single lines. The main schema table is refused while the
    // temporary one is open to all, and likewise a table may be created only as a temporary one.
    // The two relation tables look alike, but inserting needs the vehicle right for one and the
    // group right for the other.
    Case const cases[] = {
        {"SELECT * FROM Datum", "c_rec"},
        {"SELECT * FROM TimeLookup", "c_rec"},
        {"SELECT * FROM TimeLookup5", "c_rec"},
        {"SELECT * FROM timelookup7", "-"},
        {"SELECT * FROM Plate_Permit", "c_anpr_read"},
        {"SELECT * FROM plate.v_DriveIn", "c_anpr_read"},
        {"SELECT * FROM MyPlate", "-"},
        {"SELECT * FROM WhoWhat", nullptr},
        {"SELECT * FROM TextEvent", nullptr},
        {"SELECT * FROM EventDatumRelation", nullptr},
        {"SELECT * FROM Counter_Value", nullptr},
        {"SELECT * FROM Counter_Object", nullptr},
        {"SELECT * FROM Pointer", "-"},
        {"SELECT * FROM sqlite_master", "-"},
        {"SELECT * FROM temp.sqlite_master", nullptr},
        {"SELECT voreltUser(), 1 + 1", nullptr},
        {"CREATE TABLE made(x)", "-"},
        {"CREATE TEMP TABLE made(x)", nullptr},
        {"INSERT INTO Plate_Vehicle_Permit_Relation VALUES(1, 1)", "c_plate_vehicle"},
        {"INSERT INTO Plate_Permit_Object_Relation VALUES(1, 1)", "c_plate_group"},
        {"INSERT INTO Plate_Vehicle VALUES(9)", "c_plate_vehicle"},
        {"INSERT INTO Datum(time_ms) VALUES(1)", "-"},
        {"UPDATE Datum SET camera = 1", "-"},
        {"PRAGMA foreign_keys = OFF", "-"},
        {"PRAGMA temp.foreign_keys = OFF", "-"},
        {"ATTACH DATABASE ':memory:' AS other", "-"},
        {"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 3) SELECT x FROM n", "-"},
        {"SELECT load_extension('/nonexistent.so')", "-"},
    };
    std::set<std::string> const everything{"c_rec", "c_anpr_read", "c_viewuserlog", "c_plate_group",
                                           "c_plate_vehicle", "c_plate_areastay", "c_plate_camerarole"};
    for (Case const& c : cases) {
        bool const refusedToAll = c.right != nullptr && std::string(c.right) == "-";
        // With no rights at all, only statements marked null may pass.
        CHECK_CASE(c.statement, allowed(c.statement, {}) == (c.right == nullptr));
        if (c.right != nullptr && !refusedToAll)
            CHECK_CASE(c.statement, allowed(c.statement, {c.right}));
        // Together the checks show that the named right is both enough and needed. SELECT * FROM
        // Datum passes with c_rec alone and fails with all the others but not c_rec. For "-" the
        // erase finds nothing, and the full set is tried instead.
        std::set<std::string> allBut = everything;
        if (c.right != nullptr)
            allBut.erase(c.right);
        if (c.right != nullptr && !refusedToAll)
            CHECK_CASE(c.statement, !allowed(c.statement, allBut));
        if (refusedToAll)
            CHECK_CASE(c.statement, !allowed(c.statement, everything));
    }

    // Deleting a relation needs either plate right (and reading, for the columns its trigger reads).
    CHECK(allowed("DELETE FROM Plate_Vehicle_Permit_Relation", {"c_plate_group", "c_anpr_read"}));
    // The rights are crossed on purpose: the vehicle right deletes from the group's relation,
    // although inserting there takes the group right. This table has no trigger, so no reading
    // right is needed.
    CHECK(allowed("DELETE FROM Plate_Permit_Object_Relation", {"c_plate_vehicle"}));
    CHECK(!allowed("DELETE FROM Plate_Permit_Object_Relation", {"c_anpr_read"}));
}

TEST_FIXTURE(AuthorizerFixture, OnlyThePermitCleanUpTriggerActsBeyondTheUsersRights)
{
    REQUIRE CHECK(ok);
    // The permit has no name, which is the trigger's condition for deleting it. Without this row
    // the trigger would fire and find nothing to remove. The rows are stored through system,
    // outside the transaction that allowed rolls back.
    CHECK(run(*system, "INSERT INTO Plate_Permit VALUES(1, NULL); INSERT INTO Plate_Vehicle VALUES(1);"
                       "INSERT INTO Plate_Vehicle_Permit_Relation VALUES(1, 1)"));
    // The vehicle right alone removes a vehicle's own permit through the trigger (it reads the
    // tables it deletes from, hence the reading right).
    CHECK(allowed("DELETE FROM Plate_Vehicle_Permit_Relation WHERE vehicle = 1", {"c_plate_vehicle", "c_anpr_read"}));
    // A trigger whose name only begins with that name, writing elsewhere, gives no exemption.
    CHECK(!allowed("UPDATE Plate_Vehicle SET id = 2", {"c_plate_vehicle", "c_anpr_read"}));
}

TEST_FIXTURE(AuthorizerFixture, WithoutAccountsOrUnderTheSystemEverythingPasses)
{
    REQUIRE CHECK(ok);
    // Pointer and a new permanent table are refused to every login in the matrix, so they can pass
    // here only because of this switch.
    rights.godMode = true;
    CHECK(allowed("SELECT * FROM Pointer", {}));
    CHECK(allowed("CREATE TABLE made(x)", {}));
    // Switched off again so that the last check passes through the system scope alone. The scope
    // surrounds allowed, whose own inner scopes end before the statement runs without ending this
    // one.
    rights.godMode = false;
    dvr::LoginState::SystemScope const scope;
    CHECK(allowed("UPDATE Datum SET camera = 1", {}));
}

// Without accounts every local statement passes, but a remote peer's statement keeps to its login's
// rights: attaching, detaching, pragmas, schema changes and loading code stay refused by the
// authorizer itself (not by a failure elsewhere).
TEST_FIXTURE(AuthorizerFixture, APeersStatementsGainNothingWithoutAccounts)
{
    REQUIRE CHECK(ok);
    // Stays on for the whole test, so each refusal below shows that the peer scope outweighs it.
    rights.godMode = true;
    dvr::PeerStatementScope const peer;
    struct Case {
        char const* statement;
        char const* error; // how the database reports the authorizer's refusal
    };
    // The message shows what was refused: a column read names the column, a function call names
    // the function, and the rest give the plain "not authorized". Comparing it keeps an unrelated
    // failure, such as the missing library file, from passing as a refusal.
    Case const refused[] = {
        {"SELECT * FROM Pointer", "access to main.Pointer.x is prohibited"},
        {"CREATE TABLE made(x)", "not authorized"},
        {"DROP TABLE Datum", "not authorized"},
        // A temporary "Datum" would hide the index's own from later users of the pooled handle.
        {"CREATE TEMP TABLE Datum(x)", "not authorized"},
        {"ATTACH DATABASE ':memory:' AS other", "not authorized"},
        {"DETACH DATABASE plate", "not authorized"},
        {"PRAGMA journal_mode = DELETE", "not authorized"},
        {"SELECT load_extension('/nonexistent.so')", "not authorized to use function: load_extension"},
    };
    for (Case const& c : refused) {
        // Run directly and not through allowed, because the error text is needed and allowed keeps
        // the query to itself. A refused statement changes nothing, so there is nothing to roll
        // back.
        dvrDBCustomQuery query(UString::fromUTF8(c.statement));
        CHECK_CASE(c.statement, !user->executeQuery(query));
        CHECK_CASE_EQUAL(c.statement, std::string(c.error), query.getErrorText().getUTF8());
    }
    CHECK(allowed("SELECT * FROM Datum", {"c_rec"}));
    // The same statement without the right fails even though accounts are switched off, so the
    // peer's rights are really looked up.
    CHECK(!allowed("SELECT * FROM Datum", {}));
}

// A point-of-sale database has rules of its own: the point-of-sale right reads its tables and nothing
// writes them, and the recording index's tables are not readable there (nor the point-of-sale tables
// on the index), whatever rights the login holds.
TEST_FIXTURE(AuthorizerFixture, PointOfSaleTablesAreReadWithTheirRightOnTheirOwnDatabase)
{
    REQUIRE CHECK(ok);
    UString const path = UString::fromUTF8(folder.file("pos.db").string());
    dvrSharedObject<dvrDB_sql> const posSystem =
        dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::Pos, dvr::US("sqlite3"), path);
    // Datum is created here, and Receipt on the index just below, so that reading them on the
    // wrong kind of database fails on the rules and not because the table is missing.
    REQUIRE CHECK(posSystem && run(*posSystem, "CREATE TABLE PointOfSaleDevice(id TEXT PRIMARY KEY);"
                                               "CREATE TABLE Receipt(id INTEGER PRIMARY KEY, total INTEGER);"
                                               "CREATE TABLE SimpleReceiptLine(id INTEGER PRIMARY KEY, text TEXT);"
                                               "CREATE TABLE LogActionCamera(id INTEGER PRIMARY KEY);"
                                               "CREATE TABLE Datum(id INTEGER PRIMARY KEY);"));
    REQUIRE CHECK(run(*system, "CREATE TABLE Receipt(id INTEGER PRIMARY KEY)"));
    dvrSharedObject<dvrDB_sql> const pos = dvrDB_sql::doCreate(dvrDBPurpose::Pos, dvr::US("sqlite3"), path, true, false);
    REQUIRE CHECK(pos);

    // Holds to the end of the test, so every statement on pos and user counts as a peer's.
    dvr::PeerStatementScope const peer;
    std::set<std::string> const everything{"c_pos", "c_rec", "c_anpr_read", "c_viewuserlog", "c_plate_vehicle"};
    struct Case {
        char const* statement;
        bool onPos;            // run on the point-of-sale database, else on the index
        char const* right;     // the one right that allows it; "-": refused to all
    } const cases[] = {
        {"SELECT * FROM PointOfSaleDevice", true, "c_pos"},
        {"SELECT total FROM Receipt", true, "c_pos"},
        {"SELECT text FROM SimpleReceiptLine", true, "c_pos"},
        {"SELECT * FROM LogActionCamera", true, "c_pos"},
        {"SELECT r.total FROM Receipt r WHERE r.id IN (SELECT id FROM LogActionCamera)", true, "c_pos"},
        {"SELECT * FROM Datum", true, "-"},
        {"INSERT INTO Receipt VALUES(2, 5)", true, "-"},
        {"UPDATE Receipt SET total = 0", true, "-"},
        {"DELETE FROM PointOfSaleDevice", true, "-"},
        {"DROP TABLE Receipt", true, "-"},
        {"CREATE TABLE Other(x)", true, "-"},
        {"PRAGMA foreign_keys = OFF", true, "-"},
        {"SELECT * FROM Receipt", false, "-"},
    };
    for (Case const& c : cases) {
        dvrDB_sql& db = c.onPos ? *pos : *user;
        // Unlike allowed, this uses no transaction: the cases expected to pass only read, and
        // those that would write are expected to be refused.
        auto const runs = [&](std::set<std::string> const& granted) {
            s_granted = granted;
            dvrDBCustomQuery query(UString::fromUTF8(c.statement));
            bool const result = db.executeQuery(query);
            s_granted.clear();
            return result;
        };
        bool const refusedToAll = std::string(c.right) == "-";
        // No case here is free for all, so every statement must fail without rights.
        CHECK_CASE(c.statement, !runs({}));
        if (refusedToAll) {
            CHECK_CASE(c.statement, !runs(everything));
        } else {
            CHECK_CASE(c.statement, runs({c.right}));
            // A point-of-sale table must stay closed to a login that holds every other right in
            // the list, such as the one for recordings.
            std::set<std::string> allBut = everything;
            allBut.erase(c.right);
            CHECK_CASE(c.statement, !runs(allBut));
        }
    }
    // The system handle still reads with nothing granted and the peer scope in force, as its
    // statements are not measured against the login.
    CHECK(run(*posSystem, "SELECT count(*) FROM Receipt"));
}

TEST(NamePatterns)
{
    struct Case {
        char const* name;
        char const* pattern;
        bool matches;
    };
    // A star stands for any number of characters including none, so TimeLookup* matches TimeLookup
    // itself and * matches an empty name. A question mark needs exactly one character, so a?c does
    // not match ac. The pattern must cover the whole name, and case counts.
    Case const cases[] = {
        {"TimeLookup", "TimeLookup*", true}, {"TimeLookup3600", "TimeLookup*", true},
        {"timelookup1", "TimeLookup*", false}, {"MyPlate", "Plate*", false},
        {"Datum", "Datum", true}, {"Datums", "Datum", false},
        {"abc", "a?c", true}, {"ac", "a?c", false},
        {"sqlite_subquery_53_", "sqlite_subquery_*", true}, {"", "*", true},
    };
    for (Case const& c : cases)
        CHECK_CASE(std::string(c.name) + " ~ " + c.pattern, sqlNameMatches(c.name, c.pattern) == c.matches);
}

} // namespace
