// One connection to a local SQLite database: opening and creating, running scripts and transactions,
// and the table-rights authorizer.
#include "database/db_sql.h"

#include "database/database_rights.h"
#include "database/db_query.h"
#include "database/db_row.h"
#include "database/db_transaction.h"
#include "tools/abort_checker.h"

#include <sqlite3.h>
#include <wx/log.h>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

constexpr int busyTimeoutMs = 5000;
// Virtual-machine steps between two questions to the abort checker.
constexpr int progressSteps = 1000;

// The tables whose access needs a right, and the right. Table names are compared as SQLite compares
// them, without regard to ASCII case.
struct TableRight {
    char const* table;
    char const* right;
};
constexpr std::array<TableRight, 3> tableRights{{
    {"UserLog", "c_viewuserlog"},
    {"Object", "c_viewuserlog"},
    {"UserLogTarget", "c_viewuserlog"},
}};

// Makes a new, empty file; false when it exists already or cannot be made.
bool createEmptyFile(std::string const& path)
{
    int const descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

} // namespace

dvrSharedObject<dvrDB_sql> dvrDB_sql::doCreate(dvrDBPurpose purpose, dvr::UString const& type,
                                               dvr::UString const& path, bool authorizer, bool create,
                                               dvrAbortChecker* abortChecker)
{
    if (type != dvr::US("sqlite3")) {
        wxLogError("Unknown database type %s.", type.getWX());
        return {};
    }
    if (path.empty())
        return {};
    std::string const file = path.getUTF8();
    if (create && !createEmptyFile(file))
        return {};

    sqlite3* handle = nullptr;
    int const opened = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        sqlite3_close(handle);
        if (create)
            ::unlink(file.c_str());
        return {};
    }
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    sqlite3_extended_result_codes(handle, 1);
    if (sqlite3_exec(handle, "PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        if (create)
            ::unlink(file.c_str());
        return {};
    }
    return dvrSharedObject<dvrDB_sql>(new dvrDB_sql(purpose, handle, authorizer, abortChecker));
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

dvrDB_sql::dvrDB_sql(dvrDBPurpose purpose, sqlite3* handle, bool authorizer, dvrAbortChecker* abortChecker)
    : m_purpose(purpose), m_handle(handle), m_abortChecker(abortChecker)
{
    if (authorizer)
        sqlite3_set_authorizer(m_handle, &dvrDB_sql::authorize, this);
    if (m_abortChecker != nullptr)
        sqlite3_progress_handler(m_handle, progressSteps, &dvrDB_sql::progress, this);
}

dvrDB_sql::~dvrDB_sql()
{
    sqlite3_close_v2(m_handle);
}

bool dvrDB_sql::executeQuery(dvrDBQuery& query)
{
    query.clearRows();
    return run(query.getQueryText(), &query);
}

bool dvrDB_sql::executeTransaction(dvrDBTransaction const& transaction)
{
    if (transaction.empty())
        return true;
    if (!run(dvr::US("BEGIN IMMEDIATE TRANSACTION;"), nullptr))
        return false;
    for (dvr::UString const& statement : transaction.getStatements()) {
        if (!run(statement, nullptr)) {
            if (!sqlite3_get_autocommit(m_handle))
                sqlite3_exec(m_handle, "ROLLBACK;", nullptr, nullptr, nullptr);
            return false;
        }
    }
    return run(dvr::US("COMMIT;"), nullptr);
}

void dvrDB_sql::interrupt()
{
    sqlite3_interrupt(m_handle);
}

std::int64_t dvrDB_sql::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

int dvrDB_sql::changes() const
{
    return sqlite3_changes(m_handle);
}

bool dvrDB_sql::run(dvr::UString const& script, dvrDBQuery* query)
{
    std::string const& text = script.getUTF8();
    char const* next = text.c_str();
    char const* const end = next + text.size();
    bool ok = true;
    while (ok && next < end) {
        sqlite3_stmt* statement = nullptr;
        char const* tail = nullptr;
        if (sqlite3_prepare_v2(m_handle, next, static_cast<int>(end - next), &statement, &tail) != SQLITE_OK) {
            ok = false;
            break;
        }
        next = tail != nullptr ? tail : end;
        if (statement == nullptr) // white space or a comment only
            continue;
        for (;;) {
            int const step = sqlite3_step(statement);
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW) {
                ok = false;
                break;
            }
            if (query == nullptr)
                continue;
            dvrDBRow row;
            int const columns = sqlite3_column_count(statement);
            for (int column = 0; column < columns; ++column) {
                char const* const name = sqlite3_column_name(statement, column);
                boost::optional<dvr::UString> value;
                if (sqlite3_column_type(statement, column) != SQLITE_NULL) {
                    auto const* const bytes = reinterpret_cast<char const*>(sqlite3_column_text(statement, column));
                    int const length = sqlite3_column_bytes(statement, column);
                    value = dvr::UString::fromUTF8(std::string(bytes != nullptr ? bytes : "", static_cast<std::size_t>(length)));
                }
                row.add(dvr::UString::fromUTF8(name != nullptr ? name : ""), std::move(value));
            }
            query->processRow(row);
        }
        sqlite3_finalize(statement);
    }
    if (!ok && !sqlite3_get_autocommit(m_handle))
        sqlite3_exec(m_handle, "ROLLBACK;", nullptr, nullptr, nullptr);
    return ok;
}

bool dvrDB_sql::mayAccessTable(char const* table) const
{
    if (table == nullptr)
        return true;
    for (TableRight const& entry : tableRights)
        if (::strcasecmp(table, entry.table) == 0)
            return dvr::databaseLoginHasRights(dvr::UString::fromASCII(entry.right));
    return true;
}

int dvrDB_sql::authorize(void* self, int action, char const* first, char const*, char const*, char const*)
{
    // Called by SQLite while it prepares a statement, on the preparing thread; nothing may throw out.
    try {
        switch (action) {
        case SQLITE_READ:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            return static_cast<dvrDB_sql const*>(self)->mayAccessTable(first) ? SQLITE_OK : SQLITE_DENY;
        default:
            return SQLITE_OK;
        }
    } catch (...) {
        return SQLITE_DENY;
    }
}

int dvrDB_sql::progress(void* self)
{
    try {
        return static_cast<dvrDB_sql*>(self)->m_abortChecker->checkForAbort() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}
