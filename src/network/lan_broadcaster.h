// dvrLANBroadcaster: the shared UDP endpoint pair of the LAN search for recorders, and dvrLANReply,
// one datagram it received.
#pragma once

#include "text/ustring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// One datagram as the broadcaster received it.
struct dvrLANReply {
    // The datagram's bytes as they arrived (at most 256), the rest zero.
    std::array<std::uint8_t, 4096> data{};
    // How many of them arrived.
    std::size_t dataLength = 0;
    // The datagram as text: at most its first 127 bytes, up to its first zero byte, zero-terminated.
    std::array<char, 128> message{};
    // The sender's numeric IPv4 address, zero-terminated.
    std::array<char, 128> host{};
};

// A UDP socket that sends one stored datagram to a broadcast address on request, and a non-blocking
// UDP socket bound to a listen port on every local IPv4 address that reads what arrives there. One
// instance per pair of ports, created by the first create for the pair and kept until the process
// ends; the searching side of the LAN search uses the pair (9191 to send to, 9192 to listen on), the
// answering side the pair (9192, 9191), whose stored datagram is the answer template.
//
// Threads: any thread; every operation takes the broadcaster's lock. Users of one pair share its
// listen socket, so each datagram reaches only the first of them that reads it.
class dvrLANBroadcaster {
public:
    // The broadcaster of the port pair: created on first use; an existing one takes the new message
    // and broadcast address. Either way its sockets are opened anew (what waited in the old listen
    // socket is lost). Null when a port is outside 0 to 65535 or the sockets cannot be set up (for
    // instance when another socket holds the listen port): a new broadcaster is then not kept, an
    // existing one stays without sockets (it sends and receives nothing) until a later create opens
    // them. The address is dotted IPv4 text, empty for 255.255.255.255. The caller never deletes the
    // result.
    static dvrLANBroadcaster* create(int destinationPort, int listenPort, std::string const& broadcastAddress,
                                     char const* message, int length);
    static dvrLANBroadcaster* create(int destinationPort, int listenPort, std::string const& broadcastAddress,
                                     std::string const& message);

    ~dvrLANBroadcaster();
    dvrLANBroadcaster(dvrLANBroadcaster const&) = delete;
    dvrLANBroadcaster& operator=(dvrLANBroadcaster const&) = delete;

    // Keeps at most 127 bytes of the message (a negative length keeps none), copied up to its first
    // zero byte; the kept length is what broadcastNow sends, zero bytes after a cut included.
    void setMessage(char const* message, unsigned length);
    // The kept message up to its first zero byte, and the kept length.
    std::string getMessage() const;
    int getMessageLen() const;

    void setBroadcastAddress(dvr::UString const& address);

    // Sends the message once, now, to the broadcast address at the destination port. False when the
    // broadcast address is no dotted IPv4 address or the socket refuses broadcasting; the outcome of
    // the send itself is not reported (a datagram may be lost anyway).
    bool broadcastNow();

    // Reads one waiting datagram of up to 256 bytes without waiting. Not serving (the searching side):
    // the datagram, or nothing when none was waiting. Serving (the answering side): a datagram that is
    // a search query is answered from the message, taken as the answer template, under the
    // installation's search key, to the sender's address at the destination port; anything else is
    // dropped; the result is always nothing.
    std::optional<dvrLANReply> receive(bool serve);

private:
    dvrLANBroadcaster(int destinationPort, int listenPort);

    // Closes and reopens both sockets; false when one cannot be created or bound.
    bool init();
    bool doBroadcast();
    void closeSockets();

    int const m_destinationPort;
    int const m_listenPort;
    mutable std::mutex m_lock;
    std::array<char, 128> m_message{};
    unsigned m_messageLength = 0;
    dvr::UString m_broadcastAddress;
    int m_sendSocket = -1;
    int m_receiveSocket = -1;
};
