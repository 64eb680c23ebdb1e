// The settings menu's submenus of the system itself: the general settings, the interface settings,
// the users, the permission groups, the storage units and the system administration pages.
#pragma once

#include "runtime/weak_shared_object.h"
#include "web/menu/web_submenu.h"

class RecordingSpaceContainer;
class dvrUser;

// Every class is made by the root's rebuild on the page thread and lives until the next one (see
// WebMenu). Their titles are translated when they are made.

// "settings": the heading opens the general settings, in the administrator's view unless the page's
// user is there and is no administrator.
class GeneralSettingsSubmenu : public WebSubmenu {
public:
    GeneralSettingsSubmenu(dvrSharedObject<WebMenuItem> const& parent, dvrWeakSharedObject<dvrUser> const& user);

protected:
    void onClicked(dvr::UString const& id) override;

private:
    dvrWeakSharedObject<dvrUser> const m_user;
};

// "interface": the heading opens the interface settings of the global settings.
class InterfaceSubmenu : public WebSubmenu {
public:
    explicit InterfaceSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void onClicked(dvr::UString const& id) override;
};

// "users": every user (administrators with their own picture); heading: the users list; entry: the
// user's window; add: the new-user window.
class UsersSubmenu : public WebSubmenu {
public:
    explicit UsersSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;
};

// "groups": every permission group; heading: what permission groups are for; entry: the group's
// window; add: the new-group window.
class GroupsSubmenu : public WebSubmenu {
public:
    explicit GroupsSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;
};

// "recordingSpaces": the spaces of the page's working copy (container not owned; nothing at all
// while it is null), each titled "Storage unit" with its letter and marked broken while it has an
// unresolved problem; heading: the storage overview; entry: the space's window; add: the new-space
// dialog.
class StorageSubmenu : public WebSubmenu {
public:
    StorageSubmenu(dvrSharedObject<WebMenuItem> const& parent, RecordingSpaceContainer* container);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;

private:
    RecordingSpaceContainer* const m_recordingSpaceContainer;
};

// "systemconfiguration": the nine pages of the local administration tool, opened in a frame under
// "/webmin/".
class SystemConfigurationsSubmenu : public WebSubmenu {
public:
    explicit SystemConfigurationsSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
};
