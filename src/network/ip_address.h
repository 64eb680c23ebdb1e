// dvrIPAddress, the one address value of the network layer (host text and port), and the helpers
// that turn addresses into socket addresses and back.
#pragma once

#include "text/ustring.h"

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

enum class SocketType : int;

// A host text (host name, numeric IPv4 or numeric IPv6 address without square brackets) and a port.
// Nothing is validated or normalised: "localhost" and "127.0.0.1" are different addresses, and so are
// two spellings of one IPv6 address; the port is not limited to 0..65535. A plain value without a
// lock: one object is used by one thread at a time.
class dvrIPAddress {
public:
    dvrIPAddress(dvr::UString const& host, int port);
    // Empty host and port 0.
    dvrIPAddress();
    dvrIPAddress(dvrIPAddress const& other);
    dvrIPAddress& operator=(dvrIPAddress const& other);
    // The source is left without a record: it may only be destroyed or assigned afterwards.
    dvrIPAddress(dvrIPAddress&& other) noexcept;
    dvrIPAddress& operator=(dvrIPAddress&& other) noexcept;
    ~dvrIPAddress();

    void setHost(dvr::UString const& host);
    dvr::UString getHost() const;
    // Always true.
    bool setPort(int port);
    int getPort() const;

    // Equal host texts byte for byte and equal ports.
    bool operator==(dvrIPAddress const& other) const;
    bool operator!=(dvrIPAddress const& other) const { return !(*this == other); }

    // Dotted decimal with exactly three dots and four numbers below 256; leading zeros are read as
    // decimal ("010.0.0.1" passes).
    static bool isNumericV4(dvr::UString const& text);
    static bool isNumericV4(dvrIPAddress const& address);
    // Only the characters count: hexadecimal digits and ":", plus "." after a leading "::ffff:" (or
    // "::FFFF:"); so ":" alone passes while brackets and zone suffixes do not.
    static bool isNumericV6(dvr::UString const& text);
    static bool isNumericV6(dvrIPAddress const& address);

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};

namespace dvrnet {

// One usable result of resolveAddress: socket address (zero-padded), its length, family, socket type
// and protocol.
using ResolvedAddress = std::tuple<sockaddr_storage, int, int, int, int>;
enum ResolvedField { Address = 0, Length = 1, Family = 2, Type = 3, Protocol = 4 };
using ResolvedAddressList = std::vector<ResolvedAddress>;

// The numeric host and port of a socket address. IPv4-mapped IPv6 addresses come out as plain
// dotted IPv4 text; flow information and scope id are dropped; any other family gives an empty host
// and port 0.
dvrIPAddress convertFromSockaddr(sockaddr_storage const& address);

// Appends the socket addresses of the address that this host can open a socket for, IPv4 ones first
// (the order inside each family is kept). False when the lookup fails: the list is unchanged and
// *error (when given) holds the thread's errno, or the lookup's own code negated when errno is 0. An
// empty surviving list is still success, with *error 0.
bool resolveAddress(ResolvedAddressList& out, dvrIPAddress const& address, SocketType type, int* error);

} // namespace dvrnet

// The directed broadcast address of an IPv4 interface, (ip AND netmask) OR NOT netmask, as dotted
// text. A text that is no dotted address counts as 255.255.255.255.
dvr::UString getBroadcastAddress(dvr::UString const& ip, dvr::UString const& netmask);
