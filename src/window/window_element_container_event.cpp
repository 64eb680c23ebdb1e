// KWindowElementContainerEvent: construction and complete copies.
#include "window/window_element_container_event.h"

#include "window/window_element_container.h"

// Builds the event a container raises and makes its deep copies. The original modification is held
// by a unique pointer, so the copy constructor clones it through setOriginalEvent, and no two
// events share one. A null container gives an empty id.
KWindowElementContainerEvent::KWindowElementContainerEvent(wxEventType type, WindowElementContainer const* container)
    : wxEvent(0, type), m_containerId(container != nullptr ? container->id() : dvr::UString())
{
}

KWindowElementContainerEvent::KWindowElementContainerEvent(KWindowElementContainerEvent const& other)
    : wxEvent(other), m_containerId(other.m_containerId), m_values(other.m_values), m_rows(other.m_rows)
{
    if (other.m_original)
        setOriginalEvent(*other.m_original);
}

KWindowElementContainerEvent::~KWindowElementContainerEvent() = default;

void KWindowElementContainerEvent::setOriginalEvent(KWindowElementModifiedEvent const& event)
{
    // Clone returns a new object, which reset takes over after freeing any earlier original.
    m_original.reset(static_cast<KWindowElementModifiedEvent*>(event.Clone()));
}
