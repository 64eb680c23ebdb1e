// KAbstractDatabaseTable: what a table description answers, and the CREATE TABLE text written from it.
#pragma once

#include "models/database_column.h"
#include "models/database_keys.h"
#include "text/ustring.h"

#include <cstdint>
#include <optional>
#include <vector>

// The interface of every table description: a fixed one (KDatabaseTable) or a list model over the
// table (KDatabaseListModel). The non-virtual operations read the description only through the
// const virtual ones, each answering a copy, so their result reflects each answer as it was asked.
class KAbstractDatabaseTable {
public:
    virtual ~KAbstractDatabaseTable() = default;

    virtual dvr::UString tableName() const = 0;
    // The attached database the table lives in; empty (the base's answer) for the main one.
    virtual dvr::UString schemaName() const { return dvr::UString(); }
    virtual KDatabaseColumns tableColumns() const = 0;
    virtual std::vector<KPrimaryKey> tablePrimaryKeys() const = 0;
    virtual std::vector<KForeignKey> tableForeignKeys() const = 0;
    // Indexes into tableColumns() of the columns of the one UNIQUE constraint; empty for none.
    virtual std::vector<std::uint32_t> tableUniqueConstraintColumns() const = 0;

    // The first primary key naming the column (byte for byte); empty when none does.
    std::optional<KPrimaryKey> primaryKeyInfo(dvr::UString const& column) const;

    // "CREATE TABLE IF NOT EXISTS [schema.]name(" and then, separated by ", ": each column (name,
    // type, " PRIMARY KEY" [" AUTOINCREMENT"] when a key names it, " COLLATE x" unless binary), each
    // foreign key ("FOREIGN KEY(c) REFERENCES t(c) ON DELETE CASCADE"), the UNIQUE(...) clause; then
    // ")", without a semicolon. A key over several columns cannot be expressed: every column a key
    // names gets its own PRIMARY KEY, which SQLite refuses. The empty text when the description has no
    // columns or no table name, and also when a unique-constraint index names no column (a broken
    // description, reported to the framework's assertion handler).
    dvr::UString sqlCreateQuery() const;
};
