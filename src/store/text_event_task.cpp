// Plate readings: the PlateEvent row and the vehicle stays.
#include "store/text_event_task.h"

#include "database/db_operation.h"
#include "database/db_query.h"
#include "database/db_row.h"
#include "database/db_sql.h"
#include "objects/error.h"
#include "text/case_tools.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

dvr::UString eventText(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

// The readings of the last 10 s (against the newest processed) as (time, plate key and camera),
// shared by every task.
std::mutex s_lastPlatesLock;
std::vector<std::pair<std::int64_t, std::string>> s_lastPlates; // guarded by s_lastPlatesLock

// The plate as the repeat test compares it: in upper case, letters beyond ASCII included (the process
// runs under a UTF-8 locale).
// FIXME: licence-plate recognition brings the transliteration of look-alike characters.
std::string plateKey(dvr::UString const& plate)
{
    // Case folding happens before the conversion to UTF-8, so "ab12" and "AB12" give equal keys.
    return st::toUppercase(plate).getUTF8();
}

// Runs a statement; a failure other than an interrupt or abort is reported as "recordingdb".
bool executeIndexQuery(dvrDB_sql& db, dvrDBCustomQuery& query)
{
    if (db.executeQuery(query))
        return true;
    auto const code = query.getErrorCode();
    if (code != dvrDBOperation::DB_ABORT && code != dvrDBOperation::DB_INTERRUPT)
        dvr::systemError(eventText("recordingdb"), eventText("Database write failed."), query.getErrorText());
    return false;
}

bool executeIndexQuery(dvrDB_sql& db, dvr::UString const& sql)
{
    // The query object ends with this call, so this overload suits statements whose rows nobody
    // reads, such as BEGIN, COMMIT and the stay changes.
    dvrDBCustomQuery query{sql};
    return executeIndexQuery(db, query);
}

// Reads the column as text and parses its leading digits. from_chars leaves the value untouched
// when it finds no number, so empty text yields 0.
std::int64_t numberOf(dvrDBRow const& row, char const* column)
{
    std::string const text = row.get(eventText(column)).getUTF8();
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

TextEventTask::TextEventTask(dvrPlateReading reading) : Task(0), m_reading(std::move(reading)) {}

// Each run obtains its own database object. If there is none, the reading is skipped and neither
// the stay nor the event row is written.
void TextEventTask::execute()
{
    dvrSharedObject<dvrDB_sql> const db =
        dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::UString(SQLITE3_DATABASE_TYPE), {}, false, false);
    if (db)
        store(*db, m_reading);
}

void TextEventTask::store(dvrDB_sql& db, dvrPlateReading const& reading)
{
    // The stay is handled first, in a transaction that processPlate ends itself. The event row
    // follows separately, so repeats and readings that change no stay are still logged.
    processPlate(db, reading.plate, reading.time, reading.camera);
    // A statement supplied with the reading takes precedence over the default insert. In the
    // default, %q doubles single quotes, so a quote in a plate cannot end the literal.
    dvrDBCustomQuery row{!reading.statement.empty()
                             ? reading.statement
                             : dvrDB_sql::formatStatement("INSERT INTO PlateEvent (time, plate, camera) VALUES (%lld, "
                                                          "'%q', '%q')",
                                                          static_cast<long long>(reading.time), reading.plate,
                                                          reading.camera)};
    db.executeQuery(row);
}

void TextEventTask::processPlate(dvrDB_sql& db, dvr::UString const& plate, std::int64_t time,
                                 dvr::UString const& camera)
{
    // The exclusive transaction starts before the lookups, so no other connection can alter the
    // open stay between finding it and changing it.
    executeIndexQuery(db, eventText("BEGIN EXCLUSIVE"));
    // Without a FROM clause this yields one row even for a camera in neither view. An empty result
    // therefore means the lookup failed, not that the camera has no role.
    dvrDBCustomQuery roles{dvrDB_sql::formatStatement("SELECT ('%q' IN v_DriveInCamera) AS isDriveIn, ('%q' IN "
                                                      "v_DriveOutCamera) AS isDriveOut",
                                                      camera, camera)};
    bool const known = executeIndexQuery(db, roles) && !roles.getRows().empty();
    // The camera is part of the key, so the same plate at another camera is not a repeat.
    std::string const key = plateKey(plate) + camera.getUTF8();
    bool repeat = false;
    {
        std::lock_guard lock(s_lastPlatesLock);
        // The limit is inclusive: for a reading at 110, an entry from 100 stays and one from 99
        // goes.
        std::erase_if(s_lastPlates, [&](auto const& entry) { return entry.first + 10 < time; });
        repeat = std::any_of(s_lastPlates.begin(), s_lastPlates.end(),
                             [&](auto const& entry) { return entry.second == key; });
        // Added after the test, or the reading would match itself. Repeats are added too, which
        // extends the window: with readings at 100, 108 and 116, the last still repeats the one at
        // 108.
        if (known)
            s_lastPlates.emplace_back(time, key);
    }
    if (!known) {
        executeIndexQuery(db, eventText("ROLLBACK"));
        return;
    }
    // Status 1 marks an open stay and 2 a closed one. With several matches the lowest id is taken;
    // with none, MIN gives NULL and the outer query returns no rows.
    dvrDBCustomQuery open{dvrDB_sql::formatStatement("SELECT id FROM Plate_AreaStay WHERE id = (SELECT MIN(id) FROM "
                                                     "Plate_AreaStay WHERE plateMatch(plate, '%q') AND status = 1)",
                                                     plate)};
    executeIndexQuery(db, open);
    dvrDBRow const& role = roles.getRows()[0];
    dvr::UString change;
    // Entry is tested first, so a new reading from a camera in both views opens a stay. An exit
    // closes the open stay found above, or without one records a closed stay that has no entry
    // time.
    if (numberOf(role, "isDriveIn") != 0 && !repeat)
        change = dvrDB_sql::formatStatement("INSERT INTO Plate_AreaStay (status, plate, entertime, entercamera) VALUES "
                                            "(1, '%q', %lld, '%q')",
                                            plate, static_cast<long long>(time), camera);
    else if (numberOf(role, "isDriveOut") != 0 && !open.getRows().empty())
        change = dvrDB_sql::formatStatement("UPDATE Plate_AreaStay SET exittime = %lld, exitcamera = '%q', status = 2 "
                                            "WHERE id = %lld",
                                            static_cast<long long>(time), camera,
                                            static_cast<long long>(numberOf(open.getRows()[0], "id")));
    else if (numberOf(role, "isDriveOut") != 0)
        change = dvrDB_sql::formatStatement("INSERT INTO Plate_AreaStay (status, plate, exittime, exitcamera) VALUES "
                                            "(2, '%q', %lld, '%q')",
                                            plate, static_cast<long long>(time), camera);
    // The change stays empty for a camera without a role; the COMMIT still has to run to end the
    // transaction.
    if (!change.empty())
        executeIndexQuery(db, change);
    executeIndexQuery(db, eventText("COMMIT"));
}

// Afterwards the next reading of any plate counts as new, for every task, since the list is
// shared.
void TextEventTask::forgetRecentPlates()
{
    std::lock_guard lock(s_lastPlatesLock);
    s_lastPlates.clear();
}
