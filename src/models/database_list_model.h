// KDatabaseListModel: the base of the list models whose rows are the rows of one SQL table.
#pragma once

#include "database/db_row.h"
#include "models/abstract_database_table.h"
#include "models/database_list_column.h"
#include "models/database_list_filter.h"
#include "models/join.h"
#include "models/list_model.h"

#include <wx/longlong.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class dvrDB_sql;

// A derived model names its table (tableName) and columns (columnCount; columnData with DataRole
// answering the SQL column name as a text; columnTypeHint; columnCollateTypeHint), keeps the rows
// (insertRows, removeRows, setData (row, column, value), each announcing its change), answers
// rowCount and data, and answers properties() with all three property bits, without which select
// does nothing. This base adds the table description (for CREATE TABLE), filters, joins, grouping,
// sort order and limit, the SELECT text, running it and turning its rows into model rows.
//
// Additional columns are columns of the table that are not model columns; they are numbered on from
// columnCount() without gaps, and their values reach the derived model through
// onAdditionalDatabaseColumnData and the caller of select through its list of additional values.
//
// Threads: the model belongs to one thread, its owner's; in the system that is the main thread. By
// default (synchronous mode) select runs the query on the calling thread and rebuilds the rows there.
// In asynchronous mode, switched on from the main thread, the query runs on the model's own thread,
// which hands the result to the main thread by a queued event; the rows are then rebuilt on the main
// thread. The query thread uses only the connection, the pending text and the result, under m_mutex,
// and never holds the mutex while the query runs or while the rows are rebuilt. In asynchronous mode
// the owner does not run statements on the same connection while a query may be under way.
//
// The database connection is not owned and must outlive the model; it may be null (then select does
// nothing).
class KDatabaseListModel : public KListModel, public KAbstractDatabaseTable {
public:
    // One map per result row: the row's additional-column values by column number.
    using AdditionalValues = std::vector<std::map<int, KVariant>>;

    explicit KDatabaseListModel(dvrDB_sql* database);
    // Deletes the filters; stops the query thread, waiting for a query under way; on the main thread
    // drops the events still queued on the model. The connection stays open.
    ~KDatabaseListModel() override;

    dvrDB_sql* database() const { return m_database; }

    // The row id of the row inserted last through the connection ("SELECT last_insert_rowid()");
    // empty without a connection, when the query fails or when the id is 0.
    std::optional<wxLongLong> lastInsertId() const;

    // The table description: the model columns (an integer, date-time or 64-bit integer hint makes
    // an INTEGER column, any other a TEXT column with the column's collation), then the additional
    // columns in number order (INTEGER likewise, else binary TEXT); the keys and unique constraint
    // as set below.
    dvr::UString schemaName() const override { return m_schemaName; }
    KDatabaseColumns tableColumns() const override;
    std::vector<KPrimaryKey> tablePrimaryKeys() const override { return m_primaryKeys; }
    std::vector<KForeignKey> tableForeignKeys() const override { return m_foreignKeys; }
    std::vector<std::uint32_t> tableUniqueConstraintColumns() const override { return m_uniqueConstraintColumns; }

    void setSchemaName(dvr::UString const& schema) { m_schemaName = schema; }
    // The primary keys become exactly this one.
    void setPrimaryKey(KPrimaryKey const& key) { m_primaryKeys = {key}; }
    void setPrimaryKeys(std::vector<KPrimaryKey> const& keys) { m_primaryKeys = keys; }
    void setForeignKeys(std::vector<KForeignKey> const& keys) { m_foreignKeys = keys; }
    void setTableUniqueConstraintColumns(std::vector<std::uint32_t> const& columns)
    {
        m_uniqueConstraintColumns = columns;
    }
    // The first foreign key from the column; three empty names (not valid) when there is none.
    KForeignKey foreignKey(int column) const;

    // Replaces the additional columns; an empty map keeps the current ones.
    void setAdditionalDatabaseColumns(std::map<int, KDatabaseListColumn> const& columns);
    // Throw std::out_of_range ("map::at") for a number that is not an additional column.
    dvr::UString additionalDatabaseColumnName(int column) const { return m_additionalColumns.at(column).name(); }
    KVariant::Type additionalDatabaseColumnType(int column) const { return m_additionalColumns.at(column).type(); }
    int totalColumnCount() const;
    // A model column's DataRole text, an additional column's name, the empty text for other numbers.
    dvr::UString columnName(int column) const;

    // The shape of the query; none of these runs it.

    // Stores the sort for a column from -1 (no sort) to totalColumnCount() - 1; other numbers change
    // nothing.
    void sort(int column, Order order) override;
    int sortColumn() const { return m_sortColumn; }
    Order sortOrder() const { return m_sortOrder; }
    void clearSort();
    // Groups by a column from -1 (no grouping) to totalColumnCount() - 1; other numbers change nothing.
    void setGroupBy(int column);
    int groupBy() const { return m_groupBy; }
    void clearGroupBy() { m_groupBy = -1; }
    // Rows at most; -1 for no limit.
    void setLimit(int rows) { m_limit = rows; }
    int limit() const { return m_limit; }
    void clearLimit() { m_limit = -1; }
    bool hasJoin(KJoin const& join) const;
    // Appends the join unless an equal one is listed.
    void addJoin(KJoin const& join);
    // The joins become one inner join of the column to the relation.
    void setJoin(int column, KRelation const& relation);

    // Filters. The model owns every filter given to it. Each change posts a filter event (queued,
    // delivered by the main thread's loop, never processed at once). Where an operation takes
    // reselect, true runs select (null) at its end.

    // Appends the filter; no check for null or duplicates.
    void addFilter(KDatabaseListFilter* filter);
    // Appends an equality filter on the column and returns it.
    KDatabaseSimpleFilter* addFilter(int column, KVariant const& value, bool reselect);
    // Appends a numeric comparison on the column and returns it.
    KDatabaseNumCompareFilter* addFilter(int column, wxLongLong value, KDatabaseNumCompareFilter::Type type,
                                         bool reselect);
    // Clears the filters, then appends an equality filter on the column and returns it.
    KDatabaseSimpleFilter* setFilter(int column, KVariant const& value, bool reselect);
    // Filters the rows by a column of the table that the model column refers to: clears the filters,
    // joins the column to its foreign key's target and appends an equality filter on foreignColumn of
    // that table. Refused (null, nothing changed) when the column has no valid foreign key.
    KDatabaseSimpleFilter* setFilterInForeignKeyTable(int column, dvr::UString const& foreignColumn,
                                                      KVariant const& value, bool reselect);
    // Takes the filter out without deleting it (the caller owns it again); nothing, and no event, for
    // a filter not in the list. Does not reselect.
    void removeFilter(KDatabaseListFilter* filter);
    // Deletes every filter, posting a removed event with each former address.
    void clearFilters(bool reselect);
    // No sort, joins, grouping or filters; the limit stays.
    void clearFiltersAndSortOrder(bool reselect);
    std::vector<KDatabaseListFilter*> const& filters() const { return m_filters; }

    // Running queries.

    // "SELECT T.* FROM T" with the joins, " WHERE (f1 AND f2 ...)" of the valid filters (invalid ones
    // are left out), " GROUP BY", " ORDER BY" [" DESC"] and " LIMIT n", T being tableName() (the
    // schema is not written).
    dvr::UString selectQuery() const;
    // Runs selectQuery() and replaces the rows by its result (processQueryResult). Nothing without a
    // connection or without all three property bits. In asynchronous mode it only hands the text to
    // the query thread and returns: selects made while a query runs collapse into one further query of
    // the newest text, and only the newest request's result reaches the rows; additionalValues is not
    // used. A failed query is not reported here (the connection logs it): its rows, none when the
    // statement did not run, replace the content.
    void select(AdditionalValues* additionalValues);
    bool asynchronousMode() const { return m_asynchronous; }
    // Only on the main thread (or before the framework knows one); from other threads nothing
    // happens. Switching on starts the query thread once; switching off leaves it waiting.
    void setAsynchronousMode(bool on);

    // Replaces all rows by the result: aboutToReset, removal of every row, insertion of one row per
    // result row, setData for each converted value, resetModel. Values are read by column name and
    // converted by the column's type hint: an integer as atoi reads it; a text as it is; a date-time
    // from whole seconds since 1970 (-1: an invalid date-time); a 64-bit integer strictly. A value
    // that does not convert (a date-time or 64-bit integer that is NULL or not a number, a column the
    // row lacks, a boolean or invalid hint) leaves its cell unset. With additionalValues one map is
    // appended per row.
    void processQueryResult(std::vector<dvrDBRow> const& result, AdditionalValues* additionalValues);

protected:
    // Whether onAdditionalDatabaseColumnData wants the additional columns' values.
    virtual bool wantsAdditionalDatabaseColumnData() const { return false; }
    virtual void onAdditionalDatabaseColumnData(int row, int column, KVariant const& value);

private:
    // The body of the query thread.
    void Entry();
    void onQueryFinished(wxEvent& event);
    void startQueryThread();
    void stopQueryThread();
    void postFilterEvent(wxEventType type, KDatabaseListFilter const* filter);
    // The value of one column of a result row, converted by type; empty when it does not convert.
    static std::optional<KVariant> convertValue(dvrDBRow const& row, dvr::UString const& column, int type);

    dvrDB_sql* const m_database = nullptr; // not owned
    std::map<int, KDatabaseListColumn> m_additionalColumns;
    std::vector<KPrimaryKey> m_primaryKeys;
    std::vector<KForeignKey> m_foreignKeys;
    std::vector<std::uint32_t> m_uniqueConstraintColumns;
    dvr::UString m_schemaName;
    int m_sortColumn = -1;
    Order m_sortOrder = Ascending;
    int m_groupBy = -1;
    int m_limit = -1;
    std::vector<KDatabaseListFilter*> m_filters; // owned
    std::vector<KJoin> m_joins;
    bool m_asynchronous = false;

    // The query thread and what it shares with the model, guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    dvr::UString m_pendingQuery;                      // the newest request; empty when none waits
    std::optional<std::vector<dvrDBRow>> m_result;   // a finished query's rows not yet taken
    std::thread m_thread;
};
