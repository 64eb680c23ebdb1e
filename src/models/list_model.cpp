// KListModel: the flat list's answers to the tree questions and the row notifications.
#include "models/list_model.h"

#include <vector>

void KListModel::setData(int, int, KVariant const&) {}

KVariant KListModel::data(KModelIndex const& index, Role role) const
{
    return data(index.row(), index.column(), role);
}

bool KListModel::setData(KModelIndex const& index, int column, KVariant const& value)
{
    setData(index.row(), column, value);
    return true;
}

KModelIndex KListModel::parent(KModelIndex const&) const
{
    return KModelIndex();
}

KModelIndex KListModel::index(int row, int column, KModelIndex const&) const
{
    return createIndex(row, column, nullptr);
}

bool KListModel::isContainer(KModelIndex const&) const
{
    return false;
}

bool KListModel::hasChildren(KModelIndex const&) const
{
    return false;
}

void KListModel::rowsAdded(int position, int count)
{
    rowsAdded(KModelIndex(), position, count);
}

void KListModel::rowsRemoved(int position, int count)
{
    std::vector<KModelIndex> indexes;
    for (int i = 0; i < count; ++i)
        indexes.push_back(index(position + i, 0, KModelIndex()));
    rowsRemoved(KModelIndex(), position, count, indexes);
}

void KListModel::rowDataChanged(int row, int column)
{
    rowDataChanged(KModelIndex(), row, column);
}
