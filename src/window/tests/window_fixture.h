// Helpers of the window model's tests: an element's XML as text, a recorder of the events raised on
// an element, and a probe element whose attributes, refresh rate and change hook a test sets.
#pragma once

#include "window/window_element.h"
#include "xml/xml_element.h"

#include <wx/event.h>

#include <memory>
#include <string>
#include <vector>

namespace window_fixture {

// The element's XML without the declaration line and the final line feed.
inline std::string xmlOf(WindowElement const& element)
{
    std::string text = XMLElement::toString(element.toXml()).getUTF8();
    std::size_t const start = text.find('\n');
    text = start == std::string::npos ? text : text.substr(start + 1);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Keeps a copy of every event of the given types that reaches the handler, in order; lets the event
// go on to other handlers.
class EventRecorder : public wxEvtHandler {
public:
    EventRecorder(wxEvtHandler& source, std::vector<wxEventType> const& types) : m_source(source), m_types(types)
    {
        for (wxEventType const type : m_types)
            m_source.Bind(wxEventTypeTag<wxEvent>(type), &EventRecorder::record, this);
    }
    ~EventRecorder() override
    {
        for (wxEventType const type : m_types)
            m_source.Unbind(wxEventTypeTag<wxEvent>(type), &EventRecorder::record, this);
    }

    std::vector<std::unique_ptr<wxEvent>> events;

    template <typename T> T const* at(std::size_t index) const
    {
        return index < events.size() ? dynamic_cast<T const*>(events[index].get()) : nullptr;
    }

private:
    void record(wxEvent& event)
    {
        events.emplace_back(event.Clone());
        event.Skip();
    }

    wxEvtHandler& m_source;
    std::vector<wxEventType> const m_types;
};

// An element of tag "probe" with the attributes, refresh rate and change hook that the test sets; it
// counts its refreshes and tells when it is destroyed.
class Probe : public WindowElement {
public:
    Probe(WindowElement* parent, dvr::UString const& id, bool* destroyed = nullptr)
        : WindowElement(parent, id), m_destroyed(destroyed)
    {
    }
    ~Probe() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }

    dvr::UString name() const override { return dvr::US("probe"); }
    Attributes confs() const override { return attributes; }
    std::int32_t refreshRate() const override { return rate; }
    void refresh() override { ++refreshes; }
    void onChange(dvr::UString const& value) override { changedTo = value; }
    using WindowElement::onModified;

    Attributes attributes;
    std::int32_t rate = 0;
    int refreshes = 0;
    dvr::UString changedTo;

private:
    bool* const m_destroyed;
};

} // namespace window_fixture
