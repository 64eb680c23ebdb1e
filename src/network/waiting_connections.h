// dvrWaitingConnections: accepted connections of a server that have sent nothing yet, held without a
// thread or task of their own until their first bytes arrive.
#pragma once

#include "runtime/shared_object.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class dvrNetwork;

// A connection costs its socket and these few bytes until the client sends something; then the
// server gives it its threads or its task. A client on its way to a login sends at once (its first
// line, its request head or its TLS greeting), so a crowd of connections that never send anything
// stays here, where closing one costs a close.
//
// Owned by a server, which guards it with a lock of its own. Changed only on the server's accepting
// thread (or after it has ended), which is what lets that thread wait on the descriptors without the
// lock. Sockets are plain: what is peeked at is the bytes as they came.
class dvrWaitingConnections {
public:
    struct Waiting {
        dvrSharedObject<dvrNetwork> network;
        std::string host;        // the peer's address, as the server's list shows it
        std::int64_t acceptedMs; // serverNowMs at accept
        bool partial = false;    // bytes are waiting, not yet up to the end mark
    };

    void add(dvrSharedObject<dvrNetwork> network, std::string host, std::int64_t acceptedMs);
    std::size_t size() const { return m_waiting.size(); }
    std::size_t countFrom(std::string const& host) const;
    // How long a connection may have sent nothing before it counts as silent (ms): the first bytes
    // of a client that writes at once may land just after the accept.
    static constexpr std::int64_t silentGraceMs = 100;

    // Of host's connections (all when host is null), closes the one least on its way to being
    // served (nowMs on the clock of the accept times): first one silent past its grace, then one
    // with part of its request waiting (the fewest bytes first: a client sending slowly), then one
    // too young to count as silent; among equals the one accepted first. With ready, then also one
    // whose request waits whole, to be handed on at the next pass. False when there is none.
    bool closeLeastLikely(std::string const* host, std::int64_t nowMs, bool ready);
    // Closes those accepted at cutoffMs or earlier; the count closed.
    std::size_t closeAcceptedBefore(std::int64_t cutoffMs);
    void closeAll();

    // The descriptors to wait on for data: not those with part of their request waiting, which
    // would be readable at once (the next pass looks at them again).
    void descriptors(std::vector<int>& out) const;
    // Takes out those with data to read, in accept order; closes those whose peer hung up without
    // sending anything. With end marks, a connection is ready only once the bytes waiting hold one
    // of them (a request head's blank line) or peekLimit bytes: one whose client sends slowly stays
    // here, where it costs nothing, until then or its deadline. Does not wait.
    std::vector<Waiting> takeReady(std::vector<std::string> const& endMarks = {}, std::size_t peekLimit = 0);
    // The hosts, in accept order.
    void hosts(std::vector<std::string>& out) const;

private:
    void close(std::list<Waiting>::iterator entry);

    std::list<Waiting> m_waiting; // in accept order
};
