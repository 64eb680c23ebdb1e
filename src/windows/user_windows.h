// The user and group windows: AddUserWindow, UserSettingsWindow (one user), AddGroupWindow,
// GroupSettingsWindow (one permission group) and AddGroupMemberWindow.
#pragma once

#include "runtime/weak_shared_object.h"
#include "window/window.h"

#include <memory>
#include <mutex>
#include <vector>

class dvrGroup;
class dvrUser;
class WindowMultiChoice;
class WindowText;

// Each is made by the settings page or its menu on the page's thread and owned by the page that
// opens it; every handler that changes users or groups checks the login's right again when it runs.

// The dialog "adduserdialog" (400 x 300) that makes an account of a login name and a password typed
// twice. The first failed check shows in "errorText": an existing login name, a name shorter than 2
// bytes, one with a blank or a control character other than a tab, a password shorter than 4 bytes,
// two passwords that differ. A new account is logged ("Added user", from the web); the first account
// of the system also logs the browser in and refreshes the page. States "c_users".
class AddUserWindow : public Window {
public:
    AddUserWindow();
    ~AddUserWindow() override;

    AccessRights rightsRequired() const override;
    dvr::UString errorText() const;

private:
    void onSubmitted(wxEvent& event);

    WindowText* m_errorText = nullptr;
};

// Window id "usersettings": the user's settings in the settings editor and "Remove...", which asks
// first and removes the account through the user manager. Empty when the user is gone or the login may
// not change this account (an administrator's only for an administrator). Holds the user weakly;
// follows the user's display name in its title. States "c_users".
class UserSettingsWindow : public Window {
public:
    explicit UserSettingsWindow(dvrWeakSharedObject<dvrUser> const& user);
    ~UserSettingsWindow() override;

    AccessRights rightsRequired() const override;
    // The user; empty once it is gone.
    dvrSharedObject<dvrUser> user() const;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    void onRemoveClicked(wxEvent& event);
    void onRemoveConfirmed(wxEvent& event);

    dvrWeakSharedObject<dvrUser> const m_user;
};

// The dialog "addgroupdialog" (400 x 300) that makes a permission group of a typed name: refused when a
// group has that object name, when the name is too short or holds a blank (the group's own rule), or
// holds a control character other than a tab. States "c_groups".
class AddGroupWindow : public Window {
public:
    AddGroupWindow();
    ~AddGroupWindow() override;

    AccessRights rightsRequired() const override;
    dvr::UString errorText() const;

private:
    void onSubmitted(wxEvent& event);

    WindowText* m_errorText = nullptr;
};

// Window id "groupsettings": the group's settings in the settings editor with a "Members" tab in front
// (the members, "Add user..." and "Remove selected users") and "Remove...", which asks first. Holds the
// group weakly; follows its name and its members. Empty for an empty handle. States "c_groups".
class GroupSettingsWindow : public Window {
public:
    explicit GroupSettingsWindow(std::shared_ptr<dvrGroup> const& group);
    ~GroupSettingsWindow() override;

    AccessRights rightsRequired() const override;
    // The group; empty once it is gone.
    std::shared_ptr<dvrGroup> group() const { return m_group.lock(); }
    // The ticked members' object names, in the order they were ticked.
    std::vector<dvr::UString> selectedMembers() const;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    void onRemoveClicked(wxEvent& event);
    void onRemoveConfirmed(wxEvent& event);
    void onAddUserClicked(wxEvent& event);
    void onRemoveUserClicked(wxEvent& event);
    void onSelectedMembersChanged(wxEvent& event);
    void refreshTitle();
    void refreshMembers();

    std::weak_ptr<dvrGroup> const m_group;
    WindowMultiChoice* m_members = nullptr; // "groupmembersgrid", owned by the tree; null without tab
    mutable std::mutex m_selectionLock;
    std::vector<dvr::UString> m_selected; // guarded by m_selectionLock
};

// The dialog "addgroupmemberdialog" (350 x 360) that puts users in a group: it offers the users who are
// neither administrators nor members of any existing group, and OK adds the ticked ones. States
// "c_groups".
class AddGroupMemberWindow : public Window {
public:
    explicit AddGroupMemberWindow(std::shared_ptr<dvrGroup> const& group);
    ~AddGroupMemberWindow() override;

    AccessRights rightsRequired() const override;

private:
    void onSelectedUsersChanged(wxEvent& event);
    void onSubmitted(wxEvent& event);

    WindowMultiChoice* m_users = nullptr; // "addgroupmemberusers", owned by the tree
    std::vector<dvr::UString> m_chosen;   // page thread
    std::weak_ptr<dvrGroup> const m_group;
};
