// The events a window raises on itself to ask the page that presents it for something:
// KWindowEvent (show, hide, close, busy, notices, links, downloads, cookies, menu updates),
// KWindowDialogRequestEvent (open a dialog) and KWindowCommandRequestEvent (a page command).
#pragma once

#include "text/ustring.h"
#include "window/web_command.h"

#include <wx/event.h>

#include <cstdint>

class Window;

// The window's id, two texts whose meaning depends on the request (a notice, a link, the data and
// file name of a download, a cookie's name and value) and the negative flag of a notice (1 negative,
// else 0). Made with window id 0; copies are complete, since the page queues them.
class KWindowEvent : public wxEvent {
public:
    KWindowEvent(wxEventType type, Window const* window);

    wxEvent* Clone() const override { return new KWindowEvent(*this); }

    dvr::UString windowId() const { return m_windowId; }
    dvr::UString firstText() const { return m_firstText; }
    dvr::UString secondText() const { return m_secondText; }
    std::int32_t negative() const { return m_negative; }
    void setFirstText(dvr::UString const& text) { m_firstText = text; }
    void setSecondText(dvr::UString const& text) { m_secondText = text; }
    void setNegative(std::int32_t negative) { m_negative = negative; }

private:
    dvr::UString m_windowId;
    dvr::UString m_firstText;
    dvr::UString m_secondText;
    std::int32_t m_negative = 0;
};

// The dialog to open; not owned by the event (the page takes it over).
class KWindowDialogRequestEvent : public wxEvent {
public:
    KWindowDialogRequestEvent(wxEventType type, Window* dialog) : wxEvent(0, type), m_dialog(dialog) {}

    wxEvent* Clone() const override { return new KWindowDialogRequestEvent(*this); }

    Window* dialog() const { return m_dialog; }

private:
    Window* m_dialog;
};

// The page command to send (with empty texts).
class KWindowCommandRequestEvent : public wxEvent {
public:
    KWindowCommandRequestEvent(wxEventType type, WebCommandMessage::Command command)
        : wxEvent(0, type), m_command(command)
    {
    }

    wxEvent* Clone() const override { return new KWindowCommandRequestEvent(*this); }

    WebCommandMessage::Command command() const { return m_command; }

private:
    WebCommandMessage::Command m_command;
};
