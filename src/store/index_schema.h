// The recording index database's schema: the script that gives a new index its tables, and the
// maintenance that brings an older index up to date.
#pragma once
#include "text/ustring.h"

class dvrDB_sql;

// The tables of the recording index ("index.db"):
//   Datum      one row per indexed frame group: time_ms (ms since 1970, never negative), bytes, flags,
//              conditions, codec (FourCC), camera (device * 2^32 + channel), phys_partition (space
//              letter), phys_fn (page number), phys_offset (record offset), motion_mask (-1: none)
//   Pointer    the store's write position, one row of id 0 and type "record_store"
//   TextEvent  text events (time in seconds since 1970)
//   WhoWhat    kept for older readers; nothing writes it
//   TimeLookup per (level, slot start, camera) the OR of the motion masks recorded in the slot
// The texts are exact: stored databases made by any version must keep reading back.
//
// Stateless; the functions run statements on the connection they are given, on the calling thread.
namespace dvrIndexSchema {

// The script that creates the four index tables and their indexes in one transaction.
dvr::UString const& initialScript();

// "CREATE TABLE IF NOT EXISTS main.TimeLookup (...)": the single-table time-lookup layout.
dvr::UString const& createTimeLookupQuery();

// The schema version the maintenance sets.
inline constexpr int userVersion = 100;

// Creates the index tables in a new, empty database; false when the script fails.
bool createTables(dvrDB_sql& db);

// Converts a Datum table of the old layout (time in seconds plus milliseconds, from_device and
// from_input) into the current one in one transaction, keeping ids and every other column; a
// database without a usable Datum table gets an empty one. The indexes are left to updateRecIndices.
// False when the transaction failed (the database is then unchanged).
bool updateDatum(dvrDB_sql& db);

// Drops the index names of older versions and creates the four current indexes. Statements that
// fail are skipped.
void updateRecIndices(dvrDB_sql& db);

// Brings an index database up to date: converts an old Datum table, creates the single time-lookup
// table when neither layout exists, renews the indexes and sets the schema version. Returns whether
// the index keeps its time-lookup rows in separate per-level tables.
bool updateIndexDatabase(dvrDB_sql& db);

} // namespace dvrIndexSchema
