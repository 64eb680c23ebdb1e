// Tests of Authorization header parsing and the Digest response computation, against the worked
// examples of RFC 2617 and RFC 7616.
#include "network/http_authorization.h"

#include "testing/case_check.h"
#include "tools/base64.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

using dvr::UString;
using http::HttpAuthorization;

namespace {

HttpAuthorization parsed(std::string const& value)
{
    HttpAuthorization authorization;
    authorization.set(UString::fromUTF8(value));
    return authorization;
}

} // namespace

SUITE(HttpAuthorization)
{
    TEST(BasicCredentials)
    {
        struct Case {
            char const* name;
            std::string value;
            HttpAuthorization::Scheme scheme;
            char const* user;
            char const* password;
        } const cases[] = {
            {"empty", "", HttpAuthorization::UnknownScheme, "", ""},
            {"leading space", " Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", HttpAuthorization::UnknownScheme, "", ""},
            {"user and password", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", HttpAuthorization::Basic, "Aladdin",
             "open sesame"},
            {"empty password", "Basic " + dvr::base64encode("admin:", 6), HttpAuthorization::Basic, "admin", ""},
            {"no colon", "Basic " + dvr::base64encode("admin", 5), HttpAuthorization::Basic, "", ""},
            {"colon in password", "Basic " + dvr::base64encode("a:b:c", 5), HttpAuthorization::Basic, "", ""},
            {"bad base64", "Basic QWxh!ZGRp", HttpAuthorization::Basic, "", ""},
            {"not UTF-8", "Basic " + dvr::base64encode("a:\xff", 3), HttpAuthorization::Basic, "", ""},
            {"255 bytes", "Basic " + dvr::base64encode(("u:" + std::string(253, 'p')).data(), 255),
             HttpAuthorization::Basic, "u", nullptr},
            {"256 bytes", "Basic " + dvr::base64encode(("u:" + std::string(254, 'p')).data(), 256),
             HttpAuthorization::Basic, "", ""},
            {"scheme only", "Basic", HttpAuthorization::Basic, "", ""},
            {"lower-case scheme", "basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", HttpAuthorization::UnknownScheme, "", ""},
        };
        for (Case const& c : cases) {
            HttpAuthorization const authorization = parsed(c.value);
            CHECK_CASE_EQUAL(c.name, c.scheme, authorization.scheme);
            CHECK_CASE_EQUAL(c.name, UString::fromUTF8(c.user), authorization.username);
            if (c.password != nullptr)
                CHECK_CASE_EQUAL(c.name, UString::fromUTF8(c.password), authorization.password);
        }
    }

    TEST(DigestOfRfc2617)
    {
        HttpAuthorization const authorization =
            parsed("Digest username=\"Mufasa\",realm=\"testrealm@host.com\","
                   "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\",uri=\"/dir/index.html\",qop=auth,nc=00000001,"
                   "cnonce=\"0a4f113b\",response=\"6629fae49393a05397450978507c4ef1\","
                   "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
        CHECK_EQUAL(HttpAuthorization::Digest, authorization.scheme);
        CHECK_EQUAL(dvr::US("Mufasa"), authorization.username);
        CHECK_EQUAL(dvr::US("testrealm@host.com"), authorization.realm);
        CHECK_EQUAL(dvr::US("dcd98b7102dd2f0e8b11d0f600bfb0c093"), authorization.nonce);
        CHECK_EQUAL(dvr::US("/dir/index.html"), authorization.uri);
        CHECK_EQUAL(HttpAuthorization::AuthQOP, authorization.qop);
        CHECK_EQUAL(dvr::US("00000001"), authorization.nc);
        CHECK_EQUAL(dvr::US("0a4f113b"), authorization.cnonce);
        CHECK_EQUAL(dvr::US("6629fae49393a05397450978507c4ef1"), authorization.response);
        CHECK_EQUAL(dvr::US("5ccc069c403ebaf9f0171e9517f40e41"), authorization.opaque);
        CHECK_EQUAL(HttpAuthorization::MD5, authorization.algorithm);
        CHECK(authorization.password.empty());

        CHECK_EQUAL(authorization.response, HttpAuthorization::calculateResponse(
                                                authorization.username, authorization.realm, authorization.uri,
                                                authorization.nonce, authorization.cnonce, authorization.nc, http::GET,
                                                authorization.algorithm, authorization.qop, dvr::US("Circle Of Life")));
    }

    TEST(DigestOfRfc7616WithSpacesAndQuotedTokens)
    {
        HttpAuthorization const authorization =
            parsed("Digest username=\"Mufasa\", realm=\"http-auth@example.org\", uri=\"/dir/index.html\", "
                   "algorithm=\"MD5\", nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", nc=00000001, "
                   "cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", qop=\"auth\", "
                   "response=\"8ca523f5e9506fed4657c9700eebdbec\", "
                   "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"");
        CHECK_EQUAL(HttpAuthorization::AuthQOP, authorization.qop);
        CHECK_EQUAL(HttpAuthorization::MD5, authorization.algorithm);
        CHECK_EQUAL(dvr::US("f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"), authorization.cnonce);
        CHECK_EQUAL(dvr::US("FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS"), authorization.opaque);
        CHECK_EQUAL(authorization.response, HttpAuthorization::calculateResponse(
                                                authorization.username, authorization.realm, authorization.uri,
                                                authorization.nonce, authorization.cnonce, authorization.nc, http::GET,
                                                authorization.algorithm, authorization.qop, dvr::US("Circle of Life")));
    }

    TEST(DigestParameterEdges)
    {
        // A last unquoted value is kept whole; a backslash keeps a comma in the value; a quoted
        // comma without one still ends it; unknown names and values are ignored.
        HttpAuthorization const authorization =
            parsed("Digest realm=\"a\\,b\", nonce=\"x,y\", other=1, qop=auth-int, algorithm=SHA-256, nc=00000002");
        CHECK_EQUAL(dvr::US("a\\,b"), authorization.realm);
        CHECK_EQUAL(dvr::US("x"), authorization.nonce);
        CHECK_EQUAL(HttpAuthorization::AuthIntQOP, authorization.qop);
        CHECK_EQUAL(HttpAuthorization::UnknownAlgorithm, authorization.algorithm);
        CHECK_EQUAL(dvr::US("00000002"), authorization.nc);

        // Too short, missing "=", a lone quote and an "=" at the first byte read nothing.
        char const* const empties[] = {"Digest x", "Digest username", "Digest =abc", "Digest uri=\"", "Digest a=,b"};
        for (char const* value : empties) {
            HttpAuthorization const none = parsed(value);
            CHECK_CASE_EQUAL(value, HttpAuthorization::Digest, none.scheme);
            CHECK_CASE(value, none.username.empty() && none.realm.empty() && none.nonce.empty());
        }
        CHECK_EQUAL(dvr::US("\""), parsed("Digest uri=\"").uri);
    }

    TEST(UnsupportedDigestCombinationsGiveNoResponse)
    {
        UString const user = dvr::US("Mufasa");
        UString const realm = dvr::US("testrealm@host.com");
        UString const uri = dvr::US("/dir/index.html");
        UString const nonce = dvr::US("dcd98b7102dd2f0e8b11d0f600bfb0c093");
        UString const password = dvr::US("Circle Of Life");
        auto const respond = [&](int algorithm, HttpAuthorization::QualityOfProtection qop) {
            return HttpAuthorization::calculateResponse(
                user, realm, uri, nonce, dvr::US("0a4f113b"), dvr::US("00000001"), http::GET,
                static_cast<HttpAuthorization::Algorithm>(algorithm), qop, password);
        };
        CHECK(respond(HttpAuthorization::MD5, HttpAuthorization::AuthIntQOP).empty());
        CHECK(respond(2, HttpAuthorization::AuthQOP).empty());
        // Without qop the short form leaves out nc and cnonce.
        CHECK_EQUAL(dvr::US("670fd8c2df070c60b045671b8b24ff02"),
                    respond(HttpAuthorization::UnknownAlgorithm, HttpAuthorization::UnknownQOP));
        CHECK_EQUAL(dvr::US("6629fae49393a05397450978507c4ef1"),
                    respond(HttpAuthorization::UnknownAlgorithm, HttpAuthorization::AuthQOP));
    }

    TEST(EnumerationTexts)
    {
        CHECK_EQUAL(HttpAuthorization::Digest,
                    HttpAuthorization::toScheme(HttpAuthorization::toString(HttpAuthorization::Digest)));
        CHECK_EQUAL(HttpAuthorization::UnknownScheme, HttpAuthorization::toScheme(dvr::US("digest")));
        CHECK_EQUAL(HttpAuthorization::AuthIntQOP, HttpAuthorization::toQOP(dvr::US("auth-int")));
        CHECK_EQUAL(HttpAuthorization::UnknownQOP, HttpAuthorization::toQOP(dvr::US("AUTH")));
        CHECK_EQUAL(HttpAuthorization::UnknownAlgorithm, HttpAuthorization::toAlgorithm(dvr::US("md5")));
        CHECK(HttpAuthorization::toString(HttpAuthorization::UnknownQOP).empty());
    }
}
