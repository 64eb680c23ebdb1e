// Bound rows of a transaction and their literal form.
#include "database/db_transaction.h"

#include <cstdio>

namespace {

void appendLiteral(std::string& out, dvrDBValueView const& value)
{
    if (std::holds_alternative<std::nullptr_t>(value)) {
        out += "NULL";
    } else if (auto const* integer = std::get_if<std::int64_t>(&value)) {
        out += std::to_string(*integer);
    } else if (auto const* real = std::get_if<double>(&value)) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", *real);
        out += text;
    } else {
        out += '\'';
        for (char const c : std::get<std::string_view>(value)) {
            if (c == '\'')
                out += '\'';
            out += c;
        }
        out += '\'';
    }
}

// The offsets of the placeholders of a statement: every "?" outside quotes and comments.
std::vector<std::size_t> placeholders(std::string const& text)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '?') {
            found.push_back(i);
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            char const close = c == '[' ? ']' : c;
            std::size_t const end = text.find(close, i + 1);
            i = end == std::string::npos ? text.size() : end; // a doubled quote reopens on the next turn
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            std::size_t const end = text.find('\n', i);
            i = end == std::string::npos ? text.size() : end;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::size_t const end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
        }
    }
    return found;
}

} // namespace

dvrDBValueView dvrDBBoundRows::value(std::size_t row, std::size_t column) const
{
    dvrDBValue const& held = m_values[row * m_columns + column];
    if (auto const* text = std::get_if<std::string>(&held))
        return std::string_view(*text);
    if (auto const* integer = std::get_if<std::int64_t>(&held))
        return *integer;
    if (auto const* real = std::get_if<double>(&held))
        return *real;
    return nullptr;
}

void dvrDBTransaction::addRows(dvr::UString statement, std::shared_ptr<dvrDBRows const> rows)
{
    if (!rows || rows->columns() == 0)
        return;
    m_statements.push_back(std::move(statement));
    m_rows.push_back(std::move(rows));
}

std::vector<dvr::UString> dvrDBTransaction::literalStatements(std::size_t index) const
{
    dvrDBRows const* const rows = boundRows(index);
    if (rows == nullptr)
        return {m_statements[index]};
    std::string const& text = m_statements[index].getUTF8();
    std::vector<std::size_t> const marks = placeholders(text);
    std::vector<dvr::UString> statements;
    for (std::size_t row = 0; row < rows->rows(); ++row) {
        std::string out;
        std::size_t from = 0;
        for (std::size_t mark = 0; mark < marks.size(); ++mark) {
            out.append(text, from, marks[mark] - from);
            if (mark < rows->columns())
                appendLiteral(out, rows->value(row, mark));
            else
                out += "NULL";
            from = marks[mark] + 1;
        }
        out.append(text, from, std::string::npos);
        statements.push_back(dvr::UString::fromUTF8(std::move(out)));
    }
    return statements;
}
