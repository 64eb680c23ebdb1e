// The texts of the WebSocket handshake's sub-protocol and version.
#include "websocket/handshake_values.h"

dvr::UString WebSocketHandshakeValues::toString(Protocol protocol)
{
    return protocol == ChatProtocol ? dvr::UString::fromASCII("chat") : dvr::UString();
}

WebSocketHandshakeValues::Protocol WebSocketHandshakeValues::toProtocol(dvr::UString const& text)
{
    return text.getUTF8() == "chat" ? ChatProtocol : UnknownProtocol;
}

dvr::UString WebSocketHandshakeValues::toString(Version version)
{
    return version == Version13 ? dvr::UString::fromASCII("13") : dvr::UString();
}

WebSocketHandshakeValues::Version WebSocketHandshakeValues::toVersion(dvr::UString const& text)
{
    // Version 8, of a draft that frames messages the same way, is answered as 13.
    return text.getUTF8() == "13" || text.getUTF8() == "8" ? Version13 : UnknownVersion;
}
