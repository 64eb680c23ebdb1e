// The user log database "logs.db": where it lies, its schema and creation, and its upkeep (object
// labels kept current, manual and automatic clearing of old entries) by the process-wide LogManager.
#pragma once

#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <atomic>
#include <cstdint>
#include <map>

class dvrDB_sql;
class dvrDBQuery;
class dvrDBTransaction;

// The kind of object an "Object" row names; the number is stored in its "type" column.
enum LogObjectType : int {
    ObjectUser = 0,
    ObjectOther = 1,
    ObjectCamera = 2,
};

// The path of "logs.db": the folder of the core's recording index database followed by "/logs.db".
// Empty, and the user log off, when the core has no database path, the path holds no "/", or it names
// a file directly in the root folder. Derived anew at every call.
dvr::UString userLogDatabasePath();

namespace dvr::userlog {

// Object name to label, ordered by byte comparison.
using LabelMap = std::map<UString, UString>;

// A new connection to the existing log database with the table-rights check on; empty when the log is
// off or the file cannot be opened. Never creates the file.
dvrSharedObject<dvrDB_sql> openDatabase();

// Run a query, a statement or a transaction on the log with the calling thread's system flag
// (forceAdminMode) switched on, restoring the flag afterwards, so the log's own work passes the
// table-rights check. True on success.
bool runQuery(dvrDB_sql& database, dvrDBQuery& query);
bool runStatement(dvrDB_sql& database, UString const& statement);
bool runTransaction(dvrDB_sql& database, dvrDBTransaction const& transaction);

// The schema script: the tables "Object", "UserLog" and "UserLogTarget" and their three indexes, each
// made only when missing, in one transaction.
UString schemaScript();

} // namespace dvr::userlog

// The user log's upkeep: the ready flag (the database exists and has its schema), the label cache of
// the "Object" rows, and the next automatic clearing time. One process-wide instance, s_logmanager.
//
// Threads: the cache and the periodic work belong to the main thread (start-up and the main loop's
// tick); setting notifications arrive on the thread that changed the setting and touch only the next
// clearing time, which is atomic. The database work of the upkeep runs in tasks on the core's task
// scheduler, each with its own connection.
class LogManager : public dvrObserver {
public:
    LogManager() = default;
    // Stops observing and drops the cache.
    ~LogManager() override;
    LogManager(LogManager const&) = delete;
    LogManager& operator=(LogManager const&) = delete;

    // Creates "logs.db" with its schema, or brings an existing file's schema up to date, and sets the
    // ready flag. Nothing once the flag is set, when the log is off, or when the file cannot be
    // opened; a new file whose schema script fails leaves the flag unset.
    void createDb();
    bool isReady() const { return m_ready; }

    // With the ready flag set: loads the label cache, queues the labels that changed since, arms the
    // automatic clearing when the stored setting "userlogautomaticclear" is on (12 hours from now),
    // and starts observing the main loop's tick and the global settings. Otherwise, and when it has
    // started before, nothing.
    void start();

    // Queues the deletion of every entry older than time (seconds since 1970); nothing when the
    // database cannot be opened.
    void clearLogs(long time);

    // Loads the label cache from the "Object" table (entries already cached stay).
    void fillDbLabels();
    // The local cameras and the users whose label differs from the cached one; the cache takes the new
    // labels. Objects without a cached row are not followed.
    dvr::userlog::LabelMap updateDbLabels();
    // Queues the writing of the labels into "Object", all in one transaction; nothing for an empty map.
    void updateObjectLabels(dvr::userlog::LabelMap const& labels);

    // The main loop's tick: the automatic clearing when due, then, during a second whose count is a
    // multiple of 60, the changed labels. A change of "userlogautomaticclear" or "userlogkeepdates"
    // (re)arms or disarms the automatic clearing.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The next automatic clearing time (seconds since 1970); none while unarmed.
    boost::optional<std::int32_t> nextClearTime() const;
    // The cached label of an object name; none when not cached.
    boost::optional<dvr::UString> cachedLabel(dvr::UString const& name) const;

private:
    void arm();
    void disarm();

    bool m_ready = false;
    bool m_started = false; // start has run: observing, and the cache loaded
    // Seconds since 1970; 0 while unarmed (the epoch itself is never a clearing time).
    std::atomic<std::int32_t> m_nextClear{0};
    dvr::userlog::LabelMap m_cache;
};

extern LogManager s_logmanager;

// Writes the given labels into the "Object" rows of their names, in one transaction.
class UserLogUpdateObjectsTask : public dvr::Task, public dvr::Abortable {
public:
    UserLogUpdateObjectsTask(dvrSharedObject<dvrDB_sql> database, dvr::userlog::LabelMap labels);
    ~UserLogUpdateObjectsTask() override;
    void execute() override;
    void abort() override;

private:
    dvrSharedObject<dvrDB_sql> m_database;
    dvr::userlog::LabelMap m_labels;
};

// Deletes the entries older than a time; their target rows go with them, "Object" rows stay.
class UserLogClearTask : public dvr::Task, public dvr::Abortable {
public:
    UserLogClearTask(dvrSharedObject<dvrDB_sql> database, std::int32_t time);
    ~UserLogClearTask() override;
    void execute() override;
    void abort() override;

private:
    dvrSharedObject<dvrDB_sql> m_database;
    std::int32_t m_time;
};

namespace dvr {

// LogManager::createDb of s_logmanager; called by the check of the recording index database.
void createUserLogDatabase();
// LogManager::start of s_logmanager; called once by the global start-up after the daemon interface
// object exists.
void initUserLog();
// With the log ready, queues the deletion of every entry older than time (seconds since 1970).
void clearUserLogs(long time);

} // namespace dvr
