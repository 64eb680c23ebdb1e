// KProxyModel: forwarding answers to the source and its events to the proxy's listeners.
#include "models/proxy_model.h"

#include "models/model_event.h"

// Detaches first because the source's handlers are bound to this object: left bound, the source's
// next event would call into a destroyed proxy. The call runs this class's setSourceModel(), since
// in a destructor an override of a derived class no longer applies.
KProxyModel::~KProxyModel()
{
    setSourceModel(nullptr);
}

void KProxyModel::setSourceModel(KListModel* source)
{
    // Also ends the destructor's call at once when no source is attached, as both pointers are
    // then null.
    if (source == m_source)
        return;
    if (m_source != nullptr) {
        // Unbinding comes before discarding so that no event of the old source can reach the proxy
        // once its queue is emptied.
        bindSource(false);
        discardQueuedEvents();
    }
    m_source = source;
    if (m_source != nullptr)
        bindSource(true);
}

// wxWidgets finds the handler to unbind by event type, method and object, so both branches must
// list the same five pairs.
void KProxyModel::bindSource(bool bind)
{
    if (bind) {
        m_source->Bind(dvrEVT_MODEL_ABOUT_TO_RESET, &KProxyModel::onModelAboutToReset, this);
        m_source->Bind(dvrEVT_MODEL_RESETED, &KProxyModel::onModelReseted, this);
        m_source->Bind(dvrEVT_MODEL_ROWS_ADDED, &KProxyModel::onModelRowsAdded, this);
        m_source->Bind(dvrEVT_MODEL_ROWS_REMOVED, &KProxyModel::onModelRowsRemoved, this);
        m_source->Bind(dvrEVT_MODEL_ROW_DATA_CHANGED, &KProxyModel::onModelRowDataChanged, this);
    } else {
        m_source->Unbind(dvrEVT_MODEL_ABOUT_TO_RESET, &KProxyModel::onModelAboutToReset, this);
        m_source->Unbind(dvrEVT_MODEL_RESETED, &KProxyModel::onModelReseted, this);
        m_source->Unbind(dvrEVT_MODEL_ROWS_ADDED, &KProxyModel::onModelRowsAdded, this);
        m_source->Unbind(dvrEVT_MODEL_ROWS_REMOVED, &KProxyModel::onModelRowsRemoved, this);
        m_source->Unbind(dvrEVT_MODEL_ROW_DATA_CHANGED, &KProxyModel::onModelRowDataChanged, this);
    }
}

int KProxyModel::properties() const
{
    return m_source != nullptr ? m_source->properties() : 0;
}

int KProxyModel::columnCount() const
{
    // This count does not pass through the mapping; a proxy that shows fewer columns than its
    // source has to override it.
    return m_source != nullptr ? m_source->columnCount() : 0;
}

KVariant KProxyModel::columnData(int column, Role role) const
{
    if (m_source == nullptr)
        return KVariant();
    int const sourceColumn = mapToSourceColumn(column);
    return sourceColumn == -1 ? KVariant() : m_source->columnData(sourceColumn, role);
}

int KProxyModel::rowCount(KModelIndex const&) const
{
    // The given parent is ignored: the source is asked with the invalid index, the parent of every
    // row in a list model.
    return m_source != nullptr ? m_source->rowCount(KModelIndex()) : 0;
}

KVariant KProxyModel::data(int row, int column, Role role) const
{
    if (m_source == nullptr)
        return KVariant();
    int const sourceColumn = mapToSourceColumn(column);
    // Only the column is translated; row n of the proxy is row n of the source.
    return sourceColumn == -1 ? KVariant() : m_source->data(row, sourceColumn, role);
}

void KProxyModel::setData(int, int, KVariant const&) {}

void KProxyModel::insertRows(int, int) {}

void KProxyModel::removeRows(int, int) {}

void KProxyModel::sort(int, Order) {}

// Each handler lets the source's event go on to the source's other handlers (Skip) and re-emits it.

void KProxyModel::onModelAboutToReset(KModelEvent& event)
{
    // Without Skip() wxWidgets would stop at this handler, and the source's remaining listeners
    // would miss the event.
    event.Skip();
    aboutToReset();
}

void KProxyModel::onModelReseted(KModelEvent& event)
{
    event.Skip();
    resetModel();
}

void KProxyModel::onModelRowsAdded(KModelEvent& event)
{
    event.Skip();
    rowsAdded(event.position(), event.count());
}

void KProxyModel::onModelRowsRemoved(KModelEvent& event)
{
    event.Skip();
    rowsRemoved(event.position(), event.count());
}

void KProxyModel::onModelRowDataChanged(KModelEvent& event)
{
    event.Skip();
    // If proxy column 0 shows source column 2, a change at row 7, column 2 goes out as row 7,
    // column 0.
    rowDataChanged(event.row(), mapFromSourceColumn(event.column()));
}
