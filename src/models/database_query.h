// KDatabaseQuery and its builders: INSERT, UPDATE and DELETE statements written from a table
// description and values.
#pragma once

#include "database/db_query.h"
#include "models/variant.h"
#include "text/ustring.h"

#include <vector>

class KAbstractDatabaseTable;

// A column name and a value: one pair of an UPDATE's SET list, or one equality condition.
struct KDatabaseColumnValue {
    dvr::UString column; // written into the SQL unchanged: a fixed identifier
    KVariant value;
};

// A statement that returns no rows, run by dvrDB_sql::executeQuery like any other query. The
// builders below write their text in the constructor; names go in as they stand (no schema prefix,
// no quoting), values as sqlLiteral writes them. Used by one thread at a time.
class KDatabaseQuery : public dvrDBQuery {
public:
    // The description, which must not be null, is not owned and must outlive the query; of it the
    // builders read the table name alone.
    explicit KDatabaseQuery(KAbstractDatabaseTable const* table) : m_table(table) {}

    void setQuery(dvr::UString const& query) { m_query = query; }
    dvr::UString query() const { return m_query; }

    dvr::UString getQueryText() const override { return m_query; }
    void processRow(dvrDBRow const&) override {}

protected:
    KAbstractDatabaseTable const* table() const { return m_table; }

private:
    KAbstractDatabaseTable const* const m_table;
    dvr::UString m_query;
};

// "INSERT INTO t VALUES(v1, v2, ...)": the values follow the table's column order. With
// keySetByDatabase the first column, the key the database assigns, gets NULL and the values start at
// the second. Without values and without the flag the text is "INSERT INTO t VALUES()", which the
// database rejects.
class KDatabaseInsertQuery : public KDatabaseQuery {
public:
    KDatabaseInsertQuery(KAbstractDatabaseTable const* table, KVariants const& values, bool keySetByDatabase);
};

// "UPDATE t SET c1=v1, c2=v2 WHERE key=value;". Without pairs the SET list is empty, which the
// database rejects; the condition is always written.
class KDatabaseUpdateQuery : public KDatabaseQuery {
public:
    KDatabaseUpdateQuery(KAbstractDatabaseTable const* table, std::vector<KDatabaseColumnValue> const& values,
                         KDatabaseColumnValue const& key);
};

// "DELETE FROM t WHERE c1=v1 AND c2=v2": equalities only. Without conditions the text ends after
// "WHERE ", which the database rejects: a delete never comes out without its condition.
class KDatabaseDeleteQuery : public KDatabaseQuery {
public:
    KDatabaseDeleteQuery(KAbstractDatabaseTable const* table, std::vector<KDatabaseColumnValue> const& conditions);
};
