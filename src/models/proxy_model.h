// KProxyModel: a read-only list model that shows the rows of a source list model through a column
// mapping and passes the source's change events on as its own.
#pragma once

#include "models/list_model.h"

class KModelEvent;

// Attached to at most one source (not owned). While attached it listens to the source's events and
// re-emits each on itself, a cell change with the column mapped by mapFromSourceColumn (-1 for a
// source column it does not show). The source must outlive the attachment: destroying the proxy
// detaches it. Main thread only, since the source's events arrive there.
class KProxyModel : public KListModel {
public:
    KProxyModel() = default;
    ~KProxyModel() override;

    // Nothing when source is the current one. Otherwise unbinds from the old source and drops the
    // events still queued on the proxy, then binds to the new one (null: stays detached). Emits no
    // event of its own.
    virtual void setSourceModel(KListModel* source);
    // The proxy column that shows a source column, or -1.
    virtual int mapFromSourceColumn(int sourceColumn) const = 0;
    // The source column behind a proxy column, or -1.
    virtual int mapToSourceColumn(int column) const = 0;

    KListModel* sourceModel() const { return m_source; }

    // The source's answers; without a source 0 and invalid values. A column that maps to -1 answers an
    // invalid value without asking the source. The type hints are not forwarded.
    int properties() const override;
    int columnCount() const override;
    KVariant columnData(int column, Role role) const override;
    int rowCount(KModelIndex const& parent) const override;
    using KListModel::data;
    KVariant data(int row, int column, Role role) const override;

    // Read-only: these do nothing.
    using KListModel::setData;
    void setData(int row, int column, KVariant const& value) override;
    void insertRows(int position, int count) override;
    void removeRows(int position, int count) override;
    void sort(int column, Order order) override;

protected:
    void onModelAboutToReset(KModelEvent& event);
    void onModelReseted(KModelEvent& event);
    void onModelRowsAdded(KModelEvent& event);
    void onModelRowsRemoved(KModelEvent& event);
    void onModelRowDataChanged(KModelEvent& event);

private:
    void bindSource(bool bind);

    KListModel* m_source = nullptr; // not owned
};
