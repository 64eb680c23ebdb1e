// KModelEvent: the framework event by which an item model announces a change of its rows, and the
// event types it comes in.
#pragma once

#include "models/model_index.h"

#include <wx/event.h>

#include <vector>

class KModelEvent;

// The numbers are allocated once, at program start, in this order.
wxDECLARE_EVENT(dvrEVT_MODEL_ROWS_ADDED, KModelEvent);       // position = first new row, count
wxDECLARE_EVENT(dvrEVT_MODEL_ROWS_REMOVED, KModelEvent);     // position, count, one index per removed row
wxDECLARE_EVENT(dvrEVT_MODEL_COLUMN_ADDED, KModelEvent);     // declared for listeners; nothing emits it
wxDECLARE_EVENT(dvrEVT_MODEL_COLUMN_REMOVED, KModelEvent);   // declared for listeners; nothing emits it
wxDECLARE_EVENT(dvrEVT_MODEL_ABOUT_TO_RESET, KModelEvent);   // the whole content is about to be replaced
wxDECLARE_EVENT(dvrEVT_MODEL_RESETED, KModelEvent);          // the whole content was replaced
wxDECLARE_EVENT(dvrEVT_MODEL_ROW_DATA_CHANGED, KModelEvent); // one cell: row, column

// A change of a model's rows. Event id 0; the event object is the emitting model. A plain event:
// copies (and the clones the framework queues) carry every field.
class KModelEvent : public wxEvent {
public:
    KModelEvent(wxEventType type, wxObject* object, KItemModel const* model, KModelIndex const& parent, int position,
                int count, int row, int column, std::vector<KModelIndex> indexes);
    KModelEvent(KModelEvent const& other) = default;

    wxEvent* Clone() const override { return new KModelEvent(*this); }

    KItemModel const* model() const { return m_model; }
    KModelIndex parent() const { return m_parent; }
    std::vector<KModelIndex> indexes() const { return m_indexes; }
    int position() const { return m_position; }
    int count() const { return m_count; }
    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    KItemModel const* m_model = nullptr; // not owned
    KModelIndex m_parent;
    std::vector<KModelIndex> m_indexes;
    int m_position = 0;
    int m_count = 0;
    int m_row = 0;
    int m_column = 0;
};
