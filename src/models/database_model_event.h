// The events of a database list model: a query of its own thread has finished, a filter was added
// or removed.
#pragma once

#include <wx/event.h>

class KDatabaseListFilter;
class KDatabaseModelEvent;
class KDatabaseListModelEvent;

// The numbers are allocated once, at program start, in this order.
wxDECLARE_EVENT(dvrEVT_DATABASE_LIST_MODEL_QUERY_FINISHED, KDatabaseModelEvent);
wxDECLARE_EVENT(dvrEVT_MODEL_FILTER_ADDED, KDatabaseListModelEvent);
wxDECLARE_EVENT(dvrEVT_MODEL_FILTER_REMOVED, KDatabaseListModelEvent);

// A query run on the model's own thread has left its result for the main thread. Event id 0; the
// event object is the model.
class KDatabaseModelEvent : public wxEvent {
public:
    KDatabaseModelEvent(wxEventType type, wxObject* object) : wxEvent(0, type) { SetEventObject(object); }

    wxEvent* Clone() const override { return new KDatabaseModelEvent(*this); }
};

// A filter was added to or taken out of the model. The pointer only identifies the filter: by the
// time the event arrives the filter may have been deleted (always so after clearFilters), so a
// receiver compares it and dereferences it only when it finds it still among the model's filters.
class KDatabaseListModelEvent : public wxEvent {
public:
    KDatabaseListModelEvent(wxEventType type, KDatabaseListFilter const* filter, wxObject* object)
        : wxEvent(0, type), m_filter(filter)
    {
        SetEventObject(object);
    }

    wxEvent* Clone() const override { return new KDatabaseListModelEvent(*this); }

    KDatabaseListFilter const* filter() const { return m_filter; }

private:
    KDatabaseListFilter const* m_filter = nullptr; // not owned, maybe gone
};
