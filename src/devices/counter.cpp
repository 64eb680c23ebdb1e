// The counter object, the recording of its values per minute and its reports.
#include "devices/counter.h"

#include "database/db_query.h"
#include "database/db_row.h"
#include "database/db_sql.h"
#include "devices/device_services.h"
#include "objects/core_services.h"
#include "objects/object_type_registry.h"
#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "runtime/task_scheduler.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"
#include "tools/time.h"

#include <wx/intl.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

dvrObject::Registrar<dvrCounter> const s_counterRegistrar(dvr::US("internalcounter"));

dvr::UString counterText(char const* text)
{
    // wxGetTranslation returns the text itself when no loaded catalogue translates it, so the
    // English wording is the fallback.
    return dvr::UString::fromWX(wxGetTranslation(text));
}

// Serialises the find-then-write of the minute rows: two runs for one counter and minute would
// otherwise both find no row and both insert one.
std::mutex s_recordingLock;

dvrSharedObject<dvrDB_sql> openRecordingIndex()
{
    return dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US(SQLITE3_DATABASE_TYPE), dvr::UString(), true, false);
}

// The rows of a query, or none when it failed.
std::optional<std::vector<dvrDBRow>> selectRows(dvrDB_sql& db, dvr::UString const& statement)
{
    dvrDBCustomQuery query(statement);
    // A failed query must stay distinct from one without rows: callers insert a row when none is
    // found and must not do so after an error.
    if (!db.executeQuery(query))
        return std::nullopt;
    return query.getRows();
}

bool runStatement(dvrDB_sql& db, dvr::UString const& statement)
{
    dvrDBCustomQuery query(statement);
    return db.executeQuery(query);
}

std::optional<std::int64_t> readRowId(dvrDBRow const& row, char const* column)
{
    std::string const text = row.get(dvr::UString::fromUTF8(column)).getUTF8();
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    long long const id = std::strtoll(text.c_str(), &end, 10);
    // The whole text has to be a number; "12a" gives no id rather than 12.
    return end != nullptr && *end == '\0' ? std::optional<std::int64_t>(id) : std::nullopt;
}

// The counter the core lists under the name; empty when there is no core or the object is gone or
// is no counter.
dvrSharedObject<dvrCounter> listedCounter(dvr::UString const& name)
{
    dvrCore* const core = dvr::deviceServices().core();
    if (core == nullptr)
        return {};
    return dvr::deviceServices().object(*core, name).dynamicCast<dvrCounter>();
}

// The Counter_Object id of the name, inserting the row when there is none.
std::optional<std::int64_t> counterObjectId(dvrDB_sql& db, dvr::UString const& name)
{
    auto const found = selectRows(db, dvrDB_sql::formatStatement("SELECT id FROM plate.Counter_Object WHERE name='%q'", name));
    if (!found)
        return std::nullopt;
    // A row whose id cannot be read gives no id and is not inserted again, since the name is
    // unique in the table.
    if (!found->empty())
        return readRowId(found->front(), "id");
    if (!runStatement(db, dvrDB_sql::formatStatement("INSERT INTO plate.Counter_Object(name) VALUES ('%q')", name)))
        return std::nullopt;
    // Has to follow the insert directly, as another insert through db would change the result.
    return db.lastInsertId();
}

} // namespace

dvrCounter::dvrCounter() : dvrObject(nullptr)
{
    setUUID(generateUUID());
    dvrSettingSet& settings = *getSettingSet();
    settings.setType(dvr::US("internalcounter"));
    settings.add(dvr::US("name"), counterText("Counter name"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING});
    settings.add(dvr::US("count"), counterText("Current count"), dvr::UString(), {DVR_TEXT, DVR_VALUE_INT},
                 DVR_SETTING_READONLY);
    settings.addHidden(dvr::US("textcolorhint"), DVR_VALUE_STRING);
    settings.addHidden(dvr::US("backgroundcolorhint"), DVR_VALUE_STRING);
    settings.add(dvr::US("clearcountbutton"), counterText("Clear current count"), dvr::UString(),
                 {DVR_BUTTON, DVR_VALUE_INT}, DVR_SETTING_NOSAVE);
    settings.setS(dvr::US("name"), counterText("Counter"));
}

dvrCounter::~dvrCounter()
{
    // Done in this destructor, while the object is still a complete dvrCounter; once the body
    // ends, virtual calls reach only the base class's versions.
    detachNotifiers();
}

dvr::UString dvrCounter::getType() const
{
    return dvr::US("internalcounter");
}

int dvrCounter::getCount() const
{
    return getSettingSet()->getI(dvr::US("count"));
}

void dvrCounter::increment(int step)
{
    // Goes through the virtual setValue, so the step is recorded as well and an override of
    // setValue also covers increments.
    setValue(getCount() + step);
}

void dvrCounter::setValue(int value)
{
    // The value must be stored before the task is queued. The task carries only the counter's name
    // and reads the count when it runs, so it finds this value or a later one.
    getSettingSet()->setI(dvr::US("count"), value);
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    auto* const task = new SaveCounterValueTask(getName());
    // A refused task still belongs to the caller and is deleted here; after a successful push it
    // must not be touched again.
    if (scheduler == nullptr || !scheduler->pushTask(task))
        delete task;
}

void dvrCounter::clearCount()
{
    setValue(0);
}

std::vector<dvrCounter::ReportData> dvrCounter::getReport(long from, long to) const
{
    // An index that cannot be opened arrives as an invalid handle, which doGetReport turns into an
    // empty report.
    return doGetReport(openRecordingIndex(), from, to);
}

std::vector<dvrCounter::ReportData> dvrCounter::doGetReport(dvrSharedObject<dvrDB_sql> const& db, long from,
                                                            long to) const
{
    std::vector<ReportData> report;
    if (!db.isValid())
        return report;
    dvr::LoginState::SystemScope const system;
    dvr::UString const name = getName();
    // Both bounds are inclusive and are compared with the starts of minutes. From 90 to 180 finds
    // the rows 120 and 180, but not the row 60, although that one holds the count of second 90.
    auto const rows = selectRows(
        *db, dvrDB_sql::formatStatement(
                 "SELECT plate.Counter_Value.value AS value, plate.Counter_Value.time AS time, "
                 "plate.Counter_Object.name AS name FROM plate.Counter_Value INNER JOIN plate.Counter_Object "
                 "ON plate.Counter_Value.counter = plate.Counter_Object.id WHERE plate.Counter_Object.name = '%q' "
                 "AND plate.Counter_Value.time >= %lld AND plate.Counter_Value.time <= %lld",
                 name, static_cast<long long>(from), static_cast<long long>(to)));
    if (!rows)
        return report;
    // The counter's own name can stand in for the column, because the query selects only rows with
    // that name.
    for (dvrDBRow const& row : *rows)
        report.push_back({row.get(dvr::US("time")), row.get(dvr::US("value")), name});
    return report;
}

void dvrCounter::setLabel(dvr::UString const& label)
{
    getSettingSet()->setS(dvr::US("name"), label);
}

void dvrCounter::setTextColorHint(dvr::UString const& hint)
{
    getSettingSet()->setS(dvr::US("textcolorhint"), hint);
}

void dvrCounter::setBackgroundColorHint(dvr::UString const& hint)
{
    getSettingSet()->setS(dvr::US("backgroundcolorhint"), hint);
}

dvr::UString dvrCounter::getTextColorHint() const
{
    return getSettingSet()->getS(dvr::US("textcolorhint"));
}

dvr::UString dvrCounter::getBackgroundColorHint() const
{
    return getSettingSet()->getS(dvr::US("backgroundcolorhint"));
}

void dvrCounter::handleCommand(dvrCommand const& command)
{
    dvrObject::handleCommand(command);
    // A press of the button does not touch the count itself: it becomes a queued command that
    // carries the counter's name as a serialised parameter. Only the branch for "clearcounter"
    // changes the value.
    if (command.isIdent(dvr::US("clearcountbutton"))) {
        dvr::SerializableParameters parameters;
        parameters[dvr::US("counter")].push_back(getName());
        dvrCommand clear(dvr::US("clearcounter"));
        clear << dvr::UString::fromUTF8(parameters.serialize());
        dvr::deviceServices().queueCommand(clear);
    } else if (command.isIdent(dvr::US("clearcounter"))) {
        clearCount();
    }
}

namespace dvr {

bool createCounterTables(dvrDB_sql& db)
{
    LoginState::SystemScope const system;
    // The order matters: the value table refers to the object table and is made only when the
    // first statement succeeded. UNIQUE(name) keeps one id per counter name. An INTEGER primary
    // key is SQLite's row id, so inserts may leave id out. The reference is written without
    // "plate." because SQLite looks for the parent table in the child's own database. The cascade,
    // on which DeleteCounterValuesTask relies, works only on connections with foreign keys
    // enabled.
    return runStatement(db, US("CREATE TABLE IF NOT EXISTS plate.Counter_Object (\n"
                      "\tid INTEGER,\n"
                      "\tname TEXT,\n"
                      "\tUNIQUE(name),\n"
                      "\tPRIMARY KEY(id)\n"
                      ");\n")) &&
           runStatement(db, US("CREATE TABLE IF NOT EXISTS plate.Counter_Value (\n"
                      "\tid INTEGER,\n"
                      "\ttime INTEGER,\n"
                      "\tcounter INTEGER REFERENCES Counter_Object(id) ON DELETE CASCADE,\n"
                      "\tvalue INTEGER,\n"
                      "\tPRIMARY KEY(id)\n"
                      ");\n"));
}

} // namespace dvr

// Inside the initialiser's parentheses counterName is the parameter, outside them the member. The
// task keeps its own copy of the name and no pointer to the counter, which may be gone before a
// worker runs it.
SaveCounterValueTask::SaveCounterValueTask(dvr::UString counterName) : dvr::Task(0), counterName(std::move(counterName))
{
}

void SaveCounterValueTask::execute()
{
    dvr::LoginState::SystemScope const system;
    dvrSharedObject<dvrDB_sql> const db = openRecordingIndex();
    if (!db.isValid())
        return;
    // Integer division rounds down to the start of the minute: 125 / 60 * 60 is 120. The time is
    // taken before the lock, so waiting for another run does not move the value into a later
    // minute.
    std::int64_t const minute = std::int64_t{dvrTime::now().secs()} / 60 * 60;
    std::lock_guard<std::mutex> const locker(s_recordingLock);
    // Until the index maintenance makes them, the first value makes the tables.
    if (!dvr::createCounterTables(*db))
        return;
    std::optional<std::int64_t> const counterId = counterObjectId(*db, counterName);
    if (!counterId)
        return;
    // Looked up only now, so a counter removed since the task was queued gets no value. The handle
    // keeps the object alive while its count is read.
    dvrSharedObject<dvrCounter> const counter = listedCounter(counterName);
    if (!counter.isValid())
        return;
    auto const rows = selectRows(*db, dvrDB_sql::formatStatement("SELECT id FROM plate.Counter_Value WHERE time=%lld AND "
                                                             "counter=%lld",
                                                             static_cast<long long>(minute),
                                                             static_cast<long long>(*counterId)));
    if (!rows)
        return;
    // Read under the lock, so of two runs in the same minute the later one writes the newer count.
    // With changes to 5 and then 6, the first run may insert 5 and the second updates that row to
    // 6; if both changes precede the first run, it already inserts 6.
    int const count = counter->getCount();
    if (rows->empty()) {
        runStatement(*db, dvrDB_sql::formatStatement("INSERT INTO plate.Counter_Value(time, counter, value) VALUES (%lld, %lld, %d)",
                                            static_cast<long long>(minute), static_cast<long long>(*counterId), count));
        return;
    }
    if (std::optional<std::int64_t> const rowId = readRowId(rows->front(), "id"))
        runStatement(*db, dvrDB_sql::formatStatement("UPDATE plate.Counter_Value SET value=%d WHERE id=%lld", count,
                                            static_cast<long long>(*rowId)));
}

DeleteCounterValuesTask::DeleteCounterValuesTask() : dvr::Task(0)
{
}

void DeleteCounterValuesTask::execute()
{
    // Without a core nothing is listed, and every stored history would look orphaned.
    if (dvr::deviceServices().core() == nullptr)
        return;
    dvr::LoginState::SystemScope const system;
    dvrSharedObject<dvrDB_sql> const db = openRecordingIndex();
    if (!db.isValid())
        return;
    // Shares the lock with SaveCounterValueTask, so an object row cannot be deleted between that
    // task's lookup of the id and its insert of a value.
    std::lock_guard<std::mutex> const locker(s_recordingLock);
    auto const rows = selectRows(*db, dvr::US("SELECT id, name FROM plate.Counter_Object"));
    if (!rows)
        return;
    for (dvrDBRow const& row : *rows) {
        // A name that now belongs to another type of object counts as unlisted too, since the
        // lookup returns only counters.
        if (listedCounter(row.get(dvr::US("name"))).isValid())
            continue;
        // A row without a readable id is skipped, and the loop goes on with the others.
        if (std::optional<std::int64_t> const id = readRowId(row, "id"))
            runStatement(*db, dvrDB_sql::formatStatement("DELETE FROM plate.Counter_Object WHERE id=%lld ",
                                                static_cast<long long>(*id)));
    }
}

void cleanupCounterDatabase()
{
    dvr::TaskScheduler* const scheduler = dvr::coreServices().taskScheduler();
    auto* const task = new DeleteCounterValuesTask;
    // As in setValue, the task is deleted here unless the scheduler took it; the stored histories
    // then stay as they are.
    if (scheduler == nullptr || !scheduler->pushTask(task))
        delete task;
}
