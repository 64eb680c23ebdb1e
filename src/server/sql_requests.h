// The SQL requests beside "sql": "sqltransaction", which runs a peer's write statements as one
// transaction on the recording index, and "sqlpos", a query on the database of a point-of-sale feed.
#pragma once

#include "server/server_request.h"
#include "text/ustring.h"

#include <string>

// "sqltransaction <statements>": the statements, one per line (LF; a CR before it is trimmed off with
// the other white space), run as one transaction on the recording index opened with the rights
// authorizer under the connection's login; each statement counts as a remote peer's, so the absence
// of accounts lifts nothing and schema changes, pragmas and attaching stay refused. Blank lines are
// skipped.
//
// Answers "done" and a NUL byte when the transaction succeeded, when there was no statement (also for
// a text that is not valid UTF-8) or when the index cannot be opened; "error <code> <text>" and a NUL
// byte when a statement failed, the authorizer's refusals included, and then nothing of it is kept.
// Made on the connection's receiver thread; process runs on a scheduler worker.
class dvrServerRequest_sqltransaction : public dvrServerRequest {
public:
    dvrServerRequest_sqltransaction(dvrServerThread* connection, std::string const& text);

    void process() override;
    std::string sqlQueryKey() const override;

    // The text after the request name, as received (not trimmed); empty for text that is not UTF-8.
    dvr::UString const& statements() const { return m_statements; }

private:
    dvr::UString m_statements;
};

// "sqlpos <server> <statement>": the statement run on the POS database of the point-of-sale feed
// device named server, its rows streamed by the connection's SQL stream as for "sql". Only a login
// with the point-of-sale right "c_pos" may ask. The database is opened for the peer with the rights
// authorizer under the connection's login, and the statement counts as a remote peer's: it may read
// the feed's tables and nothing else, and no attaching, pragmas, writes, schema changes or extensions.
//
// Answers "done" and a NUL byte in an ordinary response, running nothing, when server names no feed
// device, when there is no statement (also for a text that is not valid UTF-8) and when the feed's
// database cannot be opened; otherwise "error 23 not authorized", running nothing, for a login
// without the right. Aborting the request interrupts the running statement.
class dvrServerRequest_sqlPOS : public dvrServerRequest {
public:
    dvrServerRequest_sqlPOS(dvrServerThread* connection, std::string const& text);

    void process() override;
    std::string sqlQueryKey() const override;

    // Word 1, the feed device's name.
    std::string const& server() const { return m_server; }
    // What follows the server word, trimmed; empty for text that is not UTF-8.
    std::string const& statement() const { return m_statement; }

private:
    std::string m_server;
    std::string m_statement;
};
