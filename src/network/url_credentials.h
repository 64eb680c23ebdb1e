// Taking the user information out of a camera URL, so that a login travels in libcurl's options and
// never inside a URL that is sent or written to a log.
#pragma once

#include "text/ustring.h"

namespace dvr {

// A URL without its user information and the login that was written in it.
struct UrlLogin {
    UString url;
    UString user;
    UString password;
};

// Splits "scheme://user:password@host/path" into "scheme://host/path", the user and the password.
// The user information runs from "://" to the last "@" before the first "/", "?" or "#" of the
// address part; it is split at its first ":" (no ":": all of it is the user, the password empty).
// Both are read as percent-encoded text, as a browser reads them; a piece whose escapes are malformed
// or whose bytes are not UTF-8 is taken as written. A URL without "://" or without user information
// comes back unchanged with an empty login.
UrlLogin splitUrlLogin(UString const& url);

// The URL as log lines show it: without its user information.
UString urlWithoutLogin(UString const& url);

// Whether the URL's scheme is "http" or "https", in any case: the only schemes camera fetches use.
bool isHttpUrl(UString const& url);

} // namespace dvr
