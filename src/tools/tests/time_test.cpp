// Tests of dvrTime: ordering, arithmetic with its carries and borrows, the millisecond and stream
// forms, ISO 8601 durations, and the replaceable clock.
#include "tools/time.h"

#include "tools/clock.h"
#include "tools/steady_clock.h"

#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "text/ustring.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>

namespace {

constexpr std::int32_t kMaxSecs = std::numeric_limits<std::int32_t>::max();
// Its magnitude, 2147483648, is one more than kMaxSecs, so negating it does not fit the 32-bit
// seconds.
constexpr std::int32_t kMinSecs = std::numeric_limits<std::int32_t>::min();

// The two fields of a time, so that checks see normalisation and not only the value.
struct Fields {
    std::int32_t secs;
    std::uint16_t ms;
    // Compares field by field, so {0, 2000} and {2, 0} differ here although they stand for the
    // same number of milliseconds.
    bool operator==(Fields const&) const = default;
};

// Lets the check macros print a failing value. It sits in the same namespace as Fields so that
// argument-dependent lookup finds it from inside the UnitTest++ templates.
std::ostream& operator<<(std::ostream& out, Fields const& f)
{
    return out << "(" << f.secs << " s, " << f.ms << " ms)";
}

Fields fields(dvrTime const& t)
{
    return {t.secs(), t.ms_part()};
}

} // namespace

SUITE(Time)
{
    TEST(OrderingFollowsTheMillisecondValue)
    {
        // The cases mix normalised times with parts of 1000 ms or more. For example {-70, 65535}
        // is -70000 + 65535 = -4465 ms, which comes before -4000 ms, and {-65, 65535} is exactly
        // 535 ms, equal to {0, 535}.
        struct Case {
            char const* name;
            dvrTime a;
            dvrTime b;
            bool less;
        } const cases[] = {
            {"unset before one second", {0, 0}, {1, 0}, true},
            {"999 ms before one second", {0, 999}, {1, 0}, true},
            {"1999 ms before an unnormalised 2000 ms", {1, 999}, {0, 2000}, true},
            {"2147483 s before the largest seconds", {2147483, 0}, {kMaxSecs, 0}, true},
            {"123 ms before 173 ms", {1402988619, 123}, {1402988619, 173}, true},
            {"173 ms not before 123 ms", {1402988619, 173}, {1402988619, 123}, false},
            {"smallest seconds first", {kMinSecs, 0}, {1402963200, 0}, true},
            {"smallest seconds not after", {1402963200, 0}, {kMinSecs, 0}, false},
            {"equal unnormalised values", {100, 2999}, {102, 999}, false},
            {"a large part reaching over 65 s", {0, 65535}, {65, 536}, true},
            {"negative seconds with a large part", {-70, 65535}, {-4, 0}, true},
            {"negative seconds with a large part, equal", {-65, 65535}, {0, 535}, false},
        };
        for (Case const& c : cases) {
            std::int64_t const a = c.a.toMilliSeconds();
            std::int64_t const b = c.b.toMilliSeconds();
            // Checks the table itself first: the expected order has to agree with the exact 64-bit
            // counts before the operators are held to it.
            CHECK_CASE(c.name, (a < b) == c.less);
            CHECK_CASE_EQUAL(c.name, c.less, c.a < c.b);
            CHECK_CASE_EQUAL(c.name, c.less, c.b > c.a);
            CHECK_CASE_EQUAL(c.name, !c.less, c.a >= c.b);
            CHECK_CASE_EQUAL(c.name, a == b, c.a == c.b);
            CHECK_CASE_EQUAL(c.name, a != b, c.a != c.b);
            CHECK_CASE_EQUAL(c.name, a <= b, c.a <= c.b);
        }
    }

    // The comparison avoids 64-bit products and takes shortcuts by the seconds distance; every pair
    // around those thresholds, at both ends of the range and with unnormalised parts must still agree
    // with the exact 64-bit comparison.
    TEST(OrderingAgreesWithExactComparisonAroundItsThresholds)
    {
        // A part holds at most 65535 ms, so it can outweigh a distance of 65 s but not of 66 s:
        // (0, 65535) comes after (65, 0), yet before (66, 0). The values therefore sit on both
        // sides of that distance, around 65536 and at the two ends of the range. With ten parts
        // each, the 21 seconds values give 44100 ordered pairs.
        std::int32_t const secs[] = {kMinSecs, kMinSecs + 1, -65537, -65536, -65535, -66, -65, -2, -1, 0, 1, 2,
                                     65, 66, 65534, 65535, 65536, 65537, kMaxSecs - 65536, kMaxSecs - 1, kMaxSecs};
        std::uint16_t const parts[] = {0, 1, 999, 1000, 1001, 2000, 2999, 64999, 65000, 65535};
        int mismatches = 0;
        for (std::int32_t as : secs)
            for (std::uint16_t am : parts)
                for (std::int32_t bs : secs)
                    for (std::uint16_t bm : parts) {
                        dvrTime const a(as, am);
                        dvrTime const b(bs, bm);
                        if ((a < b) != (a.toMilliSeconds() < b.toMilliSeconds())) {
                            // Only the first five mismatches are reported by name, which keeps the
                            // output readable if the comparison breaks broadly; the total is still
                            // checked after the loops.
                            if (++mismatches <= 5) {
                                std::ostringstream name;
                                name << fields(a) << " < " << fields(b);
                                CHECK_CASE(name.str(), false);
                            }
                        }
                    }
        CHECK_EQUAL(0, mismatches);
    }

    TEST(SetAndEarliestTimes)
    {
        // A time counts as unset only when both fields are zero. One millisecond, a negative
        // second or an unnormalised 1000 ms makes it valid.
        CHECK(!dvrTime().isValid());
        CHECK(!dvrTime(0, 0).isValid());
        CHECK(dvrTime(0, 1).isValid());
        CHECK(dvrTime(-1, 0).isValid());
        CHECK(dvrTime(0, 1000).isValid());
        CHECK(dvrTime() < dvrTime(0, 1));
        // A plain number converts to seconds.
        dvrTime const fromNumber = 42;
        // The braces are wrapped in Fields(...) because the preprocessor would otherwise take the
        // comma inside them as a separator between macro arguments.
        CHECK_EQUAL(Fields({42, 0}), fields(fromNumber));
    }

    TEST(ArithmeticKeepsMillisecondsInRange)
    {
        dvrTime const t(10, 10);
        // Used in top - top + top, which evaluates from the left: the difference is zero first, so
        // the sum never leaves the range.
        dvrTime const top(kMaxSecs, 999);
        // The results are computed while the table is initialised; the loop below only compares. A
        // negative duration keeps a non-negative part, so -250 ms is {-1, 750}. Adding (1, 995) to
        // (10, 10) gives 11 s and 1005 ms, which carries to {12, 5}. Subtracting 2500 ms from 10 s
        // borrows three seconds and leaves {7, 500}. A difference whose part does not fall below
        // zero borrows nothing and keeps its large part, as in {9, 2999}. Scaling works on the
        // millisecond count and drops the fraction: -1000 * 0.0015 is -1.5, cut to -1 ms, or {-1,
        // 999}.
        struct Case {
            char const* name;
            dvrTime result;
            Fields expected;
        } const cases[] = {
            {"t + 1", t + 1, {11, 10}},
            {"t + 20 ms", t + dvrTime(0, 20), {10, 30}},
            {"t + unset", t + dvrTime(), {10, 10}},
            {"t + 1.995 s carries", t + dvrTime(1, 995), {12, 5}},
            {"unnormalised sum carries every whole second", dvrTime(0, 2999) + dvrTime(0, 2999), {5, 998}},
            {"t - 1", t - 1, {9, 10}},
            {"t - 20 ms borrows", t - dvrTime(0, 20), {9, 990}},
            {"t - unset", t - dvrTime(), {10, 10}},
            {"large part borrows whole seconds", dvrTime(10, 0) - dvrTime(0, 2500), {7, 500}},
            {"exact thousands borrow exactly", dvrTime(10, 0) - dvrTime(0, 1000), {9, 0}},
            {"non-negative difference stays unnormalised", dvrTime(10, 2999) - dvrTime(1, 0), {9, 2999}},
            {"duration below zero", dvrTime(0, 0) - dvrTime(0, 250), {-1, 750}},
            {"largest minus itself", top - top, {0, 0}},
            {"largest minus itself plus itself", top - top + top, {kMaxSecs, 999}},
            {"t * 1", t * 1.0, {10, 10}},
            {"t * 13", t * 13.0, {130, 130}},
            {"t * 0", t * 0.0, {0, 0}},
            {"t / 5", t / 5.0, {2, 2}},
            {"1 s * 0.0015 truncates to 1 ms", dvrTime(1) * 0.0015, {0, 1}},
            {"-1 s * 0.0015 truncates toward zero", dvrTime(-1) * 0.0015, {-1, 999}},
            {"negative scale", dvrTime(1, 500) * -1.0, {-2, 500}},
            {"unnormalised part scales as milliseconds", dvrTime(1, 2000) * 1.0, {3, 0}},
            {"negate 1.5 s", -dvrTime(1, 500), {-2, 500}},
            {"negate 3 s", -dvrTime(3, 0), {-3, 0}},
            {"negate a negative duration", -dvrTime(-1, 750), {0, 250}},
            {"negate an unnormalised part", -dvrTime(0, 2500), {-3, 500}},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, fields(c.result));

        // The operands are values: nothing above changed them.
        CHECK_EQUAL(Fields({10, 10}), fields(t));
    }

    // Results beyond the 32-bit seconds, and counts that are not finite numbers, stay within the range
    // of the fields.
    TEST(ArithmeticBeyondTheRangeClamps)
    {
        double const nan = std::numeric_limits<double>::quiet_NaN();
        double const inf = std::numeric_limits<double>::infinity();
        // Clamping acts on the seconds, and a finite result keeps its millisecond remainder:
        // kMaxSecs with 500 + 600 ms would carry past the top, so the seconds stay at kMaxSecs and
        // 100 ms remain. An infinite count has no remainder and becomes the largest or smallest
        // time. Under IEEE arithmetic 1 / 0.0 is infinite and 0 / 0.0 is not a number, and the
        // latter gives the unset time.
        struct Case {
            char const* name;
            dvrTime result;
            Fields expected;
        } const cases[] = {
            {"sum above the range", dvrTime(kMaxSecs, 500) + dvrTime(0, 600), {kMaxSecs, 100}},
            {"difference below the range", dvrTime(kMinSecs) - 1, {kMinSecs, 0}},
            {"negating the smallest seconds", -dvrTime(kMinSecs), {kMaxSecs, 0}},
            {"scaled above the range keeps the remainder", dvrTime(kMaxSecs, 0) * 2.0, {kMaxSecs, 0}},
            {"scaled below the range", dvrTime(kMaxSecs, 0) * -2.0, {kMinSecs, 0}},
            {"infinite factor", dvrTime(1) * inf, {kMaxSecs, 999}},
            {"negative infinite factor", dvrTime(1) * -inf, {kMinSecs, 0}},
            {"division by zero", dvrTime(1) / 0.0, {kMaxSecs, 999}},
            {"not a number", dvrTime(1) * nan, {0, 0}},
            {"zero divided by zero", dvrTime() / 0.0, {0, 0}},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.expected, fields(c.result));
    }

    TEST(InPlaceFormsAssignTheOperatorResult)
    {
        dvrTime t(10, 10);
        // Comparing addresses proves that the operator returns the object itself and not a copy.
        // The steps below build on each other, so their order matters: 12.005 s less 10 ms is
        // 11.995 s, doubled 23.990 s, and a third of that is 7996.67 ms, cut to 7996.
        CHECK(&(t += dvrTime(1, 995)) == &t);
        CHECK_EQUAL(Fields({12, 5}), fields(t));
        t -= dvrTime(0, 10);
        CHECK_EQUAL(Fields({11, 995}), fields(t));
        t *= 2.0;
        CHECK_EQUAL(Fields({23, 990}), fields(t));
        t /= 3.0;
        CHECK_EQUAL(Fields({7, 996}), fields(t));
    }

    TEST(CeilRoundsUpToWholeSeconds)
    {
        // Negative times round toward zero, since that is upward: {-2, 500} is -1.5 s and gives
        // -1. The whole part counts, not just its remainder below 1000: {1, 2001} is 3.001 s and
        // gives 4.
        struct Case {
            dvrTime t;
            std::int32_t expected;
        } const cases[] = {{{5, 0}, 5}, {{5, 1}, 6}, {{-2, 500}, -1}, {{0, 0}, 0}, {{1, 2001}, 4}};
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(fields(c.t), c.expected, c.t.ceil());
    }

    TEST(MillisecondCounts)
    {
        // Seconds are rounded down and not toward zero, so that the part stays between 0 and 999:
        // -1001 is -2 s plus 999 ms. The last two counts are the smallest and largest that fit;
        // they are widened to 64 bits before multiplying because the product would overflow 32
        // bits.
        struct Case {
            std::int64_t count;
            Fields expected;
        } const cases[] = {
            {-1, {-1, 999}},
            {-1000, {-1, 0}},
            {-1001, {-2, 999}},
            {1500, {1, 500}},
            {0, {0, 0}},
            {1234567890123, {1234567890, 123}},
            {std::int64_t{kMinSecs} * 1000, {kMinSecs, 0}},
            {std::int64_t{kMaxSecs} * 1000 + 999, {kMaxSecs, 999}},
        };
        for (Case const& c : cases) {
            dvrTime const t = dvrTime::convertMillis(c.count);
            CHECK_CASE_EQUAL(c.count, c.expected, fields(t));
            // Converting back must return the same count, at both ends of the range too.
            CHECK_CASE_EQUAL(c.count, c.count, t.toMilliSeconds());
        }
        // toMilliSeconds is exact also for an unnormalised part.
        CHECK_EQUAL(std::int64_t{102999}, dvrTime(100, 2999).toMilliSeconds());
    }

    TEST(MillisecondCountBeyondTheRangeAssertsAndKeepsLowBits)
    {
        // Must be alive before the conversion, so that the expected assert is counted by this
        // object.
        dvr::testing::ExpectAsserts expect;
        // The count is 2^32 + 5 seconds and 7 ms. The low 32 bits of the seconds are 5, and the
        // milliseconds are unaffected, which gives {5, 7}.
        dvrTime const t = dvrTime::convertMillis((std::int64_t{1} << 32) * 1000 + 5007);
        CHECK_EQUAL(1u, expect.count());
        CHECK_EQUAL(Fields({5, 7}), fields(t));
    }

    TEST(StreamFormIsTheMillisecondCount)
    {
        std::ostringstream out;
        // A time is written as one signed number, so the split into fields is lost: {100, 2999}
        // comes out as 102999, and reading that back would give {102, 999}.
        out << dvrTime(1234567890, 123) << ' ' << dvrTime(-1, 750) << ' ' << dvrTime(100, 2999);
        CHECK_EQUAL("1234567890123 -250 102999", out.str());

        std::istringstream in("1234567890123 -250");
        dvrTime a;
        dvrTime b;
        in >> a >> b;
        CHECK(!in.fail());
        CHECK_EQUAL(Fields({1234567890, 123}), fields(a));
        // -250 is split with the seconds rounded down, the same form that the arithmetic gives for
        // a negative duration.
        CHECK_EQUAL(Fields({-1, 750}), fields(b));
    }

    // Malformed or out-of-range text fails the stream and leaves the time unset, without asserting.
    TEST(StreamRejectsMalformedCounts)
    {
        // The long numbers each lie just outside a limit: one above the largest 64-bit integer,
        // then the first millisecond counts above and below what 32-bit seconds can hold.
        char const* const texts[] = {"abc", "", "9223372036854775808", "2147483648000", "-2147483648001"};
        for (char const* text : texts) {
            std::istringstream in(text);
            // Starts from a valid time, so that the check below shows the failed read resetting it
            // and not just leaving it alone.
            dvrTime t(7, 7);
            in >> t;
            CHECK_CASE(text, in.fail());
            CHECK_CASE(text, !t.isValid());
        }
    }

    TEST(ReadsIso8601Durations)
    {
        // Years and months add nothing, having no fixed length, and M means months before the T
        // but minutes after it: P1Y2M3DT4M is 3 * 86400 + 4 * 60 = 259440 s. Fractions of a second
        // are dropped, hours may exceed 24, and lower-case designators are not recognised, which
        // gives zero.
        struct Case {
            char const* text;
            Fields expected;
        } const cases[] = {
            {"PT05S", {5, 0}},
            {"PT600S", {600, 0}},
            {"PT01M05S", {65, 0}},
            {"PT01H01M10S", {3670, 0}},
            {"P1DT2H", {93600, 0}},
            {"PT1.5S", {1, 0}},
            {"P2D", {172800, 0}},
            {"P1D", {86400, 0}},
            {"P1W", {604800, 0}},
            {"P1Y2M", {0, 0}},
            {"pt01h01m10s", {0, 0}},
            {"PT", {0, 0}},
            {"", {0, 0}},
            {"-PT5S", {5, 0}},
            {"PT-5S", {-5, 0}},
            {"PT1S2S", {2, 0}},
            {"PT10S99", {10, 0}},
            {"PT25H", {90000, 0}},
            {"P1Y2M3DT4M", {259440, 0}},
            {"PTXS", {0, 0}},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.text, c.expected, fields(dvrTime::convertISO8601Duration(dvr::UString::fromUTF8(c.text))));
    }

    TEST(WritesIso8601Durations)
    {
        // Units that are zero are left out and the others have at least two digits, except that a
        // zero duration is PT0S. Hours are the largest unit, so 360000 s is PT100H and not days.
        // Milliseconds are dropped, not rounded: {59, 999} gives PT59S. The smallest seconds test
        // the sign handling, as the magnitude 2147483648 does not fit in 32 signed bits; it is
        // 596523 h, 14 min and 8 s.
        struct Case {
            dvrTime t;
            char const* expected;
        } const cases[] = {
            {5, "PT05S"},
            {65, "PT01M05S"},
            {3670, "PT01H01M10S"},
            {3600, "PT01H"},
            {0, "PT0S"},
            {{0, 500}, "PT0S"},
            {{59, 999}, "PT59S"},
            {90000, "PT25H"},
            {360000, "PT100H"},
            {-65, "-PT01M05S"},
            {kMinSecs, "-PT596523H14M08S"},
        };
        for (Case const& c : cases) {
            std::string const text = c.t.toISO8601Duration().getUTF8();
            // The expected text is turned into a std::string so that contents are compared and
            // printed, not a pointer.
            CHECK_CASE_EQUAL(fields(c.t), std::string(c.expected), text);
        }
    }
}

SUITE(Clock)
{
    TEST(FixedClockReplacesNowUntilItEnds)
    {
        {
            // The enclosing block ends this clock's life before the system clock is checked below.
            // While it lives, now() follows both advance and set: 625.250 s plus 0.900 s carries
            // into 626.150 s in the last digits.
            dvr::FixedClock clock(dvrTime(1372419625, 250));
            CHECK_EQUAL(Fields({1372419625, 250}), fields(dvrTime::now()));
            clock.advance(dvrTime(0, 900));
            CHECK_EQUAL(Fields({1372419626, 150}), fields(dvrTime::now()));
            // Negating the duration moves the clock backwards, which a fixed clock allows.
            clock.advance(-dvrTime(10));
            CHECK_EQUAL(Fields({1372419616, 150}), fields(clock.get()));
            clock.set(dvrTime(5));
            CHECK_EQUAL(Fields({5, 0}), fields(dvrTime::now()));
        }
        // The system clock is back.
        timespec before{};
        timespec after{};
        // The two direct readings enclose the call to now(), so its seconds must lie between them,
        // ends included; exact equality would fail whenever a second turned in between.
        clock_gettime(CLOCK_REALTIME, &before);
        dvrTime const now = dvrTime::now();
        clock_gettime(CLOCK_REALTIME, &after);
        CHECK(now.secs() >= before.tv_sec && now.secs() <= after.tv_sec);
        CHECK(now.ms_part() < 1000);
    }

    TEST(ManualSteadyClockStandsStillUntilMovedAndNestsBack)
    {
        // Taken before either manual clock exists, as the lower bound for the last check of this
        // test.
        auto const before = std::chrono::steady_clock::now();
        {
            dvr::ManualSteadyClock outer(5000);
            CHECK_EQUAL(5000, dvrSteadyClock::nowMs());
            {
                // The inner clock starts from its own value and not from the outer one: 100 + 1500
                // = 1600. The clocks must end in reverse order of creation, which the nested
                // blocks ensure.
                dvr::ManualSteadyClock inner(100);
                inner.advance(std::chrono::milliseconds(1500));
                CHECK_EQUAL(1600, dvrSteadyClock::nowMs());
            }
            // The inner clock's end puts the outer one back, still where it stood.
            CHECK_EQUAL(5000, dvrSteadyClock::nowMs());
            // The clock keeps finer steps than nowMs() shows: it now stands at 5002.5 ms, and the
            // millisecond count drops the half.
            outer.advance(std::chrono::microseconds(2500));
            CHECK(dvrSteadyClock::now() == outer.get());
            CHECK_EQUAL(5002, dvrSteadyClock::nowMs());
        }
        // The system's steady clock is back.
        auto const now = dvrSteadyClock::now();
        // Falling between two readings of std::chrono::steady_clock shows that no manual value is
        // still in force.
        CHECK(now >= before && now <= std::chrono::steady_clock::now());
    }
}
