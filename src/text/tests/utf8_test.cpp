// Tests of the UTF-8 layer: acceptance and fault positions, sequence lengths, decoding, conversion.
#include "text/utf8.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace {

// Used as the expected value for well-formed text; unlike 0, it cannot be taken for the offset of
// a real fault.
std::size_t const valid = std::string::npos;

// The offset utf8_check reports for the bytes, or npos for null.
std::size_t faultOffset(std::string const& bytes)
{
    // This form of utf8_check reads up to the first NUL, so cases passed through here cannot test
    // bytes behind one. The pointer it returns lies in the same buffer, which makes the
    // subtraction below valid.
    char const* fault = utf8_check(bytes.c_str());
    return fault == nullptr ? valid : static_cast<std::size_t>(fault - bytes.c_str());
}

SUITE(Utf8)
{
    TEST(CheckAcceptsWellFormedTextAndLocatesTheFirstFault)
    {
        struct Case {
            char const* name;
            std::string bytes;
            std::size_t fault;
        };
        // The offset is that of the first byte of the faulty sequence, not of the byte that breaks
        // it: E2 82 41 fails in its third byte but reports 0. An overlong sequence spells a value
        // that fits fewer bytes, as E0 9F BF spells 7FF, which takes two. Several rows stand in
        // pairs on both sides of a limit, such as ED 9F BF and ED A0 80 around the start of the
        // surrogates.
        Case const cases[] = {
            {"empty", "", valid},
            {"ASCII letters", "Abcdef", valid},
            {"control characters and 7F", "\x01\x1f\x7f", valid},
            {"J and two a-umlauts", "J\xC3\xA4\xC3\xA4", valid},
            {"Latin-1 a-umlauts", "J\xE4\xE4", 1},
            {"FA D1", "\xFA\xD1", 0},
            {"stray continuation byte", "ab\x80", 2},
            {"overlong C0 80", "\xC0\x80", 0},
            {"overlong C1 BF", "\xC1\xBF", 0},
            {"overlong E0 9F BF", "\xE0\x9F\xBF", 0},
            {"smallest three-byte E0 A0 80", "\xE0\xA0\x80", valid},
            {"overlong F0 8F BF BF", "\xF0\x8F\xBF\xBF", 0},
            {"smallest four-byte F0 90 80 80", "\xF0\x90\x80\x80", valid},
            {"surrogate ED A0 80", "x\xED\xA0\x80", 1},
            {"last before surrogates ED 9F BF", "\xED\x9F\xBF", valid},
            {"U+FFFE", "\xEF\xBF\xBE", 0},
            {"U+FFFF", "\xEF\xBF\xBF", 0},
            {"U+FFFD", "\xEF\xBF\xBD", valid},
            {"noncharacter U+FDD0 is accepted", "\xEF\xB7\x90", valid},
            {"U+10FFFF", "\xF4\x8F\xBF\xBF", valid},
            {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
            {"F5 lead byte", "\xF5\x80\x80\x80", 0},
            {"FF lead byte", "\xFF", 0},
            {"C3 cut by the end", "\xC3", 0},
            {"41 C3 cut by the end", "A\xC3", 1},
            {"three-byte cut after two", "ab\xE2\x82", 2},
            {"four-byte cut after three", "\xF0\x90\x80", 0},
            {"fault in the third byte points at the first", "\xE2\x82\x41", 0},
            {"fault after valid text", "\xC3\xA4\xC3\xA4\xE4", 4},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.fault, faultOffset(c.bytes));
    }

    TEST(LimitedCheckStopsAtTheLimitAndAtNul)
    {
        std::string const bytes("A\0\xFF", 3);
        // The limit would let the check reach FF, but the NUL at offset 1 ends it first, so no
        // fault is reported.
        CHECK(utf8_check(bytes.data(), 3) == nullptr);
        // With a limit of 0 not even the first byte is looked at.
        CHECK(utf8_check("\xFF", 0) == nullptr);
        // A sequence that the limit cuts short is ill-formed.
        char const* text = "a\xC3\xA4";
        // Two bytes cover the a and C3 only. The A4 that completes the character lies beyond the
        // limit, so the fault is at C3, offset 1.
        CHECK(utf8_check(text, 2) == text + 1);
        CHECK(utf8_check(text, 3) == nullptr);
        char const* latin1 = "J\xE4\xE4";
        CHECK(utf8_check(latin1, 3) == utf8_check(latin1));
    }

    TEST(FindInvalidChecksBehindEmbeddedNul)
    {
        struct Case {
            char const* name;
            std::string bytes;
            std::size_t fault;
        };
        // Offsets count from the start of the whole string, not from the last NUL, so FF is
        // reported at 2. A NUL does not continue a sequence, so C3 in front of one is a fault at
        // 0.
        Case const cases[] = {
            {"NUL alone", std::string("\0", 1), valid},
            {"valid text behind NUL", std::string("a\0\xC3\xA4", 4), valid},
            {"invalid byte behind NUL", std::string("a\0\xFF", 3), 2},
            {"sequence cut by NUL", std::string("\xC3\0", 2), 0},
            {"sequence cut by the end", "ok\xE2\x82", 2},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.fault, dvr::findInvalidUTF8(c.bytes));
    }

    TEST(ByteCountComesFromTheFirstByteAlone)
    {
        struct Case {
            char first;
            int count;
        };
        // The count says nothing about validity: the stray continuation bytes 80 and BF give 1,
        // and C0 and FF, which never occur in valid UTF-8, give 2 and 4. In unchecked or cut text
        // it can therefore reach past the end.
        Case const cases[] = {
            {'a', 1}, {'\x80', 1}, {'\xBF', 1}, {'\xC0', 2}, {'\xCF', 2}, {'\xE1', 3}, {'\xF0', 4}, {'\xFF', 4},
        };
        // Going through unsigned char names the byte 80 as 128 and not as -128 where char is
        // signed.
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(static_cast<int>(static_cast<unsigned char>(c.first)), c.count,
                             get_utf8_bytecount(c.first));
    }

    TEST(DecodingOneSequence)
    {
        struct Case {
            char const* name;
            std::string sequence;
            long value;
            int count;
        };
        // CF BB gives 15 * 64 + 59 = 1019. A single byte is returned as its char value, so C3
        // reads as 195 - 256 = -61 where char is signed. Sequences of no bytes or of five give -1.
        Case const cases[] = {
            {"a", "a", 97, 1},
            {"U+03FB", "\xCF\xBB", 1019, 2},
            {"U+1520", "\xE1\x94\xA0", 5408, 3},
            {"U+10490", "\xF0\x90\x92\x90", 66704, 4},
            {"single C3 reads signed", "\xC3", -61, 1},
            {"empty", "", -1, 99},
            {"five bytes", "abcde", -1, 99},
        };
        for (auto const& c : cases) {
            // The preset 99 shows that a refused sequence leaves the caller's count untouched.
            int count = 99;
            CHECK_CASE_EQUAL(c.name, c.value, get_ucs4_from_utf8(c.sequence, &count));
            CHECK_CASE_EQUAL(c.name, c.count, count);
        }
        // The count may be left out by passing null.
        CHECK_EQUAL(97, get_ucs4_from_utf8("a", nullptr));
    }

    TEST(DecodingAText)
    {
        CHECK(ucs4_values_from_string("\xC3\xA4\xC3\xA4\xC3\xA4") == (std::vector<long>{228, 228, 228}));
        CHECK(ucs4_values_from_string("").empty());
        // The stray 80 is skipped and decoding goes on with B. The literal is in two parts because
        // a hexadecimal escape takes every digit that follows, and B is one.
        CHECK(ucs4_values_from_string("A\x80"
                                      "B") == (std::vector<long>{65, 66}));
        // A last sequence cut short by the end is left out, and nothing beyond the end is read.
        CHECK(ucs4_values_from_string("A\xF0\x90") == (std::vector<long>{65}));
    }

    TEST(ConversionToTheFrameworkStringUsesTheLocale)
    {
        CHECK(convertFromUTF8("").empty());
        CHECK(convertFromUTF8("plain") == wxString("plain"));
        wxString const umlauts = convertFromUTF8("J\xC3\xA4\xC3\xA4");
        // The length counts characters: five bytes of UTF-8 become three.
        CHECK_EQUAL(3u, umlauts.length());
        CHECK(umlauts == wxString(L"J\u00E4\u00E4"));

        // The target starts filled, so the failed conversion must be seen to empty it and not to
        // leave "old" there.
        wxString target(L"old");
        convertFromUTF8("\xFF\xFE", target);
        CHECK(target.empty());
    }
}

} // namespace
