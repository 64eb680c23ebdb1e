// The SQLite connection: opening on a pooled handle, running statements with busy retries and
// interrupts, transactions, and following the recording index when it moves.
#include "database/db_sqlite.h"

#include "database/db_query.h"
#include "database/db_transaction.h"
#include "database/legacy_level_queries.h"
#include "database/recording_index_path.h"
#include "database/sql_authorizer.h"
#include "database/sql_functions.h"
#include "database/sqlite_pool.h"
#include "database/time_lookup_layout.h"
#include "runtime/login_state.h"
#include "runtime/notify_flag.h"
#include "tools/abort_checker.h"

#include <sqlite3.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Virtual-machine steps between two questions to the abort checker.
constexpr int progressSteps = 1000;
// The pause falls between whole attempts; within an attempt SQLite itself waits for the lock
// through its busy timeout.
constexpr std::chrono::milliseconds busyRetryPause{50};

// Limit of one attempt, handed to SQLite as its busy timeout. It is read again before each
// attempt, so a change also reaches connections that are already open.
std::atomic<std::int64_t> s_busyAttemptMs{5000};
// Limit over all attempts of one query. It is looked at only after an attempt has failed, so the
// real wait can run past it by up to one attempt.
std::atomic<std::int64_t> s_busyTotalMs{30000};

// Makes a new, empty file; false when it exists already or cannot be made (of two creators one fails).
bool createEmptyFile(std::string const& path)
{
    // O_EXCL makes the existence check and the creation one atomic step. The file stays at zero
    // length, which SQLite accepts as an empty database.
    int const descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

bool fileExists(std::string const& path)
{
    // The error_code overload does not throw on a file system error; a path that cannot be
    // examined counts as missing.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

// Holds the time-lookup layout's lock for reading while a statement or a transaction runs on a
// recording-index connection, taken before the connection's own lock, so that the two are always
// taken in that order (the filler holds the layout's lock for writing around its schema transaction).
// Not taken by a thread that holds the connection's lock for writing: opening and closing set the
// handle up with statements that name no time-lookup table.
class LayoutHold {
public:
    // The decision is stored, so the destructor unlocks exactly when the constructor locked, even
    // if the conditions behind it have changed since.
    explicit LayoutHold(bool take) : m_taken(take)
    {
        if (m_taken)
            dvrTimeLookupLayout::s_separateTimeLookupTablesMutex.lock(false, true);
    }
    ~LayoutHold()
    {
        if (m_taken)
            dvrTimeLookupLayout::s_separateTimeLookupTablesMutex.unlock();
    }
    // A copy would release the shared lock a second time.
    LayoutHold(LayoutHold const&) = delete;
    LayoutHold& operator=(LayoutHold const&) = delete;

private:
    bool const m_taken;
};

// Passes on the primary codes 0 to 26 (SQLITE_NOTADB) and the step results 100 and 101. Other
// values become DB_INTERNAL: 27 does, and so does an extended code such as 517.
dvrDBOperation::ErrorCode errorCodeOf(int result)
{
    if ((result >= SQLITE_OK && result <= SQLITE_NOTADB) || result == SQLITE_ROW || result == SQLITE_DONE)
        return static_cast<dvrDBOperation::ErrorCode>(result);
    return dvrDBOperation::DB_INTERNAL;
}

// Whether a handle may go to the next user of the pool: an open transaction is rolled back first;
// temporary tables, triggers or views left by the last user's SQL make it unfit.
bool cleanForPool(sqlite3* handle)
{
    dvr::LoginState::SystemScope const system; // the connection's own look, past the authorizer
    if (sqlite3_get_autocommit(handle) == 0)
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    // Autocommit still being off means that the rollback did not take, and the next user would
    // start inside a foreign transaction.
    if (sqlite3_get_autocommit(handle) == 0)
        return false;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT 1 FROM temp.sqlite_master LIMIT 1", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    // SQLITE_DONE on the first step means no row, hence no temporary object. A row or an error
    // both make the handle unfit.
    bool const empty = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return empty;
}

} // namespace

// The outcome of one run of a query's text.
struct dvrDB_sqlite::Run {
    int result = SQLITE_OK;
    std::string message;
    // Tells a row callback's wish to stop from an SQLITE_ABORT raised by SQLite; both carry the
    // same result code, but only the first counts as success.
    bool stoppedByCallback = false;
};

dvrDB_sqlite::dvrDB_sqlite(dvrDBPurpose purpose, dvr::UString const& path, bool authorizer)
    : m_purpose(purpose), m_authorizer(authorizer), m_path(path)
{
    // Connections with another purpose keep the path they were given and do not follow the
    // recording index.
    if (m_purpose != dvrDBPurpose::Index)
        return;
    if (m_path.empty())
        m_path = dvr::RecordingIndexPath::instance().get();
    // Registered for an explicitly given path too: the next update notification replaces that path
    // with the shared one.
    dvr::RecordingIndexPath::instance().addObserver(this, DVR_NOTIFY_PROPERTY_UPDATED);
}

// Observing ends before the handle goes, because a path notification arriving after the close
// would run openSqlite and take a handle again.
dvrDB_sqlite::~dvrDB_sqlite()
{
    detachNotifiers();
    closeSqlite();
}

std::chrono::milliseconds dvrDB_sqlite::setBusyLimits(std::chrono::milliseconds attemptTimeout,
                                                      std::chrono::milliseconds total)
{
    // Only the earlier total is returned; a caller that wants to restore the attempt limit has to
    // remember it.
    s_busyAttemptMs = attemptTimeout.count();
    return std::chrono::milliseconds(s_busyTotalMs.exchange(total.count()));
}

long long dvrDB_sqlite::openHandleCount()
{
    return dvr::sqlite_pool::openHandles();
}

long long dvrDB_sqlite::poolSize()
{
    return dvr::sqlite_pool::idleHandles();
}

bool dvrDB_sqlite::init(bool create, dvrAbortChecker* abortChecker)
{
    return openSqlite(create, abortChecker);
}

bool dvrDB_sqlite::openSqlite(bool create, dvrAbortChecker* abortChecker)
{
    // Exclusive, so no statement is running while the handle is replaced. closeSqlite takes the
    // same lock again, which relies on m_mutex being re-entrant for its holder.
    dvrMutexLocker const lock(m_mutex);
    closeSqlite();
    // The checker must outlive the open handle: progress calls through this pointer until
    // closeSqlite removes the handler.
    m_abortChecker = abortChecker;
    std::string const file = m_path.getUTF8();
    if (file.empty())
        return false;
    // Creating demands that the file is new, opening that it exists. The second check matters
    // because the open flags below include SQLITE_OPEN_CREATE, which would quietly make a missing
    // database.
    if (create ? !createEmptyFile(file) : !fileExists(file))
        return false;

    // Authorizer and purpose select the queue of interchangeable handles. A pooled handle skips
    // configureHandle, so it must come from a connection with the same properties; closeSqlite
    // passes the same pair when giving it back.
    dvrSqliteProperties const properties{m_authorizer, m_purpose};
    m_propertyContainer = dvr::sqlite_pool::containerFor(file);
    dvrSharedObject<dvrSqliteHandleQueue> const queue = dvr::sqlite_pool::queueFor(*m_propertyContainer, properties);
    sqlite3* handle = nullptr;
    // Three outcomes: aborted while waiting, an idle handle taken, or neither, in which case a new
    // handle is opened here. Each path that ends without a handle calls giveBack with null.
    dvr::sqlite_pool::Wait const wait = dvr::sqlite_pool::takeIdleHandle(*queue, abortChecker, &handle);
    if (wait == dvr::sqlite_pool::Wait::Aborted) {
        dvr::sqlite_pool::giveBack(file, m_propertyContainer, properties, nullptr);
        return false;
    }
    if (wait == dvr::sqlite_pool::Wait::Taken) {
        m_db = handle;
    } else {
        // SQLITE_OPEN_FULLMUTEX serializes use of the handle, which this class needs because
        // several threads may hold the read lock and use it at once.
        int const opened = sqlite3_open_v2(file.c_str(), &handle,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (opened != SQLITE_OK) {
            wxLogWarning("[DB] Couldn't open %s: %s", m_path.getWX(),
                         wxString::FromUTF8(handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(opened)));
            // SQLite usually supplies a handle even when opening fails; it carries the error text
            // read above and still has to be closed.
            if (handle != nullptr)
                sqlite3_close(handle); // never counted as open
            dvr::sqlite_pool::giveBack(file, m_propertyContainer, properties, nullptr);
            // Removes the empty file made above; left in place, it would make the next attempt to
            // create the database fail.
            if (create)
                ::unlink(file.c_str());
            return false;
        }
        dvr::sqlite_pool::handleOpened(*queue);
        wxLogVerbose("[DB] DB %s opened", m_path.getWX());
        m_db = handle;
        configureHandle();
    }
    // Needed for pooled handles as well as new ones, since closeSqlite clears the handler before a
    // handle enters the pool.
    if (m_abortChecker != nullptr)
        sqlite3_progress_handler(m_db, progressSteps, &dvrDB_sqlite::progress, this);
    return true;
}

void dvrDB_sqlite::configureHandle()
{
    // Failures here do not fail the open: the handle works without what could not be set up.
    sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    m_journalMode.clear();
    if (m_purpose == dvrDBPurpose::Index) {
        sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        m_journalMode = "WAL";
    }
    registerSqlFunctions(m_db);
    sqlite3_busy_timeout(m_db, static_cast<int>(s_busyAttemptMs.load()));
    loadExtensions();
    attachExternals();
    if (m_authorizer)
        sqlite3_set_authorizer(m_db, &sqliteAuthorizer, sqliteAuthorizerData(m_purpose));
}

// Does nothing when already closed, so openSqlite, the destructor and receiveNotify can call it
// freely. m_path must still name the file the handle was opened on, because the pool is addressed
// by it.
void dvrDB_sqlite::closeSqlite()
{
    dvrMutexLocker const lock(m_mutex);
    if (m_db == nullptr)
        return;
    sqlite3* handle = m_db;
    m_db = nullptr;
    // The handler's argument is this connection, while the handle may live on in the pool after
    // the connection is destroyed.
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    // An unfit handle is closed here and null is given back in its place, so the pool is told in
    // both cases.
    if (!cleanForPool(handle)) {
        dvr::sqlite_pool::closeHandle(handle);
        handle = nullptr;
    }
    dvr::sqlite_pool::giveBack(m_path.getUTF8(), m_propertyContainer, {m_authorizer, m_purpose}, handle);
}

void dvrDB_sqlite::receiveNotify(dvrNotifier*, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_PROPERTY_UPDATED)
        return;
    // Waits until running statements have released their read locks. The lock then spans close,
    // path change and reopen, so no query sees the gap between them.
    dvrMutexLocker const lock(m_mutex);
    // Must precede the path change: closeSqlite gives the handle back under m_path, which still
    // has to be the old file.
    closeSqlite();
    m_path = dvr::RecordingIndexPath::instance().get();
    // The reopened connection has no abort checker. If the new file does not exist, the connection
    // stays closed and its queries return false.
    openSqlite(false, nullptr);
}

// SQLite calls this during long statements; a nonzero answer ends the statement with
// SQLITE_INTERRUPT. Exceptions are caught and count as an abort, because they must not unwind
// through SQLite's C frames. Installed only with a checker present, hence no null test.
int dvrDB_sqlite::progress(void* self)
{
    try {
        return static_cast<dvrDB_sqlite*>(self)->m_abortChecker->checkForAbort() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

bool dvrDB_sqlite::doExecuteQuery(dvrDBQuery* query)
{
    LayoutHold const layout(m_purpose == dvrDBPurpose::Index && m_mutex.thisThreadLockStatus() != DVR_MUTEX_WRITE);
    dvrReadOnlyMutexLocker const lock(m_mutex);
    // An interrupt belongs to the query it hits; one that arrived before this point does not stop
    // the new query.
    m_interrupted = false;
    if (m_db == nullptr) {
        wxLogDebug("[DB] executeQuery failed: DB not opened!");
        return false;
    }
    dvr::UString const statement = query->getQueryText();
    std::string const& text = statement.getUTF8();
    Run const run = runWithBusyRetries(text, query);
    dvrDBOperation::ErrorCode code = errorCodeOf(run.result);
    // The flag outranks SQLite's result: a statement that finished just as the interrupt came
    // still reports DB_INTERRUPT.
    if (m_interrupted.load()) {
        code = dvrDBOperation::DB_INTERRUPT;
        query->setError(code, dvr::US("Interrupted"));
    } else {
        query->setError(code, dvr::UString::fromUTF8(run.message));
    }
    bool const quiet = code == dvrDBOperation::DB_OK || code == dvrDBOperation::DB_INTERRUPT ||
                       code == dvrDBOperation::DB_ABORT || code == dvrDBOperation::DB_AUTH;
    if (!quiet)
        wxLogWarning("[DB] %s (%s)", wxString::FromUTF8(run.message), wxString::FromUTF8(text));
    // A callback that stops after, say, 3 of 10 rows has what it wanted: the call returns true
    // although the query carries DB_ABORT. An abort by SQLite itself returns false.
    return code == dvrDBOperation::DB_OK || (code == dvrDBOperation::DB_ABORT && run.stoppedByCallback);
}

// Repeats the text while SQLite reports busy, until a different result, an interrupt or the
// deadline. With the initial limits and attempts that wait their full 5000 ms, attempts start
// about 5050 ms apart; the sixth starts near 25250 ms, fails near 30250 ms and, being past 30000
// ms, is the last.
dvrDB_sqlite::Run dvrDB_sqlite::runWithBusyRetries(std::string const& text, dvrDBQuery* query)
{
    // Inside a transaction a busy statement cannot be repeated alone: its owner rolls back.
    bool const inTransaction = sqlite3_get_autocommit(m_db) == 0;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_busyTotalMs.load());
    for (;;) {
        // Set for each attempt because a pooled handle keeps the timeout of its earlier use.
        sqlite3_busy_timeout(m_db, static_cast<int>(s_busyAttemptMs.load()));
        Run run;
        // The layout's lock is held by doExecuteQuery.
        if (m_purpose == dvrDBPurpose::Index && dvrTimeLookupLayout::s_separateTimeLookupTables)
            run = runText(alterLegacyLevelQueries(text), query);
        else
            run = runText(text, query);
        if (run.result != SQLITE_BUSY || inTransaction || m_interrupted.load())
            return run;
        wxLogWarning("[DB] %s (%s)", wxString::FromUTF8(run.message), wxString::FromUTF8(text));
        if (std::chrono::steady_clock::now() >= deadline) {
            wxLogWarning("[DB] The database %s stays locked; giving up after %lld ms", m_path.getWX(),
                         static_cast<long long>(s_busyTotalMs.load()));
            return run;
        }
        std::this_thread::sleep_for(busyRetryPause);
        // The repeat starts at the text's first statement, so rows collected before the busy
        // result would otherwise appear twice.
        if (query != nullptr)
            query->clearRows();
    }
}

// Runs the statements of the text in order and stops at the first failure. Prepare handles one
// statement and returns the tail behind it: for "DELETE ...; SELECT ..." the first pass ends after
// the semicolon and the second starts there.
dvrDB_sqlite::Run dvrDB_sqlite::runText(std::string const& text, dvrDBQuery* query)
{
    Run run;
    bool const startedInAutocommit = sqlite3_get_autocommit(m_db) != 0;
    char const* next = text.c_str();
    char const* const end = next + text.size();
    std::vector<char const*> names;
    std::vector<char const*> values;
    while (run.result == SQLITE_OK && next < end) {
        sqlite3_stmt* statement = nullptr;
        char const* tail = nullptr;
        run.result = sqlite3_prepare_v2(m_db, next, static_cast<int>(end - next), &statement, &tail);
        if (run.result != SQLITE_OK)
            break;
        next = tail != nullptr ? tail : end;
        if (statement == nullptr) // white space or a comment only
            continue;
        for (;;) {
            int const step = sqlite3_step(statement);
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW) {
                run.result = step;
                break;
            }
            // Without a query the rows are dropped, but stepping continues so that the statement
            // runs to its end.
            if (query == nullptr)
                continue;
            // A step may prepare the statement again (another connection changed the schema since it
            // was prepared), which frees the names taken before and may change the columns: both are
            // taken after the step.
            int const columns = sqlite3_column_count(statement);
            names.assign(static_cast<std::size_t>(columns), nullptr);
            values.assign(static_cast<std::size_t>(columns), nullptr);
            for (int column = 0; column < columns; ++column)
                names[static_cast<std::size_t>(column)] = sqlite3_column_name(statement, column);
            // An SQL NULL arrives as a null pointer. The texts belong to SQLite and last only
            // until the next step or the finalize, so the callback must copy what it keeps.
            for (int column = 0; column < columns; ++column)
                values[static_cast<std::size_t>(column)] =
                    reinterpret_cast<char const*>(sqlite3_column_text(statement, column));
            if (query->rowCallback(static_cast<unsigned>(columns), names.data(), values.data()) != 0) {
                run.result = SQLITE_ABORT;
                run.stoppedByCallback = true;
                break;
            }
        }
        if (run.result != SQLITE_OK && !run.stoppedByCallback)
            run.message = sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
    }
    // The text is copied before the rollback below, whose own outcome would replace the handle's
    // error message.
    if (run.result == SQLITE_OK)
        run.message = sqlite3_errmsg(m_db);
    else if (run.message.empty())
        run.message = run.stoppedByCallback ? sqlite3_errstr(SQLITE_ABORT) : sqlite3_errmsg(m_db);
    // A transaction the text opened and left open by its failure is not left behind.
    if (run.result != SQLITE_OK && startedInAutocommit && sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return run;
}

// Prepares the statement once and runs it for each row with that row's values bound. Only the
// first statement of the text is used. Zero rows prepare and check it but execute nothing. A
// failing row ends the loop; undoing the earlier rows is left to executeTransaction's rollback.
dvrDB_sqlite::Run dvrDB_sqlite::runRows(std::string const& text, dvrDBRows const& rows)
{
    Run run;
    // The layout's lock is held by executeTransaction.
    std::string rewritten = text;
    // The same rewriting as in runWithBusyRetries, which bound rows bypass.
    if (m_purpose == dvrDBPurpose::Index && dvrTimeLookupLayout::s_separateTimeLookupTables)
        rewritten = alterLegacyLevelQueries(text);
    sqlite3_stmt* statement = nullptr;
    run.result = sqlite3_prepare_v2(m_db, rewritten.c_str(), static_cast<int>(rewritten.size()), &statement, nullptr);
    if (run.result == SQLITE_OK && statement == nullptr)
        run.result = SQLITE_MISUSE;
    std::size_t const columns = rows.columns();
    // SQLite treats an unbound placeholder as NULL, so too few values would be stored without an
    // error. A statement with three placeholders needs rows of exactly three columns.
    if (run.result == SQLITE_OK && static_cast<std::size_t>(sqlite3_bind_parameter_count(statement)) != columns) {
        sqlite3_finalize(statement);
        run.result = SQLITE_RANGE;
        run.message = "the statement's placeholders do not match the values of a row";
        return run;
    }
    std::size_t const count = rows.rows();
    for (std::size_t row = 0; run.result == SQLITE_OK && row < count; ++row) {
        for (std::size_t column = 0; run.result == SQLITE_OK && column < columns; ++column) {
            // SQLite numbers placeholders from 1, the row's columns count from 0.
            int const at = static_cast<int>(column) + 1;
            // Text is bound with SQLITE_STATIC, so SQLite reads it in place: the bytes behind the
            // view must stay valid until the row has been stepped.
            dvrDBValueView const value = rows.value(row, column);
            if (auto const* integer = std::get_if<std::int64_t>(&value))
                run.result = sqlite3_bind_int64(statement, at, *integer);
            else if (auto const* real = std::get_if<double>(&value))
                run.result = sqlite3_bind_double(statement, at, *real);
            else if (auto const* textValue = std::get_if<std::string_view>(&value))
                run.result = sqlite3_bind_text64(statement, at, textValue->data(), textValue->size(), SQLITE_STATIC,
                                                 SQLITE_UTF8);
            else
                run.result = sqlite3_bind_null(statement, at);
        }
        if (run.result != SQLITE_OK)
            break;
        int step = sqlite3_step(statement);
        // Rows the statement returns are discarded; stepping on to SQLITE_DONE completes it.
        while (step == SQLITE_ROW)
            step = sqlite3_step(statement);
        if (step != SQLITE_DONE)
            run.result = step;
        // A statement that has been stepped must be reset before new values can be bound. The
        // reset keeps the old bindings, and the next row overwrites each of them.
        sqlite3_reset(statement);
    }
    run.message = sqlite3_errmsg(m_db);
    sqlite3_finalize(statement);
    return run;
}

bool dvrDB_sqlite::runInternal(std::string const& text)
{
    dvrDBCustomQuery query(dvr::UString::fromUTF8(text));
    return executeQuery(query);
}

// Runs the statements between BEGIN and COMMIT and rolls back at the first that does not end with
// DB_OK. The transaction then carries the code and text of that failure.
bool dvrDB_sqlite::executeTransaction(dvrDBTransaction& transaction)
{
    transaction.setError(dvrDBOperation::DB_OK, dvr::UString());
    if (transaction.empty())
        return true;
    LayoutHold const layout(m_purpose == dvrDBPurpose::Index && m_mutex.thisThreadLockStatus() != DVR_MUTEX_WRITE);
    // Held from BEGIN to the end, so the handle cannot be closed, exchanged or reset between two
    // statements; those operations need the lock exclusively.
    dvrReadOnlyMutexLocker const lock(m_mutex);
    // IMMEDIATE takes the database's write lock at once. Contention with another writer thus shows
    // here, where autocommit is still on and runWithBusyRetries may repeat the statement.
    dvrDBCustomQuery begin(dvr::US("BEGIN IMMEDIATE TRANSACTION"));
    // Nothing has been opened when BEGIN fails, so there is nothing to roll back.
    if (!executeQuery(begin)) {
        transaction.setError(begin.getErrorCode(), begin.getErrorText());
        return false;
    }
    for (std::size_t index = 0; index < transaction.size(); ++index) {
        dvr::UString const& text = transaction.getStatements()[index];
        dvrDBOperation::ErrorCode code = dvrDBOperation::DB_OK;
        dvr::UString message;
        if (dvrDBRows const* const rows = transaction.boundRows(index)) {
            // Bound rows do not pass through doExecuteQuery, so the flag is cleared here and
            // examined again after the run.
            m_interrupted = false;
            Run const run = runRows(text.getUTF8(), *rows);
            code = m_interrupted.load() ? dvrDBOperation::DB_INTERRUPT : errorCodeOf(run.result);
            message = code == dvrDBOperation::DB_INTERRUPT ? dvr::US("Interrupted") : dvr::UString::fromUTF8(run.message);
            if (code != dvrDBOperation::DB_OK && code != dvrDBOperation::DB_INTERRUPT && code != dvrDBOperation::DB_AUTH)
                wxLogWarning("[DB] %s (%s)", message.getWX(), text.getWX());
        } else {
            dvrDBCustomQuery statement(text);
            executeQuery(statement);
            code = statement.getErrorCode();
            message = statement.getErrorText();
        }
        if (code != dvrDBOperation::DB_OK) {
            if (code != dvrDBOperation::DB_INTERRUPT)
                wxLogWarning(_("Transaction failed, rolling back"));
            transaction.setError(code, message);
            // Runs as a query of its own, which clears the interrupt flag first, so the rollback
            // goes ahead after an interrupt too. Its errors stay in its own query object and do
            // not replace those set above.
            runInternal("ROLLBACK TRANSACTION");
            return false;
        }
    }
    dvrDBCustomQuery commit(dvr::US("COMMIT"));
    // A failed COMMIT can leave the transaction open, for example when a deferred foreign key is
    // violated; the rollback below ends it.
    if (executeQuery(commit))
        return true;
    wxLogWarning(_("Commit failed: %s"), commit.getQueryText().getWX());
    transaction.setError(commit.getErrorCode(), commit.getErrorText());
    wxLogWarning(_("Transaction failed, rolling back"));
    runInternal("ROLLBACK TRANSACTION");
    return false;
}

void dvrDB_sqlite::interrupt()
{
    // A read lock is enough to keep the handle from being closed, and it can be had while a
    // statement runs under its own read lock. An exclusive lock would wait for the very statement
    // to be stopped.
    dvrReadOnlyMutexLocker const lock(m_mutex);
    // Set before SQLite is told, so the querying thread finds the flag when its step returns. It
    // also ends the busy loop when no statement is running.
    m_interrupted = true;
    if (m_db != nullptr)
        sqlite3_interrupt(m_db);
}

std::int64_t dvrDB_sqlite::lastInsertId() const
{
    dvrReadOnlyMutexLocker const lock(m_mutex);
    // SQLite keeps this value per handle, and a pooled handle may bring one from its earlier user:
    // it is meaningful only after an insert by this connection.
    return m_db != nullptr ? sqlite3_last_insert_rowid(m_db) : 0;
}

int dvrDB_sqlite::changes() const
{
    dvrReadOnlyMutexLocker const lock(m_mutex);
    // Counts the rows of the handle's most recently completed INSERT, UPDATE or DELETE; other
    // statements leave the count as it was.
    return m_db != nullptr ? sqlite3_changes(m_db) : 0;
}

bool dvrDB_sqlite::resetToEmpty()
{
    // Exclusive: no statement of this connection may run while the database goes.
    dvrMutexLocker const lock(m_mutex);
    if (m_db == nullptr)
        return false;
    dvr::LoginState::SystemScope const system; // past the authorizer: this is the connection's own work
    // VACUUM fails inside an open transaction.
    if (sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // SQLite's way of emptying a database whatever its pages hold: a VACUUM with the reset switched on.
    int enabled = 0;
    // The setting is read back through enabled; without it, the VACUUM below would merely compact
    // the database and keep its contents.
    if (sqlite3_db_config(m_db, SQLITE_DBCONFIG_RESET_DATABASE, 1, &enabled) != SQLITE_OK || enabled != 1)
        return false;
    char* message = nullptr;
    int result = SQLITE_BUSY;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_busyTotalMs.load());
    // Readers of other connections may hold the write lock off for a moment.
    while ((result = sqlite3_exec(m_db, "VACUUM", nullptr, nullptr, &message)) == SQLITE_BUSY &&
           std::chrono::steady_clock::now() < deadline) {
        // The next sqlite3_exec overwrites the pointer, so the text of the failed attempt is freed
        // first.
        sqlite3_free(message);
        message = nullptr;
        std::this_thread::sleep_for(busyRetryPause);
    }
    // Switched off whatever the result: left on, a later VACUUM on this handle, perhaps by its
    // next user from the pool, would empty the database.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
    if (result != SQLITE_OK)
        wxLogError("[DB] The database %s cannot be emptied: %s", m_path.getWX(),
                   wxString::FromUTF8(message != nullptr ? message : sqlite3_errstr(result)));
    sqlite3_free(message);
    return result == SQLITE_OK;
}
