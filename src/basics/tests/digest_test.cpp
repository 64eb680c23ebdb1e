// Tests of the MD5 and SHA-1 routines against the standards' vectors and against themselves when
// the message arrives in pieces.
#include "basics/md5.h"
#include "basics/sha1.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string hex(unsigned char const* bytes, std::size_t count)
{
    std::string out;
    // Two digits and the terminator. A byte is at most 0xff, so "%02x" gives exactly two digits,
    // and the leading zero of a small byte is kept.
    char two[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// The pointer is good only as long as the string lives. A call such as bytesOf("abc") makes a
// temporary string, which lasts until the end of the full expression, so it may be used directly
// as an argument but must not be stored.
unsigned char const* bytesOf(std::string const& text)
{
    return reinterpret_cast<unsigned char const*>(text.data());
}

// Hashes the message in a single md5_append; the piecewise tests take this result as their
// reference. The length goes through int, so a message must not be longer than INT_MAX bytes.
std::string md5Hex(std::string const& message)
{
    md5_context state;
    md5_init(&state);
    md5_append(&state, bytesOf(message), static_cast<int>(message.size()));
    unsigned char digest[16];
    md5_finish(&state, digest);
    return hex(digest, 16);
}

// The SHA-1 counterpart of md5Hex. The digest is turned into text from its own array, because
// SHA1Final clears the context.
std::string sha1Hex(std::string const& message)
{
    SHA1State context;
    SHA1Init(&context);
    SHA1Update(&context, bytesOf(message), static_cast<std::uint32_t>(message.size()));
    unsigned char digest[20];
    SHA1Final(digest, &context);
    return hex(digest, 20);
}

// Feeds the message in pieces of `piece` bytes, with an empty piece between every two.
std::string md5InPieces(std::string const& message, std::size_t piece)
{
    md5_context state;
    md5_init(&state);
    // `piece` must be at least 1, or the loop would not advance. The last piece is cut to what is
    // left: 300 bytes in pieces of 7 give 42 full pieces and one of 6.
    for (std::size_t at = 0; at < message.size(); at += piece) {
        md5_append(&state, bytesOf(message) + at, static_cast<int>(std::min(piece, message.size() - at)));
        // An empty piece in the middle of a message must leave both the count and the buffered
        // bytes as they are, or the digest would differ.
        md5_append(&state, bytesOf(message), 0);
    }
    unsigned char digest[16];
    md5_finish(&state, digest);
    return hex(digest, 16);
}

// Same scheme as md5InPieces. Depending on `piece`, SHA1Update takes different paths: small pieces
// gather in the buffer, while larger ones fill it up, hash whole blocks directly and leave a rest.
std::string sha1InPieces(std::string const& message, std::size_t piece)
{
    SHA1State context;
    SHA1Init(&context);
    for (std::size_t at = 0; at < message.size(); at += piece) {
        SHA1Update(&context, bytesOf(message) + at, static_cast<std::uint32_t>(std::min(piece, message.size() - at)));
        SHA1Update(&context, bytesOf(message), 0);
    }
    unsigned char digest[20];
    SHA1Final(digest, &context);
    return hex(digest, 20);
}

// A message of `length` bytes with the value (7 i + 3) mod 256 at position i.
std::string patterned(std::size_t length)
{
    std::string message(length, '\0');
    // The factor 7 is odd, so the values repeat only after 256 positions and neighbouring blocks
    // differ; a block that is skipped, repeated or swapped then shows in the digest. Position 36
    // holds 255 and position 37 wraps to 6.
    for (std::size_t i = 0; i < length; ++i)
        message[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return message;
}

} // namespace

SUITE(Digests)
{
    // The empty message checks the padding alone. The 62-byte and 80-byte messages need a second
    // block.
    TEST(Md5GivesTheStandardVectors)
    {
        struct Case {
            char const* message;
            char const* digest;
        } const cases[] = {
            {"", "d41d8cd98f00b204e9800998ecf8427e"},
            {"a", "0cc175b9c0f1b6a831c399e269772661"},
            {"abc", "900150983cd24fb0d6963f7d28e17f72"},
            {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
            {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
            {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
            {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
             "57edf4a22be3c955ac49da2e2107b67a"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.message, std::string(c.digest), md5Hex(c.message));
    }

    TEST(Sha1GivesTheStandardVectors)
    {
        CHECK_EQUAL("a9993e364706816aba3e25717850c26c9cd0d89d", sha1Hex("abc"));
        // This message is 56 bytes long, so the marker and the length no longer fit its block and
        // the padding runs into a second one.
        CHECK_EQUAL("84983e441c3bd26ebaae4aa1f95129e5e54670f1",
                    sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
        // One million bytes are exactly 15625 blocks, so nothing stays in the buffer and the
        // padding fills a block of its own.
        CHECK_EQUAL("34aa973cd4c4daa4f61eeb2bdbad27316534016f", sha1Hex(std::string(1000000, 'a')));
        CHECK_EQUAL("7707d6ae4e027c70eea2a935c2296f21", md5Hex(std::string(1000000, 'a')));
    }

    TEST(LengthsAroundTheBlockEnd)
    {
        // At 55 bytes the padding and the length still fit the last block; from 56 on they need
        // one more. The expected digests come from an independent implementation.
        struct Case {
            std::size_t length;
            char const* md5;
            char const* sha1;
        } const cases[] = {
            {55, "52c0e574e1198de5fe3f8f11440dcb1b", "ddf57317ef34bfee3b6df83d359098930eb278bc"},
            {56, "46c9907fc908ee68b1e7b8e71286a518", "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},
            {63, "a62f6d59e837867693f042f5b8f5a236", "c55856749bef509bdfe6bfebfc7bf4e793e82132"},
            {64, "7160b8fb5e9e4023d549c3971fbaeead", "bede92be29c3874e1b54ddc77988d606fc857a8e"},
            {65, "70bd662e7aefbda85a0f7244167b7897", "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},
            {127, "acce2474d6cc8302120d09c818d17ef7", "34d5e582029e9b9b85b2febe31da3db7cdabaaea"},
            {128, "10b2da1a82f16d99a81a7203fe9f02cb", "a09133e6730ffe899efb70204cb5646cd5dc24ee"},
        };
        // The lengths 55 to 65 surround the first block end, 127 and 128 the second.
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.length, std::string(c.md5), md5Hex(patterned(c.length)));
            CHECK_CASE_EQUAL(c.length, std::string(c.sha1), sha1Hex(patterned(c.length)));
        }
    }

    TEST(PiecesOfEverySizeGiveTheSameDigest)
    {
        std::string const message = patterned(300);
        std::string const md5Whole = md5Hex(message);
        std::string const sha1Whole = sha1Hex(message);
        // Every size from single bytes to the whole message in one call is tried, so the pieces
        // meet the 64-byte block ends at many different positions. With 65, for example, the first
        // call leaves 1 byte waiting and the second fills the block with 63 and leaves 2.
        for (std::size_t piece = 1; piece <= message.size(); ++piece) {
            CHECK_CASE_EQUAL(piece, md5Whole, md5InPieces(message, piece));
            CHECK_CASE_EQUAL(piece, sha1Whole, sha1InPieces(message, piece));
        }
    }

    TEST(UnalignedDataGivesTheSameDigest)
    {
        std::string const message = patterned(200);
        // Three spare bytes leave room for the largest offset: 3 + 200 is the full size. Offsets 1
        // to 3 cover the positions within a 4-byte word that differ from the start of the vector.
        std::vector<unsigned char> shifted(message.size() + 3);
        for (std::size_t offset = 1; offset <= 3; ++offset) {
            std::memcpy(shifted.data() + offset, message.data(), message.size());
            md5_context state;
            md5_init(&state);
            md5_append(&state, shifted.data() + offset, static_cast<int>(message.size()));
            unsigned char digest[16];
            md5_finish(&state, digest);
            CHECK_CASE_EQUAL(offset, md5Hex(message), hex(digest, 16));
        }
    }

    TEST(NegativeMd5LengthChangesNothing)
    {
        md5_context state;
        md5_init(&state);
        md5_append(&state, bytesOf("abc"), 3);
        // The state is copied after real data has gone in, so the comparison covers a nonzero
        // count and a partly filled buffer. A length of -1 that was taken as unsigned would change
        // the count at once.
        md5_context const before = state;
        md5_append(&state, bytesOf("xyz"), -1);
        CHECK(std::memcmp(&before, &state, sizeof state) == 0);
    }

    TEST(Sha1FinalClearsTheRecordAndLeavesTheDataAlone)
    {
        // Three whole blocks and 5 bytes: the blocks are passed to SHA1Transform in the caller's
        // own memory, where a transform that used its input as work space would damage the
        // message.
        std::string const message = patterned(64 * 3 + 5);
        std::string const copy = message;
        SHA1State context;
        // Filled with a nonzero pattern first, so bytes of the buffer that the message never
        // reaches cannot be zero by chance; they must have been cleared by SHA1Final.
        std::memset(&context, 0xAB, sizeof context);
        SHA1Init(&context);
        SHA1Update(&context, bytesOf(message), static_cast<std::uint32_t>(message.size()));
        CHECK(message == copy);
        unsigned char digest[20];
        SHA1Final(digest, &context);
        SHA1State zero;
        std::memset(&zero, 0, sizeof zero);
        CHECK(std::memcmp(&zero, &context, sizeof context) == 0);
    }

    TEST(Sha1TransformIsOneCompressionStep)
    {
        // A block that is already padded: "abc", 0x80, zeros and the bit length 24.
        unsigned char block[64] = {'a', 'b', 'c', 0x80};
        // The length is a 64-bit number with its most significant byte first, so a small one sits
        // in the last byte: 3 bytes are 24 bits.
        block[63] = 24;
        std::uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
        SHA1Transform(state, block);
        // These are the words of the "abc" digest tested above, because one padded block is the
        // whole message. The starting words are those that SHA1Init sets.
        std::uint32_t const expected[5] = {0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D};
        CHECK_ARRAY_EQUAL(expected, state, 5);
    }
}
