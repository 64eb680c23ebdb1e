// The core's side of user accounts and permission groups: the verbs "adduser", "deluser",
// "delusers", "addgroup" and "delgroup", and the forwarding of the account lookups.
#include "core/core.h"

#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

namespace {

// Whether the user manager would keep this account: the first account of the list while it is an
// administrator and other accounts exist.
bool isProtectedAdministrator(std::vector<dvrSharedObject<dvrUser>> const& users, dvrUser const& target)
{
    return users.size() >= 2 && target.isAdmin() && users.front().operator->() == &target;
}

// Deletes the account when the current login may and the manager will; only then are its
// descendant objects taken out of the object list, so a refused deletion loses nothing.
bool deleteUser(dvrCore& core, dvrSharedObject<dvrUser> const& target)
{
    if (!target || core.getUserManager() == nullptr)
        return false;
    if (!core.hasUserModRights(target, false) || isProtectedAdministrator(core.users().getUsers(), *target))
        return false;
    core.removeChildren(*target);
    dvr::UString error; // the manager's reason is not reported by the verbs
    return core.getUserManager()->delUser(target->getName(), error);
}

} // namespace

// "adduser <id> [password]": the user manager's account of that id, created when none answers (the
// id is also its first login name; the first account of an empty list is the administrator). True
// when an account of that id exists afterwards.
bool dvrCore::addUser(dvrCommand const& command)
{
    if (userManager == nullptr)
        return false;
    dvr::UString const& id = command.param[0];
    dvr::UString const password = command.params >= 2 ? command.param[1] : dvr::UString();
    // An id that already names an account adds nothing: the user manager keeps that account as it
    // is, answers an empty handle and announces nothing.
    return static_cast<bool>(userManager->addUser(id, password, id));
}

// "deluser <id>": deletes the account when the calling thread's login may change it
// (hasUserModRights) and the user manager agrees (it keeps the first account while it is an
// administrator and others exist). Only then are the account's descendant objects taken out of
// the object list. True when the account was deleted.
bool dvrCore::delUser(dvrCommand const& command)
{
    return deleteUser(*this, userLookups.getUserById(command.param[0]));
}

// "delusers": "deluser" for every account in list order; true when any was deleted.
bool dvrCore::delUsers(dvrCommand const&)
{
    bool deleted = false;
    for (dvrSharedObject<dvrUser> const& user : userLookups.getUsers())
        deleted = deleteUser(*this, user) || deleted;
    return deleted;
}

// "addgroup <id>": a new permission group of that id (the default group when "defaultgroup" names
// it); false when a group answers to the id already.
bool dvrCore::addGroup(dvrCommand const& command)
{
    std::shared_ptr<dvrGroupManager> const groups = groupManager;
    return groups && groups->addGroup(command.param[0]);
}

// "delgroup <name>": deletes the group of that object name; false when there is none.
bool dvrCore::delGroup(dvrCommand const& command)
{
    std::shared_ptr<dvrGroupManager> const groups = groupManager;
    return groups && groups->delGroup(command.param[0]);
}

