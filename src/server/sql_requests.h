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

// "sqlpos <server> <statement>": the statement run on the database of the point-of-sale feed device
// named server, its rows streamed as for "sql". Only a user holding the point-of-sale right may query
// a feed's receipts.
//
// FIXME: this recorder has no point-of-sale feed devices yet, so no server word names one and the
// request always answers "done" and a NUL byte without running anything, as the protocol asks for an
// unknown server. When the feeds arrive: look the device up, refuse users without the point-of-sale
// right the same way, and stream the rows with dvrServerThread::startSendingSqlResponses.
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
