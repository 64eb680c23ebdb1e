// dvrDBQuery, a query a connection runs and hands its result rows to, and dvrDBCustomQuery, a query
// with free SQL text that keeps its rows.
#pragma once

#include "database/db_operation.h"
#include "database/db_row.h"
#include "text/ustring.h"

#include <vector>

// A query: its SQL text (one statement or a script of several) and what to do with each result row.
// dvrDB_sql::executeQuery asks for the text once and hands over the rows of every statement in order,
// on the thread that runs the query. A query object is used by one thread at a time.
//
// Rows arrive through rowCallback. Its default builds a dvrDBRow and calls processRow; queries that
// read many rows of known columns (the record searches) take the raw texts instead.
class dvrDBQuery : public dvrDBOperation {
public:
    dvrDBQuery() = default;
    dvrDBQuery(dvrDBQuery const&) = default;
    dvrDBQuery& operator=(dvrDBQuery const&) = default;
    ~dvrDBQuery() override = default;

    virtual dvr::UString getQueryText() const = 0;

    // One result row as the database gives it: count columns, their names, their values as text (a
    // null pointer for SQL NULL). Both arrays live only during the call. 0 goes on; any other value
    // stops the statement, which then ends with DB_ABORT and still counts as a success.
    virtual int rowCallback(unsigned count, char const* const* names, char const* const* values);

    // One result row; called in the order the database delivers them (through the default
    // rowCallback).
    virtual void processRow(dvrDBRow const&) {}

    // Called before the first statement runs, so that a query object run twice starts empty.
    virtual void clearRows() {}

    // Made by dvrDB_sql::executeQuery before a run: unfinished, no stop asked, no rows.
    void beginRun();

protected:
    // Asks, from processRow, that no further row be delivered: the statement stops with DB_ABORT.
    void stopAfterThisRow() { m_stopAsked = true; }

private:
    bool m_stopAsked = false;
};

// A query with free SQL text that keeps its result rows.
class dvrDBCustomQuery : public dvrDBQuery {
public:
    explicit dvrDBCustomQuery(dvr::UString statement) : m_statement(std::move(statement)) {}

    dvr::UString getQueryText() const override { return m_statement; }
    void processRow(dvrDBRow const& row) override { m_rows.push_back(row); }
    void clearRows() override { m_rows.clear(); }

    // The rows of the last run, in order; empty before a run.
    std::vector<dvrDBRow> const& getRows() const { return m_rows; }

private:
    dvr::UString m_statement;
    std::vector<dvrDBRow> m_rows;
};
