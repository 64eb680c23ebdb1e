// Digest logins of RTSP clients (without qop): the users' hashes, the server's nonces and the check
// of a request's Authorization header.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace rtsp {

struct Request;

// The realm of Digest logins when the owner names none.
inline constexpr char defaultRealm[] = "Vorelt RTSP Server";

// Who may log in: per user only MD5(user ":" realm ":" password), the part of a Digest check that
// depends on the password, never the password itself. A derived database may answer from elsewhere.
// Used on the server's loop thread.
class AuthenticationDatabase {
public:
    explicit AuthenticationDatabase(std::string realm = {});
    virtual ~AuthenticationDatabase() = default;

    std::string const& realm() const { return m_realm; }
    void addUserRecord(std::string const& user, std::string const& password);
    void removeUserRecord(std::string const& user);
    // The user's MD5(user:realm:password) in lower-case hex; none for an unknown user.
    virtual std::optional<std::string> lookupHa1(std::string const& user);

    static std::string md5Hex(std::string const& text);

private:
    std::string const m_realm;
    std::map<std::string, std::string> m_ha1;
};

// A fresh nonce: 16 random bytes in hex.
std::string newNonce();

// The user whose Digest answer in the request's Authorization header matches: our realm, our nonce,
// the request's own URI and the response made from the user's hash; none otherwise (no header,
// another scheme, an unknown user, a wrong password).
std::optional<std::string> digestUser(AuthenticationDatabase& auth, std::string const& nonce, Request const& request);

} // namespace rtsp
