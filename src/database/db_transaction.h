// dvrDBTransaction: statements that a connection runs together in one transaction.
#pragma once

#include "database/db_operation.h"
#include "text/ustring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A value bound to one "?" of a statement: NULL, an integer, a real or a UTF-8 text.
using dvrDBValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
// The same, with the text borrowed from the rows that hand it out.
using dvrDBValueView = std::variant<std::nullptr_t, std::int64_t, double, std::string_view>;

// Rows of values for one statement with "?" placeholders, `columns()` values per row. A connection
// asks for each value while it runs the statement, so rows kept in their owner's own form (frames of
// a cycle, say) need no copy; a borrowed text stays valid while the transaction runs.
class dvrDBRows {
public:
    virtual ~dvrDBRows() = default;
    virtual std::size_t columns() const = 0;
    virtual std::size_t rows() const = 0;
    virtual dvrDBValueView value(std::size_t row, std::size_t column) const = 0;
};

// Rows held as values, row after row.
class dvrDBBoundRows : public dvrDBRows {
public:
    dvrDBBoundRows() = default;
    dvrDBBoundRows(std::size_t columns, std::vector<dvrDBValue> values) : m_columns(columns), m_values(std::move(values))
    {
    }

    std::size_t columns() const override { return m_columns; }
    // Only whole rows count.
    std::size_t rows() const override { return m_columns == 0 ? 0 : m_values.size() / m_columns; }
    dvrDBValueView value(std::size_t row, std::size_t column) const override;

private:
    std::size_t m_columns = 0;
    std::vector<dvrDBValue> m_values;
};

// An ordered list of statement texts; dvrDB_sql::executeTransaction runs them in one immediate
// transaction and rolls all of them back when one fails, recording the failing statement's error
// code and text here. A copy takes the statements and the finished flag, no observers.
//
// A statement added with rows (addRows) is compiled once and run once per row with its values bound,
// which spares the database compiling a long text of literal values; a connection that cannot bind
// runs it as one statement per row with the values written in (literalStatements).
class dvrDBTransaction : public dvrDBOperation {
public:
    void add(dvr::UString statement)
    {
        m_statements.push_back(std::move(statement));
        m_rows.emplace_back();
    }
    void push_back(dvr::UString statement) { add(std::move(statement)); }
    // Rows without columns add nothing.
    void addRows(dvr::UString statement, std::shared_ptr<dvrDBRows const> rows);
    void addRows(dvr::UString statement, dvrDBBoundRows rows)
    {
        addRows(std::move(statement), std::make_shared<dvrDBBoundRows const>(std::move(rows)));
    }

    // The texts as added; a statement with rows keeps its placeholders.
    std::vector<dvr::UString> const& getStatements() const { return m_statements; }
    // The rows of statement `index`, or null for a plain text.
    dvrDBRows const* boundRows(std::size_t index) const { return m_rows[index].get(); }
    // Statement `index` with any rows written in as literal values, one statement per row (a plain
    // text is its one statement). Texts are quoted as SQL strings; a "?" inside a quoted text or a
    // comment of the statement is not a placeholder.
    std::vector<dvr::UString> literalStatements(std::size_t index) const;
    bool empty() const { return m_statements.empty(); }
    std::size_t size() const { return m_statements.size(); }

private:
    std::vector<dvr::UString> m_statements;
    std::vector<std::shared_ptr<dvrDBRows const>> m_rows;
};
