// Key logins on a protocol connection: the connection's login and challenge, the "keyauth" and
// "manageauthkeys" requests.
#include "server/server_key_auth.h"

#include "objects/setting_set.h"
#include "server/device_server.h"
#include "server/key_auth_manager.h"
#include "server/server_thread.h"
#include "tools/base64.h"
#include "tools/serializable_parameters.h"
#include "users/group.h"
#include "users/user_log.h"

#include <botan/auto_rng.h>
#include <botan/data_src.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <boost/uuid/uuid_io.hpp>

#include <wx/log.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

// Logs clients in by key and lets administrators manage the keys. Both requests are registered by
// name when the program starts, and both answer with a serialized parameter map. A key login takes
// two "keyauth" requests on one connection: the first names a user and a key and leaves a
// challenge in the connection's session, the second brings the signature, which is checked against
// that challenge before the user is set. "manageauthkeys" changes the grants in the server's key
// manager, which both login steps consult. Keys are compared as normalised PEM text.
dvr::ServerRequestAdder const s_keyauthAdder("keyauth", [](dvrServerThread* connection, std::string const& text) {
    return new dvrServerRequest_keyauth(connection, text);
});
dvr::ServerRequestAdder const s_manageAuthKeysAdder(
    "manageauthkeys",
    [](dvrServerThread* connection, std::string const& text) {
        return new dvrServerRequest_manageAuthKeys(connection, text);
    });

// Botan reads both PEM and binary DER here and throws on anything else; the catch turns that into
// a null pointer, which callers have to test.
std::unique_ptr<Botan::Public_Key> loadPublicKey(std::string const& text)
{
    try {
        Botan::DataSource_Memory source(reinterpret_cast<std::uint8_t const*>(text.data()), text.size());
        return std::unique_ptr<Botan::Public_Key>(Botan::X509::load_key(source));
    } catch (std::exception const&) {
        return nullptr;
    }
}

// The parameter string of a request: what follows its name and the one separator behind it.
std::string parameterText(std::string const& text)
{
    // Only one separator is removed: "keyauth  x" with two blanks gives " x". A request that is
    // just its name gives an empty string.
    std::size_t const blank = text.find_first_of(" \t");
    return blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

dvr::UString U(char const* text)
{
    return dvr::UString::fromUTF8(text);
}

// An absent key and an empty value both give an empty string; callers that must tell them apart
// ask hasSingle first.
std::string single(dvr::SerializableParameters const& parameters, char const* key)
{
    boost::optional<dvr::UString const&> const value = parameters.try_find_single_value(U(key));
    return value ? value->getUTF8() : std::string();
}

bool hasSingle(dvr::SerializableParameters const& parameters, char const* key)
{
    return static_cast<bool>(parameters.try_find_single_value(U(key)));
}

std::optional<int> parseInteger(std::string const& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long const value = std::strtol(text.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 parses and the range test refuses it; where it has 32,
    // strtol reports the overflow through errno. Both tests are needed for the same result on each
    // platform.
    if (errno != 0 || end == nullptr || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// The reply: the map's parameter string and a NUL byte.
void answer(dvrServerRequest& request, dvr::SerializableParameters const& reply)
{
    std::string bytes = reply.serialize();
    bytes.push_back('\0');
    request.setResponse(bytes);
    // Set last, once the response bytes are in place.
    request.hasResponse = true;
}

} // namespace

// The same key can arrive as PEM or DER or with different line breaks. Decoding and encoding it
// again gives one spelling, so grants can be found by comparing strings. Empty when the key cannot
// be read or encoded.
std::optional<std::string> dvr::normalisePublicKey(std::string const& text)
{
    std::unique_ptr<Botan::Public_Key> const key = loadPublicKey(text);
    if (!key)
        return std::nullopt;
    try {
        return Botan::X509::PEM_encode(*key);
    } catch (std::exception const&) {
        return std::nullopt;
    }
}

// ---- "keyauth" ----

void dvrServerRequest_keyauth::process()
{
    dvr::SerializableParameters parameters;
    // An empty error means success, and a filled challengeText then tells the first step from the
    // second.
    std::string error;
    std::string challengeText;
    if (!parameters.deserialize(parameterText(text()))) {
        // Tested first, so a request carrying the arguments of both steps counts as a first step
        // and gets a new challenge.
        error = "Syntax error";
    } else if (hasSingle(parameters, "pubkey") && hasSingle(parameters, "username")) {
        error = challengeStep(dvr::UString::fromUTF8(single(parameters, "username")), single(parameters, "pubkey"),
                              challengeText);
    } else if (hasSingle(parameters, "signature") && hasSingle(parameters, "emsa")) {
        error = answerStep(single(parameters, "signature"), single(parameters, "emsa"));
    } else {
        error = "Invalid arguments";
    }

    dvr::SerializableParameters reply;
    if (!error.empty()) {
        reply[U("error")] = dvr::UString::fromUTF8(error);
        // A challenge is 32 random bytes in base64, 44 characters, so after a successful first
        // step the text is never empty and the reply cannot be mistaken for a completed login.
        reply[U("result")] = U("failure");
    } else if (!challengeText.empty()) {
        reply[U("challenge")] = dvr::UString::fromUTF8(challengeText);
        reply[U("result")] = U("challenge");
    } else {
        reply[U("result")] = U("success");
    }
    answer(*this, reply);
}

std::string dvrServerRequest_keyauth::challengeStep(dvr::UString const& loginName, std::string const& presentedKey,
                                                   std::string& challengeText)
{
    std::optional<std::string> const key = dvr::normalisePublicKey(presentedKey);
    if (!key)
        return "Invalid key";
    dvrDevice_server* const server = connection()->getServer();
    // The grant is looked up by login name and normalised key together, so a challenge is made
    // only for a key granted to that user.
    dvrSharedObject<dvrUser> const user =
        server != nullptr ? server->keyAuthManager().getUser(loginName, *key) : dvrSharedObject<dvrUser>();
    if (!user)
        return "Key not authorized";
    std::vector<std::uint8_t> random(32);
    Botan::AutoSeeded_RNG rng(1024);
    rng.randomize(random.data(), random.size());
    std::string const encoded = dvr::base64encode(random.data(), static_cast<unsigned>(random.size()));
    // The session keeps the key and user along with the challenge. The second step takes both from
    // there, and the client cannot name others when it answers. The base64 text is stored, not the
    // raw bytes, because the text is what the client signs.
    connection()->connectionSession().setChallenge(dvrServerThread::Challenge(dvr::UString::fromUTF8(encoded), *key, user));
    challengeText = encoded;
    return {};
}

std::string dvrServerRequest_keyauth::answerStep(std::string const& signatureText, std::string const& emsa)
{
    // Taken from the session before anything else is checked, with the lifetime as the age limit.
    // Without a pending challenge there is nothing to verify.
    std::optional<dvrServerThread::Challenge> const pending = connection()->connectionSession().takeChallenge(dvr::keyChallengeLifetimeMs);
    if (!pending)
        return "No challenge sent";
    dvrSharedObject<dvrUser> const user = pending->user.get();
    if (!user)
        return "Authorization revoked";
    // The key may have been withdrawn since the challenge was sent, while its user lives on.
    dvrDevice_server* const server = connection()->getServer();
    // The lookup has to return the very user the challenge was made for: no grant, or a different
    // user object under the same name, both end the login.
    if (server == nullptr || !(server->keyAuthManager().getUser(user->getLoginName(), pending->publicKey) == user))
        return "Authorization revoked";
    // Base64 decodes to fewer bytes than it has characters, so the text's length is room enough:
    // 88 characters ending in "==" give 64 bytes. The extra byte keeps the buffer from being empty
    // for an empty text, and the resize below cuts it to the decoded length.
    std::vector<std::uint8_t> signature(signatureText.size() + 1);
    unsigned length = 0;
    if (!dvr::base64decode(signatureText.c_str(), signature.data(), static_cast<unsigned>(signature.size()),
                           &length))
        return "Signature was not base64 encoded";
    signature.resize(length);
    std::unique_ptr<Botan::Public_Key> const key = loadPublicKey(pending->publicKey);
    if (!key)
        return "Invalid key";
    bool valid = false;
    try {
        // IEEE_1363 means that a signature made of two numbers, as in ECDSA, is expected as both
        // at fixed width one after the other, not as a DER structure.
        Botan::PK_Verifier verifier(*key, emsa, Botan::IEEE_1363);
        std::string const message = pending->challengeText.getUTF8();
        valid = verifier.verify_message(reinterpret_cast<std::uint8_t const*>(message.data()), message.size(),
                                        signature.data(), signature.size());
    } catch (std::exception const&) {
        // An encoding method the library does not know, or one that does not fit the key.
        valid = false;
    }
    if (!valid) {
        wxLogWarning("[SERVER] Key login as \"%s\" refused on %s: invalid signature", user->getLoginName().getWX(),
                     connection()->getConnectionName().getWX());
        return "Invalid signature";
    }
    // Reached only after the grant and the signature have held; the returns above leave the
    // connection's user as it was.
    connection()->setUser(user);
    wxLogMessage("[SERVER] Key login as \"%s\" on %s", user->getLoginName().getWX(),
                 connection()->getConnectionName().getWX());
    return {};
}

// ---- "manageauthkeys" ----

dvrServerRequest_manageAuthKeys::StandaloneUser::StandaloneUser()
    : dvrUser(nullptr), m_group(std::make_shared<dvrGroup>())
{
    // The setting is added before it is given its value. The group made in the initialiser belongs
    // to this user alone, so rights set on it reach no other account.
    getSettingSet()->addHidden(dvr::US("istemporary"), DVR_VALUE_INT);
    getSettingSet()->setB(dvr::US("istemporary"), 1);
}

std::shared_ptr<dvrGroup> dvrServerRequest_manageAuthKeys::StandaloneUser::getGroup() const
{
    return m_group;
}

// Changes only the rights that are named, so a later "modify" leaves the others at their values.
// Names the group does not know, names without exactly one value and integers that do not parse,
// such as "12x", are passed over without an error.
void dvrServerRequest_manageAuthKeys::StandaloneUser::parsePermissions(
    dvr::SerializableParameters const& permissions)
{
    dvrSettingSet& rights = *m_group->getSettingSet();
    for (auto const& [name, values] : permissions) {
        // "admin" is kept out of the loop because it is set on the user's own settings, not on the
        // group's; it is handled at the end.
        if (values.size() != 1 || name.getUTF8() == "admin")
            continue;
        std::shared_ptr<dvrSetting const> const setting = rights.get(name);
        if (!setting)
            continue;
        if (setting->value_type == DVR_VALUE_STRING) {
            rights.setS(name, values.front());
        } else if (setting->value_type == DVR_VALUE_INT) {
            if (std::optional<int> const value = parseInteger(values.front().getUTF8()))
                rights.setIn(name, *value);
        }
    }
    if (boost::optional<dvr::UString const&> const admin = permissions.try_find_single_value(U("admin"))) {
        if (std::optional<int> const value = parseInteger(admin->getUTF8()))
            getSettingSet()->setIn(dvr::US("admin"), *value);
    }
}

void dvrServerRequest_manageAuthKeys::process()
{
    std::string error;
    std::string username;
    dvrSharedObject<dvrUser> const caller = connection()->getUser();
    dvr::SerializableParameters parameters;
    // The caller's right is settled before the parameters are parsed. The server test belongs here
    // too, since run uses the server without checking it.
    if (!caller || !caller->isAdmin())
        error = "Administrator required";
    else if (connection()->getServer() == nullptr)
        error = "User not found";
    else if (!parameters.deserialize(parameterText(text())))
        error = "Syntax error";
    else
        error = run(parameters, username);

    dvr::SerializableParameters reply;
    // Filled only when "add" has made a new user; the client needs this generated name to modify
    // or remove the grant later.
    if (!username.empty())
        reply[U("username")] = dvr::UString::fromUTF8(username);
    if (!error.empty())
        reply[U("error")] = dvr::UString::fromUTF8(error);
    reply[U("result")] = error.empty() ? U("success") : U("failure");
    answer(*this, reply);
}

// Returns the error text, empty on success. It relies on process having checked the administrator
// and the server.
std::string dvrServerRequest_manageAuthKeys::run(dvr::SerializableParameters const& parameters, std::string& username)
{
    if (!hasSingle(parameters, "action"))
        return "Missing argument: action";
    std::string const action = single(parameters, "action");
    boost::optional<dvr::SerializableStringVector const&> const keys = parameters.try_find(U("keys"));
    std::optional<dvr::SerializableParameters> permissions;
    if (hasSingle(parameters, "permissions")) {
        permissions.emplace();
        // Permissions that cannot be read count as not given: "modify" then reports them missing,
        // while "add" makes the user without setting any rights.
        if (!permissions->deserialize(single(parameters, "permissions")))
            permissions.reset();
    }
    dvrServerThread* const self = connection();
    dvrDevice_server::KeyAuthManager& grants = self->getServer()->keyAuthManager();
    dvrSharedObject<dvrUser> user;
    std::optional<dvr::UString> named;
    // A username that is given must exist, whatever the action; an unknown one is refused before
    // the action is looked at.
    if (hasSingle(parameters, "username")) {
        named = dvr::UString::fromUTF8(single(parameters, "username"));
        user = grants.getUser(*named, std::nullopt);
        if (!user)
            return "Invalid user: " + named->getUTF8();
    }

    if (action == "add") {
        if (!keys || keys->empty())
            return "Missing argument: keys";
        // All keys are parsed before the first is granted, so one bad key in the list leaves no
        // grant behind and no user made.
        std::vector<std::string> normalised;
        for (dvr::UString const& key : *keys) {
            std::optional<std::string> const text = dvr::normalisePublicKey(key.getUTF8());
            if (!text)
                return "Failed to parse a key";
            normalised.push_back(*text);
        }
        // Without a username the keys get a user of their own, with a random UUID as login name.
        // Permissions are applied only to such a new user; for an existing one "add" ignores them.
        if (!user) {
            auto* const made = new StandaloneUser;
            user = dvrSharedObject<dvrUser>(made);
            if (permissions)
                made->parsePermissions(*permissions);
            made->setLoginName(dvr::UString::fromUTF8(boost::uuids::to_string(dvrObject::generateUUID())));
            username = made->getLoginName().getUTF8();
        }
        for (std::string const& key : normalised)
            grants.authorizeKey(self, key, user, true);
        wxLogMessage("[SERVER] %u key(s) granted for \"%s\" on %s", static_cast<unsigned>(normalised.size()),
                     user->getLoginName().getWX(), self->getConnectionName().getWX());
        return {};
    }
    if (action == "modify") {
        // Only users made by "add" can be modified, as their group is their own. An ordinary
        // account fails the cast and is reported as not found, so its group's rights stay
        // untouched.
        auto* const standalone = dynamic_cast<StandaloneUser*>(user.operator->());
        if (standalone == nullptr)
            return "User not found";
        if (!permissions)
            return "Missing argument: permissions";
        standalone->parsePermissions(*permissions);
        return {};
    }
    if (action == "remove") {
        std::optional<dvr::UString> const loginName = user ? std::optional(user->getLoginName()) : std::nullopt;
        // No keys argument and an empty list differ: without the argument removeKeys is called
        // once with no key named, while an empty list runs the loop zero times and still reports
        // success.
        if (!keys) {
            grants.removeKeys(self, loginName, std::nullopt);
            return {};
        }
        // Keys that cannot be read name no grant: they are passed over.
        for (dvr::UString const& key : *keys) {
            if (std::optional<std::string> const text = dvr::normalisePublicKey(key.getUTF8()))
                grants.removeKeys(self, loginName, *text);
        }
        return {};
    }
    return "Unrecognized action: " + action;
}
