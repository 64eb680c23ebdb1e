// Tests of percent encoding: the stored samples, the strict decoder, and agreement with a
// straightforward reference encoder on random bytes.
#include "basics/url_encoding.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>

namespace {

// The encoding rule written out the plain way: one byte at a time, escaping with snprintf.
std::string referenceEncode(std::string const& text)
{
    std::string out;
    // Read as unsigned char so that a byte such as 0xc3 formats as "c3"; a negative char would be
    // widened to more digits.
    for (unsigned char c : text) {
        // Ends the text as the encoder does. It must also come before strchr, which finds the
        // terminator of its list when asked for a zero byte and would report it as plain.
        if (c == 0)
            break;
        bool const plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           std::strchr("!'()*-._", c) != nullptr || c == 0x7F;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // "%", two digits and the terminator.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02x", c);
            out += escape;
        }
    }
    return out;
}

} // namespace

SUITE(UrlEncoding)
{
    TEST(EncodesStoredSamples)
    {
        struct Case {
            char const* text;
            char const* encoded;
        } const cases[] = {
            {"", ""},
            {"!\"#%&/()=?*'<>ASdf1234  -_", "!%22%23%25%26%2f()%3d%3f*'%3c%3eASdf1234%20%20-_"},
            {"kala%20keitto", "kala%2520keitto"},
            {"ääni ötökkä", "%c3%a4%c3%a4ni%20%c3%b6t%c3%b6kk%c3%a4"},
            {"a+b~c=[d]\x7f\x01\xff", "a%2bb%7ec%3d%5bd%5d\x7f%01%ff"},
        };
        // Each sample is checked both ways. "kala%20keitto" shows that a "%" in the text is itself
        // escaped, so text that already looks encoded survives the round trip.
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.text, std::string(c.encoded), dvr::urlEncode(c.text));
            boost::optional<std::string> const back = dvr::urlDecode(c.encoded);
            CHECK_CASE(c.text, back && *back == c.text);
        }
    }

    TEST(EncodingStopsAtFirstZeroByte)
    {
        char const text[] = "ab\0cd";
        CHECK_EQUAL("ab", dvr::urlEncode(text));
        // The explicit length of 8 keeps the zero byte and the "%zz" after it in the string. That
        // escape is invalid, so decoding succeeds only if it stops at the zero byte.
        std::string const withZero("a%20\0%zz", 8);
        boost::optional<std::string> const decoded = dvr::urlDecode(withZero);
        CHECK(decoded && *decoded == "a ");
    }

    TEST(StreamFormKeepsFormattingState)
    {
        std::ostringstream out;
        out << std::setfill('#') << std::dec;
        dvr::urlEncode("a b\n", out);
        // A base left at hexadecimal would print 10 as "a", and a changed fill would replace the
        // "#" signs.
        out << std::setw(4) << 10;
        CHECK_EQUAL("a%20b%0a##10", out.str());
    }

    TEST(DecodesValidTexts)
    {
        // The fields are std::string because one decoded text holds a zero byte, which a plain
        // character pointer could not carry. "\xe4" and "c" are separate literals since "c" would
        // otherwise be read as another digit of the escape.
        struct Case {
            std::string encoded;
            std::string decoded;
        } const cases[] = {
            {"", ""},
            {"%20", " "},
            {"a%20", "a "},
            {"%20b", " b"},
            {"a%E4c", "a\xe4" "c"},
            {"a%e4c", "a\xe4" "c"},
            {"kala%2520keitto", "kala%20keitto"},
            {"kalakeitto", "kalakeitto"},
            {"%41%6a", "Aj"}, // escapes of bytes that need none
            {"\x7f", "\x7f"},
            {"x%00y", std::string("x\0y", 3)},
        };
        for (Case const& c : cases) {
            boost::optional<std::string> const decoded = dvr::urlDecode(c.encoded);
            CHECK_CASE(c.encoded, decoded && *decoded == c.decoded);
        }
    }

    TEST(RejectsInvalidTexts)
    {
        // Exactly two hexadecimal digits follow every "%": no sign, no blank, no single digit.
        char const* const cases[] = {
            "%", "%2", "a%2", "%fg", "a%gE4c", "%+1", "%-1", "% 1", "%0x", "%%",
            "a b", "a+b", "~", "/", "=", "[", "]", "\t", "\xe4", "ok%20then\xc3\xa4",
        };
        // The cases fall into two groups: broken escapes, and raw bytes that the encoder would
        // have escaped. The last one begins with valid text, which must not come back as a partial
        // result.
        for (char const* c : cases)
            CHECK_CASE(c, !dvr::urlDecode(c));
    }

    TEST(AgreesWithReferenceOnRandomBytes)
    {
        // The seed is fixed, so a failing round comes up again when the test is repeated with the
        // same library.
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int> length(0, 40);
        // Zero is left out: encoding would stop there and the round trip would lose the rest of
        // the text.
        std::uniform_int_distribution<int> byte(1, 255);
        for (int round = 0; round < 10000; ++round) {
            std::string text(static_cast<std::size_t>(length(random)), ' ');
            for (char& c : text)
                c = static_cast<char>(byte(random));
            std::string const encoded = dvr::urlEncode(text.c_str());
            CHECK_CASE(round, encoded == referenceEncode(text));
            boost::optional<std::string> const decoded = dvr::urlDecode(encoded);
            CHECK_CASE(round, decoded && *decoded == text);
            if (round % 3 == 0) {
                // Upper-case digits decode to the same bytes.
                std::string upper = encoded;
                // Only the two digits after a "%" are raised; raising plain letters as well would
                // change the text itself. "%c3a" becomes "%C3a". The encoder writes two digits
                // after each "%", so `j` stays within the string.
                for (std::size_t i = 0; i < upper.size(); ++i)
                    if (upper[i] == '%')
                        for (std::size_t j = i + 1; j < i + 3; ++j)
                            upper[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[j])));
                boost::optional<std::string> const fromUpper = dvr::urlDecode(upper);
                CHECK_CASE(round, fromUpper && *fromUpper == text);
            }
        }
    }
}
