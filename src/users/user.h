// dvrUser: one user account, with its login name, scrambled password, permission group and
// administrator flag, and the answers to rights checks that end in it.
#pragma once

#include "objects/object.h"
#include "runtime/login_state.h"
#include "text/ustring.h"

#include <memory>

class dvrCommand;
class dvrCore;
class dvrGroup;

// A user account: a configurable object of type "user" whose settings are "loginname", "pass" (the
// password in its stored scrambled form, never the plain text), the hidden "name" (display name),
// "group" (the object name of the user's permission group) and "admin" (non-zero: administrator).
//
// Created and deleted by the user manager, which holds it through dvrSharedObject handles; login
// states hold it only weakly, so it dies with its last strong handle and then raises `destroyed`.
// An administrator may do everything; any other user may do what its group grants, and nothing
// without a group.
//
// Threads: any thread may use a user. Settings go through the setting set's own lock; the group is
// looked up afresh on every call, under the group manager's lock.
class dvrUser : public dvrObject, public dvr::LoginUser {
public:
    // The user belongs to core, which may be null (such a user never has a group).
    explicit dvrUser(dvrCore* core);
    // Tells observers the object goes, detaches them, raises `destroyed` and waits for its listeners.
    ~dvrUser() override;

    // "user".
    dvr::UString getType() const override;

    // The stored scrambled form from "pass"; never unscrambled here.
    dvr::UString getPassword() const;
    // Scrambles plain with a fresh salt and stores it silently in "pass" (no "set" command). plain
    // must be the password itself, not a stored form. False, with nothing stored and an error logged
    // (without the password), when a non-empty password cannot be scrambled.
    bool setPassword(dvr::UString const& plain);

    // Stores "loginname" through the command path.
    void setLoginName(dvr::UString const& name);
    dvr::UString getLoginName() const;

    // The default layout; empty, as this system's users have no "deflayout" setting.
    dvr::UString defaultLayout() const;

    // Stores 1 in "admin" silently. For the code that sets up accounts; console commands that change
    // "admin" go through handleCommand and its check.
    void makeAdmin();
    bool isAdmin() const;

    // True for an administrator; otherwise the group's answer; false without a group. right is a key
    // beginning "c_".
    bool canDo(dvr::UString const& right) const;
    // True for an administrator; otherwise whether the group gives access to the camera; false
    // without a group.
    bool hasRights(dvrObject const& camera) const;

    // The group named by "group", found through the core's group manager; null without a core, without
    // a group manager, or when no group has that name.
    virtual std::shared_ptr<dvrGroup> getGroup() const;

    // The login name, or "login (display name)" when the display name is set and differs from it.
    dvr::UString getLabel() const override;

    // Applies a "set" line addressed to this user:
    // - "int" lines go to the object's own handling. A change of "admin" is refused, with an error
    //   logged, unless the calling thread works for the system or an administrator is logged in on it.
    // - "pass" must come scrambled: a stored form (leading "}") is kept as it is, a legacy form
    //   (leading "]") is converted into a stored form, the empty text clears the password. A plain
    //   text, or a legacy form that does not read, is refused with an error that does not show it.
    // - "group": the previous group is told (it observes the change and announces its membership
    //   change), the value is stored, and the process-wide permission-change signal names this user.
    // - other "string" lines are stored silently; unknown identifiers are ignored.
    void handleCommand(dvrCommand const& command) override;

    // Whether object is this user or its group (a null object matches a user without a group).
    bool isAffectedByPermissionChangeOf(dvrObject const* object) const override;

    // The user logged in on state, or an empty handle.
    static dvrSharedObject<dvrUser> getLoggedIn(dvr::LoginState const& state);
    // Logs user in on state (an empty handle logs out).
    static void setLoggedIn(dvr::LoginState& state, dvrSharedObject<dvrUser> const& user);
    // Whether the calling thread may make or unmake administrators: it works for the system
    // (forceAdminMode) or an administrator is logged in on it.
    static bool callerIsAdministrator();
};
