// Test helpers for the item models: a record of the events a model emits, and running the main
// thread's event loop for a while.
#pragma once

#include "models/item_model.h"
#include "models/model_event.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace models_fixture {

// One received event, copied field by field.
struct SeenEvent {
    std::string type;
    int position = 0;
    int count = 0;
    int row = 0;
    int column = 0;
    std::vector<KModelIndex> indexes;
    bool onMainThread = false;
};

// Binds a recorder for every row and reset event on the model for its lifetime; main thread only.
class ModelEventLog {
public:
    explicit ModelEventLog(KItemModel& model) : m_model(model)
    {
        for (auto const& [type, name] : types())
            m_model.Bind(type, &ModelEventLog::record, this);
    }
    ~ModelEventLog()
    {
        for (auto const& [type, name] : types())
            m_model.Unbind(type, &ModelEventLog::record, this);
    }
    ModelEventLog(ModelEventLog const&) = delete;
    ModelEventLog& operator=(ModelEventLog const&) = delete;

    std::vector<SeenEvent> const& events() const { return m_events; }
    // The types received, as "added removed reset ...".
    std::string typesSeen() const
    {
        std::string text;
        for (SeenEvent const& event : m_events)
            text += (text.empty() ? "" : " ") + event.type;
        return text;
    }
    void clear() { m_events.clear(); }
    // Called after each event has been recorded.
    std::function<void(SeenEvent const&)> onEvent;

private:
    static std::vector<std::pair<wxEventType, std::string>> types()
    {
        return {{dvrEVT_MODEL_ROWS_ADDED, "added"},
                {dvrEVT_MODEL_ROWS_REMOVED, "removed"},
                {dvrEVT_MODEL_ABOUT_TO_RESET, "aboutToReset"},
                {dvrEVT_MODEL_RESETED, "reset"},
                {dvrEVT_MODEL_ROW_DATA_CHANGED, "changed"}};
    }

    void record(wxEvent& received)
    {
        auto& event = static_cast<KModelEvent&>(received);
        event.Skip();
        std::string name;
        for (auto const& [type, typeName] : types())
            if (type == event.GetEventType())
                name = typeName;
        m_events.push_back(SeenEvent{name, event.position(), event.count(), event.row(), event.column(),
                                     event.indexes(), wxThread::IsMain()});
        if (onEvent)
            onEvent(m_events.back());
    }

    KItemModel& m_model;
    std::vector<SeenEvent> m_events;
};

// Runs the main thread's event loop (the queued events of every handler) until done answers true or
// the time is up; true when done answered true.
inline bool runMainLoopUntil(std::function<bool()> const& done,
                             std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
{
    auto const end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        wxTheApp->ProcessPendingEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace models_fixture
