// KDatabaseListModel: the table description, the query shape and the filters.
#include "models/database_list_model.h"

#include "database/db_sql.h"
#include "models/database_model_event.h"
#include "models/last_insert_id_query.h"

#include <wx/thread.h>

#include <algorithm>

KDatabaseListModel::KDatabaseListModel(dvrDB_sql* database) : m_database(database) {}

KDatabaseListModel::~KDatabaseListModel()
{
    for (KDatabaseListFilter* const filter : m_filters)
        delete filter;
    m_filters.clear();
    stopQueryThread();
    // A finished-query or filter event still queued would reach a model that is gone.
    if (wxThread::IsMain())
        discardQueuedEvents();
}

std::optional<wxLongLong> KDatabaseListModel::lastInsertId() const
{
    if (m_database == nullptr)
        return std::nullopt;
    DBLastInsertIdQuery query;
    if (m_database->executeQuery(query) && query.hasId())
        return query.id();
    return std::nullopt;
}

KDatabaseColumns KDatabaseListModel::tableColumns() const
{
    auto const storedAsInteger = [](int type) {
        return type == KVariant::Integer || type == KVariant::DateTime || type == KVariant::LongLong;
    };
    KDatabaseColumns columns;
    for (int c = 0; c < columnCount(); ++c) {
        if (storedAsInteger(columnTypeHint(c)))
            columns.addIntegerColumn(columnName(c));
        else
            columns.addTextColumn(columnName(c), static_cast<KDatabaseColumn::Collate>(columnCollateTypeHint(c)));
    }
    for (auto const& [number, column] : m_additionalColumns) {
        if (storedAsInteger(column.type()))
            columns.addIntegerColumn(column.name());
        else
            columns.addTextColumn(column.name(), KDatabaseColumn::Binary);
    }
    return columns;
}

KForeignKey KDatabaseListModel::foreignKey(int column) const
{
    dvr::UString const name = columnName(column);
    for (KForeignKey const& key : m_foreignKeys)
        if (key.column() == name)
            return key;
    return KForeignKey(dvr::UString(), dvr::UString(), dvr::UString());
}

void KDatabaseListModel::setAdditionalDatabaseColumns(std::map<int, KDatabaseListColumn> const& columns)
{
    if (!columns.empty())
        m_additionalColumns = columns;
}

int KDatabaseListModel::totalColumnCount() const
{
    return columnCount() + static_cast<int>(m_additionalColumns.size());
}

dvr::UString KDatabaseListModel::columnName(int column) const
{
    if (column >= 0 && column < columnCount())
        return columnData(column, DataRole).text();
    auto const additional = m_additionalColumns.find(column);
    return additional != m_additionalColumns.end() ? additional->second.name() : dvr::UString();
}

void KDatabaseListModel::sort(int column, Order order)
{
    if (column < -1 || column >= totalColumnCount())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
}

void KDatabaseListModel::clearSort()
{
    m_sortColumn = -1;
    m_sortOrder = Ascending;
}

void KDatabaseListModel::setGroupBy(int column)
{
    if (column >= -1 && column < totalColumnCount())
        m_groupBy = column;
}

bool KDatabaseListModel::hasJoin(KJoin const& join) const
{
    return std::find(m_joins.begin(), m_joins.end(), join) != m_joins.end();
}

void KDatabaseListModel::addJoin(KJoin const& join)
{
    if (!hasJoin(join))
        m_joins.push_back(join);
}

void KDatabaseListModel::setJoin(int column, KRelation const& relation)
{
    m_joins.clear();
    m_joins.emplace_back(column, relation, KJoin::Inner);
}

void KDatabaseListModel::addFilter(KDatabaseListFilter* filter)
{
    m_filters.push_back(filter);
    postFilterEvent(dvrEVT_MODEL_FILTER_ADDED, filter);
}

KDatabaseSimpleFilter* KDatabaseListModel::addFilter(int column, KVariant const& value, bool reselect)
{
    auto* const filter = new KDatabaseSimpleFilter(columnName(column), value, tableName(), true);
    addFilter(filter);
    if (reselect)
        select(nullptr);
    return filter;
}

KDatabaseNumCompareFilter* KDatabaseListModel::addFilter(int column, wxLongLong value,
                                                         KDatabaseNumCompareFilter::Type type, bool reselect)
{
    auto* const filter = new KDatabaseNumCompareFilter(columnName(column), value, type, tableName());
    addFilter(filter);
    if (reselect)
        select(nullptr);
    return filter;
}

KDatabaseSimpleFilter* KDatabaseListModel::setFilter(int column, KVariant const& value, bool reselect)
{
    clearFilters(false);
    return addFilter(column, value, reselect);
}

KDatabaseSimpleFilter* KDatabaseListModel::setFilterInForeignKeyTable(int column, dvr::UString const& foreignColumn,
                                                                      KVariant const& value, bool reselect)
{
    // Without a foreign key the join and the filter would name no table: the SELECT would be broken.
    KForeignKey const key = foreignKey(column);
    if (!key.isValid())
        return nullptr;
    clearFilters(false);
    setJoin(column, KRelation(key.targetTable(), key.targetColumn()));
    auto* const filter = new KDatabaseSimpleFilter(foreignColumn, value, key.targetTable(), true);
    addFilter(filter);
    if (reselect)
        select(nullptr);
    return filter;
}

void KDatabaseListModel::removeFilter(KDatabaseListFilter* filter)
{
    auto const found = std::find(m_filters.begin(), m_filters.end(), filter);
    if (found == m_filters.end())
        return;
    m_filters.erase(found);
    postFilterEvent(dvrEVT_MODEL_FILTER_REMOVED, filter);
}

void KDatabaseListModel::clearFilters(bool reselect)
{
    std::vector<KDatabaseListFilter*> filters;
    filters.swap(m_filters);
    for (KDatabaseListFilter* const filter : filters) {
        postFilterEvent(dvrEVT_MODEL_FILTER_REMOVED, filter); // the address only identifies it
        delete filter;
    }
    if (reselect)
        select(nullptr);
}

void KDatabaseListModel::clearFiltersAndSortOrder(bool reselect)
{
    clearSort();
    m_joins.clear();
    m_groupBy = -1;
    clearFilters(false);
    if (reselect)
        select(nullptr);
}

void KDatabaseListModel::postFilterEvent(wxEventType type, KDatabaseListFilter const* filter)
{
    QueueEvent(new KDatabaseListModelEvent(type, filter, this));
}

void KDatabaseListModel::onAdditionalDatabaseColumnData(int, int, KVariant const&) {}
