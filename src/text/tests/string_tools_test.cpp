// Tests of the byte-string tools: split points, prefix and suffix tests, replacing, trimming, slicing.
#include "text/string_tools.h"

#include "testing/case_check.h"
#include "text/ustring.h"

#include <UnitTest++/UnitTestPP.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

unsigned int const kAllBits = std::numeric_limits<unsigned int>::max();

SUITE(StringTools)
{
    TEST(SplitPointsFollowTheSeparatorRules)
    {
        struct Case {
            char separator;
            char const* afterFirst;
            char const* afterLast;
            char const* beforeFirst;
            char const* beforeLast;
        };
        Case const cases[] = {
            {'c', "abcf", "f", "ab", "abcab"},
            {'f', "", "", "abcabc", "abcabc"},
            {'a', "bcabcf", "bcf", "", "abc"},
            {'x', "", "abcabcf", "abcabcf", ""},
        };
        std::string const text = "abcabcf";
        for (auto const& c : cases) {
            std::string const name(1, c.separator);
            CHECK_CASE_EQUAL(name, std::string(c.afterFirst), st::afterFirst(text, c.separator));
            CHECK_CASE_EQUAL(name, std::string(c.afterLast), st::afterLast(text, c.separator));
            CHECK_CASE_EQUAL(name, std::string(c.beforeFirst), st::beforeFirst(text, c.separator));
            CHECK_CASE_EQUAL(name, std::string(c.beforeLast), st::beforeLast(text, c.separator));
        }
        for (char separator : {'c', 'x'}) {
            CHECK_EQUAL("", st::afterFirst("", separator));
            CHECK_EQUAL("", st::afterLast("", separator));
            CHECK_EQUAL("", st::beforeFirst("", separator));
            CHECK_EQUAL("", st::beforeLast("", separator));
        }
        // A byte from 0x80 up is a separator like any other.
        CHECK_EQUAL("b", st::afterFirst("a\xC3"
                                        "b",
                                        '\xC3'));
    }

    TEST(PrefixSuffixAndContainment)
    {
        struct Case {
            char const* text;
            char const* part;
            bool starts;
            bool ends;
            bool contained;
        };
        Case const cases[] = {
            {"abcdef", "a", true, false, true},         {"abcdef", "abc", true, false, true},
            {"abcdef", "", true, true, true},           {"abcdef", "bcd", false, false, true},
            {"abcdef", "f", false, true, true},         {"abcdef", "def", false, true, true},
            {"", "def", false, false, false},           {"a", "aa", false, false, false},
            {"bb", "ccc", false, false, false},         {"", "", true, true, true},
            {"abcdef", "abcdefg", false, false, false},
        };
        for (auto const& c : cases) {
            std::string const name = std::string(c.text) + " / " + c.part;
            CHECK_CASE_EQUAL(name, c.starts, st::startsWith(c.text, c.part));
            CHECK_CASE_EQUAL(name, c.ends, st::endsWith(c.text, c.part));
            CHECK_CASE_EQUAL(name, c.contained, st::contains(c.text, c.part));
            auto const text = dvr::UString::fromUTF8(c.text);
            auto const part = dvr::UString::fromUTF8(c.part);
            CHECK_CASE_EQUAL(name, c.starts, st::startsWith(text, part));
            CHECK_CASE_EQUAL(name, c.contained, st::contains(text, part));
        }
    }

    TEST(EndsWithComparesCharactersInTheLocale)
    {
        // Valid UTF-8 on both sides: the same answer as the byte test.
        CHECK(st::endsWith("k\xC3\xA4si", "\xC3\xA4si"));
        // Text the UTF-8 locale cannot convert counts as empty and ends with no non-empty suffix.
        CHECK(!st::endsWith("ab\xFF"
                            "c",
                            "c"));
        CHECK(st::endsWith("ab\xFF"
                           "c",
                           ""));
        // The suffix is read up to its first NUL byte; the text keeps all its bytes.
        CHECK(st::endsWith("xyz", std::string("z\0q", 3)));
        CHECK(st::endsWith(std::string("a\0z", 3), "z"));
    }

    TEST(ReplaceFirstAndAll)
    {
        struct Case {
            char const* text;
            char const* pattern;
            char const* replacement;
            char const* first;
            char const* all;
        };
        Case const cases[] = {
            {"badger, badger, mushroom", "badger", "hello", "hello, badger, mushroom", "hello, hello, mushroom"},
            {"badger, badger, mushroom", "mushroom", "xyz", "badger, badger, xyz", "badger, badger, xyz"},
            {"badger, badger, mushroom", "absent", "xyz", "badger, badger, mushroom", "badger, badger, mushroom"},
            {"badger, badger, mushroom", "badger", "", ", badger, mushroom", ", , mushroom"},
            {"l&t", "&", "&amp;", "l&amp;t", "l&amp;t"},
            {"l&amp;t", "&amp;", "&", "l&t", "l&t"},
            {"badger=mushroom", "=", "!=", "badger!=mushroom", "badger!=mushroom"},
            {"", "x", "y", "", ""},
            {"text", "", "pre-", "pre-text", "text"},
            {"aaaa", "aa", "a", "aaa", "aa"},
        };
        for (auto const& c : cases) {
            std::string const name = std::string(c.text) + " / " + c.pattern;
            CHECK_CASE_EQUAL(name, std::string(c.first), st::replaceFirst(c.text, c.pattern, c.replacement));
            CHECK_CASE_EQUAL(name, std::string(c.all), st::replaceAll(c.text, c.pattern, c.replacement));
        }
    }

    TEST(TrimOnlyAsciiWhiteSpaceAtTheEnds)
    {
        struct Case {
            std::string text;
            std::string left;
            std::string right;
            std::string both;
        };
        Case const cases[] = {
            {" abc  ", "abc  ", " abc", "abc"},
            {"   ", "", "", ""},
            {"", "", "", ""},
            {"\t\tabc\t\t", "abc\t\t", "\t\tabc", "abc"},
            {"  a  b   c    ", "a  b   c    ", "  a  b   c", "a  b   c"},
            {"\r\n\v\fx\r\n\v\f", "x\r\n\v\f", "\r\n\v\fx", "x"},
            {"\xC3\xA4 ", "\xC3\xA4 ", "\xC3\xA4", "\xC3\xA4"},
            {" \xC3\xA4", "\xC3\xA4", " \xC3\xA4", "\xC3\xA4"},
            {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        };
        for (auto const& c : cases) {
            CHECK_CASE_EQUAL(c.text, c.left, st::trimLeft(c.text));
            CHECK_CASE_EQUAL(c.text, c.right, st::trimRight(c.text));
            CHECK_CASE_EQUAL(c.text, c.both, st::trim(c.text));
        }
    }

    TEST(LeftAndRightCutByCount)
    {
        struct Case {
            unsigned int count;
            char const* left;
            char const* right;
        };
        Case const cases[] = {
            {0, "", ""}, {2, "ab", "bc"}, {3, "abc", "abc"}, {4, "abc", "abc"}, {kAllBits, "abc", "abc"}};
        for (auto const& c : cases) {
            CHECK_CASE_EQUAL(c.count, std::string(c.left), st::left("abc", c.count));
            CHECK_CASE_EQUAL(c.count, std::string(c.right), st::right("abc", c.count));
            CHECK_CASE_EQUAL(c.count, std::string(), st::left("", c.count));
            CHECK_CASE_EQUAL(c.count, std::string(), st::right("", c.count));
        }
    }

    TEST(RemoveAndRemoveLast)
    {
        struct Case {
            unsigned int position;
            unsigned int count;
            char const* expected;
        };
        Case const cases[] = {{0, 2, "ska"}, {2, 1, "enka"}, {4, 1, "ensk"},    {5, 1, "enska"},
                              {3, 6, "ens"}, {0, 5, ""},     {1, kAllBits, "e"}};
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(std::to_string(c.position) + "+" + std::to_string(c.count), std::string(c.expected),
                             st::remove("enska", c.position, c.count));
        CHECK_EQUAL("", st::remove("", 0, 2));
        CHECK_THROW(st::remove("enska", 6, 1), std::out_of_range);

        CHECK_EQUAL("abcde", st::removeLast("abcdefg", 2));
        CHECK_EQUAL("", st::removeLast("a"));
        CHECK_EQUAL("", st::removeLast("a", 2));
        CHECK_EQUAL("enska", st::removeLast("enska", 0));
        CHECK_EQUAL("", st::removeLast("enska", kAllBits));
        CHECK_EQUAL("", st::removeLast(""));
    }
}

} // namespace
