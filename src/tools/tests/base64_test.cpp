// Base64 in both directions, bounded decoding, and the Basic credentials text.
#include "tools/base64.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Decodes `text` into a buffer of `size` bytes that stands between guard bytes, and checks that
// no byte outside the buffer changed.
struct Decoded {
    // The presets are values no correct run leaves behind unnoticed: decodeInto overwrites ok and
    // bytes, and a length the decoder forgot to set stays 12345, which no case expects, not even
    // the failing ones, where 0 is wanted.
    bool ok = false;
    unsigned length = 12345;
    std::string bytes; // the whole buffer
    bool guardsIntact = true;
};

Decoded decodeInto(char const* text, unsigned size)
{
    constexpr unsigned guard = 8;
    // The allocation holds 8 guard bytes, the buffer, and 8 more guard bytes, all preset to 0xEE.
    // The decoder gets the address of byte 8, so even with size 0 it receives a valid, non-null
    // pointer and any write at all hits a guard.
    std::vector<unsigned char> memory(size + 2 * guard, 0xEE);
    Decoded result;
    result.ok = dvr::base64decode(text, memory.data() + guard, size, &result.length);
    // The whole buffer is copied, not just the first length bytes, because a failed decode reports
    // length 0 and the tests still look at what it had written by then.
    result.bytes.assign(reinterpret_cast<char const*>(memory.data() + guard), size);
    // One pass covers both guards: with size 3 it compares bytes 0 to 7 and bytes 11 to 18.
    for (unsigned i = 0; i < guard; ++i)
        result.guardsIntact = result.guardsIntact && memory[i] == 0xEE && memory[guard + size + i] == 0xEE;
    return result;
}

TEST(Base64_Rfc4648VectorsBothWays)
{
    struct Case {
        char const* plain;
        char const* encoded;
    };
    // The plain lengths 0 to 6 go twice through each remainder by 3: one byte left over ends in
    // "==", two in "=", none without padding.
    Case const cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (Case const& c : cases) {
        CHECK_CASE_EQUAL(c.plain, std::string(c.encoded),
                         dvr::base64encode(c.plain, static_cast<unsigned>(std::strlen(c.plain))));
        // Eight bytes hold the longest plain text, 6 bytes, so no case here is cut short.
        Decoded const d = decodeInto(c.encoded, 8);
        CHECK_CASE(c.encoded, d.ok);
        CHECK_CASE_EQUAL(c.encoded, static_cast<unsigned>(std::strlen(c.plain)), d.length);
        CHECK_CASE_EQUAL(c.encoded, std::string(c.plain), d.bytes.substr(0, d.length));
        CHECK_CASE(c.encoded, d.guardsIntact);
    }
}

TEST(Base64_AllByteValuesRoundTrip)
{
    // 999 bytes run through 0 to 255 three times and then on to 230. As 256 leaves 1 when divided
    // by 3, a value lands on a different place of its three-byte group in each run, so every value
    // is tried in all three places.
    std::string data(999, '\0');
    for (unsigned i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i & 0xFF);
    std::string const text = dvr::base64encode(data.data(), static_cast<unsigned>(data.size()));
    // 999 bytes are 333 whole groups of four characters, so the text has 1332 characters and no
    // padding.
    CHECK_EQUAL(1332u, text.size());
    CHECK(text.find_first_of("\r\n") == std::string::npos);

    Decoded const d = decodeInto(text.c_str(), 1024);
    CHECK(d.ok);
    CHECK_EQUAL(999u, d.length);
    CHECK(d.bytes.substr(0, 999) == data);
    CHECK(d.guardsIntact);
}

// Pins what the decoder does with text that is not well formed or does not fit. A full buffer ends
// the decoding with true and the bytes that fitted, so true alone does not say that the whole text
// was decoded; a character outside the alphabet gives false and length 0, while the bytes written
// before it stay in the buffer.
TEST(Base64_DecodingCases)
{
    struct Case {
        char const* name;
        char const* text;
        unsigned size;
        bool ok;
        unsigned length;
        std::string expectedPrefix; // the first bytes of the buffer afterwards
    };
    // In "Zm?8=" the values of Z and m are 25 and 38: the first byte is 25 * 4 + 38 / 16 = 102,
    // "f", and the low four bits of 38, which are 6, already stand in the upper half of the second
    // byte as 0x60 when "?" stops the decoding. The last case shows that a full buffer does not
    // hide an invalid character that comes next.
    Case const cases[] = {
        {"padded", "Zm8=", 8, true, 2, "fo"},
        {"padding missing", "Zm8", 8, true, 2, "fo"},
        {"one character yields no byte", "Z", 8, true, 0, ""},
        {"text after padding ignored", "Zg==!!!!", 8, true, 1, "f"},
        {"exact fit", "Zm9v", 3, true, 3, "foo"},
        {"exact fit, padded", "Zg==", 1, true, 1, "f"},
        {"cut short by full buffer", "Zm9vYmFy", 3, true, 3, "foo"},
        {"one short", "Zm9vYg==", 3, true, 3, "foo"},
        {"second byte has no room", "Zm8=", 1, true, 1, "f"},
        {"empty buffer", "Zm9v", 0, true, 0, ""},
        {"empty text", "", 8, true, 0, ""},
        {"invalid keeps partial byte", "Zm?8=", 8, false, 0, std::string("f\x60", 2)},
        {"invalid first character", "?", 8, false, 0, ""},
        {"space inside", "Zm9v YmFy", 8, false, 0, "foo"},
        {"line break inside", "Zm9v\r\nYmFy", 8, false, 0, "foo"},
        {"url-safe alphabet", "-_-_", 8, false, 0, ""},
        {"byte above 0x7F", "Zm9v\xC3\xA4", 8, false, 0, "foo"},
        {"invalid character with full buffer", "Zm9v!", 3, false, 0, "foo"},
    };
    for (Case const& c : cases) {
        Decoded const d = decodeInto(c.text, c.size);
        CHECK_CASE_EQUAL(c.name, c.ok, d.ok);
        CHECK_CASE_EQUAL(c.name, c.length, d.length);
        // Compares just as many bytes as the case names; what the buffer holds after them is left
        // open.
        CHECK_CASE_EQUAL(c.name, c.expectedPrefix, d.bytes.substr(0, c.expectedPrefix.size()));
        CHECK_CASE(c.name, d.guardsIntact);
    }
}

TEST(Base64_DecodingWithoutLengthPointer)
{
    // The length pointer is optional. The return value must still tell valid from invalid text
    // without it, as the second call checks.
    unsigned char buffer[4] = {};
    CHECK(dvr::base64decode("Zm9v", buffer, sizeof buffer, nullptr));
    CHECK(std::memcmp(buffer, "foo", 3) == 0);
    CHECK(!dvr::base64decode("Zm9v*", buffer, sizeof buffer, nullptr));
}

TEST(Base64_BasicAuthenticationText)
{
    struct Case {
        char const* user;
        char const* password;
        char const* expected;
    };
    // User and password are joined by one colon and then encoded, so two empty texts still give
    // "Og==", the encoding of ":". A colon in the password goes in as it is: "user:pa:ss" is what
    // the last case encodes.
    Case const cases[] = {
        {"Aladdin", "open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"", "", "Og=="},
        {"admin", "", "YWRtaW46"},
        {"", "secret", "OnNlY3JldA=="},
        {"user", "pa:ss", "dXNlcjpwYTpzcw=="},
    };
    for (Case const& c : cases)
        CHECK_CASE_EQUAL(std::string(c.user) + "/" + c.password, std::string(c.expected),
                         dvr::generateAuthString(c.user, c.password));
}

} // namespace
