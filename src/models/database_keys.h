// KPrimaryKey and KForeignKey: the keys of a table description.
#pragma once

#include "text/ustring.h"

#include <utility>

// A primary key, written as a column constraint of the column it names (matched byte for byte).
// setByDatabase travels with the key for its users; preventReuse declares the column AUTOINCREMENT,
// so SQLite never gives the key of a deleted row to a new one. A plain value.
class KPrimaryKey {
public:
    KPrimaryKey(dvr::UString name, bool setByDatabase, bool preventReuse)
        : m_name(std::move(name)), m_setByDatabase(setByDatabase), m_preventReuse(preventReuse)
    {
    }

    dvr::UString name() const { return m_name; }
    bool setByDatabase() const { return m_setByDatabase; }
    bool preventReuse() const { return m_preventReuse; }

private:
    dvr::UString m_name;
    bool m_setByDatabase = false;
    bool m_preventReuse = false;
};

// A foreign key from a column of this table to a column of another; rows that refer to a deleted
// row are deleted with it (ON DELETE CASCADE). Three empty names stand for "no foreign key". A plain
// value.
class KForeignKey {
public:
    KForeignKey(dvr::UString column, dvr::UString targetTable, dvr::UString targetColumn)
        : m_column(std::move(column)), m_targetTable(std::move(targetTable)), m_targetColumn(std::move(targetColumn))
    {
    }

    // True when all three names are non-empty.
    bool isValid() const { return !m_column.empty() && !m_targetTable.empty() && !m_targetColumn.empty(); }

    dvr::UString column() const { return m_column; }
    dvr::UString targetTable() const { return m_targetTable; }
    dvr::UString targetColumn() const { return m_targetColumn; }
    bool cascadeOnDelete() const { return m_cascadeOnDelete; }

private:
    dvr::UString m_column;
    dvr::UString m_targetTable;
    dvr::UString m_targetColumn;
    bool m_cascadeOnDelete = true;
};
