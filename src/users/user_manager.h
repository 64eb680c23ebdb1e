// dvrUserManager: the registry of user accounts, with the administrator rules and the login check.
#pragma once

#include "objects/name_index.h"
#include "users/abstract_user_manager.h"

#include <cstdint>
#include <mutex>
#include <vector>

// The accounts in order of addition. The account added to an empty registry becomes the administrator,
// labelled "Administrator"; the first account cannot be deleted while it is an administrator and other
// accounts exist. Login names need not be unique: lookups take the first match. Moving between empty
// and not empty raises the process-wide permission-change signal with no object.
//
// Made by the core with itself (not owned); also connects the password scrambling to the object model.
// Any thread may call it; a re-entrant lock guards the list and is released before observers and
// signals run.
class dvrUserManager : public dvrAbstractUserManager {
public:
    explicit dvrUserManager(dvrCore* core);
    // Releases every account handle, then the notifier detaches its observers.
    ~dvrUserManager() override;

    // Whether the handle refers to the very object of a listed account (not just the same name).
    bool isAcceptedUser(dvrSharedObject<dvrUser const> const& user) const override;
    // True when the registry is empty.
    bool nextUserWillBeAdmin() const;

    dvrSharedObject<dvrUser> getUserByLoginName(dvr::UString const& loginName, dvr::UString const& password,
                                                ErrorCode& code) override;
    dvrSharedObject<dvrUser> getUserByLoginName(dvr::UString const& loginName) const override;
    dvrSharedObject<dvrUser> getUserById(dvr::UString const& id) const override;
    std::vector<dvrSharedObject<dvrUser>> getUsers() const override;

protected:
    dvrSharedObject<dvrUser> onAddUser(dvr::UString const& loginName, dvr::UString const& password,
                                       boost::optional<dvr::UString> id) override;
    dvrSharedObject<dvrUser> onDelUser(dvr::UString const& id, dvr::UString& error) override;

private:
    mutable std::recursive_mutex m_lock; // guards m_users
    std::vector<dvrSharedObject<dvrUser>> m_users;
    std::uint64_t m_usersVersion = 0; // one more for every change of m_users, for the name index
    dvrNameIndex m_names;
};
