// SQL over the protocol: collecting a statement's rows, the query key, and the "sql" request kind.
#include "server/server_sql.h"

#include "database/db_sql.h"
#include "database/sql_authorizer.h"
#include "network/network.h"
#include "protocol/response_frame.h"
#include "server/server_sender_thread.h"
#include "server/server_thread.h"
#include "tools/abort_checker.h"

#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Sent when a statement is not run at all: the same end a run without rows gives, with the zero byte
// the ordinary answers of SQL requests carry.
constexpr std::string_view notRun{"done\0", 5};

void appendString(std::string& buffer, char const* text)
{
    if (text != nullptr)
        buffer.append(text);
    buffer.push_back('\0');
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// ---- the query ----

dvrServerQuery::dvrServerQuery(dvr::UString sql, dvrAbortChecker* abort) : m_sql(std::move(sql)), m_abort(abort)
{
    m_buffer.reserve(1024);
}

int dvrServerQuery::rowCallback(unsigned count, char const* const* names, char const* const* values)
{
    std::unique_lock lock(m_bufferLock);
    while (m_buffer.size() >= maxCollectedBytes && !m_cancelled.load()) {
        if (m_abort != nullptr && m_abort->checkForAbort())
            return 0;
        m_taken.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (m_cancelled.load())
        return 0;
    if (m_buffer.empty())
        m_firstRow = m_rowCount;
    if (m_rowCount == 0) {
        for (unsigned i = 0; i < count; ++i)
            appendString(m_buffer, names[i]);
        m_columnCount = count;
        ++m_rowCount;
    }
    for (unsigned i = 0; i < count; ++i)
        appendString(m_buffer, values[i]);
    ++m_rowCount;
    return 0;
}

int dvrServerQuery::dvrDBServerCallback(dvrDBQuery* query, unsigned columns, char const* const* names,
                                        char const* const* values)
{
    auto* const self = dynamic_cast<dvrServerQuery*>(query);
    return self != nullptr ? self->rowCallback(columns, names, values) : 0;
}

dvrServerQuery::Batch dvrServerQuery::takeBatch(std::string& buffer)
{
    buffer.clear();
    Batch batch;
    {
        std::lock_guard lock(m_bufferLock);
        // Read before the exchange: once the statement has finished, no row can follow the bytes
        // taken now.
        batch.finished = isFinished();
        batch.firstRow = m_firstRow;
        batch.rowCount = m_rowCount;
        batch.columnCount = m_columnCount;
        std::swap(buffer, m_buffer);
    }
    m_taken.notify_all();
    return batch;
}

void dvrServerQuery::cancel()
{
    {
        std::lock_guard lock(m_bufferLock);
        m_cancelled.store(true);
    }
    m_taken.notify_all();
}

// ---- the query key ----

std::string dvr::getSQLQueryKey(std::string const& requestText)
{
    std::string text = requestText;
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.rfind("sqltransaction ", 0) == 0)
        return "sqltransaction";
    if (text.rfind("sql ", 0) == 0)
        text.erase(0, 4);
    else if (text.rfind("sqlpos ", 0) == 0)
        text.erase(0, 7);

    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size();) {
        char const c = text[i];
        if (c == '\'' || c == '"') {
            std::size_t const close = text.find(c, i + 1);
            i = close == std::string::npos ? text.size() : close + 1;
        } else if (isLetter(c)) {
            std::size_t j = i;
            while (j < text.size() && isLetter(text[j]))
                ++j;
            std::string_view const word(text.data() + i, j - i);
            if (word == "where" || word == "group" || word == "order") {
                end = i;
                break;
            }
            i = j;
        } else if (c == ';') {
            end = i;
            break;
        } else {
            ++i;
        }
    }
    auto const isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t first = 0;
    while (first < end && isBlank(text[first]))
        ++first;
    while (end > first && isBlank(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

// ---- the "sql" request ----

namespace {

dvr::ServerRequestAdder const addSql(
    "sql",
    [](dvrServerThread* connection, std::string const& text) { return new dvrServerRequest_sql(connection, text); },
    dvr::RunLimit::Sql);

} // namespace

dvrServerRequest_sql::dvrServerRequest_sql(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text)
{
    boost::optional<dvr::UString> const valid = dvr::UString::tryFromUTF8(text);
    if (!valid)
        return;
    std::string bytes = valid->getUTF8();
    // The bare request name is no statement.
    if (bytes == "sql")
        return;
    std::size_t const prefix = bytes.find("sql ");
    if (prefix != std::string::npos)
        bytes.erase(prefix, 4);
    m_statement = dvr::UString::fromUTF8(bytes).trim();
}

std::string dvrServerRequest_sql::sqlQueryKey() const
{
    return dvr::getSQLQueryKey(text());
}

void dvrServerRequest_sql::process()
{
    setResponse({});
    hasResponse = false;
    dvrServerThread* const thread = connection();
    if (m_statement.empty() || thread == nullptr) {
        setResponse(notRun);
        hasResponse = true;
        return;
    }
    // The request is the database's abort checker: a connection's teardown (which aborts its
    // requests) stops a long statement within a few thousand steps.
    dvrSharedObject<dvrDB_sql> const database =
        dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US("sqlite3"), dvr::UString(), true, false, this);
    if (!database) {
        setResponse(notRun);
        hasResponse = true;
        return;
    }
    dvrSharedObject<dvrServerQuery> const query(new dvrServerQuery(m_statement, this));
    thread->sqlStreams().add(database, query, id);
    thread->wakeSender();
    dvr::PeerStatementScope const peer;
    database->executeQuery(*query);
    // The last rows and the end frame follow from the sender, which looks at once.
    thread->wakeSender();
}
