// The shared UDP endpoints of the LAN search.
#include "network/lan_broadcaster.h"

#include "network/search_proof.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Keeps one broadcaster per pair of ports in a process-wide table, each with a socket for sending
// and one for listening. create finds or makes the entry, stores message and address, then opens
// the sockets; after that broadcastNow sends the stored message and receive reads one datagram,
// which it either hands back or answers. Locks are taken in one order, the table's first and then
// the broadcaster's. closeSockets takes no lock itself: init calls it with the broadcaster's lock
// held, the destructor without.
constexpr std::size_t datagramLimit = 256;

struct Instances {
    std::mutex lock;
    std::map<std::uint32_t, std::unique_ptr<dvrLANBroadcaster>> table;
};

// The static local is built once, on first use, even when several threads arrive together; its
// destruction at process exit deletes the broadcasters and so closes their sockets.
Instances& instances()
{
    static Instances s_instances;
    return s_instances;
}

bool validPort(int port)
{
    return port >= 0 && port <= 65535;
}

// The port must be within 0 to 65535, or the cast would cut it; create has checked both ports
// before a broadcaster exists.
sockaddr_in ipv4Address(in_addr address, int port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<std::uint16_t>(port));
    socketAddress.sin_addr = address;
    return socketAddress;
}

// Copies at most the array's size - 1 bytes of text, up to its first zero byte, and terminates.
template <std::size_t N> void copyText(std::array<char, N>& to, char const* text, std::size_t length)
{
    // The zero fill also supplies the terminator, since at most N - 1 bytes are copied over it.
    to.fill('\0');
    std::size_t const kept = ::strnlen(text, std::min(length, N - 1));
    std::memcpy(to.data(), text, kept);
}

} // namespace

dvrLANBroadcaster* dvrLANBroadcaster::create(int destinationPort, int listenPort, std::string const& broadcastAddress,
                                             char const* message, int length)
{
    if (!validPort(destinationPort) || !validPort(listenPort))
        return nullptr;
    Instances& all = instances();
    // Held until the sockets are open, so two threads asking for the same pair cannot both make a
    // broadcaster for it.
    std::lock_guard lock(all.lock);
    // Destination port in the upper 16 bits, listen port in the lower: 9191 and 9192 give
    // 0x23E723E8, the swapped pair 0x23E823E7, so the two directions are separate entries.
    auto const key = (static_cast<std::uint32_t>(destinationPort) << 16) | static_cast<std::uint32_t>(listenPort);
    // The lookup itself inserts an empty entry for a new pair, which is why a failed first init
    // has to erase it again.
    std::unique_ptr<dvrLANBroadcaster>& entry = all.table[key];
    bool const created = !entry;
    if (created)
        entry.reset(new dvrLANBroadcaster(destinationPort, listenPort));
    entry->setMessage(message, length < 0 ? 0u : static_cast<unsigned>(length));
    entry->setBroadcastAddress(dvr::UString::fromUTF8(broadcastAddress));
    if (!entry->init()) {
        // A broadcaster handed out before may still be in use elsewhere: it stays, without sockets,
        // until a later create opens them again. Only a new one goes.
        if (created)
            all.table.erase(key);
        return nullptr;
    }
    return entry.get();
}

dvrLANBroadcaster* dvrLANBroadcaster::create(int destinationPort, int listenPort, std::string const& broadcastAddress,
                                             std::string const& message)
{
    return create(destinationPort, listenPort, broadcastAddress, message.data(), static_cast<int>(message.size()));
}

dvrLANBroadcaster::dvrLANBroadcaster(int destinationPort, int listenPort)
    : m_destinationPort(destinationPort), m_listenPort(listenPort)
{
}

dvrLANBroadcaster::~dvrLANBroadcaster()
{
    closeSockets();
}

void dvrLANBroadcaster::setMessage(char const* message, unsigned length)
{
    std::lock_guard lock(m_lock);
    m_message.fill('\0');
    // One byte stays free for the terminator that getMessage relies on. The length is not
    // shortened at a zero byte: "ab", zero, "cd" with length 5 is kept as "ab" and three zero
    // bytes, and all 5 are sent.
    m_messageLength = std::min<unsigned>(length, m_message.size() - 1);
    if (message != nullptr)
        std::memcpy(m_message.data(), message, ::strnlen(message, m_messageLength));
}

std::string dvrLANBroadcaster::getMessage() const
{
    std::lock_guard lock(m_lock);
    return m_message.data();
}

int dvrLANBroadcaster::getMessageLen() const
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_messageLength);
}

void dvrLANBroadcaster::setBroadcastAddress(dvr::UString const& address)
{
    std::lock_guard lock(m_lock);
    m_broadcastAddress = address;
}

bool dvrLANBroadcaster::broadcastNow()
{
    return doBroadcast();
}

bool dvrLANBroadcaster::init()
{
    std::lock_guard lock(m_lock);
    // The old listen socket must go first, otherwise it would still hold the port and the bind
    // below would fail.
    closeSockets();
    m_sendSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    // Non-blocking because receive reads while holding the lock; a waiting read would stall the
    // other operations.
    m_receiveSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (m_sendSocket < 0 || m_receiveSocket < 0) {
        closeSockets();
        return false;
    }
    int const on = 1;
    sockaddr_in const any = ipv4Address(in_addr{htonl(INADDR_ANY)}, m_listenPort);
    // Without SO_BROADCAST the system refuses to send to a broadcast address.
    if (::setsockopt(m_sendSocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0 ||
        ::bind(m_receiveSocket, reinterpret_cast<sockaddr const*>(&any), sizeof(any)) != 0) {
        closeSockets();
        return false;
    }
    return true;
}

bool dvrLANBroadcaster::doBroadcast()
{
    std::lock_guard lock(m_lock);
    if (m_sendSocket < 0)
        return false;
    in_addr destination{htonl(INADDR_BROADCAST)};
    std::string const& text = m_broadcastAddress.getUTF8();
    // A text that is no address must not fall back to the all-ones address: it would broadcast
    // where the caller asked for one network only.
    if (!text.empty() && ::inet_pton(AF_INET, text.c_str(), &destination) != 1)
        return false;
    sockaddr_in const to = ipv4Address(destination, m_destinationPort);
    ::sendto(m_sendSocket, m_message.data(), m_messageLength, MSG_NOSIGNAL, reinterpret_cast<sockaddr const*>(&to),
             sizeof(to));
    return true;
}

std::optional<dvrLANReply> dvrLANBroadcaster::receive(bool serve)
{
    std::lock_guard lock(m_lock);
    if (m_receiveSocket < 0)
        return std::nullopt;
    // recvfrom fills at most 256 bytes, so the extra last byte stays zero; what a longer datagram
    // holds beyond that is discarded.
    std::array<char, datagramLimit + 1> buffer{};
    sockaddr_in sender{};
    socklen_t senderLength = sizeof(sender);
    ssize_t const count = ::recvfrom(m_receiveSocket, buffer.data(), datagramLimit, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&sender), &senderLength);
    // Covers an empty datagram as well as an empty queue or a read error; the caller cannot tell
    // them apart.
    if (count <= 0)
        return std::nullopt;
    auto const length = static_cast<std::size_t>(count);

    if (serve) {
        std::string_view const query(buffer.data(), ::strnlen(buffer.data(), length));
        std::optional<std::string> const answer =
            dvr::answerSearchQuery(query, m_message.data(), dvr::LanSearchSettings::instance().searchKey());
        if (answer && m_sendSocket >= 0 && sender.sin_family == AF_INET) {
            // The answer goes to the sender's address but not to the port it sent from: the
            // searcher listens on the agreed port. The pair (9192, 9191) reads queries on 9191 and
            // answers to 9192.
            sockaddr_in const to = ipv4Address(sender.sin_addr, m_destinationPort);
            ::sendto(m_sendSocket, answer->data(), answer->size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr const*>(&to),
                     sizeof(to));
        }
        return std::nullopt;
    }

    dvrLANReply reply;
    std::memcpy(reply.data.data(), buffer.data(), length);
    reply.dataLength = length;
    // The text form may be cut at 127 bytes or at a zero byte, while data above keeps up to 256
    // bytes unchanged.
    copyText(reply.message, buffer.data(), length);
    std::array<char, INET_ADDRSTRLEN> host{};
    if (::inet_ntop(AF_INET, &sender.sin_addr, host.data(), host.size()) != nullptr)
        copyText(reply.host, host.data(), host.size());
    return reply;
}

void dvrLANBroadcaster::closeSockets()
{
    if (m_sendSocket >= 0)
        ::close(m_sendSocket);
    if (m_receiveSocket >= 0)
        ::close(m_receiveSocket);
    // Marking both as closed makes a repeated call harmless; closing an old number twice could hit
    // a descriptor opened since.
    m_sendSocket = -1;
    m_receiveSocket = -1;
}
