// KRelation and KJoin: how a database list model joins another table to its own.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <utility>

// The far side of a join: a table and one of its columns. A plain value.
class KRelation {
public:
    KRelation(dvr::UString table, dvr::UString column) : m_table(std::move(table)), m_column(std::move(column)) {}

    bool isValid() const { return !m_table.empty() && !m_column.empty(); }
    dvr::UString table() const { return m_table; }
    dvr::UString column() const { return m_column; }

    bool operator==(KRelation const& other) const = default;

private:
    dvr::UString m_table;
    dvr::UString m_column;
};

// A join of a model column (-1: none) of the model's table to a relation. A plain value.
class KJoin {
public:
    enum Type : std::int32_t {
        Inner = 0,
        Left = 1, // every non-zero value is written as a left join
    };

    KJoin(int column, KRelation relation, Type type) : m_column(column), m_relation(std::move(relation)), m_type(type)
    {
    }

    bool isValid() const { return m_column != -1 && m_relation.isValid(); }
    int column() const { return m_column; }
    KRelation relation() const { return m_relation; }
    Type type() const { return m_type; }

    bool operator==(KJoin const& other) const = default;

private:
    int m_column = -1;
    KRelation m_relation;
    Type m_type = Inner;
};
