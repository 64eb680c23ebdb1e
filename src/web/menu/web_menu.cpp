// WebMenu: the root's open requests as framework events.
#include "web/menu/web_menu.h"

#include "window/window.h"
#include "window/window_events.h"

WebMenu::WebMenu(RecordingSpaceContainer* container, dvrWeakSharedObject<dvrUser> const& user)
    : WebSubmenu({}, {}, {}, std::nullopt, false), m_user(user), m_recordingSpaceContainer(container)
{
}

WebMenu::~WebMenu() = default;

dvr::UString WebMenu::name() const
{
    return dvr::US("menu");
}

void WebMenu::setRecordingSpaceContainer(RecordingSpaceContainer* container)
{
    m_recordingSpaceContainer = container;
    refresh();
}

void WebMenu::doRefresh(Mutator&)
{
}

void WebMenu::onRequestOpen(Window* window)
{
    KMenuEvent event(KEVT_MENU_OPEN_WINDOW_REQUEST, this);
    event.window = window;
    if (!ProcessEvent(event))
        delete window;
}

void WebMenu::onRequestOpen(dvr::UString const& url)
{
    KMenuEvent event(KEVT_MENU_OPEN_FRAME_REQUEST, this);
    event.url = url;
    ProcessEvent(event);
}

KMenuEvent::KMenuEvent(wxEventType eventType, wxObject* sender) : wxEvent(0, eventType)
{
    SetEventObject(sender);
}
