// dvr::originNamesHost and dvr::comesFromOwnPages: whether a browser request was sent by this
// server's own pages, the check against requests forged from another site.
#pragma once

#include <string>

namespace http {
class HttpRequest;
}

namespace dvr {

// Whether an origin ("https://Host:8443") or a page address ("http://host/live?x") names the host
// and port of the Host header text, letter case aside. An origin of "null" names no host.
bool originNamesHost(std::string const& origin, std::string const& host);

// Whether a request may be taken as sent by this server's own pages: its Origin, or without one its
// Referer, names its Host. A request with neither was not sent by a page of another site (browsers
// send Origin with every POST and every WebSocket upgrade), so it passes: tools such as scripts
// that post custom messages send neither.
bool comesFromOwnPages(http::HttpRequest const& request);

} // namespace dvr
