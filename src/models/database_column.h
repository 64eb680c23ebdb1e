// KDatabaseColumn and KDatabaseColumns: the columns of a table description, with the SQL names of
// their types and collations.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <utility>
#include <vector>

// One column of a table: a name written into SQL text as stored (descriptions hold fixed
// identifiers, never outside input), a type and a collation. A plain value.
class KDatabaseColumn {
public:
    enum Type : std::int32_t {
        Invalid = 0, // no type word is written
        Integer = 1,
        Text = 2,
    };
    enum Collate : std::int32_t {
        Binary = 0, // SQLite's default; never written into CREATE TABLE text
        NoCase = 1,
        RTrim = 2,
        PosLike = 3, // no connection registers this collation: a table that uses it cannot be created
    };

    KDatabaseColumn() = default;
    KDatabaseColumn(Type type, dvr::UString name, Collate collate)
        : m_name(std::move(name)), m_type(type), m_collate(collate)
    {
    }

    dvr::UString name() const { return m_name; }
    Type type() const { return m_type; }
    Collate collate() const { return m_collate; }

    // "INTEGER", "TEXT"; the empty text for Invalid and any number outside the enumeration.
    static dvr::UString toSQLname(Type type);
    // "BINARY", "NOCASE", "RTRIM", "posLike"; the empty text for numbers outside the enumeration.
    static dvr::UString toSQLname(Collate collate);

private:
    dvr::UString m_name;
    Type m_type = Invalid;
    Collate m_collate = Binary;
};

// The columns of a table in table order; a column's position (from 0) is the index by which a
// unique constraint names it. A plain value.
class KDatabaseColumns {
public:
    void addTextColumn(dvr::UString const& name, KDatabaseColumn::Collate collate);
    void addIntegerColumn(dvr::UString const& name);

    std::uint32_t count() const { return static_cast<std::uint32_t>(m_columns.size()); }
    // Throws std::out_of_range for an index at or beyond count().
    KDatabaseColumn at(std::uint32_t index) const { return m_columns.at(index); }

private:
    std::vector<KDatabaseColumn> m_columns;
};
