// dvrAbstractUserManager: the operations and notifications of a registry of user accounts, and the
// adding, deleting and setting up of accounts built on its hooks.
#pragma once

#include "runtime/notifier.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <boost/optional/optional.hpp>

#include <functional>
#include <mutex>
#include <vector>

class dvrCore;
class dvrObject;
class dvrUser;

// DVR_NOTIFY_CHILD_ADDED data: the account that was added, valid during the notification.
class dvrObjectAdded : public dvrNotifyData {
public:
    explicit dvrObjectAdded(dvrObject* added) : object(added) {}
    dvrObject* object = nullptr;
};

// DVR_NOTIFY_CHILD_REMOVED data: the account that was deleted, kept alive by the handle.
class dvrUserDeleted : public dvrNotifyData {
public:
    explicit dvrUserDeleted(dvrSharedObject<dvrUser> deleted);
    ~dvrUserDeleted() override;
    dvrSharedObject<dvrUser> user;
};

// A registry of user accounts. addUser and delUser run the hooks of the concrete registry and notify
// observers: DVR_NOTIFY_CHILD_ADDED with dvrObjectAdded, DVR_NOTIFY_CHILD_REMOVED with
// dvrUserDeleted, synchronously on the calling thread, after the registry's lock is released.
//
// Deleting checks the calling thread's rights: the check given with setModificationCheck (the core's
// check whether the caller may change that user) must pass, and deleting an administrator needs an
// administrator logged in or the thread working for the system.
//
// Made by the core, which outlives it; any thread may call it.
class dvrAbstractUserManager : public dvrNotifier {
public:
    // Outcome of a login check.
    enum ErrorCode : int {
        LOGIN_OK = 0,             // the login name exists and the password is right
        LOGIN_NO_SUCH_USER = 1,   // no user has this login name
        LOGIN_WRONG_PASSWORD = 2, // the user exists and the password does not match
    };

    // What createNewUser sets up.
    enum NewUserType : int {
        NEW_USER_NORMAL = 0, // a member of the default group ("Users" is made when there is no group)
        NEW_USER_ADMIN = 1,  // an administrator without a group
    };

    // Whether the calling thread may change the target user.
    using ModificationCheck = std::function<bool(dvrUser const& target)>;

    explicit dvrAbstractUserManager(dvrCore* core);
    ~dvrAbstractUserManager() override;

    // Whether the handle refers to an account of this registry. True here.
    virtual bool isAcceptedUser(dvrSharedObject<dvrUser const> const& user) const;
    // The login check: the first user with that login name, when password is its password. code
    // tells what went wrong; the handle is empty then.
    virtual dvrSharedObject<dvrUser> getUserByLoginName(dvr::UString const& loginName, dvr::UString const& password,
                                                        ErrorCode& code) = 0;
    // The first user with that login name (byte for byte), or an empty handle.
    virtual dvrSharedObject<dvrUser> getUserByLoginName(dvr::UString const& loginName) const = 0;
    // The first user whose object name or legacy name is id, or an empty handle.
    virtual dvrSharedObject<dvrUser> getUserById(dvr::UString const& id) const = 0;
    // Every account in order. Empty here.
    virtual std::vector<dvrSharedObject<dvrUser>> getUsers() const;

    // Adds an account through onAddUser and notifies DVR_NOTIFY_CHILD_ADDED when one was added. An
    // empty handle means nothing was added.
    dvrSharedObject<dvrUser> addUser(dvr::UString const& loginName, dvr::UString const& password,
                                     boost::optional<dvr::UString> id);
    // Deletes the account with that id through onDelUser and notifies DVR_NOTIFY_CHILD_REMOVED. False
    // when nothing was deleted, with error holding the reason or empty (no such account).
    bool delUser(dvr::UString const& id, dvr::UString& error);
    // Adds an account with a new identity and sets it up by type; an empty handle when nothing was
    // added. An administrator is made only for a caller that is one (or works for the system), or as
    // the first account of an empty registry.
    dvrSharedObject<dvrUser> createNewUser(dvr::UString const& loginName, dvr::UString const& password,
                                           NewUserType type);

    // Sets the check that deleting runs on the target first; an empty function checks nothing.
    void setModificationCheck(ModificationCheck check);

protected:
    virtual dvrSharedObject<dvrUser> onAddUser(dvr::UString const& loginName, dvr::UString const& password,
                                               boost::optional<dvr::UString> id) = 0;
    virtual dvrSharedObject<dvrUser> onDelUser(dvr::UString const& id, dvr::UString& error) = 0;

    dvrCore* getCore() const { return m_core; }

private:
    // Whether the calling thread may delete target; error set when not.
    bool mayDelete(dvrUser const& target, dvr::UString& error) const;

    dvrCore* m_core = nullptr;      // not owned
    mutable std::mutex m_checkLock; // guards m_modificationCheck
    ModificationCheck m_modificationCheck;
};
