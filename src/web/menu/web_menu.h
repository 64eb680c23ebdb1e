// WebMenu: the root of the settings menu tree, which turns the open requests that climb to it into
// KMenuEvent; KMenuEvent: the request to open a window or to show a URL in a frame.
#pragma once

#include "runtime/weak_shared_object.h"
#include "users/user.h"
#include "web/menu/web_submenu.h"

class RecordingSpaceContainer;

// Made by the settings page and held in a dvrSharedObject<WebMenu> (so that self() works for it),
// with the page's user and storage working copy; the page binds KEVT_MENU_OPEN_WINDOW_REQUEST and
// KEVT_MENU_OPEN_FRAME_REQUEST on it, refreshes it before every sending and sends the XML of each
// top-level submenu. The menu shows nothing and checks no rights: every window names the rights it
// needs, which the page checks when it opens it. Page thread only.
class WebMenu : public WebSubmenu {
public:
    // Empty id and title, no icon, not broken. container: not owned, may be null.
    WebMenu(RecordingSpaceContainer* container, dvrWeakSharedObject<dvrUser> const& user);
    ~WebMenu() override;

    // "menu"
    dvr::UString name() const override;
    // Stores the container (not owned, may be null) and rebuilds the whole menu.
    void setRecordingSpaceContainer(RecordingSpaceContainer* container);
    RecordingSpaceContainer* recordingSpaceContainer() const { return m_recordingSpaceContainer; }
    dvrWeakSharedObject<dvrUser> const& user() const { return m_user; }

    // Whether the system administration pages are offered; the page sets it before the first refresh.
    bool showSystemConfiguration = false;

protected:
    // The top-level submenus in their fixed order: general settings, interface (only while the
    // global settings show the interface group), users, groups, connections, cameras, storage (only
    // with a container), devices, buttons, counters, rules, system administration (only with
    // showSystemConfiguration); each is rebuilt once all are in the list.
    void doRefresh(Mutator& children) override;
    // Raise KMenuEvent on the root at once, so that the page's handler has run when the click handler
    // returns. The handler takes the window over and must not skip the event; when no handler takes
    // it, the window is deleted.
    void onRequestOpen(Window* window) override;
    void onRequestOpen(dvr::UString const& url) override;

private:
    dvrWeakSharedObject<dvrUser> const m_user;
    RecordingSpaceContainer* m_recordingSpaceContainer;
};

// KEVT_MENU_OPEN_WINDOW_REQUEST (window set, URL empty) or KEVT_MENU_OPEN_FRAME_REQUEST (URL set,
// window null), raised on the root with the root as event object and id 0. The event does not own
// the window. Copies are complete.
class KMenuEvent : public wxEvent {
public:
    KMenuEvent(wxEventType eventType, wxObject* sender);

    wxEvent* Clone() const override { return new KMenuEvent(*this); }

    Window* window = nullptr;
    dvr::UString url;
};
