// dvrCoreUserLookups: the lookups of user accounts and permission groups among the core's managers.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <memory>
#include <vector>

class dvrCore;
class dvrGroup;
class dvrUser;

// The account and group lookups of the core (dvrCore), which owns them. They hold no state and take
// no lock of their own: the user manager and the group manager answer at the moment of the call,
// under their own locks, so any thread may ask. Without a manager (during the core's construction and
// destruction) they answer empty results; so they do when nothing answers.
class dvrCoreUserLookups {
public:
    explicit dvrCoreUserLookups(dvrCore const& core) : core(core) {}

    // Copies of the account handles, in list order.
    std::vector<dvrSharedObject<dvrUser>> getUsers() const;
    dvrSharedObject<dvrUser> getUserById(dvr::UString const& id) const;
    // The first account whose login name equals the text byte for byte.
    dvrSharedObject<dvrUser> getUserByLoginName(dvr::UString const& loginName) const;
    // The group of that object name.
    std::shared_ptr<dvrGroup> getGroup(dvr::UString const& name) const;
    std::vector<std::shared_ptr<dvrGroup>> getGroups() const;

private:
    dvrCore const& core;
};
