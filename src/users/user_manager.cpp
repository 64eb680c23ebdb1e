// The registry of user accounts: the list, the administrator rules and the login check.
#include "users/user_manager.h"

#include "objects/setting_set.h"
#include "runtime/login_state.h"
#include "users/passwords.h"
#include "users/translated.h"
#include "users/user.h"

#include <algorithm>
#include <cstddef>
#include <utility>

dvrUserManager::dvrUserManager(dvrCore* core) : dvrAbstractUserManager(core)
{
}

dvrUserManager::~dvrUserManager()
{
    std::vector<dvrSharedObject<dvrUser>> released;
    {
        std::lock_guard lock(m_lock);
        released.swap(m_users);
        ++m_usersVersion;
    }
}

bool dvrUserManager::isAcceptedUser(dvrSharedObject<dvrUser const> const& user) const
{
    std::lock_guard lock(m_lock);
    return user && std::any_of(m_users.begin(), m_users.end(),
                               [&](dvrSharedObject<dvrUser> const& listed) { return listed == user; });
}

bool dvrUserManager::nextUserWillBeAdmin() const
{
    std::lock_guard lock(m_lock);
    return m_users.empty();
}

dvrSharedObject<dvrUser> dvrUserManager::getUserByLoginName(dvr::UString const& loginName, dvr::UString const& password,
                                                            ErrorCode& code)
{
    dvrSharedObject<dvrUser> const user = getUserByLoginName(loginName);
    if (!user) {
        code = LOGIN_NO_SUCH_USER;
        return {};
    }
    // Scrambling with the stored form as the salt reproduces it exactly for the right password.
    dvr::UString const stored = user->getPassword();
    if (encryptPassword(password, stored) != stored) {
        code = LOGIN_WRONG_PASSWORD;
        return {};
    }
    code = LOGIN_OK;
    return user;
}

dvrSharedObject<dvrUser> dvrUserManager::getUserByLoginName(dvr::UString const& loginName) const
{
    std::lock_guard lock(m_lock);
    auto const found = std::find_if(m_users.begin(), m_users.end(), [&](dvrSharedObject<dvrUser> const& user) {
        return user->getLoginName() == loginName;
    });
    return found == m_users.end() ? dvrSharedObject<dvrUser>() : *found;
}

dvrSharedObject<dvrUser> dvrUserManager::getUserById(dvr::UString const& id) const
{
    std::lock_guard lock(m_lock);
    std::size_t const position = m_names.find(m_users, m_usersVersion, id);
    return position == dvrNameIndex::npos ? dvrSharedObject<dvrUser>() : m_users[position];
}

std::vector<dvrSharedObject<dvrUser>> dvrUserManager::getUsers() const
{
    std::lock_guard lock(m_lock);
    return m_users;
}

dvrSharedObject<dvrUser> dvrUserManager::onAddUser(dvr::UString const& loginName, dvr::UString const& password,
                                                   boost::optional<dvr::UString> id)
{
    bool wasEmpty = false;
    dvrSharedObject<dvrUser> user;
    {
        std::lock_guard lock(m_lock);
        if (id && getUserById(*id))
            return {};
        // A new identity takes no login name that an account has: checked under the lock, so that two
        // pages adding one name at once make one account.
        if (!id && std::any_of(m_users.begin(), m_users.end(), [&](dvrSharedObject<dvrUser> const& other) {
                return other->getLoginName() == loginName;
            }))
            return {};
        user = dvrSharedObject<dvrUser>(new dvrUser(getCore()));
        user->parseId(id.value_or(dvr::UString()));
        user->setLoginName(loginName);
        user->setPassword(password);
        wasEmpty = m_users.empty();
        m_users.push_back(user);
        ++m_usersVersion;
        if (wasEmpty) {
            user->getSettingSet()->setSn(dvr::US("name"), dvr::users::translated("Administrator"));
            user->makeAdmin();
        }
    }
    if (wasEmpty)
        dvr::LoginState::s_globalPermissionChangeSignal.signal(nullptr);
    return user;
}

dvrSharedObject<dvrUser> dvrUserManager::onDelUser(dvr::UString const& id, dvr::UString& error)
{
    error = dvr::UString();
    dvrSharedObject<dvrUser> const target = getUserById(id);
    if (!target)
        return {};
    dvrSharedObject<dvrUser> removed;
    bool nowEmpty = false;
    {
        std::lock_guard lock(m_lock);
        if (m_users.size() >= 2 && target->isAdmin() && target->getName() == m_users.front()->getName()) {
            error = dvr::users::translated("Administrator account cannot be removed if other users exist!");
            return {};
        }
        std::size_t const position = m_names.find(m_users, m_usersVersion, id);
        if (position == dvrNameIndex::npos)
            return {};
        removed = m_users[position];
        m_users.erase(m_users.begin() + static_cast<std::ptrdiff_t>(position));
        ++m_usersVersion;
        nowEmpty = m_users.empty();
    }
    if (nowEmpty)
        dvr::LoginState::s_globalPermissionChangeSignal.signal(nullptr);
    return removed;
}
