// KListModel: an item model that is a flat list of rows.
#pragma once

#include "models/item_model.h"

// Every row hangs under the invalid index. A concrete list supplies columnCount, columnData,
// rowCount and data (row, column, role), and overrides properties, columnTypeHint, setData (row,
// column, value), insertRows and removeRows as it needs; it calls the row forms of the
// notifications below after changing its rows. Threads as KItemModel.
class KListModel : public KItemModel {
public:
    virtual KVariant data(int row, int column, Role role) const = 0;
    // Does nothing unless a list overrides it; a list that stores the value calls
    // rowDataChanged (row, column) afterwards.
    virtual void setData(int row, int column, KVariant const& value);

    KVariant data(KModelIndex const& index, Role role) const override;
    // Writes through setData (index.row(), column, value): the column argument names the column, not
    // the index. Always answers true.
    bool setData(KModelIndex const& index, int column, KVariant const& value) override;
    KModelIndex parent(KModelIndex const& index) const override;
    // (row, column, null, this model), whatever the parent.
    KModelIndex index(int row, int column, KModelIndex const& parent) const override;
    bool isContainer(KModelIndex const& index) const override;
    bool hasChildren(KModelIndex const& index) const override;

    using KItemModel::rowDataChanged;
    using KItemModel::rowsAdded;
    using KItemModel::rowsRemoved;
    // The notifications under the invalid parent. rowsRemoved lists the index of column 0 of each
    // removed row, made by index().
    void rowsAdded(int position, int count);
    void rowsRemoved(int position, int count);
    void rowDataChanged(int row, int column);
};
