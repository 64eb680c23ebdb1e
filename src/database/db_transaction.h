// dvrDBTransaction: statements that a connection runs together in one transaction.
#pragma once

#include "database/db_operation.h"
#include "text/ustring.h"

#include <vector>

// An ordered list of statement texts; dvrDB_sql::executeTransaction runs them in one immediate
// transaction and rolls all of them back when one fails, recording the failing statement's error
// code and text here. A copy takes the statements and the finished flag, no observers.
class dvrDBTransaction : public dvrDBOperation {
public:
    void add(dvr::UString statement) { m_statements.push_back(std::move(statement)); }
    void push_back(dvr::UString statement) { add(std::move(statement)); }

    std::vector<dvr::UString> const& getStatements() const { return m_statements; }
    bool empty() const { return m_statements.empty(); }
    std::size_t size() const { return m_statements.size(); }

private:
    std::vector<dvr::UString> m_statements;
};
