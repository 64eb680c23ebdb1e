// Tests of the maintenance run of the recording index and its event database, and of the rebuild of
// the time-lookup rows.
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/tests/database_rights_fake.h"
#include "database/time_lookup_layout.h"
#include "runtime/login_state.h"
#include "runtime/mutex.h"
#include "store/database_condition.h"
#include "store/inserter_thread.h"
#include "store/tests/index_fixture.h"
#include "store/time_lookup_filler_task.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTest++.h>

#include <filesystem>
#include <optional>

using store_fixture::IndexFolder;

namespace {

// Restores the process-wide time-lookup layout flag a test changes.
struct LayoutFlag {
    bool const saved = dvrTimeLookupLayout::s_separateTimeLookupTables.load();
    ~LayoutFlag()
    {
        dvrMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex, nullptr, false);
        dvrTimeLookupLayout::s_separateTimeLookupTables = saved;
    }
};

// An index of the layout that kept the plate tables in the index database itself, with a row in
// some of them and the views that referred to them.
char const olderPlateLayout[] =
    "CREATE TABLE PlateEvent (id INTEGER PRIMARY KEY, time INTEGER NOT NULL, plate TEXT, camera TEXT);"
    "INSERT INTO PlateEvent VALUES (4, 1000, 'AB''12', 'gate');"
    "CREATE TABLE Plate_AreaStay (id INTEGER PRIMARY KEY, status INTEGER NOT NULL, plate TEXT, entertime "
    "INTEGER, entercamera TEXT, exittime INTEGER, exitcamera TEXT);"
    "INSERT INTO Plate_AreaStay VALUES (2, 1, 'AB12', 1000, 'gate', NULL, NULL);"
    "CREATE TABLE Plate_CameraRole (camera TEXT, role TEXT);"
    "INSERT INTO Plate_CameraRole VALUES ('gate', 'in');"
    "CREATE TABLE Plate_DaySchedule (id INTEGER PRIMARY KEY, name TEXT, begintime INTEGER, endtime INTEGER);"
    "CREATE TABLE Plate_Permit (id INTEGER PRIMARY KEY, name TEXT, begindate INTEGER, enddate INTEGER, schedule "
    "INTEGER, counter INTEGER, timelimit INTEGER);"
    "INSERT INTO Plate_Permit (id, name) VALUES (1, 'staff');"
    "CREATE TABLE Plate_Permit_Object (id INTEGER PRIMARY KEY, name TEXT, creator TEXT);"
    "CREATE TABLE Plate_Permit_Object_Relation (permit INTEGER, object INTEGER);"
    "CREATE TABLE Plate_Vehicle (id INTEGER PRIMARY KEY, frontplate TEXT, trailerplate TEXT, info1 TEXT, info2 TEXT, "
    "locked INTEGER);"
    "INSERT INTO Plate_Vehicle (id, frontplate, locked) VALUES (9, 'AB12', 0);"
    "CREATE TABLE Plate_Vehicle_Permit_Relation (vehicle INTEGER, permit INTEGER);"
    "CREATE TABLE Plate_WeekSchedule (id INTEGER PRIMARY KEY, name TEXT, sun INTEGER, mon INTEGER, tue INTEGER, "
    "wed INTEGER, thu INTEGER, fri INTEGER, sat INTEGER);"
    "CREATE VIEW v_DriveInCamera AS SELECT camera FROM Plate_CameraRole WHERE role = 'in';"
    "CREATE VIEW v_DriveOutCamera AS SELECT camera FROM Plate_CameraRole WHERE role = 'out';";

} // namespace

SUITE(DatabaseCondition)
{
    TEST(WithoutAnIndexNothingIsCreated)
    {
        IndexFolder index;
        dvr::RecordingIndexPath::instance().set(store_fixture::U(index.folder.file("missing.db").string()));
        CHECK(!checkDatabaseCondition(false));
        CHECK(!std::filesystem::exists(index.folder.file("event.db")));
        dvr::RecordingIndexPath::instance().set(dvr::UString());
        CHECK(!checkDatabaseCondition(false));
    }

    TEST(NewIndexGetsEventTablesAndViews)
    {
        LayoutFlag const flag;
        IndexFolder index;
        REQUIRE CHECK(checkDatabaseCondition(false));
        CHECK(std::filesystem::exists(index.folder.file("event.db")));
        CHECK_EQUAL(13u, index.rows("SELECT name FROM plate.sqlite_master WHERE type='table'").size());
        CHECK_EQUAL(3u, index.rows("SELECT name FROM plate.sqlite_master WHERE type='view'").size());
        CHECK_EQUAL(7u, index.rows("SELECT name FROM plate.sqlite_master WHERE type='trigger'").size());
        CHECK_EQUAL(1u, index.rows("SELECT name FROM plate.sqlite_master WHERE name='idx_astay_enter'").size());
        CHECK_EQUAL(1u, index.rows("SELECT name FROM main.sqlite_master WHERE name='TimeLookup'").size());
        CHECK_EQUAL("100", index.rows("PRAGMA user_version")[0].get(store_fixture::U("user_version")).getUTF8());
        CHECK(!dvrTimeLookupLayout::s_separateTimeLookupTables.load());
        // The counter tables as the counters use them: deleting a counter deletes its values.
        CHECK(index.run("PRAGMA foreign_keys = ON; INSERT INTO Counter_Object (id, name) VALUES (1, 'door');"
                        "INSERT INTO Counter_Value (time, counter, value) VALUES (60, 1, 5);"
                        "DELETE FROM Counter_Object WHERE id = 1"));
        CHECK(index.rows("SELECT * FROM Counter_Value").empty());
    }

    TEST(PlateTablesOfTheOlderLayoutMoveOnce)
    {
        LayoutFlag const flag;
        IndexFolder index;
        REQUIRE CHECK(index.run(olderPlateLayout));
        REQUIRE CHECK(checkDatabaseCondition(false));

        std::vector<std::string> const old = index.lines(
            "SELECT name FROM main.sqlite_master WHERE type IN ('table', 'view') AND name LIKE '%Plate%' ORDER BY name",
            {"name"});
        CHECK_EQUAL(10u, old.size());
        for (std::string const& name : old)
            CHECK_CASE(name.c_str(), name.rfind("obs_", 0) == 0);
        CHECK(index.rows("SELECT name FROM main.sqlite_master WHERE name LIKE 'v_Drive%'").empty());
        // The rows appear in the event database, the older tables gaining the columns added since.
        CHECK(index.lines("SELECT id, time, plate FROM plate.PlateEvent", {"id", "time", "plate"}) ==
              std::vector<std::string>{"4|1000|AB'12"});
        CHECK(index.lines("SELECT plate, status FROM plate.Plate_AreaStay", {"plate", "status"}) ==
              std::vector<std::string>{"AB12|1"});
        CHECK(index.lines("SELECT id, frontplate, openings FROM plate.Plate_Vehicle", {"id", "frontplate", "openings"}) ==
              std::vector<std::string>{"9|AB12|"});
        CHECK(index.lines("SELECT camera FROM plate.v_DriveInCamera", {"camera"}) == std::vector<std::string>{"gate"});

        // A second run moves and copies nothing again.
        REQUIRE CHECK(checkDatabaseCondition(false));
        CHECK_EQUAL(1u, index.rows("SELECT * FROM plate.PlateEvent").size());
        CHECK_EQUAL(1u, index.rows("SELECT * FROM plate.Plate_CameraRole").size());
        CHECK_EQUAL("100", index.rows("PRAGMA user_version")[0].get(store_fixture::U("user_version")).getUTF8());
    }

    // A reading's row holds its confidence and corners, also in a table of an older version that had
    // only time, plate and camera; every table refuses a reading without a plate or with a confidence
    // outside 0 to 100.
    TEST(PlateRowsHoldTheReadingAndRefuseWhatIsNoReading)
    {
        for (bool const older : {false, true}) {
            LayoutFlag const flag;
            IndexFolder index;
            char const* const layout = older ? "older" : "new";
            if (older)
                REQUIRE CHECK(index.run("CREATE TABLE plate.PlateEvent (id INTEGER, time INTEGER NOT NULL, plate TEXT, "
                                        "camera TEXT, PRIMARY KEY(id)); INSERT INTO plate.PlateEvent (time, plate, "
                                        "camera) VALUES (5, 'OLD1', 'gate')"));
            REQUIRE CHECK(checkDatabaseCondition(false));
            std::string const insert = "INSERT INTO PlateEvent (time, type, plate, confidence, coord1X, coord1Y, "
                                       "coord2X, coord2Y, coord3X, coord3Y, coord4X, coord4Y, camera) VALUES ";
            CHECK_CASE(layout, index.run(insert + "(12345678, 0, 'AB''C', 90, 10, 10, 10, 100, 50, 100, 100, 100, NULL)"));
            CHECK_CASE(layout, index.run(insert + "(12345679, 0, 'ZERO', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'gate')"));
            CHECK_CASE(layout, index.run(insert + "(12345680, 0, 'FULL', 100, 0, 0, 0, 0, 0, 0, 0, 0, 'gate')"));
            for (char const* refused : {"(1, 0, '', 90, 0, 0, 0, 0, 0, 0, 0, 0, 'gate')",
                                        "(1, 0, NULL, 90, 0, 0, 0, 0, 0, 0, 0, 0, 'gate')",
                                        "(1, 0, 'X', 101, 0, 0, 0, 0, 0, 0, 0, 0, 'gate')",
                                        "(1, 0, 'X', -1, 0, 0, 0, 0, 0, 0, 0, 0, 'gate')"})
                CHECK_CASE(refused, !index.run(insert + refused));
            std::vector<std::string> rows = index.lines(
                "SELECT time, plate, confidence, coord2Y, coord4X, camera FROM plate.PlateEvent WHERE time > 1000 "
                "ORDER BY time",
                {"time", "plate", "confidence", "coord2Y", "coord4X", "camera"});
            CHECK_CASE(layout, rows == (std::vector<std::string>{"12345678|AB'C|90|100|100|", "12345679|ZERO|0|0|0|gate",
                                                                  "12345680|FULL|100|0|0|gate"}));
            if (older)
                CHECK(index.lines("SELECT plate, type FROM plate.PlateEvent WHERE time = 5", {"plate", "type"}) ==
                      std::vector<std::string>{"OLD1|0"});
            // A second run adds nothing twice.
            CHECK_CASE(layout, checkDatabaseCondition(false));
            CHECK_CASE_EQUAL(layout, older ? 4u : 3u, index.rows("SELECT * FROM plate.PlateEvent").size());
        }
    }

    TEST(EachRunRepairsWhatTheEventTablesLack)
    {
        LayoutFlag const flag;
        IndexFolder index;
        // An event database of an older version: a vehicle table without the columns added since.
        REQUIRE CHECK(index.run("CREATE TABLE plate.Plate_Vehicle (id INTEGER PRIMARY KEY, frontplate TEXT)"));
        REQUIRE CHECK(checkDatabaseCondition(false));
        // The register's triggers ask the login: the system's may change every row.
        dvr::LoginState::SystemScope const system;
        CHECK(index.run("INSERT INTO Plate_Vehicle (frontplate, openings, screentext, creator) VALUES ('X1', 2, 'hi', "
                        "NULL)"));

        // Nameless permits no vehicle uses go on every run; named or used ones stay.
        CHECK(index.run("INSERT INTO Plate_Permit (id, name) VALUES (1, NULL), (2, NULL), (3, 'staff');"
                        "INSERT INTO Plate_Vehicle_Permit_Relation (vehicle, permit) VALUES (1, 2)"));
        REQUIRE CHECK(checkDatabaseCondition(false));
        CHECK(index.lines("SELECT id FROM Plate_Permit ORDER BY id", {"id"}) == (std::vector<std::string>{"2", "3"}));
    }

    TEST(TheVehicleRegisterGuardsItsRowsAndPermits)
    {
        LayoutFlag const flag;
        IndexFolder index;
        REQUIRE CHECK(checkDatabaseCondition(false));
        // Made by the system: a vehicle of each user, a permit group and two vehicles' own permits.
        std::optional<dvr::LoginState::SystemScope> system(std::in_place);
        REQUIRE CHECK(index.run("INSERT INTO Plate_Vehicle (id, frontplate, creator) VALUES (1, 'BOB1', 'bob'), "
                                "(2, 'ANNA1', 'anna');"
                                "INSERT INTO Plate_Permit (id, name) VALUES (1, 'staff'), (2, NULL), (3, NULL);"
                                "INSERT INTO Plate_Vehicle_Permit_Relation VALUES (1, 1), (1, 2), (2, 3)"));
        system.reset();

        // A user of a group that grants a week at most, with every right of the register.
        database_fixture::DatabaseRightsFake rights([](dvr::UString const& right) {
            return right != store_fixture::U("c_plate_super");
        });
        rights.user = dvr::DatabaseRights::LoginUserView{store_fixture::U("anna"), false, 7};
        struct Case {
            char const* name;
            char const* sql;
            char const* refusal; // empty: allowed
        } const cases[] = {
            {"own vehicle changed", "UPDATE Plate_Vehicle SET info1 = 'van' WHERE id = 2", ""},
            {"own vehicle made", "INSERT INTO Plate_Vehicle (frontplate, creator) VALUES ('ANNA2', 'anna')", ""},
            {"another's vehicle changed", "UPDATE Plate_Vehicle SET info1 = 'van' WHERE id = 1", "The wrong user"},
            {"another's vehicle deleted", "DELETE FROM Plate_Vehicle WHERE id = 1", "The wrong user"},
            {"a vehicle made as another", "INSERT INTO Plate_Vehicle (frontplate, creator) VALUES ('X1', 'bob')",
             "The wrong user"},
            {"a week's permit", "INSERT INTO Plate_Permit (name, begindate, enddate) VALUES ('week', 1700000000, 1700604800)",
             ""},
            {"a longer permit", "INSERT INTO Plate_Permit (name, begindate, enddate) VALUES ('long', 1700000000, 1700700000)",
             "Permit duration too long"},
            {"a permit stretched", "UPDATE Plate_Permit SET enddate = 1800000000 WHERE name = 'week'",
             "Permit duration too long"},
        };
        for (Case const& c : cases) {
            auto db = index.open();
            REQUIRE CHECK_CASE(c.name, bool(db));
            dvrDBCustomQuery query{store_fixture::U(c.sql)};
            bool const done = db->executeQuery(query);
            CHECK_CASE_EQUAL(c.name, *c.refusal == '\0', done);
            CHECK_CASE(c.name, query.getErrorText().getUTF8().find(c.refusal) != std::string::npos);
        }
        CHECK(index.lines("SELECT info1 FROM Plate_Vehicle ORDER BY id", {"info1"}) ==
              (std::vector<std::string>{"", "van", ""}));

        // A vehicle's own permit goes with its last relation row; a permit group stays.
        REQUIRE CHECK(index.run("DELETE FROM Plate_Vehicle_Permit_Relation WHERE vehicle = 1"));
        CHECK(index.lines("SELECT id FROM Plate_Permit WHERE id <= 3 ORDER BY id", {"id"}) ==
              (std::vector<std::string>{"1", "3"}));
    }

    TEST(SeparateTimeLookupTablesAreDetected)
    {
        LayoutFlag const flag;
        IndexFolder index;
        REQUIRE CHECK(index.run("DROP TABLE main.TimeLookup"));
        REQUIRE CHECK(index.run("CREATE TABLE main.TimeLookup5 (camera INTEGER, time_s INTEGER, motion_mask INTEGER)"));
        REQUIRE CHECK(checkDatabaseCondition(false));
        CHECK(dvrTimeLookupLayout::s_separateTimeLookupTables.load());
        CHECK(index.rows("SELECT name FROM main.sqlite_master WHERE name='TimeLookup'").empty());
    }
}
