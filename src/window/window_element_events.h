// The events an element raises on itself: a browser click or change (KWindowElementEvent) and a
// modification by a setter (KWindowElementModifiedEvent).
#pragma once

#include "text/ustring.h"

#include <wx/event.h>

// A click or change that the browser sent for one element (KEVT_CLICKED, KEVT_CHANGED): the element's
// id and the value the browser sent with it (often empty). Made with window id 0 and no event
// object; the id text names the element. Copies are complete.
class KWindowElementEvent : public wxEvent {
public:
    KWindowElementEvent(wxEventType type, dvr::UString const& elementId);

    wxEvent* Clone() const override { return new KWindowElementEvent(*this); }

    dvr::UString elementId() const { return m_elementId; }
    dvr::UString value() const { return m_value; }
    void setValue(dvr::UString const& value) { m_value = value; }

private:
    dvr::UString m_elementId;
    dvr::UString m_value;
};

// A change of one element (KEVT_MODIFIED, and the camera panel's KEVT_CAMERA_MASK_MODIFIED): either
// one of the four flags tells which presentation flag changed, or `attribute` names the XML attribute
// that changed (empty: show the element again as a whole). The page reads the element's current
// fields when it forwards the change. Copies are complete, because the page queues them.
class KWindowElementModifiedEvent : public wxEvent {
public:
    KWindowElementModifiedEvent(wxEventType type, dvr::UString const& elementId);

    wxEvent* Clone() const override { return new KWindowElementModifiedEvent(*this); }

    dvr::UString elementId() const { return m_elementId; }

    bool disabledChanged = false;
    bool stateChanged = false;
    bool busyChanged = false;
    bool hiddenChanged = false;
    dvr::UString attribute;

private:
    dvr::UString m_elementId;
};
