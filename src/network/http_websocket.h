// The WebSocket opening-handshake fields that HTTP requests carry and HTTP responses write.
#pragma once

#include "text/ustring.h"

#include <vector>

namespace http {

// The handshake fields of a request: a value type, empty when constructed, filled header line by
// header line. No state outside the object; any thread.
class SecWebSocketRequest {
public:
    // Takes one whole header line (name, colon, value) whose lower-cased name begins
    // "sec-websocket-" and stores the value, without white space around it, of a Key, Protocol,
    // Version or Extensions line. Extensions are a comma-separated list, appended in order; a version
    // that is not a number reads as 0. Other lines and lines without a colon change nothing.
    void addHeaderLine(dvr::UString const& line);

    dvr::UString key;
    dvr::UString protocol;
    int version = 0;
    std::vector<dvr::UString> extensions;
};

// The handshake answer of a response: empty when constructed.
class SecWebSocketResponse {
public:
    // The answer's header lines, each ending in CR LF: nothing while acceptKey is empty; otherwise
    // the Accept line, the Protocol line when a protocol was chosen, and one Extensions line per
    // accepted extension.
    dvr::UString headerLines() const;

    dvr::UString protocol;
    dvr::UString acceptKey;
    std::vector<dvr::UString> extensions;
};

} // namespace http
