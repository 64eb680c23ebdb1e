// The connection interface: its factory, running a query with its notifications, and text quoting.
#include "database/db_sql.h"

#include "database/db_query.h"
#include "database/db_sqlite.h"
#include "database/db_transaction.h"
#include "runtime/notify_flag.h"

#include <wx/log.h>

// Opens connections, quotes text for statements and wraps each query run in its bookkeeping. The
// executeQuery wrapper puts beginRun before the virtual doExecuteQuery and the finished
// notification after it, so an implementation supplies only the run itself.
dvrSharedObject<dvrDB_sql> dvrDB_sql::doCreate(dvrDBPurpose purpose, dvr::UString const& type,
                                               dvr::UString const& path, bool authorizer, bool create,
                                               dvrAbortChecker* abortChecker)
{
    if (type != dvr::US(SQLITE3_DATABASE_TYPE)) {
        wxLogError("Unknown database type %s.", type.getWX());
        return {};
    }
    auto* const connection = new dvrDB_sqlite(purpose, path, authorizer);
    // No handle owns the connection until init has succeeded, so a failed one is deleted here.
    if (!connection->init(create, abortChecker)) {
        delete connection;
        return {};
    }
    return dvrSharedObject<dvrDB_sql>(connection);
}

dvrSharedObject<dvrDB_sql> dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose purpose, dvr::UString const& type,
                                                             dvr::UString const& path)
{
    return doCreate(purpose, type, path, false, true);
}

dvr::UString dvrDB_sql::sanitize(dvr::UString const& text, char quote, char escape)
{
    std::string const& bytes = text.getUTF8();
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char const c : bytes) {
        if (c == quote)
            out.push_back(escape);
        out.push_back(c);
    }
    // Only ASCII is inserted before ASCII, so the result stays valid UTF-8.
    return dvr::UString::fromUTF8(out);
}

// Rewrites '%q' to '%s', because formatStatement escapes the arguments themselves. Both characters
// of "%%" are consumed together, so "%%q" stays a literal percent sign followed by q.
dvr::UString dvrDB_sql::quotedFormat(char const* format)
{
    std::string out;
    for (char const* p = format; p != nullptr && *p != '\0'; ++p) {
        if (*p == '%' && p[1] == '%') {
            out += "%%";
            ++p;
        } else if (*p == '%' && p[1] == 'q') {
            out += "%s";
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return dvr::UString::fromUTF8(out);
}

bool dvrDB_sql::executeQuery(dvrDBQuery& query)
{
    query.beginRun();
    bool const result = doExecuteQuery(&query);
    // Set before the notification, so an observer that hears flag 11 already finds isFinished
    // true.
    query.setFinished(true);
    query.notify(DVR_NOTIFY_QUERY_DONE);
    return result;
}

bool dvrDB_sql::executeTransaction(dvrDBTransaction const& transaction)
{
    // The other overload writes the outcome into its transaction, so it gets a copy that is then
    // dropped.
    dvrDBTransaction copy(transaction);
    return executeTransaction(copy);
}
