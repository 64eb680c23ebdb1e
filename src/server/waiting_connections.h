// dvrWaitingConnections: accepted recorder protocol connections that have sent nothing yet, held
// without a thread of their own until their first bytes arrive.
#pragma once

#include "runtime/shared_object.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class dvrNetwork;

// A connection costs its socket and these few bytes until the client sends something; then the
// server gives it its threads. A client on its way to a login sends its first line at once, so a
// crowd of connections that never send anything stays here, where closing one costs a close.
//
// Owned by the server device, guarded by its connection lock. Changed only on the accepter's thread
// (or after it has ended), which is what lets the accepter wait on the descriptors without the lock.
class dvrWaitingConnections {
public:
    struct Waiting {
        dvrSharedObject<dvrNetwork> network;
        std::string host;        // the peer's address, as the server's list shows it
        std::int64_t acceptedMs; // serverNowMs at accept
    };

    void add(dvrSharedObject<dvrNetwork> network, std::string host, std::int64_t acceptedMs);
    std::size_t size() const { return m_waiting.size(); }
    std::size_t countFrom(std::string const& host) const;
    // The accept time of the connection accepted first (of host, or of all when host is null);
    // false when there is none.
    bool oldest(std::string const* host, std::int64_t& acceptedMs) const;
    // Closes the connection accepted first (of host, or of all when host is null); false when none.
    // With silentOnly, the first of those that have no bytes waiting either: one whose first line
    // has arrived since the last pass is on its way to a login.
    bool closeOldest(std::string const* host, bool silentOnly = false);
    // Closes those accepted at cutoffMs or earlier; the count closed.
    std::size_t closeAcceptedBefore(std::int64_t cutoffMs);
    void closeAll();

    // The descriptors to wait on for data.
    void descriptors(std::vector<int>& out) const;
    // Takes out those with data to read, in accept order; closes those whose peer hung up without
    // sending anything. Does not wait.
    std::vector<Waiting> takeReady();
    // The hosts, in accept order.
    void hosts(std::vector<std::string>& out) const;

private:
    std::list<Waiting> m_waiting; // in accept order
};
