// dvrDB_sql: one connection to an SQL database, the interface every database user talks through, its
// factory, and the quoting of text that goes into statement texts.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <type_traits>

class dvrAbortChecker;
class dvrDBQuery;
class dvrDBTransaction;

// What a database is for. The number is fixed: handles are pooled per purpose, and the recording
// index alone gets the write-ahead journal and its attached companion databases.
enum class dvrDBPurpose : std::int32_t {
    Index = 0,       // the recording index of the local store ("index.db"); an empty path: its default place
    BackupIndex = 1, // a recording index in another recording folder (a backup, a record source's own)
    Pos = 2,         // a point-of-sale database
    UserLog = 3,     // the user action log
};

// The one database type the factory knows.
inline constexpr char SQLITE3_DATABASE_TYPE[] = "sqlite3";

// One open connection to a database. Made by doCreate and shared through dvrSharedObject handles; it
// is closed with the last handle. The local implementation is dvrDB_sqlite.
//
// Statements run synchronously on the calling thread; several threads may run statements on one
// connection. interrupt may be called from any other thread while the connection lives.
class dvrDB_sql {
public:
    using DatabasePurpose = dvrDBPurpose;

    // Opens a connection of the given type ("sqlite3"; any other type logs "Unknown database type %s."
    // and gives none) for the purpose to the file at path (empty for the recording index: the
    // recording database path of dvr::RecordingIndexPath). With create off the file must exist; with
    // create on it must not, and a new empty database file is made. With authorizer on, every
    // statement is checked against the rights of the login of the thread that prepares it.
    // abortChecker, which may be null and must outlive the connection, stops the wait for a pooled
    // handle and long statements when it answers true. An empty handle on any failure; only a file
    // that cannot be opened is logged.
    static dvrSharedObject<dvrDB_sql> doCreate(dvrDBPurpose purpose, dvr::UString const& type,
                                               dvr::UString const& path, bool authorizer, bool create,
                                               dvrAbortChecker* abortChecker = nullptr);

    // doCreate with the authorizer off and create on: a new database file, none when it exists.
    static dvrSharedObject<dvrDB_sql> createNewEmptyDatabase(dvrDBPurpose purpose, dvr::UString const& type,
                                                             dvr::UString const& path);

    // Copies text, putting escape before every byte equal to quote: with the defaults, single quotes
    // are doubled, which keeps the text inside a single-quoted SQL string literal.
    static dvr::UString sanitize(dvr::UString const& text, char quote = '\'', char escape = '\'');

    // A statement text from a format and its arguments, by dvr::UString::format. A text value goes
    // into a position written '%q' (inside single quotes); every text argument has its single quotes
    // doubled first, so no text can end the literal it stands in. Only texts and numbers are accepted
    // as arguments. "%%" stays a literal percent sign. (SQLite's own formatter, used for the
    // connection's internal statements, escapes in its "%q" itself; this one escapes the arguments.)
    template <typename... Args> static dvr::UString formatStatement(char const* format, Args const&... args)
    {
        return dvr::UString::format(quotedFormat(format), quoteArgument(args)...);
    }

    dvrDB_sql() = default;
    virtual ~dvrDB_sql() = default;
    dvrDB_sql(dvrDB_sql const&) = delete;
    dvrDB_sql& operator=(dvrDB_sql const&) = delete;

    virtual dvrDBPurpose getPurpose() const = 0;

    // Runs the query: marks it unfinished, runs it (doExecuteQuery), marks it finished and notifies
    // its observers with flag 11 on this thread, also after a failure. The query's text may hold
    // several statements, run in order and stopped at the first failure; a transaction the text
    // opened and left open by a failure is rolled back. True when every statement ran or the query's
    // row callback stopped it (DB_ABORT); the query holds the error code and text.
    bool executeQuery(dvrDBQuery& query);
    bool executeQuery(dvrDBQuery* query) { return query != nullptr && executeQuery(*query); }

    // Runs the statements in one immediate transaction; true when all ran and the commit succeeded.
    // When one fails, everything is rolled back, the transaction carries that statement's error code
    // and text, and the result is false. An empty transaction runs nothing and succeeds.
    virtual bool executeTransaction(dvrDBTransaction& transaction) = 0;
    // The same for a transaction whose outcome the caller does not keep.
    bool executeTransaction(dvrDBTransaction const& transaction);

    // Stops the statement running on the connection (its query ends with DB_INTERRUPT); an interrupt
    // while nothing runs does not reach the next query. Any thread.
    virtual void interrupt() = 0;

    // The row id of the last row that a successful INSERT on this connection's handle added (0 before
    // any). Read it right after the insert it belongs to, on the same thread.
    virtual std::int64_t lastInsertId() const = 0;

    // The rows that the last completed INSERT, UPDATE or DELETE on this connection changed.
    virtual int changes() const = 0;

    // Empties the main database of the connection in place, also one whose pages are damaged: no
    // table, no row is left, and every other connection to the file sees the empty database at its
    // next statement (the file is neither renamed nor made anew, so no connection is left on a file
    // that is gone). Attached databases stay as they are. False when the database cannot be emptied
    // (or the connection cannot do it: a remote one); it is then as it was.
    virtual bool resetToEmpty() { return false; }

protected:
    // Opens the database: create as for doCreate. False leaves the connection closed.
    virtual bool init(bool create, dvrAbortChecker* abortChecker) = 0;
    // Runs one query, handing rows to its row callback and setting its error code and text.
    virtual bool doExecuteQuery(dvrDBQuery* query) = 0;

private:
    static dvr::UString quotedFormat(char const* format);
    static dvr::UString quoteArgument(dvr::UString const& text) { return sanitize(text, '\'', '\''); }
    template <typename T> static T quoteArgument(T value)
    {
        static_assert(std::is_arithmetic_v<T>, "statement arguments are texts or numbers");
        return value;
    }
};
