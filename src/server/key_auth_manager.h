// dvrDevice_server::KeyAuthManager: the public keys that administrators' connections granted for key
// logins on one server device, held in memory only.
#pragma once

#include "runtime/shared_object.h"
#include "server/device_server.h"
#include "text/ustring.h"
#include "users/user.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class dvrServerThread;

// The grants of one server device: per granting connection, per login name, the key texts (public
// keys in their X.509 PEM form, so equal keys have equal texts) and the user a key login becomes.
// Nothing is stored; a connection's grants end with it (its destructor calls removeKeys with
// neither a name nor a key).
//
// Owned by the server device. Threads: request tasks of any connection and connection destructors;
// every operation holds the one lock for its whole run and calls nothing outside the registry.
class dvrDevice_server::KeyAuthManager {
public:
    struct KeyGrant {
        dvrSharedObject<dvrUser> user; // may be empty: the key then grants nothing
        std::set<std::string> keys;
    };

    // The user of the first granting connection (in the registry's fixed order by connection
    // identity) that has a grant for loginName holding key (any grant of that name when key is none).
    // That grant's user, even when empty; an empty handle when no grant matches.
    dvrSharedObject<dvrUser> getUser(dvr::UString const& loginName, std::optional<std::string> const& key) const;

    // Adds key to the connection's grant for the user's login name (made when missing); with
    // assignUser the grant's user becomes user. Nothing for an empty user.
    void authorizeKey(dvrServerThread* connection, std::string const& key, dvrSharedObject<dvrUser> const& user,
                      bool assignUser);

    // Withdraws grants of the connection only: of loginName when given (else of every name), the one
    // key when given (a grant goes with its last key), else the whole grant. The connection's entry
    // goes when it has no grant left, or when neither a name nor a key was given.
    void removeKeys(dvrServerThread* connection, std::optional<dvr::UString> const& loginName,
                    std::optional<std::string> const& key);

    // The number of grants the connection holds (for the device's status and the tests).
    std::size_t grantCount(dvrServerThread* connection) const;

private:
    struct NameOrder {
        bool operator()(dvr::UString const& a, dvr::UString const& b) const { return a.getUTF8() < b.getUTF8(); }
    };
    using Grants = std::map<dvr::UString, KeyGrant, NameOrder>;

    mutable std::mutex lock;
    std::map<dvrServerThread*, Grants> authorisations; // guarded by lock
};
