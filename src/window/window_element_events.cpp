// The element events' constructors.
#include "window/window_element_events.h"

// Constructs both element events with window id 0; the value starts empty and the change flags
// start false.
KWindowElementEvent::KWindowElementEvent(wxEventType type, dvr::UString const& elementId)
    : wxEvent(0, type), m_elementId(elementId)
{
}

KWindowElementModifiedEvent::KWindowElementModifiedEvent(wxEventType type, dvr::UString const& elementId)
    : wxEvent(0, type), m_elementId(elementId)
{
}
