// Key logins on the recorder protocol: the "keyauth" request (a signed random challenge) and the
// "manageauthkeys" request through which an administrator's connection grants and withdraws keys.
#pragma once

#include "server/server_request.h"
#include "users/user.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class dvrGroup;

namespace dvr {

class SerializableParameters;

// How long a key-login challenge may be answered, in ms of the server clock (serverNowMs).
inline constexpr std::int64_t keyChallengeLifetimeMs = 60000;

// The public key in text (an X.509 SubjectPublicKeyInfo as PEM, or its DER bytes) written again as
// PEM, so that one key always has one text; none when the text holds no readable public key.
std::optional<std::string> normalisePublicKey(std::string const& text);

} // namespace dvr

// "keyauth": with "username" and "pubkey", answers a challenge (base64 of 32 random bytes) when the
// key is granted for that login name; with "signature" (base64) and "emsa" (the signature encoding
// method), checks the signature of the challenge and logs the connection in as the key's user.
// Replies are parameter strings ended by a NUL byte, with "result" "challenge", "success" or
// "failure" (then with "error"). A challenge is answered once and only within
// keyChallengeLifetimeMs; a key withdrawn after its challenge was sent no longer logs in.
// Runs on a scheduler worker under its connection's login; no key or signature is logged.
class dvrServerRequest_keyauth : public dvrServerRequest {
public:
    using dvrServerRequest::dvrServerRequest;
    void process() override;

private:
    // Each returns the error text, empty on success.
    std::string challengeStep(dvr::UString const& loginName, std::string const& presentedKey,
                              std::string& challengeText);
    std::string answerStep(std::string const& signature, std::string const& emsa);
};

// "manageauthkeys", for administrators only: "action" "add" grants the given "keys" for the named
// user of the connection's grants or, without "username", for a new key-only user (whose login name,
// a fresh UUID, comes back as "username"); "modify" changes a key-only user's "permissions";
// "remove" withdraws the given keys, or every key of the user (of the connection without a name).
// Grants last as long as this connection. Replies as "keyauth" does.
class dvrServerRequest_manageAuthKeys : public dvrServerRequest {
public:
    // A user that only key logins know: no user manager holds it; it has a permission group of its
    // own and the hidden setting "istemporary" set. It lives while a grant or a connection logged
    // in as it holds it.
    class StandaloneUser : public dvrUser {
    public:
        StandaloneUser();
        std::shared_ptr<dvrGroup> getGroup() const override;
        // Applies a permission parameter string: a single value for a setting of the group (an
        // integer setting takes a decimal integer, anything else is ignored; a text setting takes
        // the text) and "admin" for the user's administrator flag.
        void parsePermissions(dvr::SerializableParameters const& permissions);

    private:
        std::shared_ptr<dvrGroup> m_group;
    };

    using dvrServerRequest::dvrServerRequest;
    void process() override;

private:
    // The error text, empty on success; username receives the login name of a new key-only user.
    std::string run(dvr::SerializableParameters const& parameters, std::string& username);
};
