// dvrDB_sqlite: a connection to a local SQLite database file, on a handle from the per-file pool.
#pragma once

#include "database/db_sql.h"
#include "runtime/mutex.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <atomic>
#include <chrono>
#include <string>

struct sqlite3;

// One database file opened for one purpose. Made only by dvrDB_sql::doCreate. What is costly, an
// opened and configured SQLite handle (foreign keys, write-ahead log for the recording index, the SQL
// functions, the ICU extension, the attached companion databases, the authorizer), lives on in a pool
// per file and goes to the next connection on the same file with the same purpose and authorizer
// flag; the pool of a file closes its idle handles when the last connection on the file closes.
// A handle goes back to the pool only clean: in autocommit (an open transaction is rolled back) and
// without temporary tables, triggers or views; otherwise it is closed for good.
//
// A busy database is waited for (attemptTimeout per attempt, then again every 50 ms) up to the busy
// limit; then the statement fails with DB_BUSY and the log names the locked file.
//
// Threads: any thread may run statements; several may at once (SQLite serialises them on the
// handle). m_mutex (re-entrant) is taken shared by statements, transactions and interrupt, exclusive
// by open, close and reopen. Lock order: m_mutex, then the pool's locks (database/sqlite_pool.h).
class dvrDBRows;

class dvrDB_sqlite final : public dvrDB_sql, public dvrObserver {
public:
    // Nothing is opened; an empty path of the recording index means dvr::RecordingIndexPath, which a
    // recording-index connection follows: it reopens whenever that path is set.
    dvrDB_sqlite(dvrDBPurpose purpose, dvr::UString const& path, bool authorizer);
    ~dvrDB_sqlite() override;

    dvrDBPurpose getPurpose() const override { return m_purpose; }
    bool executeTransaction(dvrDBTransaction& transaction) override;
    using dvrDB_sql::executeTransaction;
    void interrupt() override;
    std::int64_t lastInsertId() const override;
    int changes() const override;
    bool resetToEmpty() override;

    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    bool init(bool create, dvrAbortChecker* abortChecker) override;

    // How long a busy database is waited for: per attempt inside SQLite, and in all before a
    // statement gives up. Process-wide; tests shorten them. Returns the previous total.
    static std::chrono::milliseconds setBusyLimits(std::chrono::milliseconds attemptTimeout,
                                                   std::chrono::milliseconds total);

    // The statistics "Open database handles" and "Database handle pool size".
    static long long openHandleCount();
    static long long poolSize();

protected:
    bool doExecuteQuery(dvrDBQuery* query) override;

private:
    struct Run;

    bool openSqlite(bool create, dvrAbortChecker* abortChecker);
    void closeSqlite();
    // Sets up a new handle: pragmas, functions, busy time-out, extension, attachments, authorizer.
    void configureHandle();
    void loadExtensions();
    void attachExternals();
    // One run of the text, statement by statement, rows to query when it is not null.
    Run runText(std::string const& text, dvrDBQuery* query);
    // runText again while the database is busy, up to the busy limit.
    Run runWithBusyRetries(std::string const& text, dvrDBQuery* query);
    // One statement compiled once and run for every row of values bound to its placeholders.
    Run runRows(std::string const& text, dvrDBRows const& rows);
    // A statement of the connection's own, through executeQuery.
    bool runInternal(std::string const& text);
    static int progress(void* self);

    mutable dvrMutex m_mutex{true};
    dvrDBPurpose const m_purpose;
    bool const m_authorizer;
    dvr::UString m_path;
    dvrSharedObject<class dvrSqlitePropertyContainer> m_propertyContainer;
    std::atomic<bool> m_interrupted = false;
    std::string m_journalMode;
    sqlite3* m_db = nullptr;
    dvrAbortChecker* m_abortChecker = nullptr;
};
