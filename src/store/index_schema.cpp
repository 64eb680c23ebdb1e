// The recording index database's schema script and its maintenance.
#include "store/index_schema.h"

#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/time_lookup_layout.h"
#include "store/index_updater.h"

#include <array>
#include <string>

namespace {

dvr::UString schemaText(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

// The columns and constraints of Datum, one per line as every version wrote them.
char const datumColumns[] = "\tid INTEGER,\n"
                            "\ttime_ms INTEGER NOT NULL,\n"
                            "\tbytes INTEGER,\n"
                            "\tflags INTEGER,\n"
                            "\tconditions INTEGER,\n"
                            "\tcodec TEXT,\n"
                            "\tcamera INTEGER,\n"
                            "\tphys_partition TEXT,\n"
                            "\tphys_fn INTEGER,\n"
                            "\tphys_offset INTEGER,\n"
                            "\tmotion_mask INTEGER NOT NULL DEFAULT -1,\n"
                            "\tCONSTRAINT value_time_min CHECK (time_ms >= 0),\n"
                            "\tCONSTRAINT value_codec_len CHECK (LENGTH(codec) <= 4),\n"
                            "\tCONSTRAINT value_bytes_min CHECK (bytes >= 0),\n"
                            "\tCONSTRAINT value_bytes_max CHECK (bytes <= 104857600),\n"
                            "\tPRIMARY KEY(id)";

// A query that fails gives the same answer as one without rows, so false means that no row was
// seen, not that the database was readable.
bool hasRow(dvrDB_sql& db, char const* sql)
{
    dvrDBCustomQuery query{schemaText(sql)};
    return db.executeQuery(query) && !query.getRows().empty();
}

// Drops the statement's result: a failure here does not stop the maintenance steps that follow.
void run(dvrDB_sql& db, dvr::UString const& sql)
{
    dvrDBCustomQuery query{sql};
    db.executeQuery(query);
}

// Runs a long operation on an updater thread, as the maintenance of a large index can take hours; the
// caller waits for its end by joining it, so a statement that takes no time costs no time (a poll
// every 40 ms made each of the start-up's index statements cost at least that, even on a new index).
bool runAside(dvrDB_sql& db, dvrDBQuery* query, dvrDBTransaction const* transaction)
{
    // The updater works on the caller's connection, query and transaction by reference, so it is
    // joined in this function, before any of them can go out of scope.
    dvrIndexUpdater updater(db, query, transaction);
    if (!updater.start())
        return false;
    updater.wait();
    // An operation passed as null reports true, so the result is that of the one that was given.
    // Both are read after the join, when the thread no longer writes them.
    return updater.queryResult() && updater.transactionResult();
}

} // namespace

dvr::UString const& dvrIndexSchema::initialScript()
{
    // Built once, on the first call, and shared afterwards. The script carries its own BEGIN and
    // COMMIT and takes the Datum columns from the same text as updateDatum, so a new table and a
    // converted one have the same columns and constraints.
    static dvr::UString const script = schemaText(std::string("\nBEGIN TRANSACTION;\n") + "CREATE TABLE Datum (\n" +
                                     datumColumns + ");\n" +
                                     "CREATE TABLE Pointer (\n"
                                     "\tid INTEGER,\n"
                                     "\ttype TEXT,\n"
                                     "\tphys_partition TEXT,\n"
                                     "\tphys_fn INTEGER NOT NULL,\n"
                                     "\tphys_offset INTEGER NOT NULL,\n"
                                     "\tPRIMARY KEY(id));\n"
                                     "CREATE TABLE TextEvent (\n"
                                     "\tid INTEGER,\n"
                                     "\ttime INTEGER NOT NULL,\n"
                                     "\ttype INTEGER NOT NULL,\n"
                                     "\tdata TEXT NOT NULL,\n"
                                     "\textradata TEXT,\n"
                                     "\tCONSTRAINT value_type CHECK (type >= 0),\n"
                                     "\tPRIMARY KEY(id));\n"
                                     "CREATE TABLE WhoWhat (\n"
                                     "\tidstr TEXT,\n"
                                     "\tname TEXT,\n"
                                     "\tpos_beg INTEGER,\n"
                                     "\tpos_end INTEGER,\n"
                                     "\ttimestamp INTEGER);\n"
                                     "CREATE INDEX idx_datum_camera_time ON Datum(camera, time_ms);\n"
                                     "CREATE INDEX idx_datum_time ON Datum(time_ms);\n"
                                     "CREATE INDEX idx_textevent_time ON TextEvent(time);\n"
                                     "CREATE INDEX idx_phys_part_fn ON Datum(phys_fn, phys_partition);\n"
                                     "COMMIT;\n");
    return script;
}

dvr::UString const& dvrIndexSchema::createTimeLookupQuery()
{
    static dvr::UString const query = schemaText(dvrTimeLookupLayout::sc_createTimeLookupQuery);
    return query;
}

bool dvrIndexSchema::createTables(dvrDB_sql& db)
{
    // The whole script goes through as one query. It opens a transaction itself, and SQLite
    // refuses a BEGIN inside another, so the connection must not have one open.
    dvrDBCustomQuery script{initialScript()};
    return db.executeQuery(script);
}

bool dvrIndexSchema::updateDatum(dvrDB_sql& db)
{
    // The statements are only collected here and run together at the end. Index names are unique
    // within a SQLite database and an index stays with its table through a rename, so the names
    // are released before Datum is renamed or dropped.
    dvrDBTransaction transaction;
    for (char const* index : {"idx_datum_device_input_time", "idx_datum_time", "idx_phys_part_fn", "idx_edrel_dat",
                              "idx_timelookup_seeknext"})
        transaction.add(schemaText(std::string("DROP INDEX IF EXISTS ") + index));
    // SQLite keeps each table's CREATE text in sqlite_master, and the column name in it tells the
    // layouts apart. This is read before the transaction runs, so it sees the table as it was
    // found.
    bool const oldLayout = hasRow(db, "SELECT sql FROM sqlite_master WHERE name='Datum' AND sql LIKE '%milliseconds%'");
    // Without the old layout's column there is nothing to convert: whatever Datum exists is
    // dropped together with its rows, and the new table stays empty.
    transaction.add(schemaText(oldLayout ? "ALTER TABLE Datum RENAME TO Datum_old" : "DROP TABLE IF EXISTS Datum"));
    // The new text contains time_ms, which is what updateIndexDatabase looks for, so a converted
    // database is not converted again at the next start.
    transaction.add(schemaText(std::string("CREATE TABLE Datum (\n") + datumColumns + "\n)"));
    if (oldLayout) {
        // Time 100 with milliseconds 250 becomes time_ms 100250; device 2 with input 3 becomes
        // camera 2 * 2^32 + 3 = 8589934595. The copied rows must pass the new table's CHECK
        // constraints: one that does not fails the insert, and the transaction with it.
        transaction.add(schemaText(
            "INSERT INTO Datum (id, time_ms, bytes, flags, conditions, codec, camera, phys_partition, phys_fn, "
            "phys_offset, motion_mask) SELECT id, time * 1000 + milliseconds, bytes, flags, conditions, codec, "
            "(from_device << 32) + from_input, phys_partition, phys_fn, phys_offset, motion_mask FROM Datum_old"));
        // Dropped only after the copy and within the same transaction, so the old rows are there
        // until the new ones are in place.
        transaction.add(schemaText("DROP TABLE Datum_old"));
    }
    return runAside(db, nullptr, &transaction);
}

void dvrIndexSchema::updateRecIndices(dvrDB_sql& db)
{
    // Each statement runs on its own instead of in one transaction, so one that fails does not
    // undo the others. IF EXISTS and IF NOT EXISTS let the list run again on an index that is
    // already current.
    for (char const* statement : {"DROP INDEX IF EXISTS idx_phys_part", "DROP INDEX IF EXISTS idx_phys_fn",
                                  "CREATE INDEX IF NOT EXISTS idx_datum_camera_time ON Datum(camera, time_ms)",
                                  "CREATE INDEX IF NOT EXISTS idx_datum_time ON Datum(time_ms)",
                                  "CREATE INDEX IF NOT EXISTS idx_phys_part_fn ON Datum(phys_fn, phys_partition)",
                                  "CREATE INDEX IF NOT EXISTS idx_textevent_time ON TextEvent(time)"}) {
        dvrDBCustomQuery query{schemaText(statement)};
        runAside(db, &query, nullptr);
    }
}

bool dvrIndexSchema::updateIndexDatabase(dvrDB_sql& db)
{
    // Datum comes first because the indexes made below name its columns time_ms and camera, which
    // the old layout lacks.
    if (!hasRow(db, "SELECT sql FROM sqlite_master WHERE name='Datum' AND sql LIKE '%time_ms%'"))
        updateDatum(db);
    bool separate = false;
    // The single table has precedence: when it exists, the result is false without a look for
    // per-level tables.
    if (!hasRow(db, dvrTimeLookupLayout::singleTablePresenceQuery().getUTF8().c_str())) {
        separate = hasRow(db, dvrTimeLookupLayout::levelTablesPresenceQuery().getUTF8().c_str());
        // The per-level tables live in their own files, whose catalogues the main one does not list;
        // only a recording-index connection has them attached.
        for (std::int32_t const level : dvrTimeLookupLayout::s_defaultLevels)
            separate = separate || (db.getPurpose() == dvrDBPurpose::Index &&
                                    hasRow(db, dvrTimeLookupLayout::presenceQuery(true, level).getUTF8().c_str()));
        // The initial script makes no time-lookup table, so a new index gets its single one here.
        if (!separate)
            run(db, createTimeLookupQuery());
    }
    updateRecIndices(db);
    // The version is only written here; what needs converting was judged above from the tables
    // themselves.
    run(db, schemaText("PRAGMA user_version = " + std::to_string(userVersion)));
    return separate;
}
