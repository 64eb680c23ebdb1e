// The user and group windows: AddUserWindow, UserSettingsWindow (one user), AddGroupWindow and
// GroupSettingsWindow (one permission group).
//
// FIXME: least forms: each window carries its id, title and right with one line saying what it is
// for (and the user or group it edits); the user windows give them their forms.
#pragma once

#include "runtime/weak_shared_object.h"
#include "window/window.h"

#include <memory>

class dvrGroup;
class dvrUser;

// Each is made by the settings page or its menu on the page's thread and owned by the page that
// opens it.

// States "c_users".
class AddUserWindow : public Window {
public:
    AddUserWindow();
    ~AddUserWindow() override;

    AccessRights rightsRequired() const override;
};

// Window id "usersettings"; holds the user weakly. States "c_users".
class UserSettingsWindow : public Window {
public:
    explicit UserSettingsWindow(dvrWeakSharedObject<dvrUser> const& user);
    ~UserSettingsWindow() override;

    AccessRights rightsRequired() const override;
    // The user; empty once it is gone.
    dvrSharedObject<dvrUser> user() const;

private:
    dvrWeakSharedObject<dvrUser> const m_user;
};

// States "c_groups".
class AddGroupWindow : public Window {
public:
    AddGroupWindow();
    ~AddGroupWindow() override;

    AccessRights rightsRequired() const override;
};

// States "c_groups"; the group may be empty.
class GroupSettingsWindow : public Window {
public:
    explicit GroupSettingsWindow(std::shared_ptr<dvrGroup> const& group);
    ~GroupSettingsWindow() override;

    AccessRights rightsRequired() const override;
    std::shared_ptr<dvrGroup> const& group() const { return m_group; }

private:
    std::shared_ptr<dvrGroup> const m_group;
};
