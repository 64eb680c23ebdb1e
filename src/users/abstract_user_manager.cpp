// The registry operations shared by every user manager: adding, deleting with its rights checks,
// and setting up new accounts.
#include "users/abstract_user_manager.h"

#include "users/directory.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/translated.h"
#include "users/user.h"

#include <wx/log.h>

#include <utility>

// Wraps the hooks of a concrete registry, onAddUser and onDelUser, in rights checks and
// notifications. Adding runs the hook and then announces the account; deleting looks the target
// up, asks mayDelete, runs the hook and announces the removal. createNewUser builds on addUser, so
// observers hear of an account before it is made an administrator or joins a group. The
// modification check is guarded by its own mutex.
dvrUserDeleted::dvrUserDeleted(dvrSharedObject<dvrUser> deleted) : user(std::move(deleted))
{
}

dvrUserDeleted::~dvrUserDeleted() = default;

dvrAbstractUserManager::dvrAbstractUserManager(dvrCore* core) : m_core(core)
{
}

dvrAbstractUserManager::~dvrAbstractUserManager() = default;

bool dvrAbstractUserManager::isAcceptedUser(dvrSharedObject<dvrUser const> const&) const
{
    return true;
}

std::vector<dvrSharedObject<dvrUser>> dvrAbstractUserManager::getUsers() const
{
    return {};
}

dvrSharedObject<dvrUser> dvrAbstractUserManager::addUser(dvr::UString const& loginName, dvr::UString const& password,
                                                         boost::optional<dvr::UString> id)
{
    dvrSharedObject<dvrUser> const user = onAddUser(loginName, password, std::move(id));
    if (user) {
        dvrObjectAdded added(user.operator->());
        notify(DVR_NOTIFY_CHILD_ADDED, &added);
    }
    return user;
}

bool dvrAbstractUserManager::delUser(dvr::UString const& id, dvr::UString& error)
{
    error = dvr::UString();
    if (dvrSharedObject<dvrUser> const target = getUserById(id)) {
        if (!mayDelete(*target, error))
            return false;
    }
    dvrSharedObject<dvrUser> const user = onDelUser(id, error);
    if (!user)
        return false;
    // The event holds its own handle, so observers can still read the account after the hook has
    // removed it.
    dvrUserDeleted deleted(user);
    notify(DVR_NOTIFY_CHILD_REMOVED, &deleted);
    return true;
}

bool dvrAbstractUserManager::mayDelete(dvrUser const& target, dvr::UString& error) const
{
    ModificationCheck check;
    {
        // The check is copied under the lock and run after its release. Run inside, a check that
        // called setModificationCheck would block on this non-recursive mutex.
        std::lock_guard lock(m_checkLock);
        check = m_modificationCheck;
    }
    if (check && !check(target)) {
        error = dvr::users::translated("You are not allowed to change this user.");
        return false;
    }
    // This rule holds even when no check is set or the check has passed.
    if (target.isAdmin() && !dvrUser::callerIsAdministrator()) {
        error = dvr::users::translated("Only an administrator can remove an administrator account.");
        return false;
    }
    return true;
}

dvrSharedObject<dvrUser> dvrAbstractUserManager::createNewUser(dvr::UString const& loginName,
                                                               dvr::UString const& password, NewUserType type)
{
    // With no accounts yet, any caller may add an administrator; from the first account on, only
    // an administrator may. The test relies on the registry overriding getUsers, as the version in
    // this class returns an empty list.
    if (type == NEW_USER_ADMIN && !dvrUser::callerIsAdministrator() && !getUsers().empty()) {
        wxLogError("User %s was not added: only an administrator may add administrators.", loginName.getWX());
        return {};
    }
    dvrSharedObject<dvrUser> const user = addUser(loginName, password, dvr::UString());
    if (!user)
        return user;
    if (type == NEW_USER_ADMIN) {
        user->makeAdmin();
        return user;
    }
    if (user->isAdmin())
        return user;
    std::shared_ptr<dvrGroupManager> const groups = dvr::directory().groupManagerOf(m_core);
    if (!groups)
        return user;
    // There are three outcomes: a default group takes the user; groups without a default leave the
    // user in none; no groups at all creates one and sets it as the default, ready for the next
    // normal account.
    if (std::shared_ptr<dvrGroup> const group = groups->getDefaultGroup()) {
        group->addMember(user);
    } else if (groups->groups().empty()) {
        std::shared_ptr<dvrGroup> const created = groups->createGroup(dvr::users::translated("Users"));
        groups->setDefaultGroup(created->getName());
        created->addMember(user);
    }
    return user;
}

void dvrAbstractUserManager::setModificationCheck(ModificationCheck check)
{
    // A deletion that has already copied the previous check finishes with that one.
    std::lock_guard lock(m_checkLock);
    m_modificationCheck = std::move(check);
}
