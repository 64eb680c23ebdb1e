// KDatabaseTable: a table description given once, as fixed values.
#pragma once

#include "models/abstract_database_table.h"

// Holds the name, schema, columns, keys and unique-constraint columns given to the constructor and
// never changes them. A plain value; any thread may read it.
class KDatabaseTable : public KAbstractDatabaseTable {
public:
    // The schema name comes fifth, after the keys, although it is the second thing a table has; empty
    // for the main database. Every unique-constraint index must be below the column count.
    KDatabaseTable(dvr::UString name, KDatabaseColumns columns, std::vector<KPrimaryKey> primaryKeys,
                   std::vector<KForeignKey> foreignKeys, dvr::UString schema = dvr::UString(),
                   std::vector<std::uint32_t> uniqueConstraintColumns = {});
    ~KDatabaseTable() override = default;

    dvr::UString tableName() const override { return m_name; }
    dvr::UString schemaName() const override { return m_schema; }
    KDatabaseColumns tableColumns() const override { return m_columns; }
    std::vector<KPrimaryKey> tablePrimaryKeys() const override { return m_primaryKeys; }
    std::vector<KForeignKey> tableForeignKeys() const override { return m_foreignKeys; }
    std::vector<std::uint32_t> tableUniqueConstraintColumns() const override { return m_uniqueConstraintColumns; }

private:
    dvr::UString m_name;
    dvr::UString m_schema;
    KDatabaseColumns m_columns;
    std::vector<KPrimaryKey> m_primaryKeys;
    std::vector<KForeignKey> m_foreignKeys;
    std::vector<std::uint32_t> m_uniqueConstraintColumns;
};
