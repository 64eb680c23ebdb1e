// KItemModel: default behaviour and the notifications.
#include "models/item_model.h"

#include "models/model_event.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <utility>

int KItemModel::columnTypeHint(int) const
{
    return KVariant::Text;
}

int KItemModel::columnCollateTypeHint(int) const
{
    return 0; // KDatabaseColumn::Binary
}

bool KItemModel::setData(KModelIndex const&, int, KVariant const&)
{
    return false;
}

void KItemModel::removeRows(int, int) {}

void KItemModel::insertRows(int, int) {}

void KItemModel::sort(int, Order) {}

void KItemModel::rowsAdded(KModelIndex const& parent, int position, int count)
{
    emitEvent(dvrEVT_MODEL_ROWS_ADDED, parent, position, count, 0, 0);
}

void KItemModel::rowsRemoved(KModelIndex const& parent, int position, int count,
                             std::vector<KModelIndex> const& indexes)
{
    emitEvent(dvrEVT_MODEL_ROWS_REMOVED, parent, position, count, 0, 0, indexes);
}

void KItemModel::rowDataChanged(KModelIndex const& parent, int row, int column)
{
    emitEvent(dvrEVT_MODEL_ROW_DATA_CHANGED, parent, 0, 0, row, column);
}

void KItemModel::aboutToReset()
{
    emitEvent(dvrEVT_MODEL_ABOUT_TO_RESET, KModelIndex(), 0, 0, 0, 0);
}

void KItemModel::resetModel()
{
    emitEvent(dvrEVT_MODEL_RESETED, KModelIndex(), 0, 0, 0, 0);
}

void KItemModel::emitEvent(wxEventType type, KModelIndex const& parent, int position, int count, int row, int column,
                           std::vector<KModelIndex> indexes)
{
    KModelEvent event(type, this, this, parent, position, count, row, column, std::move(indexes));
    if (wxThread::IsMain())
        ProcessEvent(event);
    else
        QueueEvent(event.Clone());
}

void KItemModel::discardQueuedEvents()
{
    // The application keeps a list of the handlers with queued events and, finding one with an empty
    // queue there, asserts without removing it, again on every pass of the loop: take the model off
    // that list too. In this order an event queued in between stays unseen rather than stalling the
    // loop.
    DeletePendingEvents();
    if (wxTheApp != nullptr)
        wxTheApp->RemovePendingEventHandler(this);
}
