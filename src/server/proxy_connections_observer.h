// The "observeproxyconnections" request: the links of this recorder to other recorders, offered to a
// client as connections it may open itself, with key access set up for it on each remote recorder.
#pragma once

#include "server/server_request.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class dvrSettingSet;

// "observeproxyconnections <parameter string>" with "pubkey", the client's public key (PEM). Every
// client device of this recorder (a link to a remote recorder) is one forwarded connection, while the
// server device's "allowconnectionforwarding" is on. For a link that is connected to a recorder
// offering key logins, the request grants the client's key there ("manageauthkeys" over the link) to a
// key-only user whose rights copy the group of the user logged in here, and keeps those rights current.
//
// Each run reports the connections whose state changed since the previous run: a parameter string
// with "connections", one value per connection, each itself a parameter string with "id" (a random
// UUID of the connection), "connected" ("1" once the remote user exists) and, when connected,
// "settings": the link's saved, non-secret settings with "username" replaced by the remote user's
// login name (never a password). A run with no change answers an empty response.
//
// Threads: made on the connection's receiver thread; runs on scheduler workers one at a time; setting
// notifications arrive on any thread and only mark a connection for the next run, which does the
// work; replies of the remote recorders arrive on the links' client threads. Lock order: the
// connections lock, a connection's sending lock, a connection's own lock, the changed-set lock. No
// lock of a connection is held while it calls into its client device, except the sending lock,
// which the device's client thread takes only without any of the device's locks.
class dvrServerRequest_observeProxyConnections : public dvrServerRequest {
public:
    class ForwardedConnection;

    dvrServerRequest_observeProxyConnections(dvrServerThread* connection, std::string const& text);
    // Withdraws the client's key from every remote recorder that granted it.
    ~dvrServerRequest_observeProxyConnections() override;

    void process() override;

private:
    friend class ForwardedConnection;

    // Makes a forwarded connection for every client device that has none yet.
    void adoptNewLinks();
    // Records that the connection's state changed; the changed-set lock is taken here.
    void markChanged(ForwardedConnection* connection);
    dvrSettingSet* serverSettings() const;

    std::string m_publicKey; // PEM text as the client sent it; empty: no key access

    std::mutex m_connectionsLock;
    std::map<ForwardedConnection*, std::unique_ptr<ForwardedConnection>> m_connections; // guarded by it

    std::mutex m_changedLock;
    std::set<ForwardedConnection*> m_changed; // guarded by it
};
