// The WebSocket opening-handshake fields that HTTP requests carry and HTTP responses write.
#pragma once

#include "text/ustring.h"
#include "websocket/handshake_values.h"

#include <vector>

class WebSocketExtension;

namespace http {

// The handshake fields of a request, filled header line by header line. It owns its extension
// objects: a copy clones each, destruction deletes each. A value type; any thread, one at a time.
class SecWebSocketRequest {
public:
    SecWebSocketRequest() = default;
    SecWebSocketRequest(SecWebSocketRequest const& other);
    SecWebSocketRequest& operator=(SecWebSocketRequest other);
    ~SecWebSocketRequest();
    // Exchanges every field, the extension lists included, without cloning.
    static void swap(SecWebSocketRequest& a, SecWebSocketRequest& b);

    // Takes one whole header line without its line end, whose name the caller found to begin with
    // "sec-websocket-" in any letter case. The rest of the name must be "Key", "Protocol", "Version"
    // or "Extensions" exactly (case counts, so does a blank before the colon); the value loses its
    // leading blanks. A Protocol line listing "chat" sets ChatProtocol (never undone); each
    // understood extension offer is appended, also a repeated one. False, nothing changed, for any
    // other line.
    bool addHeaderLine(dvr::UString const& line);

    dvr::UString key; // as received: neither trimmed at its end nor decoded
    WebSocketHandshakeValues::Version version = WebSocketHandshakeValues::UnknownVersion;
    WebSocketHandshakeValues::Protocol protocol = WebSocketHandshakeValues::NoProtocol;
    std::vector<WebSocketExtension*> extensions; // owned, in arrival order
};

// The handshake answer of a response. The extensions belong to the request it answers.
class SecWebSocketResponse {
public:
    // The Sec-WebSocket-Accept value of a key: base64 of the SHA-1 of the key's bytes and the fixed
    // handshake GUID, always 28 characters; empty for a key over 30 bytes.
    static dvr::UString calculateAccept(dvr::UString const& key);
    // The answer's header lines, each ending in CR LF: nothing while accept is empty; otherwise the
    // Accept line, the Protocol line when a protocol was chosen, and each extension's answer line.
    dvr::UString headerLines() const;

    WebSocketHandshakeValues::Protocol protocol = WebSocketHandshakeValues::NoProtocol;
    dvr::UString accept;
    std::vector<WebSocketExtension*> extensions; // not owned
};

} // namespace http
