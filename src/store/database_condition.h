// The maintenance of the recording index and its event database that runs each time the recording
// spaces are applied: the index schema, the event tables, the move of the plate tables out of the
// index, and the rebuild of the time-lookup rows.
#pragma once

#include "text/ustring.h"

#include <array>

class dvrDB_sql;

// The event database ("event.db" beside the index, attached to every recording-index connection as
// "plate") holds the licence-plate tables and the counter tables:
//   PlateEvent                    one row per plate reading: time (s since 1970), plate, camera name
//   Plate_AreaStay                a vehicle's stay: status 1 inside (plate, entertime, entercamera),
//                                 2 left (exittime, exitcamera); a drive-out reading without an open
//                                 stay leaves a row of status 2 without entry data
//   Plate_CameraRole              camera name and its role, 'in' or 'out'
//   v_DriveInCamera / v_DriveOutCamera   the camera names of role 'in' / 'out' (column camera)
//   Plate_Vehicle                 the vehicle register: front plate (unique), trailer plate, two info
//                                 texts, passages left ("openings", NULL: unlimited), screen text,
//                                 locked (0: usable) and the name of the user who made the row
//   Plate_Permit                  permit groups: name (unique; NULL for a vehicle's own permit), begin
//                                 and end dates (s since 1970, NULL: open), week schedule, counter and
//                                 time limit
//   Plate_Permit_Object           gates: name (unique) and the user who made the row
//   Plate_WeekSchedule            a day schedule per weekday (sun to sat; NULL: no passage that day)
//   Plate_DaySchedule             a window of the day, begintime to endtime (hour * 256 + minute)
//   Plate_Vehicle_Permit_Relation, Plate_Permit_Object_Relation   who holds which permit, which gates
//                                 a permit opens; their rows go with either side
// Triggers guard the register: a vehicle row is inserted, changed or deleted only by a login with
// access to its maker's rows (SQL function hasRowAccess: "The wrong user"), a permit's dates may not
// span more than its user may grant (exceedsMaxPermitDuration: "Permit duration too long"), and a
// vehicle's own nameless permit goes with its last relation row.
//   Counter_Object, Counter_Value the counters and one value of a counter per minute
// Older versions kept the ten plate tables in the index itself; the first maintenance run that finds
// them there renames them to "obs_" + name and copies their rows into the event database.
namespace dvrDatabaseCondition {

// The ten plate tables that older versions kept in the index database, in the order they are moved.
extern std::array<char const*, 10> const s_plateTableNames;

// The statements that create the event tables, the views and the index on the attached "plate"
// database, each with "IF NOT EXISTS", in the order they run.
std::array<char const*, 13> const& eventTableStatements();
std::array<char const*, 3> const& eventViewStatements();
std::array<char const*, 6> const& eventTriggerStatements();

// Copies the rows of each "obs_" plate table of the index into the event table of the same name,
// for the columns the event table has; a table whose old copy lacks one of them is not copied.
// Drops the index's old views v_DriveInCamera and v_DriveOutCamera afterwards.
void copyObsoletePlateTables(dvrDB_sql& index, dvrDB_sql& events);

// Creates plate.idx_astay_enter.
void updatePlateIndices(dvrDB_sql& db);

} // namespace dvrDatabaseCondition

// Brings the recording index at the core's database path and its event database up to date: the
// index schema (dvrIndexSchema::updateIndexDatabase), the time-lookup layout flag, the plate columns
// added since, the move of the plate tables out of an index of the older layout, the event tables,
// views and triggers, and the removal of nameless permits no vehicle uses. Starts a rebuild of the time-lookup rows
// (rebuildTimeLookupTables with externalTimeLookup) on every run. Runs under the system login, so
// that the rights checks let every statement through; a statement that fails is skipped.
// False, changing nothing, when no path is set, no index file exists there or it cannot be opened.
// Runs on the thread that applies the recording spaces; the store's inserter may run meanwhile.
bool checkDatabaseCondition(bool externalTimeLookup);
