// Reading and writing the WebSocket handshake header lines.
#include "network/http_websocket.h"

#include "basics/sha1.h"
#include "text/string_tools.h"
#include "text/text_extraction.h"
#include "tools/base64.h"
#include "websocket/websocket_extension.h"

#include <string>
#include <utility>

namespace http {

namespace {

// Collects a client's WebSocket handshake headers and produces the server's answering lines.
// SecWebSocketRequest::addHeaderLine takes one raw line at a time and fills key, version, protocol
// and extensions. calculateAccept turns such a key into the accept value, and headerLines writes
// nothing until accept is set. The request owns its extension objects through raw pointers, so
// copying, assigning and destroying it are all written out by hand.
constexpr std::size_t sc_prefixLength = 14; // "sec-websocket-"
// The fixed GUID of the WebSocket protocol. Clients compute with the same bytes, so changing one
// makes them reject the handshake.
constexpr char const* sc_guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

} // namespace

// Clones each extension, because both objects delete their own pointers; copying the pointers
// would delete them twice.
SecWebSocketRequest::SecWebSocketRequest(SecWebSocketRequest const& other)
    : key(other.key), version(other.version), protocol(other.protocol)
{
    extensions.reserve(other.extensions.size());
    for (WebSocketExtension const* extension : other.extensions) {
        if (extension != nullptr)
            extensions.push_back(extension->clone());
    }
}

// Taking other by value makes the copy before anything changes. After the swap it holds the old
// extensions and deletes them on return, which also covers self-assignment.
SecWebSocketRequest& SecWebSocketRequest::operator=(SecWebSocketRequest other)
{
    swap(*this, other);
    return *this;
}

SecWebSocketRequest::~SecWebSocketRequest()
{
    for (WebSocketExtension* extension : extensions)
        delete extension;
}

// Swaps member by member, since std::swap on whole objects would go through operator= and so call
// this function again.
void SecWebSocketRequest::swap(SecWebSocketRequest& a, SecWebSocketRequest& b)
{
    std::swap(a.key, b.key);
    std::swap(a.version, b.version);
    std::swap(a.protocol, b.protocol);
    std::swap(a.extensions, b.extensions);
}

bool SecWebSocketRequest::addHeaderLine(dvr::UString const& line)
{
    std::string const& bytes = line.getUTF8();
    std::size_t const colon = bytes.find(':');
    std::string const name = colon == std::string::npos ? bytes : bytes.substr(0, colon);
    std::string const value = colon == std::string::npos ? std::string() : st::trimLeft(bytes.substr(colon + 1));
    // Only the length is tested here; the caller has already matched the prefix. It also keeps
    // substr below within range.
    if (name.size() < sc_prefixLength)
        return false;
    std::string const field = name.substr(sc_prefixLength);
    if (field == "Key") {
        key = dvr::UString::fromUTF8(value);
    } else if (field == "Protocol") {
        // The client may offer several protocols, as in "foo, chat". Offers that are not
        // recognised leave protocol as it was.
        for (std::string const& piece : dvr::splitStdString(value, ',')) {
            if (WebSocketHandshakeValues::toProtocol(dvr::UString::fromUTF8(st::trimLeft(piece))) ==
                WebSocketHandshakeValues::ChatProtocol)
                protocol = WebSocketHandshakeValues::ChatProtocol;
        }
    } else if (field == "Version") {
        version = WebSocketHandshakeValues::toVersion(dvr::UString::fromUTF8(value));
    } else if (field == "Extensions") {
        for (std::string const& piece : dvr::splitStdString(value, ',')) {
            // A null result means the piece was not accepted. Otherwise the new object belongs to
            // extensions, and the destructor deletes it.
            if (WebSocketExtension* const extension = WebSocketExtension::create(dvr::UString::fromUTF8(st::trimLeft(piece))))
                extensions.push_back(extension);
        }
    } else {
        return false;
    }
    return true;
}

dvr::UString SecWebSocketResponse::calculateAccept(dvr::UString const& key)
{
    std::string const& bytes = key.getUTF8();
    // A regular key is 16 bytes in base64, thus 24 characters. A longer text than 30 gives an
    // empty accept, and headerLines then writes nothing.
    if (bytes.size() > 30)
        return {};
    // The key is used as the text that was sent, not decoded from base64 first.
    std::string const joined = bytes + sc_guid;
    SHA1State state;
    SHA1Init(&state);
    SHA1Update(&state, reinterpret_cast<unsigned char const*>(joined.data()), static_cast<std::uint32_t>(joined.size()));
    unsigned char digest[20];
    SHA1Final(digest, &state);
    // The 20 raw digest bytes are encoded, not their hex form, which gives 28 characters.
    return dvr::UString::fromASCII(dvr::base64encode(digest, sizeof digest));
}

dvr::UString SecWebSocketResponse::headerLines() const
{
    dvr::UString lines;
    // Without an accept value, protocol and extensions are left out too, so an ordinary HTTP
    // answer gains no lines.
    if (accept.empty())
        return lines;
    lines << "Sec-WebSocket-Accept: " << accept << "\r\n";
    if (protocol != WebSocketHandshakeValues::NoProtocol)
        lines << "Sec-WebSocket-Protocol: " << WebSocketHandshakeValues::toString(protocol) << "\r\n";
    for (WebSocketExtension const* extension : extensions) {
        if (extension != nullptr)
            lines << extension->responseHeaderLine() << "\r\n";
    }
    return lines;
}

} // namespace http
