// One result row of an SQL query.
#include "database/db_row.h"

// Keeps the columns in a plain vector that lookups scan from the front, so the first of two equal
// names wins.
void dvrDBRow::add(dvr::UString name, boost::optional<dvr::UString> value)
{
    m_columns.emplace_back(std::move(name), std::move(value));
}

dvr::UString dvrDBRow::get(dvr::UString const& column) const
{
    return find(column).value_or(dvr::UString());
}

boost::optional<dvr::UString> dvrDBRow::find(dvr::UString const& column) const
{
    for (auto const& entry : m_columns)
        if (entry.first == column)
            return entry.second;
    return boost::none;
}

// Looks at the name alone: a NULL column counts as present here, although find gives none for it.
bool dvrDBRow::has(dvr::UString const& column) const
{
    for (auto const& entry : m_columns)
        if (entry.first == column)
            return true;
    return false;
}
