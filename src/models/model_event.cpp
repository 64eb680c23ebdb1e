// KModelEvent and the model event types.
#include "models/model_event.h"

#include <utility>

wxDEFINE_EVENT(dvrEVT_MODEL_ROWS_ADDED, KModelEvent);
wxDEFINE_EVENT(dvrEVT_MODEL_ROWS_REMOVED, KModelEvent);
wxDEFINE_EVENT(dvrEVT_MODEL_COLUMN_ADDED, KModelEvent);
wxDEFINE_EVENT(dvrEVT_MODEL_COLUMN_REMOVED, KModelEvent);
wxDEFINE_EVENT(dvrEVT_MODEL_ABOUT_TO_RESET, KModelEvent);
wxDEFINE_EVENT(dvrEVT_MODEL_RESETED, KModelEvent);
wxDEFINE_EVENT(dvrEVT_MODEL_ROW_DATA_CHANGED, KModelEvent);

KModelEvent::KModelEvent(wxEventType type, wxObject* object, KItemModel const* model, KModelIndex const& parent,
                         int position, int count, int row, int column, std::vector<KModelIndex> indexes)
    : wxEvent(0, type), m_model(model), m_parent(parent), m_indexes(std::move(indexes)), m_position(position),
      m_count(count), m_row(row), m_column(column)
{
    SetEventObject(object);
}
