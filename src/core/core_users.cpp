// The core's side of user accounts and permission groups: the verbs "adduser", "deluser",
// "delusers", "addgroup" and "delgroup", and the lookups of accounts and groups.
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
    if (!core.hasUserModRights(target, false) || isProtectedAdministrator(core.getUsers(), *target))
        return false;
    core.removeChildren(*target);
    dvr::UString error; // the manager's reason is not reported by the verbs
    return core.getUserManager()->delUser(target->getName(), error);
}

} // namespace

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

bool dvrCore::delUser(dvrCommand const& command)
{
    return deleteUser(*this, getUserById(command.param[0]));
}

bool dvrCore::delUsers(dvrCommand const&)
{
    bool deleted = false;
    for (dvrSharedObject<dvrUser> const& user : getUsers())
        deleted = deleteUser(*this, user) || deleted;
    return deleted;
}

bool dvrCore::addGroup(dvrCommand const& command)
{
    std::shared_ptr<dvrGroupManager> const groups = groupManager;
    return groups && groups->addGroup(command.param[0]);
}

bool dvrCore::delGroup(dvrCommand const& command)
{
    std::shared_ptr<dvrGroupManager> const groups = groupManager;
    return groups && groups->delGroup(command.param[0]);
}

std::vector<dvrSharedObject<dvrUser>> dvrCore::getUsers() const
{
    return userManager != nullptr ? userManager->getUsers() : std::vector<dvrSharedObject<dvrUser>>();
}

dvrSharedObject<dvrUser> dvrCore::getUserById(dvr::UString const& id)
{
    return userManager != nullptr ? userManager->getUserById(id) : dvrSharedObject<dvrUser>();
}

dvrSharedObject<dvrUser const> dvrCore::getUserById(dvr::UString const& id) const
{
    return userManager != nullptr ? userManager->getUserById(id) : dvrSharedObject<dvrUser>();
}

dvrSharedObject<dvrUser> dvrCore::getUserByLoginName(dvr::UString const& loginName)
{
    return userManager != nullptr ? userManager->getUserByLoginName(loginName) : dvrSharedObject<dvrUser>();
}

dvrSharedObject<dvrUser const> dvrCore::getUserByLoginName(dvr::UString const& loginName) const
{
    return userManager != nullptr ? userManager->getUserByLoginName(loginName) : dvrSharedObject<dvrUser>();
}

std::shared_ptr<dvrGroup> dvrCore::getGroup(dvr::UString const& name) const
{
    std::shared_ptr<dvrGroupManager> const groups = groupManager;
    return groups ? groups->group(name) : nullptr;
}

std::vector<std::shared_ptr<dvrGroup>> dvrCore::getGroups() const
{
    std::shared_ptr<dvrGroupManager> const groups = groupManager;
    return groups ? groups->groups() : std::vector<std::shared_ptr<dvrGroup>>();
}
