// dvrTimeLookupLayout: how the recording index keeps its time-lookup rows, which the SQL layer must
// know to rewrite queries written for the single table, and every statement that creates, drops,
// writes and erases those rows, so that the store's indexer, the start-up check and the filler write
// one schema.
#pragma once

#include "database/db_transaction.h"
#include "records/time_lookups.h"
#include "runtime/mutex.h"
#include "text/ustring.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The rows: per level L, stream and L-second bucket that holds a recorded frame of the stream one
// row (time_s: the bucket's start, a multiple of L in seconds since 1970 UTC; camera: the stream's
// 64-bit id; motion_mask: the OR of the bucket's frames' 64-bit search-zone masks, 0 without motion).
// Two layouts:
//   single table  main.TimeLookup (level, time_s, camera, motion_mask), key (level, time_s, camera),
//                 with the index idx_timelookup_seeknext (level, camera, time_s);
//   per level     TimeLookup<L> (time_s, camera, motion_mask), key (time_s, camera), in the file
//                 "timelookup<L>.db" beside the index, attached as schema "timelookup<L>" by every
//                 recording-index connection whichever layout is active.
// The texts are exact: stored databases and outside readers rely on them. Numbers are written in
// signed decimal whatever the locale.
//
// The recording store switches s_separateTimeLookupTables on while the per-level layout is active.
// It changes the flag only under the exclusive lock of s_separateTimeLookupTablesMutex; a
// recording-index statement runs under its shared lock, so the layout cannot change under a running
// query. The statement builders are stateless; any thread.
class dvrTimeLookupLayout {
public:
    // The seven time-lookup levels in seconds, in order; each has its own database
    // ("timelookup<level>.db") attached to the recording index.
    static constexpr std::array<std::int32_t, 7> s_defaultLevels = dvr::timeLookupLevels;

    // The creation statement of the single table.
    static constexpr char sc_createTimeLookupQuery[] = "CREATE TABLE IF NOT EXISTS main.TimeLookup (\n"
                                                       "    level INTEGER NOT NULL,\n"
                                                       "    time_s INTEGER NOT NULL,\n"
                                                       "    camera INTEGER NOT NULL,\n"
                                                       "    motion_mask INTEGER NOT NULL,\n"
                                                       "    PRIMARY KEY(level, time_s, camera)\n"
                                                       ")";
    static constexpr char sc_createSeekNextIndexQuery[] =
        "CREATE INDEX IF NOT EXISTS idx_timelookup_seeknext ON TimeLookup(level, camera, time_s);";
    static constexpr char sc_dropTimeLookupQuery[] = "DROP TABLE IF EXISTS main.TimeLookup";
    static constexpr char sc_dropSeekNextIndexQuery[] = "DROP INDEX IF EXISTS main.idx_timelookup_seeknext";
    // A table of an older version that nothing writes; setting up the per-level layout drops it.
    static constexpr char sc_dropTimeLookupLevelQuery[] = "DROP TABLE IF EXISTS main.TimeLookupLevel";

    // "timelookup<L>" and "TimeLookup<L>": the attached schema and the table of level L.
    static std::string levelSchema(long level);
    static std::string levelTable(long level);

    // The per-level table's creation and removal.
    static dvr::UString createLevelTable(long level);
    static dvr::UString dropLevelTable(long level);

    // The statements that set up the wanted layout and remove the other, in order: per level, the
    // older table, the single table and its index dropped and the seven tables created (levels
    // ascending); single table, the table and its index created and the seven tables dropped.
    static std::vector<dvr::UString> schemaStatements(bool separate);

    // The query whose row tells that the single table exists; the query whose row tells that a
    // per-level table of some level exists in the main schema of an index (how an index of that
    // layout was recognised before the tables moved to their own files).
    static dvr::UString singleTablePresenceQuery();
    static dvr::UString levelTablesPresenceQuery();
    // The row of the layout's level table in its schema's catalogue: "SELECT sql FROM
    // <schema>.sqlite_master WHERE name='<table>'", main and TimeLookup for the single table.
    static dvr::UString presenceQuery(bool separate, long level);

    // One bucket's row, its mask ORed with the stored mask of the row it replaces (a writer that has
    // not met the bucket before adds to what was recorded, never takes it away):
    // "INSERT OR REPLACE INTO TimeLookup (level, camera, time_s, motion_mask) VALUES (L, c, t, m |
    // coalesce((SELECT motion_mask FROM TimeLookup WHERE level = L AND time_s = t AND camera = c), 0))" or
    // the same on "TimeLookup<L>" without the level; the table name stands without a schema and resolves
    // to the attached table.
    static dvr::UString insertRow(bool separate, long level, std::int64_t camera, std::int64_t time, std::int64_t mask);
    // The same statement with "?" for the values, for rows bound one after the other; appendInsertValues
    // appends one row's values in the statement's order (insertColumns of them).
    static dvr::UString insertRowTemplate(bool separate, long level);
    static void appendInsertValues(std::vector<dvrDBValue>& values, bool separate, long level, std::int64_t camera,
                                   std::int64_t time, std::int64_t mask);
    static constexpr std::size_t insertColumns(bool separate) { return separate ? 5 : 7; }

    // Deletes the level's rows of buckets starting before second `before`:
    // "DELETE FROM main.TimeLookup WHERE level=L AND time_s<t" or
    // "DELETE FROM timelookup<L>.TimeLookup<L> WHERE time_s<t".
    static dvr::UString deleteBefore(bool separate, long level, std::int64_t before);

    // The earliest level-1 second: "SELECT min(time_s) FROM main.TimeLookup WHERE level=1" or
    // "SELECT min(time_s) FROM timelookup1.TimeLookup1"; one row, NULL when the level is empty.
    static dvr::UString earliestSecondQuery(bool separate);

    // The stream's earliest bucket of the level, with its mask ("SELECT time_s,motion_mask FROM ...
    // ORDER BY time_s ASC LIMIT 1"), inside [first, last] when bounded.
    static dvr::UString earliestBucketQuery(bool separate, long level, std::int64_t camera, bool bounded,
                                            std::int64_t first, std::int64_t last);

    static std::atomic<bool> s_separateTimeLookupTables;
    static dvrMutex s_separateTimeLookupTablesMutex;
};
