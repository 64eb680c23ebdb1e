// The key grants of a server device.
#include "server/key_auth_manager.h"

#include <iterator>
#include <vector>

// Answers key logins from a map of connection to login name to grant. authorizeKey fills the map,
// getUser searches it across connections, and removeKeys and grantCount touch one connection's
// entry alone. getUser passes over a grant that lacks the key, so a later connection can still
// supply it. The methods lock the same non-recursive mutex, so none may call another while holding
// it.
dvrSharedObject<dvrUser> dvrDevice_server::KeyAuthManager::getUser(dvr::UString const& loginName,
                                                                   std::optional<std::string> const& key) const
{
    std::lock_guard guard(lock);
    for (auto const& [connection, grants] : authorisations) {
        auto const found = grants.find(loginName);
        if (found == grants.end())
            continue;
        if (!key || found->second.keys.count(*key) > 0)
            return found->second.user;
    }
    return {};
}

void dvrDevice_server::KeyAuthManager::authorizeKey(dvrServerThread* connection, std::string const& key,
                                                    dvrSharedObject<dvrUser> const& user, bool assignUser)
{
    if (!user)
        return;
    dvr::UString const loginName = user->getLoginName();
    std::lock_guard guard(lock);
    // Both subscripts create what is missing. A grant first made with assignUser false therefore
    // has an empty user until a later call assigns one.
    KeyGrant& grant = authorisations[connection][loginName];
    grant.keys.insert(key);
    if (assignUser)
        grant.user = user;
}

void dvrDevice_server::KeyAuthManager::removeKeys(dvrServerThread* connection,
                                                  std::optional<dvr::UString> const& loginName,
                                                  std::optional<std::string> const& key)
{
    // The users of removed grants are released after the lock is let go: a user's end notifies the
    // login states that hold it.
    std::vector<dvrSharedObject<dvrUser>> released;
    {
        std::lock_guard guard(lock);
        auto const entry = authorisations.find(connection);
        if (entry == authorisations.end())
            return;
        Grants& grants = entry->second;
        // With keys {A, B}, withdrawing A returns early and keeps the grant; withdrawing B then
        // empties the set and goes on to erase it.
        auto withdraw = [&](Grants::iterator grant) {
            if (key) {
                grant->second.keys.erase(*key);
                if (!grant->second.keys.empty())
                    return;
            }
            released.push_back(grant->second.user);
            grants.erase(grant);
        };
        if (loginName) {
            auto const grant = grants.find(*loginName);
            if (grant != grants.end())
                withdraw(grant);
        } else {
            for (auto grant = grants.begin(); grant != grants.end();) {
                // Taken before withdraw, which may erase the grant and so invalidate its iterator;
                // other iterators of a std::map stay valid.
                auto const next = std::next(grant);
                withdraw(grant);
                grant = next;
            }
        }
        if (grants.empty() || (!loginName && !key)) {
            for (auto& [name, grant] : grants)
                released.push_back(grant.user);
            // The map is keyed by address, so an entry left behind would pass to a later
            // connection made at the same address.
            authorisations.erase(entry);
        }
    }
}

std::size_t dvrDevice_server::KeyAuthManager::grantCount(dvrServerThread* connection) const
{
    std::lock_guard guard(lock);
    auto const entry = authorisations.find(connection);
    return entry == authorisations.end() ? 0 : entry->second.size();
}
