// The column list query: PRAGMA table_info of a quoted table name.
#include "store/column_query.h"

#include "database/db_row.h"
#include "database/db_sql.h"

ColumnQuery::ColumnQuery(dvr::UString const& table)
    : m_sql(dvr::UString::fromUTF8("PRAGMA table_info ('" + dvrDB_sql::sanitize(table, '\'', '\'').getUTF8() + "')"))
{
}

void ColumnQuery::processRow(dvrDBRow const& row)
{
    if (boost::optional<dvr::UString> const name = row.find(dvr::US("name")))
        m_columns.push_back(*name);
}
