// dvrConnectionSqlStreams: the SQL result streams of one recorder protocol connection, which its
// sender writes in "response" frames.
#pragma once

#include "runtime/shared_object.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>

class dvrAbortChecker;
class dvrConnectionSocket;
class dvrDB_sql;
class dvrServerQuery;
struct dvrSqlRequest;

// The running SQL statements of one connection, owned by the connection (dvrServerThread). Request
// tasks add streams before their statements run; the sender writes and ends them; the receiver
// (delrequest) and the owner (stop) interrupt them. sqlLock guards the list for short steps only,
// never over a write to the socket, so an interruption reaches a running statement at once; it is
// taken before a query's buffer lock.
class dvrConnectionSqlStreams {
public:
    dvrConnectionSqlStreams();
    ~dvrConnectionSqlStreams();
    dvrConnectionSqlStreams(dvrConnectionSqlStreams const&) = delete;
    dvrConnectionSqlStreams& operator=(dvrConnectionSqlStreams const&) = delete;

    // Adds the query's stream, whose frames go out under the request id; call it before the query
    // runs. Any thread.
    void add(dvrSharedObject<dvrDB_sql> const& database, dvrSharedObject<dvrServerQuery> const& query,
             std::uint32_t id);
    bool any();
    // Interrupts the statements of the streams under the id (none: every stream). Any thread.
    void interrupt(std::optional<std::uint32_t> id);
    // Writes what the streams collected, in "response" frames under the socket's send lock: a batch
    // of rows, or once a statement has finished and its rows are out, "done" or "error CODE TEXT",
    // which ends the stream. After a stream's first batch, a running statement's rows go out at most
    // every 100 ms. buffer is the caller's own and changes hands with the queries' collected bytes.
    // Answers the bytes written; a failed write ends the pass. Sender thread.
    std::size_t send(std::string& buffer, dvrAbortChecker* abortChecker, dvrConnectionSocket& socket);

private:
    std::mutex sqlLock;
    std::list<dvrSqlRequest> sqlList; // guarded by sqlLock
};
