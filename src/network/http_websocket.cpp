// Reading and writing the WebSocket handshake header lines.
#include "network/http_websocket.h"

#include "network/http_enums.h"

#include <cstdlib>

namespace http {

void SecWebSocketRequest::addHeaderLine(dvr::UString const& line)
{
    std::string const& bytes = line.getUTF8();
    std::size_t const colon = bytes.find(':');
    if (colon == std::string::npos)
        return;
    std::string const name = asciiLower(bytes.substr(0, colon));
    dvr::UString const value = dvr::UString::fromUTF8(bytes.substr(colon + 1)).trim();
    if (name == "sec-websocket-key") {
        key = value;
    } else if (name == "sec-websocket-protocol") {
        protocol = value;
    } else if (name == "sec-websocket-version") {
        version = static_cast<int>(std::strtol(value.getUTF8().c_str(), nullptr, 10));
    } else if (name == "sec-websocket-extensions") {
        for (dvr::UString const& piece : value.split(',')) {
            dvr::UString const extension = piece.trim();
            if (!extension.empty())
                extensions.push_back(extension);
        }
    }
}

dvr::UString SecWebSocketResponse::headerLines() const
{
    dvr::UString lines;
    if (acceptKey.empty())
        return lines;
    lines << "Sec-WebSocket-Accept: " << acceptKey << "\r\n";
    if (!protocol.empty())
        lines << "Sec-WebSocket-Protocol: " << protocol << "\r\n";
    for (dvr::UString const& extension : extensions)
        lines << "Sec-WebSocket-Extensions: " << extension << "\r\n";
    return lines;
}

} // namespace http
