// WebSocketHandshakeValues: the sub-protocol and version that a WebSocket opening handshake names,
// with their texts; the connection (WebSocket) inherits them, so they read as WebSocket::Protocol.
#pragma once

#include "text/ustring.h"

#include <cstdint>

struct WebSocketHandshakeValues {
    enum Protocol : std::int32_t {
        NoProtocol = 0,      // the request named no known sub-protocol
        UnknownProtocol = 1, // a sub-protocol text other than "chat"
        ChatProtocol = 2,    // "chat"
    };
    enum Version : std::int32_t { UnknownVersion = 0, Version13 = 13 };

    // Exact comparisons: letter case, blanks and signs count.
    static dvr::UString toString(Protocol protocol);        // "chat" for ChatProtocol, else empty
    static Protocol toProtocol(dvr::UString const& text);   // ChatProtocol or UnknownProtocol, never NoProtocol
    static dvr::UString toString(Version version);          // "13" for Version13, else empty
    static Version toVersion(dvr::UString const& text);     // Version13 for "13" and for "8"
};
