// WebMenu: the root's open requests as framework events.
#include "web/menu/web_menu.h"

#include "objects/setting_set.h"
#include "users/global_state.h"
#include "web/menu/device_submenus.h"
#include "web/menu/object_submenus.h"
#include "web/menu/settings_submenus.h"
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

void WebMenu::doRefresh(Mutator& children)
{
    dvrSharedObject<WebMenuItem> const root = self();
    auto append = [&children](WebSubmenu* submenu) { children->push_back(dvrSharedObject<WebMenuItem>(submenu)); };
    append(new GeneralSettingsSubmenu(root, m_user));
    if (dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>())
        if (dvrSettingSet* const settings = state->globalSettings(); settings != nullptr &&
                                                                    settings->isVisible(dvr::US("grp_interface"), 1))
            append(new InterfaceSubmenu(root));
    append(new UsersSubmenu(root));
    append(new GroupsSubmenu(root));
    append(new NetworkConnectionsSubmenu(root));
    append(new NetworkCamerasSubmenu(root));
    if (m_recordingSpaceContainer != nullptr)
        append(new StorageSubmenu(root, m_recordingSpaceContainer));
    append(new DevicesSubmenu(root));
    append(new ButtonsSubmenu(root));
    append(new CountersSubmenu(root));
    append(new RulesSubmenu(root));
    if (showSystemConfiguration)
        append(new SystemConfigurationsSubmenu(root));
    for (dvrSharedObject<WebMenuItem> const& child : *children)
        if (dvrSharedObject<WebSubmenu> const submenu = child.dynamicCast<WebSubmenu>())
            submenu->refresh();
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
