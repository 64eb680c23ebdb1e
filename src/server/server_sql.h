// SQL over the protocol: dvrServerQuery, which collects a statement's rows as text for the
// connection's sender, the stream entries of a connection (dvrSqlRequest), the query key that limits
// concurrent SQL requests, and the "sql" request kind.
#pragma once

#include "database/db_query.h"
#include "database/db_sql.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "server/server_request.h"
#include "text/ustring.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class dvrAbortChecker;

// A statement run for a protocol client. The database hands every result row to rowCallback on the
// thread executing the statement, which appends it as text to the collected batch; the connection's
// sender takes the batch by exchanging buffers (takeBatch) and streams it in "response" frames.
//
// Text form: a tuple is columnCount strings, each its bytes and one zero byte (SQL NULL: the empty
// string). Tuple 0 holds the column names and comes with the first row; tuple k holds row k. A result
// without rows has no tuples.
//
// Threads: rowCallback on the executing worker, takeBatch on the sender, both under bufferLock;
// flushedOnce and lastVisit belong to the sender alone. Sizes in bytes, times in ms of serverNowMs.
class dvrServerQuery : public dvrDBQuery {
public:
    // What takeBatch hands over.
    struct Batch {
        std::uint32_t firstRow = 0;
        std::uint32_t rowCount = 0;
        std::uint32_t columnCount = 0;
        bool finished = false; // the statement had finished before the bytes were taken
    };

    // The most bytes collected before the executing thread waits for the sender to take them, so a
    // client that reads slowly cannot make a large result pile up in memory.
    static constexpr std::size_t maxCollectedBytes = 4 * 1024 * 1024;

    // abort, which may be null and must outlive the query's run, ends a wait for the sender.
    explicit dvrServerQuery(dvr::UString sql, dvrAbortChecker* abort = nullptr);
    ~dvrServerQuery() override = default;

    dvr::UString getQueryText() const override { return m_sql; }

    // Appends the row (and before the first row the column names); answers 0 to go on. While more
    // than maxCollectedBytes wait to be taken it first waits for the sender; when the abort checker
    // answers true or the query is cancelled meanwhile, the row is dropped (the interrupt or abort
    // that came with it ends the statement with its error).
    int rowCallback(unsigned count, char const* const* names, char const* const* values) override;
    // The row callback in its static form: query is a dvrServerQuery.
    static int dvrDBServerCallback(dvrDBQuery* query, unsigned columns, char const* const* names,
                                   char const* const* values);

    // Exchanges the collected bytes with buffer: afterwards buffer holds them (empty when nothing was
    // collected) and the query goes on collecting into buffer's former memory, emptied. The counters
    // and the finished flag are read together with the exchange.
    Batch takeBatch(std::string& buffer);

    // Drops the rows that arrive from now on and ends a wait for the sender; called with the
    // database's interrupt. Any thread.
    void cancel();

    bool flushedOnce = false;
    std::int64_t lastVisit = 0;

private:
    dvr::UString const m_sql;
    dvrAbortChecker* const m_abort;
    std::mutex m_bufferLock;
    std::condition_variable m_taken;
    std::atomic<bool> m_cancelled{false};
    std::uint32_t m_firstRow = 0;    // guarded by m_bufferLock
    std::uint32_t m_rowCount = 0;    // guarded by m_bufferLock
    std::uint32_t m_columnCount = 0; // guarded by m_bufferLock
    std::string m_buffer;            // guarded by m_bufferLock
};

// One SQL stream of a connection: its query, the database it runs on (not kept alive by the stream)
// and the request id its frames go out under.
struct dvrSqlRequest {
    dvrSharedObject<dvrServerQuery> query;
    dvrWeakSharedObject<dvrDB_sql> database;
    std::uint32_t id = 0;
};

namespace dvr {

// The key under which a connection counts concurrent SQL requests: for "sql " and "sqlpos " texts the
// lower-cased statement up to its first "where", "group" or "order" word or ";" outside quotes,
// trimmed ("select * from datum" for "sql select * from Datum ORDER by X;"); for "sqltransaction "
// texts "sqltransaction". Words are runs of ASCII letters; a quote runs to its next like quote or to
// the end of the text.
std::string getSQLQueryKey(std::string const& requestText);

} // namespace dvr

// The "sql" request: runs its statement on the recording index, opened with the rights authorizer
// under the connection's login (the absence of accounts lifts nothing for a peer), and leaves the
// answer to the connection's SQL stream. An empty statement, text that is not UTF-8 or an index that
// cannot be opened answer "done" and a zero byte in an ordinary response instead.
//
// Aborting the request (teardown of the connection, "delrequest") interrupts the running statement.
class dvrServerRequest_sql : public dvrServerRequest {
public:
    dvrServerRequest_sql(dvrServerThread* connection, std::string const& text);

    void process() override;
    std::string sqlQueryKey() const override;

    dvr::UString const& statement() const { return m_statement; }

private:
    dvr::UString m_statement;
};
