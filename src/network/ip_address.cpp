// The address value of the network layer and its socket-address helpers.
#include "network/ip_address.h"

#include "network/network.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// Holds a host text and a port in a heap record behind the address value, tests texts for numeric
// form, and converts between that value and socket addresses. A copy duplicates the record and a
// move takes it away, so the getters read a missing record as empty host and port 0, and the
// setters make a new one. resolveAddress leads from text to socket addresses through the system
// lookup; convertFromSockaddr leads back, and getBroadcastAddress uses it to print its result.
struct dvrIPAddress::Record {
    dvr::UString host;
    int port = 0;
};

dvrIPAddress::dvrIPAddress(dvr::UString const& host, int port) : m_record(new Record{host, port})
{
}

dvrIPAddress::dvrIPAddress() : m_record(new Record)
{
}

// A source that was moved from has no record; its copy gets an empty one instead of a null
// pointer.
dvrIPAddress::dvrIPAddress(dvrIPAddress const& other)
    : m_record(other.m_record ? new Record(*other.m_record) : new Record)
{
}

dvrIPAddress& dvrIPAddress::operator=(dvrIPAddress const& other)
{
    // The new record is built before reset deletes the old one, so a failed allocation leaves this
    // address as it was.
    if (this != &other)
        m_record.reset(other.m_record ? new Record(*other.m_record) : new Record);
    return *this;
}

// The moves and the destructor are defaulted here, not in the header, because unique_ptr can
// delete a Record only where that type is complete.
dvrIPAddress::dvrIPAddress(dvrIPAddress&& other) noexcept = default;
dvrIPAddress& dvrIPAddress::operator=(dvrIPAddress&& other) noexcept = default;
dvrIPAddress::~dvrIPAddress() = default;

void dvrIPAddress::setHost(dvr::UString const& host)
{
    if (!m_record)
        m_record.reset(new Record);
    m_record->host = host;
}

dvr::UString dvrIPAddress::getHost() const
{
    return m_record ? m_record->host : dvr::UString();
}

bool dvrIPAddress::setPort(int port)
{
    if (!m_record)
        m_record.reset(new Record);
    m_record->port = port;
    return true;
}

int dvrIPAddress::getPort() const
{
    return m_record ? m_record->port : 0;
}

bool dvrIPAddress::operator==(dvrIPAddress const& other) const
{
    // Comparing through the getters makes a moved-from address equal to a default-constructed one.
    return getHost() == other.getHost() && getPort() == other.getPort();
}

bool dvrIPAddress::isNumericV4(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes.empty() || bytes.find('.') == std::string::npos)
        return false;
    if (bytes.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    if (std::count(bytes.begin(), bytes.end(), '.') != 3)
        return false;
    // Only digits and three dots are left: four runs of digits, each of which must be a number below
    // 256 (leading zeros read as decimal). An empty run (".0.0.1") is no number.
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        // The last run has no dot after it, so find gives npos and min turns that into the end of
        // the text. In "1.2.3." the fourth run starts at 6, which is also the end, and is refused
        // as empty.
        std::size_t const end = std::min(bytes.find('.', start), bytes.size());
        if (end == start)
            return false;
        unsigned value = 0;
        for (std::size_t i = start; i < end; ++i) {
            value = value * 10 + static_cast<unsigned>(bytes[i] - '0');
            // Checked after each digit, so value never passes 2559 (255 * 10 + 9) and a long run
            // of digits cannot overflow. "300" goes 3, 30, 300 and fails at the third digit.
            if (value > 255)
                return false;
        }
        start = end + 1;
    }
    return true;
}

bool dvrIPAddress::isNumericV4(dvrIPAddress const& address)
{
    return isNumericV4(address.getHost());
}

bool dvrIPAddress::isNumericV6(dvr::UString const& text)
{
    std::string const& bytes = text.getUTF8();
    if (bytes.find(':') == std::string::npos)
        return false;
    bool const mapped = bytes.starts_with("::ffff:") || bytes.starts_with("::FFFF:");
    return bytes.find_first_not_of(mapped ? "0123456789ABCDEFabcdef:." : "0123456789ABCDEFabcdef:") ==
           std::string::npos;
}

bool dvrIPAddress::isNumericV6(dvrIPAddress const& address)
{
    return isNumericV6(address.getHost());
}

namespace dvrnet {

dvrIPAddress convertFromSockaddr(sockaddr_storage const& address)
{
    if (address.ss_family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address, sizeof(v4));
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
        return dvrIPAddress(dvr::UString::fromUTF8(text), ntohs(v4.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address, sizeof(v6));
        unsigned char const* bytes = v6.sin6_addr.s6_addr;
        static constexpr unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(bytes, mappedPrefix, sizeof(mappedPrefix)) == 0) {
            std::string const text = std::to_string(bytes[12]) + '.' + std::to_string(bytes[13]) + '.' +
                                     std::to_string(bytes[14]) + '.' + std::to_string(bytes[15]);
            return dvrIPAddress(dvr::UString::fromUTF8(text), ntohs(v6.sin6_port));
        }
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        return dvrIPAddress(dvr::UString::fromUTF8(text), ntohs(v6.sin6_port));
    }
    return dvrIPAddress(dvr::UString(), 0);
}

bool resolveAddress(ResolvedAddressList& out, dvrIPAddress const& address, SocketType type, int* error)
{
    // The zeroed family field means unspecified, so the lookup may return both IPv4 and IPv6
    // entries.
    addrinfo hints{};
    hints.ai_socktype = type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM;
    std::string const service = std::to_string(address.getPort());
    addrinfo* results = nullptr;
    // Cleared first, so that a value left by an earlier call is not reported as the reason of a
    // failed lookup.
    errno = 0;
    int const status = ::getaddrinfo(address.getHost().getUTF8().c_str(), service.c_str(), &hints, &results);
    if (status != 0) {
        if (error != nullptr)
            *error = errno != 0 ? errno : -std::abs(status);
        return false;
    }
    // Collected apart from out, so the reordering below cannot touch entries the caller already
    // had.
    ResolvedAddressList found;
    for (addrinfo const* entry = results; entry != nullptr; entry = entry->ai_next) {
        // The socket is opened only to learn whether this host supports the entry's family, type
        // and protocol; an entry that fails is skipped and the rest still count.
        int const probe = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (probe < 0) {
            std::perror("socket");
            continue;
        }
        ::close(probe);
        ResolvedAddress resolved{};
        auto const length = std::min<std::size_t>(entry->ai_addrlen, sizeof(sockaddr_storage));
        std::memcpy(&std::get<Address>(resolved), entry->ai_addr, length);
        std::get<Length>(resolved) = static_cast<int>(length);
        std::get<Family>(resolved) = entry->ai_family;
        std::get<Type>(resolved) = entry->ai_socktype;
        std::get<Protocol>(resolved) = entry->ai_protocol;
        found.push_back(resolved);
    }
    ::freeaddrinfo(results);
    // Stable, so the lookup's preference survives within each group: v6a, v4a, v6b, v4b becomes
    // v4a, v4b, v6a, v6b.
    std::stable_partition(found.begin(), found.end(),
                          [](ResolvedAddress const& entry) { return std::get<Family>(entry) == AF_INET; });
    out.insert(out.end(), found.begin(), found.end());
    if (error != nullptr)
        *error = 0;
    return true;
}

} // namespace dvrnet

dvr::UString getBroadcastAddress(dvr::UString const& ip, dvr::UString const& netmask)
{
    in_addr_t const address = ::inet_addr(ip.getLegacy().c_str());
    in_addr_t const mask = ::inet_addr(netmask.getLegacy().c_str());
    sockaddr_storage storage{};
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = (address & mask) | ~mask;
    std::memcpy(&storage, &v4, sizeof(v4));
    return dvrnet::convertFromSockaddr(storage).getHost();
}
