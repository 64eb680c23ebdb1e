// The WS-Security UsernameToken check: digests as python3's hashlib makes them, the time window on
// both sides of the clock, and nonces accepted once, kept for the whole window, never forgotten early.
#include "onvifdevice/onvif_token_check.h"
#include "onvifdevice/tests/onvif_fake_recorder.h"
#include "onvifdevice/tests/onvif_test_support.h"
#include "testing/case_check.h"
#include "xml/ws_security.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

// Checks which UsernameTokens an ONVIFTokenCheck lets through, with the time passed in as a number
// so that no test has to wait. TokenFixture makes tokens for its one user and holds the check,
// whose memory of nonces lasts for one test and is empty at the start of the next. Hence the calls
// inside a test build on each other, and numberedNonce() supplies a new nonce wherever a replay
// must not be the reason for a refusal.
std::int64_t const tokenNoon = 1798632000; // 2026-12-30T12:00:00Z

struct TokenFixture {
    TokenFixture() { recorder.users["anna"] = {dvrSharedObject<dvrUser>(new dvrUser(nullptr)), "secret"}; }

    // A digest token of anna's over nonce and created, the digest from python3.
    WSSecurityUsernameToken token(std::string const& nonce, std::string const& created,
                                  std::string const& password = "secret") const
    {
        // Only the digest depends on the password argument. With another than the stored "secret"
        // the token looks complete but its digest does not fit.
        WSSecurityUsernameToken made;
        made.username = dvr::US("anna");
        made.passwordType = WSSecurityUsernameToken::PasswordDigestType;
        made.nonce = dvr::UString::fromUTF8(nonce);
        made.created = dvr::UString::fromUTF8(created);
        made.password = dvr::UString::fromUTF8(onviftest::pythonDigest(nonce, created, password));
        return made;
    }

    onviftest::FakeRecorder recorder;
    dvr::ONVIFTokenCheck check;
};

// A distinct Base64 nonce per number.
std::string numberedNonce(int number)
{
    static char const digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Eight fixed characters and four from the number make twelve, a multiple of four, so the text
    // is valid Base64 without padding.
    std::string text = "bm9uY2Ut";
    // Writes the number in base 64, lowest digit first: 1 ends in "BAAA", 64 in "ABAA" and 65 in
    // "BBAA". Numbers must not be negative, and from 64 to the fourth power, 16777216, the texts
    // repeat.
    for (int i = 0; i < 4; ++i, number /= 64)
        text += digits[number % 64];
    return text;
}

} // namespace

SUITE(OnvifTokenCheck)
{
    TEST_FIXTURE(TokenFixture, TokensPassWithinFiveMinutesOfTheClockEitherWay)
    {
        // Stops the test at once when python3 gives no digest; otherwise the rows that should pass
        // would fail and look like errors of the time window.
        REQUIRE CHECK(!onviftest::pythonDigest("bm9uY2U=", "x", "y").empty());
        // The limits stand in pairs one second apart. Noon less 300 s is 11:55:00 and passes,
        // 11:54:59 does not; noon plus 300 s is 12:05:00 and passes, 12:05:01 does not. So the
        // limit itself belongs to the window on both sides.
        struct Case {
            char const* name;
            char const* created;
            char const* password; // the one the digest is made with
            bool passes;
        } const cases[] = {
            {"now", "2026-12-30T12:00:00Z", "secret", true},
            {"300 s old", "2026-12-30T11:55:00Z", "secret", true},
            {"301 s old", "2026-12-30T11:54:59Z", "secret", false},
            {"300 s ahead", "2026-12-30T12:05:00Z", "secret", true},
            {"301 s ahead", "2026-12-30T12:05:01Z", "secret", false},
            {"a day ahead", "2026-12-31T12:00:00Z", "secret", false},
            {"fraction and zone ignored", "2026-12-30T12:04:00.123Z", "secret", true},
            {"wrong password", "2026-12-30T12:00:00Z", "wrong", false},
            {"not a time", "yesterday", "secret", false},
        };
        int number = 0;
        for (Case const& c : cases) {
            // A new nonce for each row, as all rows share one check and a repeated nonce would be
            // refused whatever its time.
            WSSecurityUsernameToken const made = token(numberedNonce(++number), c.created, c.password);
            CHECK_CASE_EQUAL(c.name, c.passes, static_cast<bool>(check.check(made, recorder, tokenNoon)));
        }
    }

    TEST_FIXTURE(TokenFixture, MalformedTokensAreRefused)
    {
        // Each row changes a token that would pass, so the refusal comes from that change. The
        // lambdas capture nothing, which lets them be stored as plain function pointers.
        struct Case {
            char const* name;
            void (*spoil)(WSSecurityUsernameToken&);
        } const cases[] = {
            {"plain text with the right password",
             [](WSSecurityUsernameToken& t) {
                 // Even the right password is refused when it is sent as text, so only the digest
                 // form can log in.
                 t.passwordType = WSSecurityUsernameToken::PasswordTextType;
                 t.password = dvr::US("secret");
             }},
            {"unknown user", [](WSSecurityUsernameToken& t) { t.username = dvr::US("bert"); }},
            {"no nonce", [](WSSecurityUsernameToken& t) { t.nonce = dvr::UString(); }},
            {"no created", [](WSSecurityUsernameToken& t) { t.created = dvr::UString(); }},
            {"nonce not Base64", [](WSSecurityUsernameToken& t) { t.nonce = dvr::US("!!!"); }},
            {"unknown password type",
             [](WSSecurityUsernameToken& t) { t.passwordType = WSSecurityUsernameToken::UnknownPasswordType; }},
        };
        int number = 100;
        for (Case const& c : cases) {
            WSSecurityUsernameToken made = token(numberedNonce(++number), "2026-12-30T12:00:00Z");
            c.spoil(made);
            CHECK_CASE(c.name, !check.check(made, recorder, tokenNoon));
        }
        // None of the refused tokens may take up a place, or bad requests could fill the memory
        // that good tokens need.
        CHECK_EQUAL(0u, check.keptNonces());
    }

    TEST_FIXTURE(TokenFixture, ANonceIsAcceptedOnceAndKeptForTheWholeWindow)
    {
        WSSecurityUsernameToken const good = token(numberedNonce(1), "2026-12-30T12:00:00Z");
        // A refused digest does not use the nonce up.
        CHECK(!check.check(token(numberedNonce(1), "2026-12-30T12:00:00Z", "wrong"), recorder, tokenNoon));
        // The first acceptance is what uses the nonce up; from here on, every token with this
        // nonce is refused while it is remembered.
        CHECK(check.check(good, recorder, tokenNoon));
        CHECK(!check.check(good, recorder, tokenNoon));
        // Another created time with the same nonce is a replay too.
        CHECK(!check.check(token(numberedNonce(1), "2026-12-30T12:01:00Z"), recorder, tokenNoon + 60));
        // Still kept at the window's end; forgotten only once the token could no longer pass anyway.
        CHECK(!check.check(good, recorder, tokenNoon + 300));
        // At second 301 the noon token is past its window and its nonce can go. The new token is
        // created at that same second, 12:05:01, so its own age is 0.
        CHECK(check.check(token(numberedNonce(2), "2026-12-30T12:05:01Z"), recorder, tokenNoon + 301));
        // Only nonce 2 is left, which shows that the check at second 301 dropped nonce 1 and did
        // not just add to it.
        CHECK_EQUAL(1u, check.keptNonces());
    }

    TEST_FIXTURE(TokenFixture, AFullMemoryRefusesNewTokensUntilItsNoncesExpire)
    {
        // Uses the program's own toDigest, which spares a python3 process for each token needed to
        // fill the memory.
        auto made = [](int number, std::string const& created) {
            WSSecurityUsernameToken t;
            t.username = dvr::US("anna");
            t.passwordType = WSSecurityUsernameToken::PasswordDigestType;
            t.nonce = dvr::UString::fromUTF8(numberedNonce(number));
            t.created = dvr::UString::fromUTF8(created);
            t.password = WSSecurityUsernameToken::toDigest(dvr::US("secret"), t.nonce, t.created);
            return t;
        };
        // Fills the memory to its last place with the numbers from 0 to sc_maxNonces - 1. REQUIRE
        // ends the test at the first token refused, since the checks below mean nothing unless the
        // memory is full.
        for (std::size_t i = 0; i < dvr::ONVIFTokenCheck::sc_maxNonces; ++i)
            REQUIRE CHECK(check.check(made(static_cast<int>(i), "2026-12-30T12:00:00Z"), recorder, tokenNoon));
        // The first number not used yet, so the refusal that follows is due to the full memory and
        // not to a replay.
        int const next = static_cast<int>(dvr::ONVIFTokenCheck::sc_maxNonces);
        CHECK(!check.check(made(next, "2026-12-30T12:00:00Z"), recorder, tokenNoon));
        // The noon nonces have expired by second 301 and make room. The same nonce passes now, so
        // its refusal above did not record it; it needs a later created time, because a noon token
        // would be too old itself.
        CHECK(check.check(made(next, "2026-12-30T12:05:01Z"), recorder, tokenNoon + 301));
    }
}
