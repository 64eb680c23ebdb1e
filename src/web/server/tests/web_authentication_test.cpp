// The proofs of identity: Digest responses computed by an independent implementation (python3's
// hashlib), nonce lifetime, key, realm and uri checks, Basic for remote users and login cookies.
#include "network/http_request.h"
#include "testing/case_check.h"
#include "testing/temp_folder.h"
#include "text/digest.h"
#include "tools/base64.h"
#include "web/server/tests/web_server_fixture.h"
#include "web/server/web_authentication.h"

#include <UnitTest++/UnitTest++.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>

using webserver_fixture::ServerFixture;

namespace {

dvr::WebSecrets const sc_secrets{"abcdefghijkl", "Salt0123456789ab", {}, {}};
std::int64_t const sc_now = 1700000000;

// The RFC 2617 response with qop "auth", computed by python3.
std::string pythonDigest(std::string const& user, std::string const& realm, std::string const& password,
                         std::string const& method, std::string const& uri, std::string const& nonce)
{
    std::string const script = "import hashlib,sys\n"
                               "h=lambda s: hashlib.md5(s.encode()).hexdigest()\n"
                               "u,r,p,m,i,n=sys.argv[1:7]\n"
                               "print(h(\":\".join([h(u+\":\"+r+\":\"+p),n,\"00000001\",\"0a4f113b\",\"auth\","
                               "h(m+\":\"+i)])))\n";
    std::string command = "python3 -c '" + script + "'";
    for (std::string const& argument : {user, realm, password, method, uri, nonce})
        command += " '" + argument + "'";
    std::string output;
    if (FILE* const pipe = ::popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

struct DigestRequest {
    std::string user = "alice";
    std::string password = "s3cret";
    std::string realm = dvr::webServerRealm().getUTF8();
    std::string uri = "/settings/?x=1";
    std::string target = "/settings/?x=1";
    std::string nonce = dvr::calculateNonce(sc_now - 10, "abcdefghijkl").getUTF8();
    std::string answeredNonce; // empty: the nonce

    http::HttpRequest build() const
    {
        http::HttpRequest request;
        bool end = false;
        request.addHeaderLine(dvr::UString::fromUTF8("GET " + target + " HTTP/1.1"), end);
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
        std::string const text = "1-" + dvr::MD5("1abcdefghijkl");
        CHECK_EQUAL(dvr::base64encode(text.data(), static_cast<unsigned>(text.size())),
                    dvr::calculateNonce(1, "abcdefghijkl").getUTF8());
    }

    TEST_FIXTURE(ServerFixture, DigestProvesOnlyAFreshNonceOfThisKeyForThisRealmAndRequest)
    {
        std::string const garbage = "x-1";
        std::string const encodedGarbage = dvr::base64encode(garbage.data(), 3);
        struct Case {
            char const* name;
            std::function<void(DigestRequest&)> change;
            std::int64_t now;
            bool proves;
        };
        std::vector<Case> const cases = {
            {"fresh", [](DigestRequest&) {}, sc_now, true},
            {"999999 s old", [](DigestRequest&) {}, sc_now - 10 + 999999, true},
            {"1000001 s old", [](DigestRequest&) {}, sc_now - 10 + 1000001, false},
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
            http::HttpRequest const built = request.build();
            bool const proved = static_cast<bool>(dvr::checkWebAuthentication(built, digest.now, sc_secrets));
            CHECK_CASE(digest.name, proved == digest.proves);
            // No replay list: the same header proves again.
            if (digest.proves)
                CHECK_CASE(digest.name, dvr::checkWebAuthentication(built, digest.now, sc_secrets) == admin);
        }
    }

    TEST_FIXTURE(ServerFixture, AFailedDigestIgnoresValidCookies)
    {
        DigestRequest digest;
        digest.password = "guess";
        http::HttpRequest request = digest.build();
        request.cookies[dvr::US("user")] = admin->getName();
        request.cookies[dvr::US("hash")] =
            dvr::UString::fromUTF8(dvr::loginCookieHash(admin->getName(), sc_secrets.cookieSalt, admin->getPassword()));
        CHECK(!dvr::checkWebAuthentication(request, sc_now, sc_secrets));
    }

    TEST_FIXTURE(ServerFixture, BasicNeedsTheRemoteRightAndCookiesMustMatchExactly)
    {
        auto basic = [](char const* user, char const* password) {
            http::HttpRequest request;
            request.authorization.set(dvr::UString::fromUTF8(
                "Basic " + dvr::generateAuthString(user, password)));
            return request;
        };
        auto withCookies = [this](http::HttpRequest request, dvrSharedObject<dvrUser> const& user, bool upper = false) {
            std::string hash = dvr::loginCookieHash(user->getName(), sc_secrets.cookieSalt, user->getPassword());
            if (upper)
                for (char& c : hash)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            request.cookies[dvr::US("user")] = user->getName();
            request.cookies[dvr::US("hash")] = dvr::UString::fromUTF8(hash);
            return request;
        };
        CHECK(dvr::checkWebAuthentication(basic("alice", "s3cret"), sc_now, sc_secrets) == admin);
        CHECK(!dvr::checkWebAuthentication(basic("bob", "hunter2"), sc_now, sc_secrets));
        CHECK(dvr::checkWebAuthentication(withCookies(basic("bob", "hunter2"), plain), sc_now, sc_secrets) == plain);
        CHECK(dvr::checkWebAuthentication(withCookies(basic("alice", "wrong"), plain), sc_now, sc_secrets) == plain);
        CHECK(!dvr::checkWebAuthentication(withCookies(http::HttpRequest(), plain, true), sc_now, sc_secrets));
        CHECK(!dvr::checkWebAuthentication(http::HttpRequest(), sc_now, sc_secrets));
        CHECK(!dvr::checkWebAuthentication(withCookies(http::HttpRequest(), plain), sc_now, dvr::WebSecrets{}));
        http::HttpRequest const before = withCookies(http::HttpRequest(), plain);
        plain->setPassword(dvr::US("changed"));
        CHECK(!dvr::checkWebAuthentication(before, sc_now, sc_secrets));
    }

    TEST(SecretsAreMadeOnceOwnerOnly)
    {
        dvr::testing::TempFolder folder;
        dvr::UString const path = dvr::UString::fromUTF8(folder.file("webserver.keys").string());
        dvr::WebSecrets const made = dvr::loadOrCreateWebSecrets(path);
        CHECK_EQUAL(12u, made.digestKey.size());
        CHECK_EQUAL(16u, made.cookieSalt.size());
        CHECK_EQUAL(0600, static_cast<int>(std::filesystem::status(folder.file("webserver.keys")).permissions() &
                                           std::filesystem::perms::all));
        dvr::WebSecrets const again = dvr::loadOrCreateWebSecrets(path);
        CHECK_EQUAL(made.digestKey, again.digestKey);
        CHECK_EQUAL(made.cookieSalt, again.cookieSalt);
        dvr::testing::TempFolder other;
        CHECK(dvr::loadOrCreateWebSecrets(dvr::UString::fromUTF8(other.file("k").string())).digestKey != made.digestKey);
    }
}
