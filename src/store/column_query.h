// ColumnQuery: lists the column names of one table of a database.
#pragma once

#include "database/db_query.h"
#include "text/ustring.h"

#include <vector>

// A query for the names of the columns of one table, in the order the database gives them; a table
// that does not exist gives none. Used by the index maintenance to find columns it must add. Run it
// with dvrDB_sql::executeQuery, then read getColumns. One thread at a time.
class ColumnQuery : public dvrDBQuery {
public:
    // The table name goes into the statement with its single quotes doubled.
    explicit ColumnQuery(dvr::UString const& table);

    dvr::UString getQueryText() const override { return m_sql; }
    // Takes the row's "name" column when it is present; a row without it adds nothing.
    void processRow(dvrDBRow const& row) override;
    void clearRows() override { m_columns.clear(); }

    std::vector<dvr::UString> const& getColumns() const { return m_columns; }

private:
    dvr::UString m_sql;
    std::vector<dvr::UString> m_columns;
};
