// The web server's proofs of identity: login sessions, HTTP Basic and HTTP Digest with stateless
// nonces, every one for users with the right "c_remote", and the throttle of password attempts.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "web/server/web_server_services.h"

#include <cstdint>
#include <optional>
#include <string>

class dvrUser;

namespace http {
class HttpRequest;
}

namespace dvr {

class LoginThrottle;

// How long a Digest nonce stays valid after the time inside it (s): long enough for a client to
// answer a challenge, short enough that a response seen once is soon worth nothing.
constexpr std::int64_t sc_nonceLifetimeSeconds = 300;

// The nonce of the time (s since 1970) under the key: base64 of the decimal time, "-" and the
// lower-case hexadecimal MD5 of the decimal time followed by the key.
UString calculateNonce(std::int64_t seconds, std::string const& key);
// The realm of the server's Digest challenges: the product name and " Web Server".
UString webServerRealm();
// The opaque value of a challenge made at the time (s since 1970): the MD5 of its decimal text.
UString challengeOpaque(std::int64_t seconds);

// Byte strings compared in a time that depends only on their lengths.
bool constantTimeEquals(std::string const& a, std::string const& b);

// Where password attempts are counted: the throttle (null: none), the peer's address and the time
// (ms of the steady clock).
struct PasswordAttempts {
    LoginThrottle* throttle = nullptr;
    std::string address;
    std::int64_t nowMs = 0;
};

// What a request's credentials came to.
struct WebProof {
    dvrSharedObject<dvrUser> user; // the proven user, or empty
    // The login name of a password attempt that failed: a wrong password, an unknown name, or a
    // user without "c_remote".
    std::optional<UString> failedName;
    // The login name of an attempt refused unchecked, as failed ones went before it.
    std::optional<UString> throttledName;
    // A Digest answer to a nonce of ours that expired.
    bool staleNonce = false;
};

// What the request proves at the time (s since 1970); reads the user manager of the directory and
// the login sessions, and counts password attempts in the throttle. Any thread.
//
// - Basic: the login check of the user manager, for a user with the right "c_remote"; a failed
//   (or throttled) Basic login goes on with the login cookies.
// - Digest: the nonce must be one this key made within sc_nonceLifetimeSeconds (a time in the future
//   passes), the realm the server's own, the uri the request's own target, the response the one of
//   the user's password, and the user must hold "c_remote". Any failure proves nobody, whatever
//   cookies came with it. Only answers over a fresh nonce of ours count as password attempts.
// - Login cookies "user" (the user's id) and "hash" (an open session's token, WebSessions).
// A Digest key that is empty proves nobody by Digest.
WebProof checkWebProof(http::HttpRequest const& request, std::int64_t nowSeconds, WebSecrets const& secrets,
                       PasswordAttempts const& attempts = {});
// The user of checkWebProof, counting no attempt.
dvrSharedObject<dvrUser> checkWebAuthentication(http::HttpRequest const& request, std::int64_t nowSeconds,
                                                WebSecrets const& secrets);

// Logs a failed web login with the login name and the peer's address (never the password), and
// writes it to the user action log of the account of that name, when there is one.
void logFailedWebLogin(UString const& loginName, std::string const& address);

} // namespace dvr
