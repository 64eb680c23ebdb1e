// The list filters: conditions of the WHERE clause of a database list model's SELECT.
#pragma once

#include "models/variant.h"
#include "text/ustring.h"

#include <wx/longlong.h>

#include <cstdint>
#include <vector>

// One condition. isValid says whether it takes part; toString gives its SQL boolean expression
// whether it is valid or not, which is why the list model renders only the valid ones. Filters are
// made on the heap and handed by pointer to a list model or a filter set, which owns them from then
// on and deletes them through this base. A filter is used by one thread at a time.
class KDatabaseListFilter {
public:
    virtual ~KDatabaseListFilter() = default;

    virtual bool isValid() const = 0;
    virtual dvr::UString toString() const = 0;
};

// A condition on one column of one table, referred to as "table.column" (the table always written).
class KDatabaseSingleFilter : public KDatabaseListFilter {
public:
    KDatabaseSingleFilter(dvr::UString const& column, dvr::UString const& table) : m_column(column), m_table(table)
    {
    }

    // Both names non-empty.
    bool isValid() const override { return !m_column.empty() && !m_table.empty(); }

    dvr::UString column() const { return m_column; }
    dvr::UString table() const { return m_table; }

protected:
    dvr::UString columnReference() const;

private:
    dvr::UString m_column;
    dvr::UString m_table;
};

// "table.column = literal" when exact, else "table.column LIKE literal" (the LIKE wildcards % and _
// in a text pass through). Valid when both names are set and the value is valid.
class KDatabaseSimpleFilter : public KDatabaseSingleFilter {
public:
    KDatabaseSimpleFilter(dvr::UString const& column, KVariant const& value, dvr::UString const& table,
                          bool exactMatch)
        : KDatabaseSingleFilter(column, table), m_value(value), m_exactMatch(exactMatch)
    {
    }

    bool isValid() const override;
    dvr::UString toString() const override;

    KVariant value() const { return m_value; }
    bool exactMatch() const { return m_exactMatch; }

private:
    KVariant m_value;
    bool m_exactMatch = true;
};

// "(table.column LIKE v1 OR table.column LIKE v2 ...)". Valid once a value has been added, whatever
// the names; without values it renders "()".
class KDatabaseMultiFilter : public KDatabaseSingleFilter {
public:
    KDatabaseMultiFilter(dvr::UString const& column, dvr::UString const& table) : KDatabaseSingleFilter(column, table)
    {
    }

    // Appends a copy; a value already present is appended again.
    void addValue(KVariant const& value) { m_values.push_back(value); }

    bool isValid() const override { return !m_values.empty(); }
    dvr::UString toString() const override;

private:
    std::vector<KVariant> m_values;
};

// "table.column OP value" with the value a 64-bit integer in decimal. Valid when both names are set
// and the comparison is one of the enumeration (a number outside it renders no operator).
class KDatabaseNumCompareFilter : public KDatabaseSingleFilter {
public:
    enum Type : std::int32_t {
        Greater = 0,
        GreaterOrEqual = 1,
        Less = 2,
        LessOrEqual = 3,
        Equal = 4,
    };

    KDatabaseNumCompareFilter(dvr::UString const& column, wxLongLong value, Type type, dvr::UString const& table)
        : KDatabaseSingleFilter(column, table), m_value(value), m_type(type)
    {
    }

    bool isValid() const override;
    dvr::UString toString() const override;

private:
    wxLongLong m_value;
    Type m_type = Equal;
};

// Whole filters joined by OR: "(f1 OR f2 ...)", every member rendered as it is, valid or not; the
// empty text without members. Valid when it has a member. Owns its members.
class KDatabaseFilterSet : public KDatabaseListFilter {
public:
    KDatabaseFilterSet() = default;
    ~KDatabaseFilterSet() override;
    KDatabaseFilterSet(KDatabaseFilterSet const&) = delete;
    KDatabaseFilterSet& operator=(KDatabaseFilterSet const&) = delete;

    // Takes ownership and appends the filter; duplicates are not looked for. A null filter is ignored.
    void add(KDatabaseListFilter* filter);

    bool isValid() const override { return !m_members.empty(); }
    dvr::UString toString() const override;

private:
    std::vector<KDatabaseListFilter*> m_members; // owned
};
