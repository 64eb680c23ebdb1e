// Tests of the number-aware ordering of names, in its UString and wxString forms.
#include "text/natural_compare.h"

#include "testing/case_check.h"
#include "text/ustring.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool utf8Before(std::string const& left, std::string const& right)
{
    return st::numberAwareComparison(dvr::UString::fromUTF8(left), dvr::UString::fromUTF8(right));
}

bool wideBefore(std::string const& left, std::string const& right)
{
    return st::numberAwareComparison(wxString::FromUTF8(left), wxString::FromUTF8(right));
}

SUITE(NumberAwareComparison)
{
    // Each pair sorts strictly left first in both forms: left < right and not right < left.
    TEST(PairsSortLeftFirstInBothForms)
    {
        struct Case {
            char const* left;
            char const* right;
        };
        Case const cases[] = {
            {"", "x"},
            {"Aatu", "Bertta"},
            {"aatu", "Bertta"},
            {"Aatu", "bertta"},
            {"aatu", "bertta"},
            {"Bertta", "Cecilia"},
            {"bertta", "CECILIA"},
            {"ABC", "abc"},
            {"1", "2"},
            {"2", "10"},
            {"-2", "-1"},
            {"-10", "-2"},
            {"-1", "10"},
            {"Kerros 2", "Kerros 10"},
            {"Kohde 5, Kerros 2", "Kohde 5, Kerros 10"},
            {"Kohde 2, Kerros 5", "Kohde 10, Kerros 5"},
            {"Kohde 2, Kerros 1", "Kohde 10, Kerros 9"},
            {"Kerros -2", "Kerros 1"},
            {"Kerros -5", "Kerros -2"},
            {"Aatu 2", "Cecilia 1"},
            {"Aatu 1", "aatu 2"},
            {"1 Cecilia", "2 Aatu"},
            {"1 Aatu", "1 cecilia"},
            {"H\xC3\xA4\xC3\xA4y\xC3\xB6 5", "H\xC3\xA4\xC3\xA4y\xC3\xB6 35"},
            {"7", "007"},
            {"10", "007"},
            {"-007", "-7"},
            {"x-10", "x-2"},
            {"name1-10", "name1-2"},
            {"a1", "a12"},
            {"x-", "x-1"},
            {"1.5", "1.10"},
            {"v1.9.2", "v1.10.0"},
            {"1", "a"},
            {"aZ", "a_"},
            {"x 123456789012345678901234567890", "x 123456789012345678901234567891"},
            {"x 99999999999999999999999", "x 100000000000000000000000"},
            {"a10b2", "a10b10"},
            {"a10b", "a10c"},
            {"a10", "a10b"},
        };
        for (auto const& c : cases) {
            std::string const name = std::string(c.left) + " < " + c.right;
            CHECK_CASE(name + " (UString)", utf8Before(c.left, c.right));
            CHECK_CASE(name + " (UString, reversed)", !utf8Before(c.right, c.left));
            CHECK_CASE(name + " (wxString)", wideBefore(c.left, c.right));
            CHECK_CASE(name + " (wxString, reversed)", !wideBefore(c.right, c.left));
        }
    }

    TEST(EqualTextsAreNotBeforeEachOther)
    {
        for (char const* text : {"", "x", "Kerros 10", "-007", "H\xC3\xA4\xC3\xA4y\xC3\xB6"}) {
            CHECK_CASE(text, !utf8Before(text, text));
            CHECK_CASE(text, !wideBefore(text, text));
        }
        CHECK(!utf8Before("x", ""));
        CHECK(!wideBefore("x", ""));
    }

    TEST(NonAsciiDecidesDifferentlyInTheTwoForms)
    {
        std::string const aUmlaut = "\xC3\x84iti";
        // UTF-8 bytes as signed values sort before every ASCII character, the space included.
        CHECK(utf8Before(aUmlaut, "Aatu"));
        CHECK(utf8Before(aUmlaut, " "));
        CHECK(!utf8Before("Zorro", aUmlaut));
        // Code points: U+00C4 sorts after 'Z'.
        CHECK(wideBefore("Aatu", aUmlaut));
        CHECK(wideBefore("Zorro", aUmlaut));
        CHECK(!wideBefore(aUmlaut, "Zorro"));
    }

    TEST(SortingAListGivesTheExpectedOrder)
    {
        std::vector<std::string> const expected = {
            "-10",
            "-2",
            "-1",
            "1",
            "2",
            "10",
            "Kerros -5",
            "Kerros -2",
            "Kerros 1",
            "kerros 2",
            "Kerros 7",
            "Kerros 10",
            "Kerros 007",
            "Kohde 2, Kerros 1",
            "Kohde 5, Kerros 2",
            "Kohde 5, Kerros 10",
            "Kohde 10, Kerros 9",
            "x-",
            "x-10",
            "x-2",
            "x-1",
        };
        std::vector<std::string> shuffled = expected;
        std::reverse(shuffled.begin(), shuffled.end());
        std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());

        std::vector<dvr::UString> utf8;
        std::vector<wxString> wide;
        for (auto const& text : shuffled) {
            utf8.push_back(dvr::UString::fromUTF8(text));
            wide.push_back(wxString::FromUTF8(text));
        }
        auto const lessUtf8 = [](dvr::UString const& l, dvr::UString const& r) {
            return st::numberAwareComparison(l, r);
        };
        auto const lessWide = [](wxString const& l, wxString const& r) { return st::numberAwareComparison(l, r); };
        std::sort(utf8.begin(), utf8.end(), lessUtf8);
        std::sort(wide.begin(), wide.end(), lessWide);
        for (size_t i = 0; i < expected.size(); ++i) {
            CHECK_CASE_EQUAL(i, expected[i], utf8[i].getUTF8());
            CHECK_CASE_EQUAL(i, expected[i], wide[i].utf8_string());
        }
    }
}

} // namespace
