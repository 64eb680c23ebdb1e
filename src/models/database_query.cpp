// The INSERT, UPDATE and DELETE builders.
#include "models/database_query.h"

#include "models/abstract_database_table.h"
#include "models/sql_literal.h"
#include "text/string_tools.h"

namespace {

// Drops the separator written after the last piece; only called when a piece was written, so the
// fixed text before the pieces is never cut.
dvr::UString withoutLast(dvr::UString const& text, unsigned int separatorLength)
{
    return dvr::UString::fromUTF8(st::removeLast(text.getUTF8(), separatorLength));
}

} // namespace

KDatabaseInsertQuery::KDatabaseInsertQuery(KAbstractDatabaseTable const* table, KVariants const& values,
                                           bool keySetByDatabase)
    : KDatabaseQuery(table)
{
    dvr::UString text = dvr::US("INSERT INTO ");
    text << table->tableName() << " VALUES(";
    if (keySetByDatabase)
        text << "NULL, ";
    for (KVariant const& value : values)
        text << sqlLiteral(value) << ", ";
    if (keySetByDatabase || !values.empty())
        text = withoutLast(text, 2);
    text << ")";
    setQuery(text);
}

KDatabaseUpdateQuery::KDatabaseUpdateQuery(KAbstractDatabaseTable const* table,
                                           std::vector<KDatabaseColumnValue> const& values,
                                           KDatabaseColumnValue const& key)
    : KDatabaseQuery(table)
{
    dvr::UString text = dvr::UString::format(dvr::US("UPDATE %s SET "), table->tableName());
    for (KDatabaseColumnValue const& pair : values)
        text += dvr::UString::format(dvr::US("%s=%s, "), pair.column, sqlLiteral(pair.value));
    if (!values.empty())
        text = withoutLast(text, 2);
    text += dvr::UString::format(dvr::US(" WHERE %s=%s;"), key.column, sqlLiteral(key.value));
    setQuery(text);
}

KDatabaseDeleteQuery::KDatabaseDeleteQuery(KAbstractDatabaseTable const* table,
                                           std::vector<KDatabaseColumnValue> const& conditions)
    : KDatabaseQuery(table)
{
    dvr::UString text = dvr::UString::format(dvr::US("DELETE FROM %s WHERE "), table->tableName());
    for (KDatabaseColumnValue const& condition : conditions)
        text += dvr::UString::format(dvr::US("%s=%s AND "), condition.column, sqlLiteral(condition.value));
    if (!conditions.empty())
        text = withoutLast(text, 5);
    setQuery(text);
}
