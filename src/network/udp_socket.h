// dvrUDPSocket: a non-blocking, dual-stack UDP socket bound to a local port that sends datagrams to
// one destination and reads them with or without their sender.
#pragma once

#include "network/ip_address.h"

namespace dvr {
class Statistic;
}

// Bound for its whole life (isValid tells whether the bind succeeded; callers delete an invalid
// one). Reads never wait: 0 when nothing is waiting, -1 on an error, which does not close the socket.
// A datagram longer than the buffer is cut and its rest lost. Reads may run on one thread while the
// owner sends on another; the destination belongs to one thread. errorOut, where given, receives the
// thread's errno after the call.
class dvrUDPSocket {
public:
    enum Type { UNICAST = 0, BROADCAST = 1 };

    // Bound to the any-address of port (0: the system picks; getPort still answers 0 then).
    static dvrUDPSocket* create(int port, Type type);
    // Bound to bindAddress (numeric IPv4 or IPv6) when the type is unicast and the text is not empty.
    static dvrUDPSocket* create(int port, dvr::UString const& bindAddress, Type type);
    virtual ~dvrUDPSocket() = default;

    virtual int readPacket(unsigned char* buffer, unsigned size, int* errorOut) = 0;
    // As readPacket; sender gets the peer's address when a datagram was read.
    virtual int readPacketWithSenderAddress(char* buffer, unsigned size, int* errorOut, dvrIPAddress* sender) = 0;
    // The port given at creation.
    virtual int getPort() const = 0;
    // The port the socket is bound to, also when the system picked it; -1 when not valid.
    virtual int getBoundPort() const = 0;
    virtual bool isValid() const = 0;
    virtual void setDestination(dvrIPAddress const& destination) = 0;
    // Sends one datagram to the destination: sendto's result (error 0 after a success), or -1 with
    // error 0 when the destination does not resolve. Numeric IPv4 destinations are reached through a dual-stack socket as mapped
    // addresses.
    virtual int sendPacket(char const* data, unsigned length, int* errorOut) = 0;

    // "UDP traffic (in)", in bytes read by any UDP socket.
    static dvr::Statistic& totalReceived();
};
