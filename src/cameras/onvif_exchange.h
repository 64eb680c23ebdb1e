// How the ONVIF camera driver posts its SOAP requests: signed, with the camera's login handed to the
// HTTP client's options, bounded in time and size, and only to the configured host and port.
#pragma once

#include "network/fetch.h"
#include "text/ustring.h"

#include <optional>

class dvrAbortChecker;
class onvifRequest;

namespace onvif {

// The longest exchange with a camera, in s: above the 30 s a pull point may hold a pull.
inline constexpr long exchangeTimeoutSeconds = 45;
// The largest reply kept, in bytes; a longer one reads as no reply.
inline constexpr std::size_t exchangeMaxBytes = 4u << 20;

dvr::FetchLimits exchangeLimits();

// The camera's login as the HTTP layer gets it: plain text in memory only, never in a URL.
struct Login {
    dvr::UString user;
    dvr::UString password;
};

// Posts the request to the URL within exchangeLimits, answering an HTTP challenge of the camera with
// the login (libcurl negotiates: nothing is sent before a 401, Digest when offered). The reply is
// parsed into the request's response. False when no reply body came (refused, aborted, time-out,
// too long, not UTF-8). A URL with user information is refused (false, nothing sent): credentials
// travel only in the HTTP client's options and the WS-Security token.
bool post(onvifRequest& request, dvr::UString const& url, dvrAbortChecker* checker, Login const& login);

// The URL with any "user:password@" after the scheme cut out; the URL unchanged otherwise.
dvr::UString withoutLogin(dvr::UString const& url);

// An address the camera announced (a pull point) moved onto the configured service base
// ("http://host:port/..."): the announced scheme must be http or https, and its path and query are
// kept behind the base's scheme and authority. None for any other scheme, an address without a path,
// or a base without an authority.
std::optional<dvr::UString> rebuildOnBase(dvr::UString const& announced, dvr::UString const& base);

} // namespace onvif
