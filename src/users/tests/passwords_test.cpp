// Stored and legacy password forms: known vectors, round trips, salts, lengths, malformed input, the
// installation's key material, and independence from the C library's locale.
#include "users/passwords.h"

#include "testing/case_check.h"
#include "users/installation_settings.h"

#include <UnitTest++/UnitTestPP.h>

#include <clocale>
#include <string>

namespace {

using dvr::UString;

UString text(std::string const& bytes)
{
    return UString::fromUTF8(bytes);
}

// Restores the built-in installation values however a test ends.
struct DefaultInstallation {
    DefaultInstallation() { dvr::InstallationSettings::instance().restoreDefaults(); }
    ~DefaultInstallation() { dvr::InstallationSettings::instance().restoreDefaults(); }
};

// Runs a test under the C locale, whose character set is 7-bit, and restores the previous one.
struct CLocale {
    CLocale() : previous(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    ~CLocale() { std::setlocale(LC_ALL, previous.c_str()); }
    std::string previous;
};

// Vectors computed independently (SHAKE-128 of salt + key tail, XOR, base64) with the built-in
// installation values; stored settings files depend on them staying the same.
TEST(KnownVectorsOfBothForms)
{
    DefaultInstallation const installation;
    struct Case {
        char const* plain;
        char const* salt;
        char const* stored;
    };
    Case const cases[] = {
        {"secret", "Ab3+", "}Ab3+fIrgwhHEUAdQb4tFiBnpPHJWdBg="},
        {"p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC", "zZ9/", "}zZ9/sCpjHkXUYPmD7cKp887W31GyPUw="},
        {"xxxxxxxxxxxxxxxxxxxxxxxxx", "QWER", "}QWERoJNLLLEUBtwbB3f5rMhzQ3S0mL5mycUijg=="},
    };
    for (Case const& c : cases) {
        UString const stored = encryptPassword(text(c.plain), text(c.salt));
        CHECK_CASE_EQUAL(c.plain, std::string(c.stored), stored.getUTF8());
        CHECK_CASE_EQUAL(c.plain, std::string(c.plain), decryptPassword(stored).getUTF8());
        // The stored form as the salt reproduces it; the salt's "}" is dropped.
        CHECK_CASE_EQUAL(c.plain, stored.getUTF8(), encryptPassword(text(c.plain), stored).getUTF8());
        CHECK_CASE(c.plain, encryptPassword(text(c.plain) + "!", stored) != stored);
    }

    CHECK_EQUAL("]d6c0c6d7c0d1", encryptTraditionalRemoteProtocolPassword(text("secret")).getUTF8());
    CHECK_EQUAL("]d56601472709", encryptTraditionalRemoteProtocolPassword(text("p\xC3\xA4\xE2\x82\xAC")).getUTF8());
}

TEST(SaltsAndLengthsOfTheStoredForm)
{
    UString const five = text("abcde");
    UString const first = encryptPassword(five, text("salt"));
    CHECK_EQUAL(33u, first.length());
    CHECK(first.startsWith(text("}salt")));
    CHECK(first.endsWith(text("=")) && !first.endsWith(text("==")));
    CHECK(first == encryptPassword(five, text("salt")));
    UString const other = encryptPassword(five, text("tlas"));
    CHECK(other.startsWith(text("}tlas")));
    CHECK(other.substr(5) != first.substr(5));

    // No salt, or one too short to use: a fresh salt each time.
    for (auto const& salt :
         {boost::optional<UString>(), boost::optional<UString>(text("ab")), boost::optional<UString>(text("}abc"))}) {
        UString const a = encryptPassword(five, salt);
        UString const b = encryptPassword(five, salt);
        CHECK(a != b);
        CHECK_EQUAL(33u, a.length());
        CHECK_EQUAL(33u, b.length());
        CHECK(decryptPassword(a) == five && decryptPassword(b) == five);
    }

    // Lengths 5 + 4 * ceil(max(n, 20) / 3).
    struct Length {
        std::size_t bytes;
        std::size_t stored;
    };
    for (Length const l : {Length{1, 33}, Length{21, 33}, Length{22, 37}, Length{24, 37}, Length{46, 69}}) {
        UString const stored = encryptPassword(text(std::string(l.bytes, 'p')));
        CHECK_CASE_EQUAL(l.bytes, l.stored, stored.length());
    }
    CHECK(encryptPassword(text(std::string(46, 'p'))).endsWith(text("==")));

    for (auto const& salt : {boost::optional<UString>(), boost::optional<UString>(text("abcd"))})
        CHECK(encryptPassword(UString(), salt).empty());
}

TEST(OnlyTheCarryingCharactersChangeWithOneByte)
{
    std::string const plain(46, 'k');
    std::string changed = plain;
    changed[0] = 'K';
    std::string const a = encryptPassword(text(plain), text("SALT")).getUTF8();
    std::string const b = encryptPassword(text(changed), text("SALT")).getUTF8();
    // The first byte lives in the first two base64 characters, at offsets 5 and 6.
    CHECK_EQUAL(a.substr(0, 5), b.substr(0, 5));
    CHECK(a.substr(5, 2) != b.substr(5, 2));
    CHECK_EQUAL(a.substr(7), b.substr(7));

    // Another salt changes the whole keystream.
    std::string const c = encryptPassword(text(plain), text("SALU")).getUTF8();
    std::size_t differing = 0;
    for (std::size_t i = 5; i < a.size() - 2; ++i)
        differing += a[i] != c[i] ? 1 : 0;
    CHECK(differing > (a.size() - 7) / 2);
}

TEST(FormsAreScrambledAgainAsText)
{
    UString const stored = encryptPassword(text("inner"));
    UString const legacy = encryptTraditionalRemoteProtocolPassword(text("inner"));
    CHECK(decryptPassword(encryptPassword(stored)) == stored);
    CHECK(decryptPassword(encryptPassword(legacy)) == legacy);
}

TEST(MalformedStoredFormsReadAsEmpty)
{
    UString const valid = encryptPassword(text("abcde"), text("salt"));
    std::string withQuestion = valid.getUTF8();
    withQuestion[10] = '?';
    std::string withBar = valid.getUTF8();
    withBar[12] = '|';
    char const* const cases[] = {"", "}", "}salt012345678901", "ab", "abcd", "abcde"};
    for (char const* c : cases)
        CHECK_CASE(c, decryptPassword(text(c)).empty());
    CHECK(decryptPassword(text(withQuestion)).empty());
    CHECK(decryptPassword(text(withBar)).empty());

    // A stored form without its mark still reads.
    CHECK(decryptPassword(valid.substr(1)) == text("abcde"));
}

TEST(PaddingBeyondTheLeastPayloadReadsBack)
{
    // Five characters and 35 zero bytes: a 40-byte payload whose password ends at the first zero.
    UString const padded = text(std::string("abcde") + std::string(35, '\0'));
    CHECK_EQUAL(40u, padded.length());
    UString const stored = encryptPassword(padded, text("pads"));
    CHECK_EQUAL(5u + 56u, stored.length());
    CHECK(decryptPassword(stored) == text("abcde"));
}

TEST(LongestReadablePayload)
{
    UString const longest = text(std::string(2047, 'L'));
    UString const stored = encryptPassword(longest);
    CHECK_EQUAL(2737u, stored.length());
    CHECK(decryptPassword(stored) == longest);
    CHECK(decryptPassword(encryptPassword(text(std::string(2048, 'L')))).empty());
}

TEST(LegacyForm)
{
    CHECK_EQUAL("]", encryptTraditionalRemoteProtocolPassword(UString()).getUTF8());
    CHECK_EQUAL(11u, encryptTraditionalRemoteProtocolPassword(text("abcde")).length());
    UString const twelve = text("twelve chars");
    UString const legacy = encryptTraditionalRemoteProtocolPassword(twelve);
    CHECK_EQUAL(25u, legacy.length());
    std::string const digits = legacy.substr(1).getUTF8();
    for (char const c : digits)
        CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    CHECK(encryptTraditionalRemoteProtocolPassword(legacy) == legacy);
    CHECK(decryptTraditionalRemoteProtocolPassword(legacy) == twelve);
    CHECK(decryptPassword(legacy) == twelve);

    for (char const* c : {"", "]", "]abc", "]d6c"})
        CHECK_CASE(c, decryptTraditionalRemoteProtocolPassword(text(c)).empty());
}

TEST(LegacyPairsAreReadAsStrtolReadsThem)
{
    DefaultInstallation const installation;
    dvr::InstallationSettings::instance().setLegacyPasswordMask(0);
    // Leading digits only, a sign and blanks allowed, 0 without digits; no pair is refused.
    CHECK_EQUAL(std::string("\x04\x01\x07\x00", 4),
                decryptTraditionalRemoteProtocolPassword(text("]4g+1 7zz")).getUTF8());
}

TEST(NonAsciiPasswordsUseUtf8WhateverTheLocale)
{
    UString const plain = text("p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC"); // 13 bytes
    UString const storedUtf8 = encryptPassword(plain, text("same"));
    CLocale const c;
    UString const stored = encryptPassword(plain, text("same"));
    CHECK(stored == storedUtf8);
    CHECK(decryptPassword(stored) == plain);
    CHECK(decryptPassword(encryptPassword(plain)) == plain);
    UString const legacy = encryptTraditionalRemoteProtocolPassword(plain);
    CHECK_EQUAL(1u + 2u * 13u, legacy.length());
    CHECK(decryptTraditionalRemoteProtocolPassword(legacy) == plain);
    CHECK(decryptPassword(legacy) == plain);
}

TEST(InstallationValuesDecideBothForms)
{
    DefaultInstallation const installation;
    dvr::InstallationSettings& settings = dvr::InstallationSettings::instance();
    UString const plain = text("secret");
    UString const stored = encryptPassword(plain, text("Ab3+"));
    UString const legacy = encryptTraditionalRemoteProtocolPassword(plain);

    for (char const* refused :
         {"short", "thirteen char", "tab\there....", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"})
        CHECK_CASE(refused, !settings.setPasswordKeyTail(refused));
    CHECK(settings.setPasswordKeyTail("another key!"));
    settings.setLegacyPasswordMask(0x17);
    CHECK(encryptPassword(plain, text("Ab3+")) != stored);
    CHECK(decryptPassword(stored) != plain);
    CHECK(encryptTraditionalRemoteProtocolPassword(plain) != legacy);
    CHECK(decryptPassword(encryptPassword(plain)) == plain);

    settings.restoreDefaults();
    CHECK(decryptPassword(stored) == plain);
}

TEST(ScramblingReachesTheObjectModel)
{
    dvr::PasswordScrambling scrambling;
    dvr::ScopedService<dvr::PasswordScrambler> const installed(&scrambling);
    std::optional<UString> const stored = dvr::scramblePassword(text("camera pass"));
    CHECK(stored && stored->startsWith(text("}")));
    CHECK(stored && decryptPassword(*stored) == text("camera pass"));
    std::optional<UString> const salted = dvr::scramblePassword(text("camera pass"), *stored);
    CHECK(salted && *salted == *stored);
}

} // namespace
