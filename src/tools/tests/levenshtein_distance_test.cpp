// Edit distance between byte strings.
#include "tools/levenshtein_distance.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <string>

namespace {

TEST(LevenshteinDistance_Table)
{
    struct Case {
        char const* a;
        char const* b;
        int expected;
    };
    Case const cases[] = {
        {"", "", 0},
        {"AB123C", "AB123C", 0},
        {"AB123C", "AB128C", 1},  // one substitution
        {"AB123C", "XY789C", 5},  // five substitutions
        {"AB123C", "", 6},
        {"", "AB123C", 6},
        {"AB123C", "AB23C", 1},   // one deletion
        {"AB23C", "AB123C", 1},   // one insertion
        {"kitten", "sitting", 3}, // mixed edits
        {"ABC123", "123ABC", 6},  // a rotation is not a cheap edit
        {"abc", "ABC", 3},        // case matters
        {"\xC3\xA4", "a", 2},     // a two-byte UTF-8 character counts as two bytes
    };
    for (Case const& c : cases) {
        std::string const name = std::string("'") + c.a + "' vs '" + c.b + "'";
        CHECK_CASE_EQUAL(name, c.expected, levenshteinDistance(c.a, c.b));
        CHECK_CASE_EQUAL(name + " reversed", c.expected, levenshteinDistance(c.b, c.a));
    }
}

} // namespace
