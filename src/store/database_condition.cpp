// The maintenance run of the recording index and its event database.
#include "store/database_condition.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/recording_index_path.h"
#include "database/time_lookup_layout.h"
#include "runtime/login_state.h"
#include "runtime/mutex.h"
#include "store/column_query.h"
#include "store/file_system.h"
#include "store/index_schema.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

dvr::UString conditionText(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

// The callers in this file ignore the result: many statements are expected to fail on some
// layouts, such as dropping a view that is not there, and the next statement is tried all the
// same.
bool run(dvrDB_sql& db, std::string const& sql)
{
    dvrDBCustomQuery query{conditionText(sql)};
    return db.executeQuery(query);
}

// A query that fails counts as no row, just like an empty result.
bool hasRow(dvrDB_sql& db, std::string const& sql)
{
    dvrDBCustomQuery query{conditionText(sql)};
    return db.executeQuery(query) && !query.getRows().empty();
}

// Adds a column to Plate_Vehicle unless its definition already names it. Unqualified names find the
// index's own table first, so an index of the older layout gets the column before its table moves.
void addVehicleColumn(dvrDB_sql& db, char const* definition)
{
    // SQLite keeps a table's CREATE text in sqlite_master and extends it when a column is added,
    // so the pattern finds a column from either origin.
    if (hasRow(db, std::string("SELECT sql FROM plate.sqlite_master WHERE name='Plate_Vehicle' AND sql LIKE '%") +
                       definition + "%'"))
        return;
    // eventViewStatements creates the view again later in the run, so columns must be added before
    // those statements.
    run(db, "DROP VIEW v_Plate_Vehicle_Permit");
    run(db, std::string("ALTER TABLE Plate_Vehicle ADD ") + definition);
}

// A plate reading's row carries its kind, confidence and corners; a table of an older version has
// only time, plate and camera and gets the columns, its rows with none. Every table refuses a reading
// without a plate or with a confidence outside 0 to 100.
void mendPlateEventTable(dvrDB_sql& db)
{
    // SQLite accepts a NOT NULL column on an existing table only with a non-null default, hence
    // the 0 for type: older rows read 0 there and NULL in the other nine columns. A newly created
    // PlateEvent gets its columns here too, since its CREATE statement lacks them.
    for (char const* definition :
         {"type INTEGER NOT NULL DEFAULT 0", "confidence INTEGER", "coord1X INTEGER", "coord1Y INTEGER",
          "coord2X INTEGER", "coord2Y INTEGER", "coord3X INTEGER", "coord3Y INTEGER", "coord4X INTEGER",
          "coord4Y INTEGER"}) {
        // The name is the text before the first space, so "coord1X INTEGER" is looked up as
        // "coord1X" followed by " INTEGER".
        std::string const name = std::string(definition).substr(0, std::string(definition).find(' '));
        if (!hasRow(db, "SELECT sql FROM plate.sqlite_master WHERE name='PlateEvent' AND sql LIKE '%" + name +
                            " INTEGER%'"))
            run(db, std::string("ALTER TABLE plate.PlateEvent ADD ") + definition);
    }
    // A NULL confidence passes, because comparing NULL gives NULL and not true. With a plate, 0
    // and 100 are accepted and 101 aborts the insert. ABORT undoes only the refused statement, not
    // the transaction around it.
    run(db, "CREATE TRIGGER IF NOT EXISTS plate.plate_event_check BEFORE INSERT ON PlateEvent WHEN NEW.plate IS NULL "
            "OR NEW.plate = '' OR NEW.confidence < 0 OR NEW.confidence > 100 BEGIN SELECT RAISE(ABORT, 'A plate "
            "reading needs a plate and a confidence of 0 to 100'); END");
}

// Renames the index's plate tables to "obs_" + name, after dropping what refers to them.
void retirePlateTables(dvrDB_sql& index)
{
    // The main. prefix confines the drops to the index's own objects; those of the same name in
    // the event database stay.
    for (char const* statement :
         {"PRAGMA foreign_keys = OFF", "DROP TRIGGER main.vhc_prot_INS", "DROP TRIGGER main.vhc_prot_UPD",
          "DROP TRIGGER main.vhc_prot_DEL", "DROP TRIGGER main.perm_limit_duration_INS",
          "DROP TRIGGER main.perm_limit_duration_UPD", "DROP VIEW main.v_Plate_Vehicle_Permit"})
        run(index, statement);
    // Once PlateEvent is obs_PlateEvent, the plain name is no longer found in main and resolves to
    // the event database's table. copyObsoletePlateTables relies on this.
    for (char const* name : dvrDatabaseCondition::s_plateTableNames)
        run(index, std::string("ALTER TABLE main.") + name + " RENAME TO obs_" + name);
}

} // namespace

// retirePlateTables and copyObsoletePlateTables both walk this list, so each renamed table is also
// considered for copying. The order is not that of the references: Plate_Permit comes before the
// Plate_WeekSchedule it refers to. WhoWhat, Counter_Object and Counter_Value are event tables too
// but take no part in the move.
std::array<char const*, 10> const dvrDatabaseCondition::s_plateTableNames{
    "PlateEvent",   "Plate_AreaStay",      "Plate_CameraRole",           "Plate_DaySchedule",
    "Plate_Permit", "Plate_Permit_Object", "Plate_Permit_Object_Relation", "Plate_Vehicle",
    "Plate_Vehicle_Permit_Relation",       "Plate_WeekSchedule"};

// An existing table is never changed by these statements; the maintenance adds the vehicle columns
// that came later on its own.
std::array<char const*, 13> const& dvrDatabaseCondition::eventTableStatements()
{
    // An INTEGER primary key is SQLite's row id, so an insert without an id is given one. UNIQUE
    // treats NULLs as distinct, so any number of Plate_Permit rows may go without a name; the
    // clean-up trigger and the maintenance run delete such permits once no vehicle uses them.
    static std::array<char const*, 13> const statements{
        "CREATE TABLE IF NOT EXISTS plate.PlateEvent (\n\tid INTEGER,\n\ttime INTEGER NOT NULL,\n\tplate TEXT,\n"
        "\tcamera TEXT,\n\tPRIMARY KEY(id)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_AreaStay (\n\tid INTEGER,\n\tstatus INTEGER NOT NULL,\n\tplate TEXT,\n"
        "\tentertime INTEGER,\n\tentercamera TEXT,\n\texittime INTEGER,\n\texitcamera TEXT,\n\tPRIMARY KEY(id)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.WhoWhat (\n\tidstr TEXT,\n\tname TEXT,\n\tpos_beg INTEGER,\n"
        "\tpos_end INTEGER,\n\ttimestamp INTEGER\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_CameraRole (\n\tcamera TEXT NOT NULL,\n\trole TEXT NOT NULL,\n"
        "\tUNIQUE(camera)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_Vehicle (\n\tid INTEGER,\n\tfrontplate TEXT NOT NULL,\n"
        "\ttrailerplate TEXT,\n\tinfo1 TEXT,\n\tinfo2 TEXT,\n\topenings INTEGER,\n\tscreentext TEXT,\n"
        "\tlocked INTEGER NOT NULL DEFAULT 0,\n\tcreator TEXT,\n\tUNIQUE(frontplate),\n\tPRIMARY KEY(id)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_Permit_Object (\n\tid INTEGER,\n\tname TEXT NOT NULL,\n"
        "\tcreator TEXT,\n\tUNIQUE(name),\n\tPRIMARY KEY(id)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_DaySchedule (\n\tid INTEGER,\n\tname TEXT,\n\tbegintime INTEGER,\n"
        "\tendtime INTEGER,\n\tPRIMARY KEY(id)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_WeekSchedule (\n\tid INTEGER,\n\tname TEXT,\n"
        "\tsun INTEGER REFERENCES Plate_DaySchedule(id),\n\tmon INTEGER REFERENCES Plate_DaySchedule(id),\n"
        "\ttue INTEGER REFERENCES Plate_DaySchedule(id),\n\twed INTEGER REFERENCES Plate_DaySchedule(id),\n"
        "\tthu INTEGER REFERENCES Plate_DaySchedule(id),\n\tfri INTEGER REFERENCES Plate_DaySchedule(id),\n"
        "\tsat INTEGER REFERENCES Plate_DaySchedule(id),\n\tPRIMARY KEY(id)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_Permit (\n\tid INTEGER,\n\tname TEXT,\n\tbegindate INTEGER,\n"
        "\tenddate INTEGER,\n\tschedule INTEGER REFERENCES Plate_WeekSchedule(id),\n\tcounter INTEGER,\n"
        "\ttimelimit INTEGER,\n\tUNIQUE(name),\n\tPRIMARY KEY(id)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_Permit_Object_Relation (\n"
        "\tpermit INTEGER REFERENCES Plate_Permit(id) ON DELETE CASCADE,\n"
        "\tobject INTEGER REFERENCES Plate_Permit_Object(id) ON DELETE CASCADE,\n\tUNIQUE(permit, object)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Plate_Vehicle_Permit_Relation (\n"
        "\tvehicle INTEGER REFERENCES Plate_Vehicle(id) ON DELETE CASCADE,\n"
        "\tpermit INTEGER REFERENCES Plate_Permit(id) ON DELETE CASCADE,\n\tUNIQUE(vehicle, permit)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Counter_Object (\n\tid INTEGER,\n\tname TEXT,\n\tUNIQUE(name),\n"
        "\tPRIMARY KEY(id)\n)\n",
        "CREATE TABLE IF NOT EXISTS plate.Counter_Value (\n\tid INTEGER,\n\ttime INTEGER,\n"
        "\tcounter INTEGER REFERENCES Counter_Object(id) ON DELETE CASCADE,\n\tvalue INTEGER,\n\tPRIMARY KEY(id)\n)\n"};
    return statements;
}

std::array<char const*, 3> const& dvrDatabaseCondition::eventViewStatements()
{
    // The join gives one row per vehicle and permit: a vehicle with two permits appears twice, one
    // without permits not at all. As Plate_CameraRole holds a camera once, a camera is in at most
    // one of the two camera views.
    static std::array<char const*, 3> const statements{
        "CREATE VIEW IF NOT EXISTS plate.v_Plate_Vehicle_Permit AS SELECT Plate_Vehicle.id AS vehicle, "
        "Plate_Vehicle.frontplate AS plate, Plate_Vehicle_Permit_Relation.permit AS permit FROM Plate_Vehicle JOIN "
        "Plate_Vehicle_Permit_Relation ON Plate_Vehicle_Permit_Relation.vehicle = Plate_Vehicle.id",
        "CREATE VIEW IF NOT EXISTS plate.v_DriveInCamera AS SELECT camera FROM Plate_CameraRole WHERE role = 'in'",
        "CREATE VIEW IF NOT EXISTS plate.v_DriveOutCamera AS SELECT camera FROM Plate_CameraRole WHERE role = 'out'"};
    return statements;
}

// RAISE(ROLLBACK) ends the whole transaction of the refused statement, as the register's users expect.
std::array<char const*, 6> const& dvrDatabaseCondition::eventTriggerStatements()
{
    // hasRowAccess and exceedsMaxPermitDuration are not SQLite built-ins; a connection must have
    // them registered before it writes to these tables, or its statement fails. An update is
    // judged by the creator the row had before it, an insert by the creator it brings.
    static std::array<char const*, 6> const statements{
        "CREATE TRIGGER IF NOT EXISTS plate.clean_vhc_spec_permits AFTER DELETE ON Plate_Vehicle_Permit_Relation "
        "BEGIN DELETE FROM Plate_Permit WHERE id = OLD.permit AND name IS NULL; END",
        "CREATE TRIGGER IF NOT EXISTS plate.vhc_prot_INS BEFORE INSERT ON Plate_Vehicle "
        "WHEN NOT hasRowAccess(NEW.creator) BEGIN SELECT RAISE(ROLLBACK, 'The wrong user'); END",
        "CREATE TRIGGER IF NOT EXISTS plate.vhc_prot_UPD BEFORE UPDATE ON Plate_Vehicle "
        "WHEN NOT hasRowAccess(OLD.creator) BEGIN SELECT RAISE(ROLLBACK, 'The wrong user'); END",
        "CREATE TRIGGER IF NOT EXISTS plate.vhc_prot_DEL BEFORE DELETE ON Plate_Vehicle "
        "WHEN NOT hasRowAccess(OLD.creator) BEGIN SELECT RAISE(ROLLBACK, 'The wrong user'); END",
        "CREATE TRIGGER IF NOT EXISTS plate.perm_limit_duration_INS BEFORE INSERT ON Plate_Permit "
        "WHEN exceedsMaxPermitDuration(NEW.begindate, NEW.enddate) "
        "BEGIN SELECT RAISE(ROLLBACK, 'Permit duration too long'); END",
        "CREATE TRIGGER IF NOT EXISTS plate.perm_limit_duration_UPD BEFORE UPDATE ON Plate_Permit "
        "WHEN exceedsMaxPermitDuration(NEW.begindate, NEW.enddate) "
        "BEGIN SELECT RAISE(ROLLBACK, 'Permit duration too long'); END"};
    return statements;
}

// Copies the rows by column name, with the list taken from the new table, so the obs_ table must
// have every column named there. The old tables must therefore be renamed first, the vehicle
// columns added before that, and PlateEvent extended only afterwards. The obs_ tables keep their
// rows.
void dvrDatabaseCondition::copyObsoletePlateTables(dvrDB_sql& index, dvrDB_sql& events)
{
    for (char const* name : s_plateTableNames) {
        ColumnQuery columns{conditionText(name)};
        // A table that does not exist lists no columns and is skipped, as no statement could be
        // built for it.
        if (!events.executeQuery(columns) || columns.getColumns().empty())
            continue;
        std::string list;
        for (dvr::UString const& column : columns.getColumns())
            list += (list.empty() ? "" : ", ") + column.getUTF8();
        // For Plate_CameraRole this runs "INSERT INTO Plate_CameraRole (camera, role) SELECT
        // camera, role FROM obs_Plate_CameraRole".
        run(events, std::string("INSERT INTO ") + name + " (" + list + ") SELECT " + list + " FROM obs_" + name);
    }
    // Qualified, so that an index without the old views never drops the event database's new ones.
    run(index, "DROP VIEW IF EXISTS main.v_DriveInCamera");
    run(index, "DROP VIEW IF EXISTS main.v_DriveOutCamera");
}

void dvrDatabaseCondition::updatePlateIndices(dvrDB_sql& db)
{
    run(db, "CREATE INDEX IF NOT EXISTS plate.idx_astay_enter ON Plate_AreaStay(entertime)");
}

// Returns false only when the index path is empty or no regular file, or when the index cannot be
// opened. Without the second connection the plate part is skipped and the result is still true.
bool checkDatabaseCondition(bool externalTimeLookup)
{
    dvr::LoginState::SystemScope const system;
    std::string const path = dvr::RecordingIndexPath::instance().get().getUTF8();
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    dvrSharedObject<dvrDB_sql> const index =
        dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), conditionText(path), false, false);
    if (!index)
        return false;

    bool const separate = dvrIndexSchema::updateIndexDatabase(*index);
    {
        // The lock covers just the assignment and is released at the end of the block, before
        // rebuildTimeLookupTables runs with the flag already set.
        dvrMutexLocker const layout(dvrTimeLookupLayout::s_separateTimeLookupTablesMutex, nullptr, false);
        dvrTimeLookupLayout::s_separateTimeLookupTables = separate;
    }
    rebuildTimeLookupTables(externalTimeLookup);

    // The connection attached "event.db" and so created it; an index that still holds the plate
    // tables is the first run after an upgrade from the layout that kept them there.
    std::string const eventPath = (std::filesystem::path(path).parent_path() / "event.db").string();
    // Opening the stream creates an empty file, which SQLite takes as a new database. It would
    // also truncate an existing one, hence the test first.
    if (!std::filesystem::exists(eventPath, error))
        std::ofstream{eventPath};
    // Must be read before retirePlateTables renames the table; on later runs main holds
    // obs_PlateEvent instead, so the move is not repeated. PlateEvent alone stands for the whole
    // group.
    bool const moveTables = hasRow(*index, "SELECT name FROM main.sqlite_master WHERE type='table' AND name='PlateEvent'");

    // A second connection to the same index file, so it sees the tables that the first one renames
    // and can copy from them.
    dvrSharedObject<dvrDB_sql> const events =
        dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), conditionText(path), true, false);
    if (events) {
        // On the moving run these calls reach the index's own Plate_Vehicle, giving it the columns
        // that the copy later selects. Where no such table exists yet they fail, and the CREATE
        // statement below supplies all three columns.
        addVehicleColumn(*events, "openings INTEGER");
        addVehicleColumn(*events, "screentext TEXT");
        // The protection triggers read it; a register of an older version has its rows as nobody's.
        addVehicleColumn(*events, "creator TEXT");
        if (moveTables) {
            retirePlateTables(*index);
            // SQLite keeps this setting per connection, so switching it off on the index does not
            // cover this one. With enforcement on, copying a Plate_Permit row with a schedule
            // would be refused, as the week schedules are copied last.
            run(*events, "PRAGMA foreign_keys = OFF");
        }
        for (char const* statement : dvrDatabaseCondition::eventTableStatements())
            run(*events, statement);
        if (moveTables)
            dvrDatabaseCondition::copyObsoletePlateTables(*index, *events);
        // Has to follow the copy: with type and confidence already in PlateEvent, the column list
        // would name columns that obs_PlateEvent may lack.
        mendPlateEventTable(*events);
        for (char const* statement : dvrDatabaseCondition::eventViewStatements())
            run(*events, statement);
        // Created after the copy, so the rows moved from the index are not put to the access and
        // duration checks by triggers made here.
        for (char const* statement : dvrDatabaseCondition::eventTriggerStatements())
            run(*events, statement);
        // Clears unnamed permits left without a vehicle, which the clean-up trigger does not reach
        // because it acts only when a relation is deleted. If a relation row had a NULL permit,
        // NOT IN would never be true and nothing would be deleted.
        run(*events, "DELETE FROM plate.Plate_Permit WHERE name IS NULL AND id NOT IN (SELECT permit FROM "
                     "plate.Plate_Vehicle_Permit_Relation)");
        dvrDatabaseCondition::updatePlateIndices(*events);
    }
    // Written as the last step, and also when the events connection could not be opened.
    run(*index, "PRAGMA user_version = " + std::to_string(dvrIndexSchema::userVersion));
    return true;
}
