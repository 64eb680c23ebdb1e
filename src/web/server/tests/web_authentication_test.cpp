// The proofs of identity: Digest responses computed by an independent implementation (python3's
// hashlib), nonce lifetime, key, realm and uri checks, Basic for remote users and login cookies.
#include "network/http_request.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "text/digest.h"
#include "tools/base64.h"
#include "web/server/tests/web_server_fixture.h"
#include "users/login_throttle.h"
#include "web/server/web_authentication.h"
#include "web/server/web_sessions.h"

#include <UnitTest++/UnitTest++.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>

using webserver_fixture::ServerFixture;

namespace {

// The nonces in this file are made with the same key "abcdefghijkl" written out as a literal, so a
// change here has to be made there too, or the nonces meant to be fresh would count as made with
// another key.
dvr::WebSecrets const sc_secrets{"abcdefghijkl", "Salt0123456789ab", {}, {}};
// The checks take the time as an argument, so a fixed second makes each nonce age and idle time
// exact.
std::int64_t const sc_now = 1700000000;

// The RFC 2617 response with qop "auth", computed by python3.
std::string pythonDigest(std::string const& user, std::string const& realm, std::string const& password,
                         std::string const& method, std::string const& uri, std::string const& nonce)
{
    // The nonce count, client nonce and qop hashed here are the ones DigestRequest::build writes
    // into its header; a change to either place alone makes each response wrong. The script holds
    // no single quote because the shell gets it between single quotes.
    std::string const script = "import hashlib,sys\n"
                               "h=lambda s: hashlib.md5(s.encode()).hexdigest()\n"
                               "u,r,p,m,i,n=sys.argv[1:7]\n"
                               "print(h(\":\".join([h(u+\":\"+r+\":\"+p),n,\"00000001\",\"0a4f113b\",\"auth\","
                               "h(m+\":\"+i)])))\n";
    std::string command = "python3 -c '" + script + "'";
    // The order has to match the script's unpacking of sys.argv into u, r, p, m, i, n.
    for (std::string const& argument : {user, realm, password, method, uri, nonce})
        command += " '" + argument + "'";
    std::string output;
    // If the pipe can't be opened the result stays empty, and the cases that expect a proof then
    // fail.
    if (FILE* const pipe = ::popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    // Python's print ends the digest with a newline, which would otherwise land inside the quoted
    // response value of the header.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// The defaults form a request that proves Alice at sc_now. A test changes single fields before
// build(), which hashes whatever the fields hold at that moment.
struct DigestRequest {
    std::string user = "alice";
    std::string password = "s3cret";
    std::string realm = dvr::webServerRealm().getUTF8();
    // This is the uri the client hashes and names in its header, while target goes into the
    // request line. Changing only one of them makes the two disagree.
    std::string uri = "/settings/?x=1";
    std::string target = "/settings/?x=1";
    // Ten seconds old at sc_now, so a check at sc_now + 3600 sees a nonce of 3610 seconds.
    std::string nonce = dvr::calculateNonce(sc_now - 10, "abcdefghijkl").getUTF8();
    std::string answeredNonce; // empty: the nonce

    // The password enters only the hash, not the header. Each call starts a python3 process, so
    // tests that check one request repeatedly can keep the built one.
    http::HttpRequest build() const
    {
        http::HttpRequest request;
        bool end = false;
        request.addHeaderLine(dvr::UString::fromUTF8("GET " + target + " HTTP/1.1"), end);
        // The response covers the header's own uri and realm, even changed ones. It is therefore
        // consistent in itself, and a refusal has to come from comparing those fields with the
        // request line and the server's realm.
        std::string const response = pythonDigest(user, realm, password, "GET", uri, nonce);
        std::string const sent = answeredNonce.empty() ? nonce : answeredNonce;
        request.addHeaderLine(dvr::UString::fromUTF8("Authorization: Digest username=\"" + user + "\", realm=\"" +
                                                     realm + "\", nonce=\"" + sent + "\", uri=\"" + uri +
                                                     "\", qop=auth, nc=00000001, cnonce=\"0a4f113b\", response=\"" +
                                                     response + "\""),
                              end);
        return request;
    }
};

} // namespace

SUITE(WebAuthentication)
{
    TEST(NonceOfSecondOne)
    {
        // Pins the nonce's layout: base64 over the second, a dash and the MD5 of the second
        // followed by the key. For second 1 the hashed text is "1abcdefghijkl".
        std::string const text = "1-" + dvr::MD5("1abcdefghijkl");
        CHECK_EQUAL(dvr::base64encode(text.data(), static_cast<unsigned>(text.size())),
                    dvr::calculateNonce(1, "abcdefghijkl").getUTF8());
    }

    TEST_FIXTURE(ServerFixture, DigestProvesOnlyAFreshNonceOfThisKeyForThisRealmAndRequest)
    {
        // Has the dash of a real nonce but no number before it, so it decodes as base64 and then
        // fails as a time.
        std::string const garbage = "x-1";
        std::string const encodedGarbage = dvr::base64encode(garbage.data(), 3);
        // change edits a default request before it is built; now is the server's clock for the
        // check, which ages the nonce without touching it.
        struct Case {
            char const* name;
            std::function<void(DigestRequest&)> change;
            std::int64_t now;
            bool proves;
        };
        // Ages count from the default nonce's second, sc_now - 10: the check at 1700000289 sees
        // 299 seconds and accepts, the one at 1700000291 sees 301 and refuses. In "one character
        // changed" the swap picks 'B' when the character is already 'A', so it differs whatever
        // the nonce holds; index 3 lies in the encoded time, which then no longer fits its MD5.
        std::vector<Case> const cases = {
            {"fresh", [](DigestRequest&) {}, sc_now, true},
            {"299 s old", [](DigestRequest&) {}, sc_now - 10 + 299, true},
            {"301 s old", [](DigestRequest&) {}, sc_now - 10 + 301, false},
            {"a remote user", [](DigestRequest& d) { d.user = "bob"; d.password = "hunter2"; }, sc_now, true},
            {"another key", [](DigestRequest& d) { d.nonce = dvr::calculateNonce(sc_now, "zzzzzzzzzzzz").getUTF8(); },
             sc_now, false},
            {"one character changed", [](DigestRequest& d) { d.nonce[3] = d.nonce[3] == 'A' ? 'B' : 'A'; }, sc_now,
             false},
            {"no number", [&](DigestRequest& d) { d.nonce = encodedGarbage; }, sc_now, false},
            {"not base64", [](DigestRequest& d) { d.nonce = "!!!"; }, sc_now, false},
            {"wrong password", [](DigestRequest& d) { d.password = "guess"; }, sc_now, false},
            {"unknown user", [](DigestRequest& d) { d.user = "mallory"; }, sc_now, false},
            {"other realm", [](DigestRequest& d) { d.realm = "Other Web Server"; }, sc_now, false},
            {"other uri", [](DigestRequest& d) { d.uri = "/camera/1"; }, sc_now, false},
            {"other query", [](DigestRequest& d) { d.uri = "/settings/?x=2"; }, sc_now, false},
        };
        for (Case const& digest : cases) {
            DigestRequest request;
            digest.change(request);
            // Built once per case, so the second check below sees the identical header.
            http::HttpRequest const built = request.build();
            bool const proved = static_cast<bool>(dvr::checkWebAuthentication(built, digest.now, sc_secrets));
            CHECK_CASE(digest.name, proved == digest.proves);
            // No replay list: the same header proves again.
            if (digest.proves)
                CHECK_CASE(digest.name, dvr::checkWebAuthentication(built, digest.now, sc_secrets));
        }
    }

    // Digest meets the checks of every other web login: the right "c_remote", and an expired nonce
    // of ours is told apart (stale) from one that was never ours, so a client retries without
    // asking for the password again.
    TEST_FIXTURE(ServerFixture, DigestNeedsTheRemoteRightAndTellsAStaleNonce)
    {
        // Bob is no administrator and has remote access only through the fixture's group, so
        // taking the right from that group is enough to shut him out.
        DigestRequest bob;
        bob.user = "bob";
        bob.password = "hunter2";
        CHECK(dvr::checkWebAuthentication(bob.build(), sc_now, sc_secrets) == plain);
        setRight(*remote, "c_remote", false);
        // Password and nonce are still good here, yet the missing right is reported as a failed
        // login under his name.
        dvr::WebProof const refused = dvr::checkWebProof(bob.build(), sc_now, sc_secrets);
        CHECK(!refused.user);
        CHECK(refused.failedName && *refused.failedName == dvr::US("bob"));
        CHECK(!refused.staleNonce);

        DigestRequest alice;
        // An expired nonce is reported without a failed name, so it does not look like a wrong
        // password.
        dvr::WebProof const stale = dvr::checkWebProof(alice.build(), sc_now + 3600, sc_secrets);
        CHECK(!stale.user && stale.staleNonce && !stale.failedName);
        // This nonce is both too old and made with another key. Age alone must not make it stale,
        // or a client would be told to retry with a nonce this server never gave.
        alice.nonce = dvr::calculateNonce(sc_now - 3600, "zzzzzzzzzzzz").getUTF8();
        CHECK(!dvr::checkWebProof(alice.build(), sc_now, sc_secrets).staleNonce);
    }

    // Failed passwords make the next attempts from that address, or for that name, wait: one then is
    // refused unchecked even when its password is right. Only checked passwords count.
    TEST_FIXTURE(ServerFixture, PasswordAttemptsAreThrottledByAddressAndName)
    {
        auto basic = [](char const* user, char const* password) {
            http::HttpRequest request;
            request.authorization.set(dvr::UString::fromUTF8("Basic " + dvr::generateAuthString(user, password)));
            return request;
        };
        // All attempts below share this one throttle and differ only in address and time, so each
        // result depends on the ones before it; the order of the checks matters.
        dvr::LoginThrottle throttle;
        std::int64_t nowMs = 1000000;
        // The throttle's clock runs in milliseconds and is separate from sc_now, which ages nonces
        // and sessions.
        dvr::PasswordAttempts const attacker{&throttle, "192.0.2.9", nowMs};
        dvr::WebProof const wrong = dvr::checkWebProof(basic("alice", "guess"), sc_now, sc_secrets, attacker);
        CHECK(!wrong.user && wrong.failedName && *wrong.failedName == dvr::US("alice"));
        // Right away: refused unchecked, from that address for another name, and for that name from
        // another address.
        dvr::WebProof const early = dvr::checkWebProof(basic("alice", "s3cret"), sc_now, sc_secrets, attacker);
        // throttledName without failedName marks a refusal made before the password was looked at.
        CHECK(!early.user && early.throttledName && !early.failedName);
        // Bob's password is right and his name has no failures; the address alone holds him back.
        CHECK(!dvr::checkWebProof(basic("bob", "hunter2"), sc_now, sc_secrets, attacker).user);
        dvr::PasswordAttempts const other{&throttle, "192.0.2.10", nowMs};
        CHECK(dvr::checkWebProof(basic("alice", "s3cret"), sc_now, sc_secrets, other).throttledName);
        // Neither Bob's name nor this address has a failure against it. His refused attempt just
        // above did not count, or his name would be waiting now.
        CHECK(dvr::checkWebProof(basic("bob", "hunter2"), sc_now, sc_secrets, other).user == plain);
        // Once the wait is over the right password passes and clears the count.
        dvr::PasswordAttempts const later{&throttle, "192.0.2.9", nowMs + dvr::LoginThrottle::firstWaitMs};
        // Exactly at the end of the first wait the attempt is let through; the limit itself no
        // longer waits.
        CHECK(dvr::checkWebProof(basic("alice", "s3cret"), sc_now, sc_secrets, later).user == admin);
        CHECK(dvr::checkWebProof(basic("alice", "s3cret"), sc_now, sc_secrets, later).user == admin);
        // A Digest answer to an expired nonce checks no password and counts nothing.
        DigestRequest digest;
        // The password is wrong as well, so a check that looked at it before the nonce's age would
        // report a failure instead of a stale nonce.
        digest.password = "guess";
        for (int i = 0; i < 3; ++i)
            CHECK(dvr::checkWebProof(digest.build(), sc_now + 3600, sc_secrets, later).staleNonce);
        // Still the same millisecond: had one of the three stale answers counted, this right
        // password would be refused.
        CHECK(dvr::checkWebProof(basic("alice", "s3cret"), sc_now, sc_secrets, later).user == admin);
        // A wrong Digest response over a fresh nonce counts as a failure like a wrong Basic password.
        CHECK(dvr::checkWebProof(digest.build(), sc_now, sc_secrets, later).failedName);
        // With the right password and a fresh nonce, only the wait begun by the failure just
        // before can refuse this.
        digest.password = "s3cret";
        CHECK(dvr::checkWebProof(digest.build(), sc_now, sc_secrets, later).throttledName);
    }

    TEST_FIXTURE(ServerFixture, AFailedDigestIgnoresValidCookies)
    {
        // The cookies added below name an open administrator session and would prove the login by
        // themselves; the wrong Digest answer has to settle the matter first.
        DigestRequest digest;
        digest.password = "guess";
        http::HttpRequest request = digest.build();
        request.cookies[dvr::US("user")] = admin->getName();
        request.cookies[dvr::US("hash")] = dvr::UString::fromUTF8(dvr::WebSessions::instance().open(admin, sc_now));
        CHECK(!dvr::checkWebAuthentication(request, sc_now, sc_secrets));
    }

    TEST_FIXTURE(ServerFixture, BasicNeedsTheRemoteRightAndCookiesNameAnOpenSession)
    {
        auto basic = [](char const* user, char const* password) {
            http::HttpRequest request;
            request.authorization.set(dvr::UString::fromUTF8("Basic " + dvr::generateAuthString(user, password)));
            return request;
        };
        // Takes the request by value, so a caller can pass {} for cookies alone or a Basic request
        // to combine both.
        auto withSession = [](http::HttpRequest request, dvr::UString const& id, std::string const& token) {
            request.cookies[dvr::US("user")] = id;
            request.cookies[dvr::US("hash")] = dvr::UString::fromUTF8(token);
            return request;
        };
        // Carol belongs to no group, so her right password lacks only the remote right.
        dvrSharedObject<dvrUser> const carol =
            environment.userManager->addUser(dvr::US("carol"), dvr::US("pa55word"), boost::none);
        std::string const bobs = dvr::WebSessions::instance().open(plain, sc_now);
        CHECK_EQUAL(32u, bobs.size());
        // Each opening gives a new token, and the earlier one stays valid beside it, as the later
        // checks with bobs show.
        CHECK(bobs != dvr::WebSessions::instance().open(plain, sc_now));
        // Alice is not in the remote group; being an administrator is enough.
        CHECK(dvr::checkWebAuthentication(basic("alice", "s3cret"), sc_now, sc_secrets) == admin);
        CHECK(dvr::checkWebAuthentication(basic("bob", "hunter2"), sc_now, sc_secrets) == plain);
        CHECK(!dvr::checkWebAuthentication(basic("carol", "pa55word"), sc_now, sc_secrets));
        // Unlike a failed Digest, a failed Basic password still lets valid cookies prove the user,
        // and the result is the session's user, not the name in the header.
        CHECK(dvr::checkWebAuthentication(withSession(basic("alice", "wrong"), plain->getName(), bobs), sc_now,
                                          sc_secrets) == plain);
        // Tokens compare by exact case.
        std::string upper = bobs;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        CHECK(!dvr::checkWebAuthentication(withSession({}, plain->getName(), upper), sc_now, sc_secrets));
        // An open session proves only its own user: Bob's token under Alice's name is refused.
        CHECK(!dvr::checkWebAuthentication(withSession({}, admin->getName(), bobs), sc_now, sc_secrets));
        // Right length and a real user, but no such session was opened.
        CHECK(!dvr::checkWebAuthentication(withSession({}, plain->getName(), std::string(32, '0')), sc_now, sc_secrets));
        CHECK(!dvr::checkWebAuthentication(http::HttpRequest(), sc_now, sc_secrets));
        // The refused attempts above have not closed Bob's session.
        CHECK(dvr::checkWebAuthentication(withSession({}, plain->getName(), bobs), sc_now, sc_secrets) == plain);
        // A session without a use for longer than the idle time is gone.
        std::string const idle = dvr::WebSessions::instance().open(plain, sc_now);
        // Opened at sc_now and checked one second past the idle limit, with no use in between.
        CHECK(!dvr::checkWebAuthentication(withSession({}, plain->getName(), idle),
                                           sc_now + dvr::WebSessions::idleSeconds + 1, sc_secrets));
    }

    // What ends a user's sessions: a logout ends its own; a password change, a revoked web right and
    // the user's removal end all of them, and they stay ended when the change is taken back.
    TEST_FIXTURE(ServerFixture, SessionsEndWithALogoutAPasswordChangeARevokedRightOrTheUser)
    {
        dvr::WebSessions& sessions = dvr::WebSessions::instance();
        // Compares with the expected user, so no proof at all counts as false too. The time stays
        // at sc_now, which rules out idling as the reason a session ended.
        auto proves = [&](dvrSharedObject<dvrUser> const& user, std::string const& token) {
            http::HttpRequest request;
            request.cookies[dvr::US("user")] = user->getName();
            request.cookies[dvr::US("hash")] = dvr::UString::fromUTF8(token);
            return dvr::checkWebAuthentication(request, sc_now, sc_secrets) == user;
        };
        std::string const loggedOut = sessions.open(plain, sc_now);
        // A second session of the same user shows that a logout closes one token and not the user.
        std::string const other = sessions.open(plain, sc_now);
        sessions.close(loggedOut);
        CHECK(!proves(plain, loggedOut));
        CHECK(proves(plain, other));

        std::string const beforeChange = sessions.open(plain, sc_now);
        // Kept in its stored form, so it can be put back later as it was.
        dvr::UString const stored = plain->getPassword();
        plain->setPassword(dvr::US("changed"));
        // Opened after the change, so it has to survive while the two older sessions end.
        std::string const afterChange = sessions.open(plain, sc_now);
        CHECK(!proves(plain, beforeChange));
        CHECK(!proves(plain, other));
        CHECK(proves(plain, afterChange));
        // Writes the stored value straight into the setting instead of calling setPassword, which
        // brings back the very value the old sessions were opened under.
        plain->getSettingSet()->setSn(dvr::US("pass"), stored);
        CHECK(!proves(plain, beforeChange));

        // The earlier sessions have been through the password change, so the revoked right needs a
        // session of its own.
        std::string const beforeRevoke = sessions.open(plain, sc_now);
        setRight(*remote, "c_remote", false);
        CHECK(!proves(plain, beforeRevoke));
        setRight(*remote, "c_remote", true);
        CHECK(!proves(plain, beforeRevoke));

        // The control for the removal: another user's session must outlive Bob's.
        std::string const beforeRemoval = sessions.open(admin, sc_now);
        CHECK(proves(admin, beforeRemoval));
        // Opened after the right was given back, so only the removal can end it.
        std::string const bobsLast = sessions.open(plain, sc_now);
        {
            // The removal runs under the system's login, and the block ends that login before the
            // sessions are checked again.
            dvr::LoginState::SystemScope const system;
            dvr::UString error;
            REQUIRE CHECK(environment.userManager->delUser(plain->getName(), error));
        }
        CHECK(!proves(plain, bobsLast));
        CHECK(proves(admin, beforeRemoval));
    }

    TEST(SecretsAreMadeOnceOwnerOnly)
    {
        dvr::testing::TempFolder folder;
        // The folder is new and the file does not exist yet, so the first call has to create it.
        dvr::UString const path = dvr::UString::fromUTF8(folder.file("webserver.keys").string());
        dvr::WebSecrets const made = dvr::loadOrCreateWebSecrets(path);
        CHECK_EQUAL(12u, made.digestKey.size());
        CHECK_EQUAL(16u, made.cookieSalt.size());
        // The mask keeps just the permission bits; 0600 means the owner may read and write and
        // nobody else anything.
        CHECK_EQUAL(0600, static_cast<int>(std::filesystem::status(folder.file("webserver.keys")).permissions() &
                                           std::filesystem::perms::all));
        // The second call finds the file and has to return what it holds. New secrets at each
        // start would make nonces already handed out foreign.
        dvr::WebSecrets const again = dvr::loadOrCreateWebSecrets(path);
        CHECK_EQUAL(made.digestKey, again.digestKey);
        CHECK_EQUAL(made.cookieSalt, again.cookieSalt);
        dvr::testing::TempFolder other;
        // A different folder gives a different key, so the key is neither a constant nor
        // remembered within the process.
        CHECK(dvr::loadOrCreateWebSecrets(dvr::UString::fromUTF8(other.file("k").string())).digestKey != made.digestKey);
    }
}
