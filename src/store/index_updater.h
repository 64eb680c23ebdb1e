// dvrIndexUpdater: runs one long database operation on a thread of its own while its caller waits.
#pragma once

#include <atomic>
#include <pthread.h>

class dvrDB_sql;
class dvrDBQuery;
class dvrDBTransaction;

// Runs a query and then a transaction (either may be absent) on one database connection, away from
// the calling thread, so that the caller can show progress while the index maintenance rewrites a
// large index. The caller owns the updater and everything it is given; the results stay in the query
// object and in queryResult / transactionResult.
//
// Threads: the caller starts it, polls isDone and must not touch the database, the query or the
// transaction until isDone is true. The destructor joins the thread (waiting for a running
// operation), so the updater always ends in an orderly stop.
class dvrIndexUpdater {
public:
    // Stack of the updater thread in bytes.
    static constexpr std::size_t StackBytes = 2 * 1024 * 1024;

    dvrIndexUpdater(dvrDB_sql& database, dvrDBQuery* query, dvrDBTransaction const* transaction);
    ~dvrIndexUpdater();
    dvrIndexUpdater(dvrIndexUpdater const&) = delete;
    dvrIndexUpdater& operator=(dvrIndexUpdater const&) = delete;

    // Starts the thread; false when it could not be created (nothing runs; isDone stays false).
    // Only once.
    bool start();
    // True once both operations have run (or thrown, which is logged).
    bool isDone() const { return m_done.load(); }
    // Waits until the thread has ended; nothing when it never started. The owner's thread only.
    void wait();

    // The outcomes, valid once isDone is true: true for an operation that was not given.
    bool queryResult() const { return m_queryResult; }
    bool transactionResult() const { return m_transactionResult; }

private:
    static void* entry(void* self);
    void run();

    dvrDB_sql& m_database;
    dvrDBQuery* const m_query;
    dvrDBTransaction const* const m_transaction;
    pthread_t m_thread{};
    bool m_started = false; // owner's thread only
    bool m_queryResult = true;
    bool m_transactionResult = true;
    std::atomic<bool> m_done = false; // written by the updater thread
};
