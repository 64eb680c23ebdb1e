// KDatabaseTable: the fixed description's constructor.
#include "models/database_table.h"

#include <utility>

KDatabaseTable::KDatabaseTable(dvr::UString name, KDatabaseColumns columns, std::vector<KPrimaryKey> primaryKeys,
                               std::vector<KForeignKey> foreignKeys, dvr::UString schema,
                               std::vector<std::uint32_t> uniqueConstraintColumns)
    : m_name(std::move(name)), m_schema(std::move(schema)), m_columns(std::move(columns)),
      m_primaryKeys(std::move(primaryKeys)), m_foreignKeys(std::move(foreignKeys)),
      m_uniqueConstraintColumns(std::move(uniqueConstraintColumns))
{
}
