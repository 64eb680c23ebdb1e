// KAbstractDatabaseTable: primary-key lookup and the CREATE TABLE text.
#include "models/abstract_database_table.h"

#include "text/string_tools.h"

#include <wx/debug.h>

namespace {

// Drops the separator ", " written after the last piece.
void removeLastSeparator(dvr::UString& text)
{
    // Cutting two bytes is right because ", " is ASCII. The text must end with the separator, or
    // real content is lost.
    text = dvr::UString::fromUTF8(st::removeLast(text.getUTF8(), 2));
}

} // namespace

std::optional<KPrimaryKey> KAbstractDatabaseTable::primaryKeyInfo(dvr::UString const& column) const
{
    for (KPrimaryKey const& key : tablePrimaryKeys())
        if (key.name() == column)
            return key;
    return std::nullopt;
}

dvr::UString KAbstractDatabaseTable::sqlCreateQuery() const
{
    // Each answer is fetched once, so the checks and the text below work on the same copies.
    dvr::UString const table = tableName();
    dvr::UString const schema = schemaName();
    KDatabaseColumns const columns = tableColumns();
    std::vector<KForeignKey> const foreignKeys = tableForeignKeys();
    std::vector<std::uint32_t> const unique = tableUniqueConstraintColumns();
    // With no columns there might be no separator to cut, and the final cut would eat into the
    // table name.
    if (columns.count() == 0 || table.empty())
        return dvr::UString();
    // Checked before any text is written, so at(index) in the UNIQUE clause stays within range.
    for (std::uint32_t const index : unique) {
        if (index >= columns.count()) {
            wxFAIL_MSG("a unique constraint names a column the table does not have");
            return dvr::UString();
        }
    }

    dvr::UString text = dvr::US("CREATE TABLE IF NOT EXISTS ");
    if (!schema.empty())
        text += dvr::UString::format(dvr::US("%s."), schema);
    text << table << "(";
    for (std::uint32_t i = 0; i < columns.count(); ++i) {
        KDatabaseColumn const column = columns.at(i);
        text << column.name() << " " << KDatabaseColumn::toSQLname(column.type());
        // Keys are matched to columns by name, not by position.
        if (std::optional<KPrimaryKey> const key = primaryKeyInfo(column.name())) {
            text << " PRIMARY KEY";
            if (key->preventReuse())
                text << " AUTOINCREMENT";
        }
        if (column.collate() != KDatabaseColumn::Binary)
            text << " COLLATE " << KDatabaseColumn::toSQLname(column.collate());
        text << ", ";
    }
    for (KForeignKey const& key : foreignKeys) {
        text << "FOREIGN KEY(" << key.column() << ") REFERENCES " << key.targetTable() << "(" << key.targetColumn()
             << ")";
        if (key.cascadeOnDelete())
            text << " ON DELETE CASCADE";
        text << ", ";
    }
    if (!unique.empty()) {
        // For columns a and b the clause grows to "UNIQUE(a, b, ", is cut to "UNIQUE(a, b" and is
        // added as "UNIQUE(a, b), ".
        dvr::UString clause = dvr::US("UNIQUE(");
        for (std::uint32_t const index : unique)
            clause << columns.at(index).name() << ", ";
        removeLastSeparator(clause);
        text << clause << "), ";
    }
    // Every piece ends with the separator, so one cut is enough whichever piece came last.
    removeLastSeparator(text);
    text << ")";
    return text;
}
