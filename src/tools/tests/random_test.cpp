// Seeded random numbers: the engine's published sequence, the uniform draw and the shared generator.
#include "tools/random.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <climits>
#include <cstdint>
#include <set>

namespace {

// With the full 64-bit span a draw is the engine output plus min, so the published MT19937-64
// outputs for the seed 5489 show through: the first is 14514284786278117030 and the 10000th
// 9981545732273789042.
TEST(Random_FullSpanFollowsThePublishedSequence)
{
    auto const asDraw = [](std::uint64_t output) { return static_cast<long long>(output + (std::uint64_t{1} << 63)); };
    dvr::Random random(5489);
    CHECK_EQUAL(asDraw(14514284786278117030ull), random.doGet(LLONG_MIN, LLONG_MAX));
    long long last = 0;
    for (int i = 2; i <= 10000; ++i)
        last = random.doGet(LLONG_MIN, LLONG_MAX);
    CHECK_EQUAL(asDraw(9981545732273789042ull), last);
}

// The draw scales down rather than taking a remainder: the first output for the seed 5489 is a
// multiple of 10, yet lies in the eighth tenth of the 64-bit range.
TEST(Random_DrawScalesDown)
{
    dvr::Random random(5489);
    CHECK_EQUAL(7, random.doGet(0, 9));
    dvr::Random shifted(5489);
    CHECK_EQUAL(107, shifted.doGet(100, 109));
}

TEST(Random_EqualSeedsGiveEqualSequences)
{
    dvr::Random a(-42); // a negative seed is taken as its unsigned 64-bit value
    dvr::Random b(-42);
    dvr::Random c(42);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        long long const value = a.doGet(0, 1000000);
        CHECK_EQUAL(value, b.doGet(0, 1000000));
        differs = differs || value != c.doGet(0, 1000000);
    }
    CHECK(differs);
}

TEST(Random_StaysWithinBounds)
{
    struct Case {
        char const* name;
        long long min;
        long long max;
    };
    Case const cases[] = {
        {"small range", -3, 3},
        {"single value", 5, 5},
        {"top of the range", LLONG_MAX - 2, LLONG_MAX},
        {"bottom of the range", LLONG_MIN, LLONG_MIN + 2},
        {"swapped bounds", 3, -3},
    };
    dvr::Random random(7);
    for (Case const& c : cases) {
        long long const low = c.min < c.max ? c.min : c.max;
        long long const high = c.min < c.max ? c.max : c.min;
        std::set<long long> seen;
        for (int i = 0; i < 500; ++i) {
            long long const value = random.doGet(c.min, c.max);
            CHECK_CASE(c.name, value >= low && value <= high);
            seen.insert(value);
        }
        // Every value of a small range turns up, both ends included.
        CHECK_CASE_EQUAL(c.name, static_cast<std::size_t>(high - low + 1), seen.size());
    }
}

TEST(Random_SharedGenerator)
{
    CHECK(dvr::Random::get() != dvr::Random::get());
    CHECK_EQUAL(5, dvr::Random::get(5, 5));
    for (int i = 0; i < 100; ++i) {
        long long const value = dvr::Random::get();
        CHECK(value >= 0);
        long long const small = dvr::Random::get(10, 20);
        CHECK(small >= 10 && small <= 20);
    }
}

} // namespace
