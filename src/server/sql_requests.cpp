// The "sqltransaction" and "sqlpos" requests.
#include "server/sql_requests.h"

#include "database/db_sql.h"
#include "database/db_transaction.h"
#include "database/sql_authorizer.h"
#include "objects/core_services.h"
#include "pos/pos_abstract_manager.h"
#include "pos/pos_abstract_server.h"
#include "server/pos_requests.h"
#include "server/server_sql.h"
#include "server/server_thread.h"

#include <string_view>

namespace {

// The answer of a run that ran nothing, and of a transaction that succeeded.
constexpr std::string_view doneAnswer{"done\0", 5};
// The answer to a point-of-sale query of a login without the point-of-sale right: the end frame the
// SQL stream sends when the authorizer refuses a statement.
constexpr std::string_view refusedAnswer{"error 23 not authorized"};

// The text without the first occurrence of the request name and its blank; none when the text is not
// valid UTF-8. The bare name is no statement: it leaves nothing.
boost::optional<dvr::UString> withoutPrefix(std::string const& text, std::string_view prefix)
{
    boost::optional<dvr::UString> const valid = dvr::UString::tryFromUTF8(text);
    if (!valid)
        return boost::none;
    std::string bytes = valid->getUTF8();
    if (bytes == prefix.substr(0, prefix.size() - 1))
        return dvr::UString();
    std::size_t const found = bytes.find(prefix);
    if (found != std::string::npos)
        bytes.erase(found, prefix.size());
    return dvr::UString::fromUTF8(bytes);
}

dvr::ServerRequestAdder const addTransaction("sqltransaction", [](dvrServerThread* connection,
                                                                  std::string const& text) {
    return new dvrServerRequest_sqltransaction(connection, text);
}, dvr::RunLimit::Sql);

dvr::ServerRequestAdder const addSqlPos("sqlpos", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_sqlPOS(connection, text);
}, dvr::RunLimit::Sql);

} // namespace

// ---- "sqltransaction" ----

dvrServerRequest_sqltransaction::dvrServerRequest_sqltransaction(dvrServerThread* connection,
                                                                 std::string const& text)
    : dvrServerRequest(connection, text)
{
    if (boost::optional<dvr::UString> const rest = withoutPrefix(text, "sqltransaction "))
        m_statements = *rest;
}

std::string dvrServerRequest_sqltransaction::sqlQueryKey() const
{
    return dvr::getSQLQueryKey(text());
}

void dvrServerRequest_sqltransaction::process()
{
    resetReply();
    std::string outcome = "done";
    dvrDBTransaction transaction;
    for (dvr::UString const& line : m_statements.split('\n')) {
        dvr::UString const statement = line.trim();
        if (!statement.empty())
            transaction.add(statement);
    }
    if (!transaction.empty()) {
        dvrSharedObject<dvrDB_sql> const database =
            dvrDB_sql::doCreate(dvrDBPurpose::Index, dvr::US("sqlite3"), dvr::UString(), true, false, this);
        if (database) {
            dvr::PeerStatementScope const peer;
            if (!database->executeTransaction(transaction))
                outcome = "error " + std::to_string(static_cast<int>(transaction.getErrorCode())) + " " +
                          transaction.getErrorText().getUTF8();
        }
    }
    appendReply(outcome);
    appendReply(std::string_view("", 1));
}

// ---- "sqlpos" ----

dvrServerRequest_sqlPOS::dvrServerRequest_sqlPOS(dvrServerThread* connection, std::string const& text)
    : dvrServerRequest(connection, text), m_server(getParam(1))
{
    boost::optional<dvr::UString> const rest = withoutPrefix(text, "sqlpos ");
    if (!rest)
        return;
    std::string const trimmed = rest->trim().getUTF8();
    std::size_t const blank = trimmed.find(' ');
    if (blank != std::string::npos)
        m_statement = dvr::UString::fromUTF8(trimmed.substr(blank + 1)).trim().getUTF8();
}

std::string dvrServerRequest_sqlPOS::sqlQueryKey() const
{
    return dvr::getSQLQueryKey(text());
}

void dvrServerRequest_sqlPOS::process()
{
    resetReply();
    dvrServerThread* const thread = connection();
    dvrSharedObject<POSAbstractServer> const server = dvr::findPosServer(m_server);
    if (!server || m_statement.empty() || thread == nullptr) {
        appendReply(doneAnswer);
        return;
    }
    if (!dvr::loginHasRights(dvr::US("c_pos"))) {
        appendReply(refusedAnswer);
        return;
    }
    // The request is the database's abort checker: a connection's teardown stops a long statement.
    dvrSharedObject<dvrDB_sql> const database = server->manager()->peerDatabase(this);
    if (!database) {
        appendReply(doneAnswer);
        return;
    }
    // Only the stream's frames reach the client.
    setResponse({});
    hasResponse = false;
    dvrSharedObject<dvrServerQuery> const query(new dvrServerQuery(dvr::UString::fromUTF8(m_statement), this));
    thread->sqlStreams().add(database, query, id);
    thread->wakeSender();
    dvr::PeerStatementScope const peer;
    database->executeQuery(*query);
    thread->wakeSender();
}
