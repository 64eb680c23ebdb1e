// dvrDB_sql: one connection to an SQL database, the queries and transactions it runs, and the quoting
// of text that goes into statement texts.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <cstdint>
#include <type_traits>

class dvrAbortChecker;
class dvrDBQuery;
class dvrDBTransaction;
struct sqlite3;

// What a database is for. The number is fixed; the authorizer and later users of the SQL layer tell
// the databases apart by it.
enum class dvrDBPurpose : std::int32_t {
    UserLog = 3,
};

// One open connection to a local SQLite 3 database file. Made by doCreate and shared through
// dvrSharedObject handles; the connection is closed with the last handle.
//
// Every connection enforces foreign keys and waits up to 5000 ms for a busy database. With the
// authorizer on, every access to a table that needs a right is checked against the login of the
// thread that prepares the statement (dvr::databaseLoginHasRights: the system flag
// dvr::LoginState::forceAdminMode passes, otherwise the logged-in user decides): the user log tables
// "UserLog", "Object" and "UserLogTarget" need "c_viewuserlog", in any schema they are attached
// under. A refused access makes the statement fail.
//
// Threads: one thread at a time runs statements on a connection; interrupt may be called from any
// other thread while the connection lives.
class dvrDB_sql {
public:
    // Opens a connection of the given type ("sqlite3"; any other type logs "Unknown database type %s."
    // and gives none) to the file at path. With create off the file must exist; with create on it
    // must not, and a new empty database file is made (atomically: of two creators one fails). With
    // authorizer on, table accesses are checked as described above. abortChecker, which may be null
    // and must outlive the connection, stops long statements when it answers true. An empty handle on
    // any failure (the reason is not logged).
    static dvrSharedObject<dvrDB_sql> doCreate(dvrDBPurpose purpose, dvr::UString const& type,
                                               dvr::UString const& path, bool authorizer, bool create,
                                               dvrAbortChecker* abortChecker = nullptr);

    // doCreate with the authorizer off and create on.
    static dvrSharedObject<dvrDB_sql> createNewEmptyDatabase(dvrDBPurpose purpose, dvr::UString const& type,
                                                             dvr::UString const& path);

    // Copies text, putting escape before every occurrence of quote: with "'" for both, single quotes
    // are doubled, which makes the text safe inside a single-quoted SQL string literal.
    static dvr::UString sanitize(dvr::UString const& text, char quote, char escape);

    // A statement text from a format and its arguments, by dvr::UString::format. A text value goes
    // into a position written '%q' (inside single quotes); every text argument has its single quotes
    // doubled first, so no text can end the literal it stands in. Only texts and numbers are accepted
    // as arguments. "%%" stays a literal percent sign.
    template <typename... Args> static dvr::UString formatStatement(char const* format, Args const&... args)
    {
        return dvr::UString::format(quotedFormat(format), quoteArgument(args)...);
    }

    ~dvrDB_sql();
    dvrDB_sql(dvrDB_sql const&) = delete;
    dvrDB_sql& operator=(dvrDB_sql const&) = delete;

    dvrDBPurpose getPurpose() const { return m_purpose; }

    // Runs the query's text, which may hold several statements, statement by statement, handing every
    // result row to the query. True when every statement ran; on the first failure the remaining
    // statements are skipped, a transaction the script left open is rolled back, and the result is
    // false (rows already handed over stay with the query).
    bool executeQuery(dvrDBQuery& query);

    // Runs the statements in one immediate transaction; true when all ran and the commit succeeded.
    // When one fails, everything is rolled back and the result is false. An empty transaction runs
    // nothing and succeeds.
    bool executeTransaction(dvrDBTransaction const& transaction);

    // Stops the statement running on the connection (it then fails); nothing when none runs. Any
    // thread may call it while the connection lives.
    void interrupt();

    // The row id of the last row that a successful INSERT on this connection added (0 before any),
    // taken from the connection itself, so other connections' inserts never show here. Read it right
    // after the insert it belongs to, on the same thread.
    std::int64_t lastInsertId() const;

    // The rows that the last completed INSERT, UPDATE or DELETE on this connection changed.
    int changes() const;

private:
    dvrDB_sql(dvrDBPurpose purpose, sqlite3* handle, bool authorizer, dvrAbortChecker* abortChecker);

    static dvr::UString quotedFormat(char const* format);
    static dvr::UString quoteArgument(dvr::UString const& text) { return sanitize(text, '\'', '\''); }
    template <typename T> static T quoteArgument(T value)
    {
        static_assert(std::is_arithmetic_v<T>, "statement arguments are texts or numbers");
        return value;
    }

    // Runs one script, handing rows to query when it is not null.
    bool run(dvr::UString const& script, dvrDBQuery* query);
    // The authorizer's answer for one access to a table.
    bool mayAccessTable(char const* table) const;
    static int authorize(void* self, int action, char const* first, char const* second, char const* schema,
                         char const* trigger);
    static int progress(void* self);

    dvrDBPurpose const m_purpose;
    sqlite3* m_handle = nullptr; // owned; closed by the destructor
    dvrAbortChecker* const m_abortChecker = nullptr;
};
