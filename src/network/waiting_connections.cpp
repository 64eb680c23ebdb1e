// The accepted connections that have sent nothing yet.
#include "network/waiting_connections.h"

#include "network/network.h"
#include "network/network_bsdsockets.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace {

int descriptorOf(dvrNetwork& network)
{
    auto const* const socket = dynamic_cast<dvrNetwork_bsdsockets const*>(&network);
    return socket != nullptr ? socket->getSocketFD() : -1;
}

// The bytes waiting to be read on the socket; 0 when it cannot tell.
std::size_t bytesWaiting(dvrNetwork& network)
{
    int const fd = descriptorOf(network);
    int bytes = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &bytes) != 0 || bytes < 0)
        return 0;
    return static_cast<std::size_t>(bytes);
}

bool isFrom(dvrWaitingConnections::Waiting const& waiting, std::string const* host)
{
    return host == nullptr || waiting.host == *host;
}

} // namespace

void dvrWaitingConnections::add(dvrSharedObject<dvrNetwork> network, std::string host, std::int64_t acceptedMs)
{
    m_waiting.push_back(Waiting{std::move(network), std::move(host), acceptedMs, false});
}

std::size_t dvrWaitingConnections::countFrom(std::string const& host) const
{
    return static_cast<std::size_t>(std::count_if(m_waiting.begin(), m_waiting.end(),
                                                  [&](Waiting const& waiting) { return waiting.host == host; }));
}

void dvrWaitingConnections::close(std::list<Waiting>::iterator entry)
{
    entry->network->disconnect();
    m_waiting.erase(entry);
}

bool dvrWaitingConnections::closeLeastLikely(std::string const* host, std::int64_t nowMs, bool ready)
{
    // Ranked by (class, bytes waiting); the first of equals in accept order.
    enum Class { SilentPastGrace, Partial, SilentYoung, Ready };
    auto least = m_waiting.end();
    std::pair<Class, std::size_t> leastRank{};
    for (auto entry = m_waiting.begin(); entry != m_waiting.end(); ++entry) {
        if (!isFrom(*entry, host))
            continue;
        std::size_t const bytes = bytesWaiting(*entry->network);
        Class const kind = bytes == 0 ? (nowMs - entry->acceptedMs >= silentGraceMs ? SilentPastGrace : SilentYoung)
                                      : (entry->partial ? Partial : Ready);
        if (kind == Ready && !ready)
            continue;
        std::pair<Class, std::size_t> const rank{kind, bytes};
        if (least == m_waiting.end() || rank < leastRank) {
            least = entry;
            leastRank = rank;
        }
    }
    if (least == m_waiting.end())
        return false;
    close(least);
    return true;
}

std::size_t dvrWaitingConnections::closeAcceptedBefore(std::int64_t cutoffMs)
{
    std::size_t closed = 0;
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
        if (fd >= 0 && !waiting.partial)
            out.push_back(fd);
    }
}

std::vector<dvrWaitingConnections::Waiting> dvrWaitingConnections::takeReady(std::vector<std::string> const& endMarks,
                                                                             std::size_t peekLimit)
{
    std::vector<pollfd> polled;
    polled.reserve(m_waiting.size());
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
    for (auto entry = m_waiting.begin(); entry != m_waiting.end(); ++index) {
        pollfd const& state = polled[index];
        bool keep = true;
        if (state.fd < 0 || (state.revents & (POLLERR | POLLNVAL)) != 0) {
            keep = false;
        } else if ((state.revents & (POLLIN | POLLHUP)) != 0) {
            std::string bytes(endMarks.empty() ? 1 : std::max<std::size_t>(peekLimit, 1), '\0');
            ssize_t const peeked = ::recv(state.fd, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
            if (peeked > 0) {
                bytes.resize(static_cast<std::size_t>(peeked));
                bool const whole = endMarks.empty() || bytes.size() >= peekLimit ||
                                   std::any_of(endMarks.begin(), endMarks.end(), [&](std::string const& mark) {
                                       return bytes.find(mark) != std::string::npos;
                                   });
                if (whole) {
                    ready.push_back(std::move(*entry));
                    entry = m_waiting.erase(entry);
                } else {
                    entry->partial = true;
                    ++entry;
                }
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
