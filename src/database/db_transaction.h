// dvrDBTransaction: statements that a connection runs together in one transaction.
#pragma once

#include "text/ustring.h"

#include <vector>

// An ordered list of statement texts; dvrDB_sql::executeTransaction runs them in one immediate
// transaction and rolls all of them back when one fails. A plain value.
class dvrDBTransaction {
public:
    void add(dvr::UString statement) { m_statements.push_back(std::move(statement)); }

    std::vector<dvr::UString> const& getStatements() const { return m_statements; }
    bool empty() const { return m_statements.empty(); }
    std::size_t size() const { return m_statements.size(); }

private:
    std::vector<dvr::UString> m_statements;
};
