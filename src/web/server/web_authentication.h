// The web server's proofs of identity: login cookies, HTTP Basic for remote users and HTTP Digest with
// stateless nonces.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "web/server/web_server_services.h"

#include <cstdint>
#include <string>

class dvrUser;

namespace http {
class HttpRequest;
}

namespace dvr {

// How long a Digest nonce stays valid after the time inside it (s).
constexpr std::int64_t sc_nonceLifetimeSeconds = 1000000;

// The nonce of the time (s since 1970) under the key: base64 of the decimal time, "-" and the
// lower-case hexadecimal MD5 of the decimal time followed by the key.
UString calculateNonce(std::int64_t seconds, std::string const& key);
// The realm of the server's Digest challenges: the product name and " Web Server".
UString webServerRealm();
// The opaque value of a challenge made at the time (s since 1970): the MD5 of its decimal text.
UString challengeOpaque(std::int64_t seconds);
// The login cookie "hash" of a user id and its stored (scrambled) password under the salt.
std::string loginCookieHash(UString const& id, std::string const& salt, UString const& storedPassword);

// Byte strings compared in a time that depends only on their lengths.
bool constantTimeEquals(std::string const& a, std::string const& b);

// The user that the request proves at the time (s since 1970), or an empty handle; reads the user
// manager of the directory and changes nothing. Any thread.
//
// - Basic: the login check of the user manager, for a user with the right "c_remote"; a failed
//   Basic login goes on with the login cookies.
// - Digest: the nonce must be one this key made within sc_nonceLifetimeSeconds (a time in the future
//   passes), the realm the server's own, the uri the request's own target, and the response the one
//   of the user's password. Any failure proves nobody, whatever cookies came with it.
// - Login cookies "user" (the user's id) and "hash" (loginCookieHash, lower-case).
// Secrets that are empty prove nobody by Digest or cookie.
dvrSharedObject<dvrUser> checkWebAuthentication(http::HttpRequest const& request, std::int64_t nowSeconds,
                                                WebSecrets const& secrets);

} // namespace dvr
