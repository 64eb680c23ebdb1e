// KWindowEvent's constructor.
#include "window/window_request_events.h"

#include "window/window.h"

// Copies the window's id at construction; a null window leaves it empty.
KWindowEvent::KWindowEvent(wxEventType type, Window const* window)
    : wxEvent(0, type), m_windowId(window != nullptr ? window->id() : dvr::UString())
{
}
