// Tests of key logins: the key grants of a server device, and the signed-challenge exchange and key
// management spoken by a scripted client on loopback.
#include "server/key_auth_manager.h"
#include "server/server_key_auth.h"
#include "server/tests/protocol_client.h"
#include "server/tests/server_fixture.h"

#include "testing/case_check.h"
#include "testing/eventually.h"
#include "tools/base64.h"
#include "tools/serializable_parameters.h"
#include "tools/steady_clock.h"
#include "users/directory.h"
#include "users/global_state.h"

#include <UnitTest++/UnitTestPP.h>

#include <botan/auto_rng.h>
#include <botan/ec_group.h>
#include <botan/ecdsa.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <array>
#include <chrono>

using dvr::testing::eventually;

using servertest::FunctionRequest;
using servertest::ProtocolClient;
using servertest::ScopedRequestKind;
using servertest::ServerFixture;

namespace keytest {

// Checks key logins at two levels. The first suite calls the grant store directly, with made-up
// connection pointers, to pin down whose grant is found and what a removal leaves behind. The
// second suite starts a server and drives it with two scripted connections: an administrator
// grants a key, and the other connection asks for a challenge, signs it and sends the signature
// back. Challenge and answer are separate requests that must go over the same connection, in that
// order. The helpers reduce each reply to a short string such as "failure: Invalid key", which the
// tests compare.
dvr::UString U(std::string const& text)
{
    return dvr::UString::fromUTF8(text);
}

dvrSharedObject<dvrUser> makeUser(std::string const& loginName, bool admin)
{
    dvrSharedObject<dvrUser> user(new dvrUser(nullptr));
    user->setLoginName(U(loginName));
    if (admin)
        user->makeAdmin();
    return user;
}

// A client's key pair: an ECDSA key on P-256, signing as the recorder's own client does.
struct KeyPair {
    // Declared before the key because members are initialised in order and the key's initialiser
    // draws from this generator.
    Botan::AutoSeeded_RNG rng;
    Botan::ECDSA_PrivateKey key{rng, Botan::EC_Group("secp256r1")};

    std::string publicPem() const { return Botan::X509::PEM_encode(key); }
    // Returns the base64 text of the raw signature. With IEEE_1363 the two P-256 numbers are
    // simply joined, 32 bytes each and so 64 bytes in all, instead of being wrapped in DER. The
    // padding name must match the "emsa" value that answer() sends, or a correct key would fail
    // verification.
    std::string sign(std::string const& text)
    {
        Botan::PK_Signer signer(key, rng, "EMSA1(SHA-256)", Botan::IEEE_1363);
        std::vector<std::uint8_t> const signature =
            signer.sign_message(reinterpret_cast<std::uint8_t const*>(text.data()), text.size(), rng);
        return dvr::base64encode(signature.data(), static_cast<unsigned>(signature.size()));
    }
};

// The server fixture with two accounts held by the test: "login admin" logs in the administrator,
// any other "login" the plain user.
struct KeyFixture : ServerFixture {

    // Sends a request with the parameter string and reads its reply map.
    static dvr::SerializableParameters ask(ProtocolClient& client, std::string const& name,
                                           dvr::SerializableParameters const& parameters)
    {
        // Shared by both connections and by all tests of the process. The first id handed out is
        // 101, which keeps these requests apart from the small fixed ids (1, 3, 7) that the tests
        // use directly, so a leftover reply is not mistaken for the current one.
        static std::uint32_t nextId = 100;
        std::uint32_t const id = ++nextId;
        client.request(id, -1, name + " " + parameters.serialize());
        std::optional<servertest::Response> const response = client.readResponse();
        dvr::SerializableParameters reply;
        // The payload must end in a NUL, which is cut off before parsing. A missing response, a
        // foreign id or an unparsable map all become the result "no reply", so a caller's
        // comparison fails with readable text instead of reading an empty optional.
        if (!response || response->id != id || response->payload.empty() || response->payload.back() != '\0' ||
            !reply.deserialize(response->payload.substr(0, response->payload.size() - 1)))
            reply[U("result")] = U("no reply");
        return reply;
    }
    static std::string value(dvr::SerializableParameters const& reply, char const* key)
    {
        boost::optional<dvr::UString const&> const found = reply.try_find_single_value(U(key));
        // The text "(none)" stands for an absent key, and outcome() relies on it to tell a reply
        // without an error from one that has one.
        return found ? found->getUTF8() : std::string("(none)");
    }
    // "result" and "error" of a reply, as "result: error".
    static std::string outcome(dvr::SerializableParameters const& reply)
    {
        // For example, result "failure" with error "Invalid key" gives "failure: Invalid key",
        // while a reply without "error" gives just "success".
        std::string const error = value(reply, "error");
        return value(reply, "result") + (error == "(none)" ? "" : ": " + error);
    }

    // Each key takes a list of values, so that one "keys" entry can carry several PEM texts in a
    // single request.
    static dvr::SerializableParameters params(std::vector<std::pair<char const*, std::vector<std::string>>> entries)
    {
        dvr::SerializableParameters parameters;
        for (auto const& [key, values] : entries) {
            std::vector<dvr::UString> texts;
            for (std::string const& text : values)
                texts.push_back(U(text));
            parameters[U(key)] = dvr::SerializableStringVector(texts);
        }
        return parameters;
    }

    // Grants the key for a new key-only user on the administrator's connection; its login name.
    std::string grant(ProtocolClient& admin, std::string const& pem)
    {
        dvr::SerializableParameters const reply =
            ask(admin, "manageauthkeys", params({{"action", {"add"}}, {"keys", {pem}}}));
        CHECK_EQUAL("success", outcome(reply));
        return value(reply, "username");
    }
    // Returns the challenge text, or the outcome string when there is none. Callers tell them
    // apart by length: a challenge has 44 characters, whereas "failure: Key not authorized" has
    // 27.
    std::string challenge(ProtocolClient& client, std::string const& username, std::string const& pem)
    {
        dvr::SerializableParameters const reply =
            ask(client, "keyauth", params({{"username", {username}}, {"pubkey", {pem}}}));
        return value(reply, "result") == "challenge" ? value(reply, "challenge") : outcome(reply);
    }
    // Sends neither the name nor the key again: the server has to match the signature with the
    // challenge it last sent on this connection.
    std::string answer(ProtocolClient& client, std::string const& signature)
    {
        return outcome(ask(client, "keyauth", params({{"emsa", {"EMSA1(SHA-256)"}}, {"signature", {signature}}})));
    }
    // Probes whether the connection is logged in. The reply line carries the request id and the
    // payload length, followed by two raw bytes. On a refusal the line differs and the && stops
    // before readBytes, so no bytes are awaited that will not come.
    bool echoes(ProtocolClient& client)
    {
        client.request(7, -1, "echo hi");
        std::optional<std::string> const line = client.readLine();
        return line && *line == "response 7 2" && client.readBytes(2) == std::string("hi");
    }

    // Logins are recorded in the user action log; a recorder without a core records nothing.
    dvr::ScopedService<dvr::Directory> const directory{&dvr::Directory::standIn()};
    // The services come before the users, the server start and the clients, because members are
    // built in declaration order and destroyed in reverse; they therefore outlast everything below
    // them.
    dvr::ScopedService<dvr::GlobalState> const globals{&dvr::GlobalState::standIn()};
    dvrSharedObject<dvrUser> admin = makeUser("admin", true);
    dvrSharedObject<dvrUser> plain = makeUser("plain", false);
    // Must be in place before the server starts taking requests. The handler captures the fixture
    // and hands out its two users, so both are declared above it.
    ScopedRequestKind accountLogin{"login", [this](FunctionRequest& request) {
                                       request.connection()->setUser(request.argument() == "admin" ? admin : plain);
                                       request.answer("ok");
                                   }};
    // Run as a member initialiser because the two clients below need port() of a running server.
    // The result is kept so that a test body can check it.
    bool const started = start(); // before the clients connect
    // Two connections are needed since grants belong to the connection that made them: one can
    // hold or drop the grant while the other tries to log in with it.
    ProtocolClient adminClient{port()};
    ProtocolClient client{port()};
    KeyPair keys;
    std::string const pem = keys.publicPem();
};

// The accounts of these tests belong to no core.
struct NoCore {
    objects_fixture::WithoutCore core;
};

// Makes a pointer that serves purely as an identity. It points at a char, not at a thread object,
// so it must not be dereferenced. The same n gives the same pointer, different n give different
// ones in ascending order, and n must lie between 0 and 7.
dvrServerThread* fakeConnection(int n)
{
    static std::array<char, 8> places{};
    return reinterpret_cast<dvrServerThread*>(&places[static_cast<std::size_t>(n)]);
}


SUITE(KeyAuthManager)
{
    TEST_FIXTURE(NoCore, TheFirstConnectionsGrantWinsUntilThatConnectionEnds)
    {
        dvrDevice_server::KeyAuthManager grants;
        // Both users share the login name, so comparing the returned object is what shows which
        // connection's grant was used.
        dvrSharedObject<dvrUser> const first = makeUser("cam", false);
        dvrSharedObject<dvrUser> const second = makeUser("cam", false);
        // Connection 2 grants before connection 1, yet connection 1's user is expected below:
        // "first" does not mean the earliest grant.
        grants.authorizeKey(fakeConnection(2), "key", second, true);
        grants.authorizeKey(fakeConnection(1), "key", first, true);
        grants.authorizeKey(fakeConnection(1), "key", dvrSharedObject<dvrUser>(), true); // changes nothing
        CHECK(grants.getUser(U("cam"), std::string("key")) == first);
        // Without a key the lookup goes by login name alone.
        CHECK(grants.getUser(U("cam"), std::nullopt) == first);
        CHECK(!grants.getUser(U("cam"), std::string("other")));
        CHECK(!grants.getUser(U("nobody"), std::nullopt));

        // With neither name nor key given, everything connection 1 granted goes, and the lookup
        // falls through to connection 2's grant, which was there all along.
        grants.removeKeys(fakeConnection(1), std::nullopt, std::nullopt);
        CHECK(grants.getUser(U("cam"), std::string("key")) == second);
        CHECK_EQUAL(0u, grants.grantCount(fakeConnection(1)));

        // A grant made without assigning its user grants nothing.
        grants.authorizeKey(fakeConnection(1), "key", first, false);
        // Connection 2's grant of the same name and key still stands at this point, so the empty
        // result also shows that connection 1's unassigned grant hides it instead of being
        // skipped.
        CHECK(!grants.getUser(U("cam"), std::string("key")));
    }

    TEST_FIXTURE(NoCore, RemovingKeysTouchesOnlyWhatIsNamed)
    {
        // Each case starts with connection 1 holding two grants, x with k1 and k2 and y with k3.
        // grantsLeft counts grants per user, not keys: removing k1 leaves x with k2 and the count
        // at 2, while removing k3 empties y's grant and drops the count to 1. The flags x1, x2 and
        // y3 say whether that user is still found with that key.
        struct Case {
            char const* name;
            // An absent name or key matches all names or all keys of the connection.
            std::optional<char const*> loginName;
            std::optional<char const*> key;
            std::size_t grantsLeft;
            bool x1, x2, y3;
        } const cases[] = {
            {"one key of a grant", "x", "k1", 2, false, true, true},
            {"the last key of a grant", "y", "k3", 1, true, true, false},
            {"a whole grant", "x", std::nullopt, 1, false, false, true},
            {"a name never granted", "z", std::nullopt, 2, true, true, true},
            {"one key of every grant", std::nullopt, "k3", 1, true, true, false},
            {"everything", std::nullopt, std::nullopt, 0, false, false, false},
        };
        dvrSharedObject<dvrUser> const x = makeUser("x", false);
        dvrSharedObject<dvrUser> const y = makeUser("y", false);
        for (Case const& c : cases) {
            // A fresh manager for each case, so that one removal cannot affect the next.
            dvrDevice_server::KeyAuthManager grants;
            grants.authorizeKey(fakeConnection(1), "k1", x, true);
            grants.authorizeKey(fakeConnection(1), "k2", x, true);
            grants.authorizeKey(fakeConnection(1), "k3", y, true);
            // The same user y is also granted by another connection, but with a different key, so
            // a lookup of y with k3 cannot succeed through this grant.
            grants.authorizeKey(fakeConnection(2), "k9", y, true);
            std::optional<dvr::UString> const loginName =
                c.loginName ? std::optional(U(*c.loginName)) : std::optional<dvr::UString>();
            std::optional<std::string> const key = c.key ? std::optional<std::string>(*c.key) : std::nullopt;
            grants.removeKeys(fakeConnection(1), loginName, key);
            CHECK_CASE_EQUAL(c.name, c.grantsLeft, grants.grantCount(fakeConnection(1)));
            CHECK_CASE(c.name, static_cast<bool>(grants.getUser(U("x"), std::string("k1"))) == c.x1);
            CHECK_CASE(c.name, static_cast<bool>(grants.getUser(U("x"), std::string("k2"))) == c.x2);
            CHECK_CASE(c.name, static_cast<bool>(grants.getUser(U("y"), std::string("k3"))) == c.y3);
            CHECK_CASE(c.name, grants.getUser(U("y"), std::string("k9")) == y); // another connection's
        }
    }
}

SUITE(KeyLogin)
{
    TEST(PublicKeysAreComparedInOneForm)
    {
        KeyPair pair;
        std::string const pem = pair.publicPem();
        // Leading text and CRLF line ends change the PEM text but not the key, so both forms must
        // normalise to the same value.
        std::string wrapped = "some text before\n";
        for (std::size_t i = 0; i < pem.size(); ++i)
            wrapped += pem[i] == '\n' ? std::string("\r\n") : std::string(1, pem[i]);
        CHECK(dvr::normalisePublicKey(wrapped) == dvr::normalisePublicKey(pem));
        // Needed beside the comparison above, which would also hold if both calls had returned
        // nothing.
        CHECK(dvr::normalisePublicKey(pem).has_value());
        // The frame is well formed and the body is valid base64, but it decodes to three zero
        // bytes, which are no key.
        CHECK(!dvr::normalisePublicKey("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
        CHECK(!dvr::normalisePublicKey(""));
    }

    TEST_FIXTURE(KeyFixture, ASignedChallengeLogsInOnceAndOnlyWithTheGrantedKey)
    {
        REQUIRE CHECK(started);
        REQUIRE CHECK(adminClient.request(1, -1, "login admin") && adminClient.readResponse());
        std::string const username = grant(adminClient, pem);
        CHECK_EQUAL(36u, username.size());

        // Nothing has been asked for on this connection yet, so the answer is refused whatever was
        // signed.
        CHECK_EQUAL("failure: No challenge sent", answer(client, keys.sign("anything")));

        // A wrong key's signature is refused, and that challenge cannot be answered again.
        KeyPair other;
        std::string text = challenge(client, username, pem);
        REQUIRE CHECK_EQUAL(44u, text.size());
        CHECK_EQUAL("failure: Invalid signature", answer(client, other.sign(text)));
        CHECK_EQUAL("failure: No challenge sent", answer(client, keys.sign(text)));
        CHECK(!echoes(client));

        text = challenge(client, username, pem);
        CHECK_EQUAL("failure: Signature was not base64 encoded", answer(client, "not base64!"));
        std::string const older = challenge(client, username, pem);
        // Only one challenge is pending per connection. The signature over the older text is
        // therefore checked against the newer one and reported as invalid, not as missing.
        text = challenge(client, username, pem); // replaces the older one
        CHECK(older != text);
        CHECK_EQUAL("failure: Invalid signature", answer(client, keys.sign(older)));

        // A new challenge is needed because the failed answer just before used up the last one.
        text = challenge(client, username, pem);
        std::string const signature = keys.sign(text);
        CHECK_EQUAL("success", answer(client, signature));
        CHECK(echoes(client));
        // The same answer cannot be replayed.
        CHECK_EQUAL("failure: No challenge sent", answer(client, signature));

        // Keys that are not granted, or for another name, or unreadable, get no challenge.
        CHECK_EQUAL("failure: Key not authorized", challenge(client, username, other.publicPem()));
        // The key itself is granted, but for the generated name; a grant does not carry over to
        // another account.
        CHECK_EQUAL("failure: Key not authorized", challenge(client, "admin", pem));
        CHECK_EQUAL("failure: Invalid key", challenge(client, username, "not a key"));
        CHECK_EQUAL("failure: Invalid arguments",
                    outcome(ask(client, "keyauth", params({{"username", {username}}}))));
    }

    TEST_FIXTURE(KeyFixture, StaleOrWithdrawnGrantsLogNobodyIn)
    {
        REQUIRE CHECK(adminClient.request(1, -1, "login admin") && adminClient.readResponse());
        std::string const username = grant(adminClient, pem);

        // A challenge answered too late: issued on a clock held still, which then moves past its lifetime.
        std::string text;
        {
            // Starts at the current time so that the clock does not jump when it takes over. The
            // enclosing block limits it to this one exchange.
            dvr::ManualSteadyClock clock(dvrSteadyClock::nowMs());
            text = challenge(client, username, pem);
            // One second beyond the lifetime. The signature is correct, and the expired challenge
            // is reported just as if none had been sent.
            clock.advance(std::chrono::milliseconds(dvr::keyChallengeLifetimeMs + 1000));
            CHECK_EQUAL("failure: No challenge sent", answer(client, keys.sign(text)));
        }

        // A key withdrawn after its challenge was sent.
        text = challenge(client, username, pem);
        CHECK_EQUAL("success", outcome(ask(adminClient, "manageauthkeys",
                                           params({{"action", {"remove"}}, {"keys", {pem}}, {"username", {username}}}))));
        // The signature matches the challenge, so this refusal shows that the grant is looked up
        // again when the answer arrives, not just when the challenge is issued.
        CHECK_EQUAL("failure: Authorization revoked", answer(client, keys.sign(text)));
        CHECK_EQUAL("failure: Key not authorized", challenge(client, username, pem));
        CHECK(!echoes(client));

        // Grants end with the connection that made them.
        std::string const again = grant(adminClient, pem);
        CHECK_EQUAL(44u, challenge(client, again, pem).size());
        adminClient.sendLine("quit");
        // Polled because the server ends the other connection in its own time after "quit". Each
        // round asks for a new challenge until the grant is gone.
        CHECK(eventually([&] { return challenge(client, again, pem) == "failure: Key not authorized"; }));
    }

    TEST_FIXTURE(KeyFixture, ManagingKeysNeedsAnAdministrator)
    {
        // Before any login the request is not even run; a plain user is refused.
        adminClient.request(3, -1, "manageauthkeys action=add");
        CHECK_EQUAL("403 Login required", adminClient.readLine().value_or("none"));
        // Logs in as the plain user, since the fixture's handler gives the administrator only for
        // the argument "admin".
        REQUIRE CHECK(client.login());
        CHECK_EQUAL("failure: Administrator required",
                    outcome(ask(client, "manageauthkeys", params({{"action", {"add"}}, {"keys", {pem}}}))));

        REQUIRE CHECK(adminClient.request(1, -1, "login admin") && adminClient.readResponse());
        std::string const username = grant(adminClient, pem);
        KeyPair other;
        // The cases run in order on one connection that keeps its earlier grant; the checks after
        // the loop depend on none of them having disturbed it. The expected outcome doubles as the
        // case's name.
        struct Case {
            dvr::SerializableParameters parameters;
            char const* outcome;
        } const cases[] = {
            {params({{"keys", {pem}}}), "failure: Missing argument: action"},
            {params({{"action", {"add"}}}), "failure: Missing argument: keys"},
            {params({{"action", {"add"}}, {"keys", {other.publicPem(), "garbage"}}}), "failure: Failed to parse a key"},
            {params({{"action", {"add"}}, {"keys", {pem}}, {"username", {"nobody"}}}), "failure: Invalid user: nobody"},
            {params({{"action", {"modify"}}, {"username", {username}}}), "failure: Missing argument: permissions"},
            {params({{"action", {"modify"}}, {"username", {username}}, {"permissions", {"admin=0"}}}), "success"},
            {params({{"action", {"frob"}}}), "failure: Unrecognized action: frob"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.outcome, std::string(c.outcome), outcome(ask(adminClient, "manageauthkeys", c.parameters)));
        // The good key of the refused request was not granted.
        CHECK_EQUAL("failure: Key not authorized", challenge(client, username, other.publicPem()));
        // The original grant still yields a challenge after the refused requests and the
        // successful "modify".
        CHECK_EQUAL(44u, challenge(client, username, pem).size());
    }
}

} // namespace keytest
