// dvrDBQuery, a query a connection runs and hands its result rows to, and dvrDBCustomQuery, a query
// with free SQL text that keeps its rows.
#pragma once

#include "database/db_row.h"
#include "text/ustring.h"

#include <vector>

// A query: its SQL text (one statement or a script of several) and what to do with each result row.
// dvrDB_sql::executeQuery asks for the text once and hands over the rows of every statement in order,
// on the thread that runs the query. A query object is used by one thread at a time.
class dvrDBQuery {
public:
    virtual ~dvrDBQuery() = default;

    virtual dvr::UString getQueryText() const = 0;

    // One result row; called in the order the database delivers them.
    virtual void processRow(dvrDBRow const& row) = 0;

    // Called before the first statement runs, so that a query object run twice starts empty.
    virtual void clearRows() {}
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
