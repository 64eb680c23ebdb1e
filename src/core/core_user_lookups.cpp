// The core's lookups of user accounts and permission groups.
#include "core/core_user_lookups.h"

#include "core/core.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

std::vector<dvrSharedObject<dvrUser>> dvrCoreUserLookups::getUsers() const
{
    dvrAbstractUserManager* const users = core.getUserManager();
    return users != nullptr ? users->getUsers() : std::vector<dvrSharedObject<dvrUser>>();
}

dvrSharedObject<dvrUser> dvrCoreUserLookups::getUserById(dvr::UString const& id) const
{
    dvrAbstractUserManager* const users = core.getUserManager();
    return users != nullptr ? users->getUserById(id) : dvrSharedObject<dvrUser>();
}

dvrSharedObject<dvrUser> dvrCoreUserLookups::getUserByLoginName(dvr::UString const& loginName) const
{
    dvrAbstractUserManager* const users = core.getUserManager();
    return users != nullptr ? users->getUserByLoginName(loginName) : dvrSharedObject<dvrUser>();
}

std::shared_ptr<dvrGroup> dvrCoreUserLookups::getGroup(dvr::UString const& name) const
{
    std::shared_ptr<dvrGroupManager> const groups = core.getGroupManager();
    return groups ? groups->group(name) : nullptr;
}

std::vector<std::shared_ptr<dvrGroup>> dvrCoreUserLookups::getGroups() const
{
    std::shared_ptr<dvrGroupManager> const groups = core.getGroupManager();
    return groups ? groups->groups() : std::vector<std::shared_ptr<dvrGroup>>();
}
