// Camera addresses as the cameras fetch them: http and https only, the login apart from the URL.
#pragma once

#include "text/ustring.h"

namespace dvr {

// A camera address split into the URL without user information and the login it carried.
struct CameraUrl {
    UString url;
    UString user;
    UString password;
};

// True when the URL's scheme is http or https (in any case).
bool isHttpUrl(UString const& url);

// The URL with its user-information part ("user:password@" before the host) taken out, and that
// user and password percent-decoded. A URL without user information comes back unchanged with an
// empty login; so does text without "://". Used both to keep logins out of requests and to show a
// URL (in settings and log lines) without them.
CameraUrl splitUserInfo(UString const& url);

} // namespace dvr
