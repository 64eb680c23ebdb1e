// Tests of case conversion, equality without regard to case, and decimal number parsing.
#include "text/case_tools.h"

#include "testing/case_check.h"
#include "text/ustring.h"

#include <UnitTest++/UnitTestPP.h>

#include <climits>
#include <string>

namespace {

SUITE(CaseTools)
{
    TEST(ToUppercaseConvertsCharactersUnderTheLocale)
    {
        struct Case {
            char const* text;
            char const* expected;
        };
        Case const cases[] = {
            {"", ""},
            {"ABC", "ABC"},
            {"abc", "ABC"},
            {"dEf", "DEF"},
            {"k\xC3\xA4\xC3\xA4nt\xC3\xB6 35", "K\xC3\x84\xC3\x84NT\xC3\x96 35"},
            {"\xC3\x9F!", "\xC3\x9F!"}, // no single upper-case character: stays
        };
        for (auto const& c : cases) {
            auto const upper = st::toUppercase(dvr::UString::fromUTF8(c.text));
            CHECK_CASE_EQUAL(c.text, std::string(c.expected), upper.getUTF8());
            CHECK_CASE_EQUAL(c.text, upper.getUTF8(), std::string(st::toUppercase(upper).getUTF8()));
        }
    }

    TEST(MakeLowerAndCompareNoCaseWorkOnAsciiBytes)
    {
        CHECK_EQUAL("", st::makeLower(""));
        CHECK_EQUAL("abc", st::makeLower("abC"));
        CHECK_EQUAL("abc", st::makeLower("ABC"));
        // Multi-byte characters are bytes from 0x80 up, which the single-byte mapping leaves alone.
        CHECK_EQUAL("\xC3\x84x", st::makeLower("\xC3\x84X"));

        CHECK(st::compareNoCase("abC", "Abc"));
        CHECK(st::compareNoCase("", ""));
        CHECK(!st::compareNoCase("abC", "bbc"));
        CHECK(!st::compareNoCase("abc", "abcd"));
        CHECK(!st::compareNoCase("\xC3\xA4", "\xC3\x84"));
    }

    TEST(IsNumberAcceptsASignAndAsciiDigitsOnly)
    {
        struct Case {
            std::string text;
            bool expected;
        };
        Case const cases[] = {
            {"", false},    {"0", true},       {"-2", true},      {"-", true},    {"0306", true},
            {"0.0", false}, {"0eagok", false}, {"ageag8", false}, {"a", false},   {"\xC3\xA4", false},
            {"+2", false},  {" 2", false},     {"2 ", false},     {"1-2", false}, {"\xD9\xA3", false},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.text, c.expected, st::isNumber(c.text));
    }

    TEST(ToLongAlwaysWritesTheTarget)
    {
        struct Case {
            std::string text;
            bool verdict;
            long stored;
        };
        Case const cases[] = {
            {"", false, 0},
            {"abcdef", false, 0},
            {"123def", false, 123},
            {"84689", true, 84689},
            {"-81682", true, -81682},
            {"0306", true, 306},
            {" 12", false, 12},
            {"-", true, 0},
            {"9223372036854775807", true, LONG_MAX},
            {"99999999999999999999", true, LONG_MAX},
            {"-99999999999999999999", true, LONG_MIN},
            {"+5", false, 5},
        };
        for (auto const& c : cases) {
            long target = 77;
            CHECK_CASE_EQUAL(c.text, c.verdict, st::toLong(&target, c.text));
            CHECK_CASE_EQUAL(c.text, c.stored, target);
        }
    }
}

} // namespace
