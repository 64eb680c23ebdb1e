// KWindowElementContainerEvent: what a container raises: a modification somewhere below it
// (KEVT_ELEMENT_MODIFIED) or the submission of a content area's form (KEVT_SUBMITTED).
#pragma once

#include "text/ustring.h"
#include "window/window_element_events.h"
#include "window/window_grid_row.h"

#include <wx/event.h>

#include <map>
#include <memory>
#include <vector>

class WindowElementContainer;

// The container id is the raising container's, replaced by each container that passes the event on,
// so the page receives its window's id. For a modification the original event is a copy of the
// element's own KEVT_MODIFIED event (naming the element and what changed); for a submission it is
// null and the values (by element id) and the grid rows are what the browser sent. The event owns its
// copy of the original; copies are complete, since the page queues them.
class KWindowElementContainerEvent : public wxEvent {
public:
    using Values = std::map<dvr::UString, dvr::UString>;

    KWindowElementContainerEvent(wxEventType type, WindowElementContainer const* container);
    KWindowElementContainerEvent(KWindowElementContainerEvent const& other);
    KWindowElementContainerEvent& operator=(KWindowElementContainerEvent const&) = delete;
    ~KWindowElementContainerEvent() override;

    wxEvent* Clone() const override { return new KWindowElementContainerEvent(*this); }

    dvr::UString containerId() const { return m_containerId; }
    void setContainerId(dvr::UString const& id) { m_containerId = id; }
    // Null in a submission.
    KWindowElementModifiedEvent const* originalEvent() const { return m_original.get(); }
    void setOriginalEvent(KWindowElementModifiedEvent const& event);
    Values const& values() const { return m_values; }
    void setValues(Values const& values) { m_values = values; }
    std::vector<WindowGridRow> const& rows() const { return m_rows; }
    void setRows(std::vector<WindowGridRow> const& rows) { m_rows = rows; }

private:
    dvr::UString m_containerId;
    std::unique_ptr<KWindowElementModifiedEvent> m_original;
    Values m_values;
    std::vector<WindowGridRow> m_rows;
};
