// The accepted connections that have sent nothing yet.
#include "server/waiting_connections.h"

#include "network/network.h"
#include "network/network_bsdsockets.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace {

// Gives -1 for a network that is not a BSD socket one. The callers build on that value:
// descriptors leaves such an entry out, isSilent calls it silent and takeReady closes it.
int descriptorOf(dvrNetwork& network)
{
    auto const* const socket = dynamic_cast<dvrNetwork_bsdsockets const*>(&network);
    return socket != nullptr ? socket->getSocketFD() : -1;
}

// No byte waits on the socket and the peer has not hung up.
bool isSilent(dvrNetwork& network)
{
    int const fd = descriptorOf(network);
    if (fd < 0)
        return true;
    // The peek leaves the byte in the socket for whoever reads the first line. A result of 0 means
    // the peer has closed its side, so it counts as not silent, as does an error other than
    // would-block.
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

bool isFrom(dvrWaitingConnections::Waiting const& waiting, std::string const* host)
{
    return host == nullptr || waiting.host == *host;
}

} // namespace

void dvrWaitingConnections::add(dvrSharedObject<dvrNetwork> network, std::string host, std::int64_t acceptedMs)
{
    // Appending is what keeps the list in accept order; oldest and closeOldest take the first
    // match as the earliest, so connections must be added in the order they were accepted.
    m_waiting.push_back(Waiting{std::move(network), std::move(host), acceptedMs});
}

std::size_t dvrWaitingConnections::countFrom(std::string const& host) const
{
    return static_cast<std::size_t>(std::count_if(m_waiting.begin(), m_waiting.end(),
                                                  [&](Waiting const& waiting) { return waiting.host == host; }));
}

bool dvrWaitingConnections::oldest(std::string const* host, std::int64_t& acceptedMs) const
{
    auto const found =
        std::find_if(m_waiting.begin(), m_waiting.end(), [&](Waiting const& waiting) { return isFrom(waiting, host); });
    if (found == m_waiting.end())
        return false;
    // Written only on a match; after false the caller's variable still holds its former value.
    acceptedMs = found->acceptedMs;
    return true;
}

bool dvrWaitingConnections::closeOldest(std::string const* host, bool silentOnly)
{
    auto const found = std::find_if(m_waiting.begin(), m_waiting.end(), [&](Waiting const& waiting) {
        return isFrom(waiting, host) && (!silentOnly || isSilent(*waiting.network));
    });
    if (found == m_waiting.end())
        return false;
    found->network->disconnect();
    m_waiting.erase(found);
    return true;
}

std::size_t dvrWaitingConnections::closeAcceptedBefore(std::int64_t cutoffMs)
{
    std::size_t closed = 0;
    // The boundary is inclusive: with a cutoff of 5000, an entry accepted at 5000 is closed and
    // one at 5001 stays. erase returns the next entry, so only the other branch steps forward.
    for (auto entry = m_waiting.begin(); entry != m_waiting.end();) {
        if (entry->acceptedMs <= cutoffMs) {
            entry->network->disconnect();
            entry = m_waiting.erase(entry);
            ++closed;
        } else {
            ++entry;
        }
    }
    return closed;
}

void dvrWaitingConnections::closeAll()
{
    for (Waiting& waiting : m_waiting)
        waiting.network->disconnect();
    m_waiting.clear();
}

void dvrWaitingConnections::descriptors(std::vector<int>& out) const
{
    for (Waiting const& waiting : m_waiting) {
        int const fd = descriptorOf(*waiting.network);
        if (fd >= 0)
            out.push_back(fd);
    }
}

std::vector<dvrWaitingConnections::Waiting> dvrWaitingConnections::takeReady()
{
    std::vector<pollfd> polled;
    polled.reserve(m_waiting.size());
    // Every entry gets a slot, even one with descriptor -1, so that polled[i] belongs to the i-th
    // entry. poll skips negative descriptors and leaves their revents at 0.
    for (Waiting const& waiting : m_waiting)
        polled.push_back(pollfd{descriptorOf(*waiting.network), POLLIN, 0});
    std::vector<Waiting> ready;
    if (polled.empty())
        return ready;
    int result = 0;
    do {
        result = ::poll(polled.data(), polled.size(), 0);
    } while (result < 0 && errno == EINTR);
    if (result <= 0)
        return ready;
    std::size_t index = 0;
    // index advances in the loop header, also after continue, while entry moves in the body by ++
    // or erase; that keeps both on the same connection when entries are removed.
    for (auto entry = m_waiting.begin(); entry != m_waiting.end(); ++index) {
        pollfd const& state = polled[index];
        bool keep = true;
        if (state.fd < 0 || (state.revents & (POLLERR | POLLNVAL)) != 0) {
            keep = false;
        } else if ((state.revents & (POLLIN | POLLHUP)) != 0) {
            // POLLIN is also reported at end of stream, so only the peek tells data from a
            // hang-up. A peer that sent bytes and then hung up is still handed out.
            char byte = 0;
            ssize_t const peeked = ::recv(state.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (peeked > 0) {
                ready.push_back(std::move(*entry));
                entry = m_waiting.erase(entry);
                continue;
            }
            // Hung up without a byte, or failed: nothing to serve.
            keep = peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        }
        if (keep) {
            ++entry;
        } else {
            entry->network->disconnect();
            entry = m_waiting.erase(entry);
        }
    }
    return ready;
}

void dvrWaitingConnections::hosts(std::vector<std::string>& out) const
{
    for (Waiting const& waiting : m_waiting)
        out.push_back(waiting.host);
}
