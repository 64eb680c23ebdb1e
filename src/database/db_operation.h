// dvrDBOperation: what every piece of work handed to a database connection carries, its outcome and
// its notifications.
#pragma once

#include "runtime/notifier.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>

// A query or a transaction: whether it has finished, and the error code and text of its last run.
// A dvrNotifier: observers hear flag 11 (DVR_NOTIFY_QUERY_DONE) when a run through
// dvrDB_sql::executeQuery has finished, rows delivered and outcome set, on the running thread, and
// flag 0 when the operation is destroyed.
//
// One thread runs an operation at a time; others read its outcome after flag 11.
class dvrDBOperation : public dvrNotifier {
public:
    // SQLite's primary result codes, by number, so that the code a connection got travels unchanged
    // to remote peers.
    enum ErrorCode : std::int32_t {
        DB_OK = 0,
        DB_ERROR = 1,
        DB_INTERNAL = 2, // also every result without a code of its own here
        DB_PERM = 3,
        DB_ABORT = 4, // the row callback asked to stop
        DB_BUSY = 5,
        DB_LOCKED = 6,
        DB_NOMEM = 7,
        DB_READONLY = 8,
        DB_INTERRUPT = 9,
        DB_IOERR = 10,
        DB_CORRUPT = 11,
        DB_NOTFOUND = 12,
        DB_FULL = 13,
        DB_CANTOPEN = 14,
        DB_PROTOCOL = 15,
        DB_EMPTY = 16,
        DB_SCHEMA = 17,
        DB_TOOBIG = 18,
        DB_CONSTRAINT = 19,
        DB_MISMATCH = 20,
        DB_MISUSE = 21,
        DB_NOLFS = 22,
        DB_AUTH = 23, // the authorizer refused the statement
        DB_FORMAT = 24,
        DB_RANGE = 25,
        DB_NOTADB = 26,
        DB_ROW = 100,
        DB_DONE = 101,
    };

    dvrDBOperation() = default;
    // A copy has no observers and no outcome of its own; only the finished flag is copied.
    dvrDBOperation(dvrDBOperation const& other);
    // Copies the finished flag only.
    dvrDBOperation& operator=(dvrDBOperation const& other);
    ~dvrDBOperation() override = default;

    bool isFinished() const { return m_finished.load(); }
    void setFinished(bool finished) { m_finished = finished; }

    ErrorCode getErrorCode() const { return m_errorCode; }
    // The message that goes with the error code, as the connection set it (SQLite's message, also
    // after success); empty before the first run.
    dvr::UString const& getErrorText() const { return m_errorText; }
    void setError(ErrorCode code, dvr::UString text);

private:
    std::atomic<bool> m_finished = false;
    ErrorCode m_errorCode = DB_OK;
    dvr::UString m_errorText;
};
