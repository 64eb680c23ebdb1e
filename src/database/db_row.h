// dvrDBRow: one result row of an SQL query, read by column name.
#pragma once

#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <utility>
#include <vector>

// The columns of one row in the order the statement gave them, each with its value as text (SQL NULL:
// no value). Numbers arrive in their decimal text, as SQLite writes them. A plain value; any thread
// may use its own copy.
class dvrDBRow {
public:
    // Appends a column; a later column of the same name does not hide the first.
    void add(dvr::UString name, boost::optional<dvr::UString> value);

    // The value of the first column of that name (compared byte for byte); the empty text when the row
    // has no such column or its value is NULL.
    dvr::UString get(dvr::UString const& column) const;
    // The value of the first column of that name; none for a missing column or NULL.
    boost::optional<dvr::UString> find(dvr::UString const& column) const;
    bool has(dvr::UString const& column) const;

    std::size_t size() const { return m_columns.size(); }

private:
    std::vector<std::pair<dvr::UString, boost::optional<dvr::UString>>> m_columns;
};
