// Tests of Interval: containment, duration in whole seconds, unset and reversed spans, union and
// the local date-time texts.
#include "tools/interval.h"

#include "testing/case_check.h"
#include "testing/time_zone.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/string.h>

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

// Lets a failing case print the spans it compared (found through the argument's namespace).
static std::ostream& operator<<(std::ostream& out, Interval const& interval)
{
    return out << "[" << interval.begin() << ", " << interval.end() << "]";
}

namespace {

// Builds a span from whole seconds; cases that need milliseconds call the two-argument dvrTime
// constructor themselves. The order of the ends is not checked, so secs(50, 30) is how the tests
// make a reversed span.
Interval secs(std::int32_t begin, std::int32_t end)
{
    return Interval(dvrTime(begin), dvrTime(end));
}

// Joins the texts of the spans in list order, so two lists can be compared as one string and a
// failing case prints both in full. An empty list gives an empty text.
std::string describe(std::vector<Interval> const& list)
{
    std::string text;
    // The full qualification is needed: inside this function the plain name would find the
    // overload for lists, which does not take a single Interval.
    for (Interval const& interval : list)
        text += dvr::testing::describe(interval);
    return text;
}

// Puts the process into a time zone for the life of a test and restores the former setting.
struct ZoneFixture : dvr::testing::TimeZoneScope {
    // Two hours ahead of UTC all year round in 1973.
    ZoneFixture() : TimeZoneScope("Europe/Helsinki") {}
};

} // namespace

// UnitTest++ turns the suite name into a namespace with a prefix, so Interval still names the type
// under test inside the braces.
SUITE(Interval)
{
    // A span can be set without being valid: isSet() asks for both ends, isValid() also for a
    // begin before the end. Spans that are not valid have duration 0, never a negative one.
    TEST(StateAndDurationOfSetUnsetEmptyAndReversedSpans)
    {
        // A default-constructed dvrTime is the unset time, distinct from dvrTime(0, 1), the
        // earliest set time used below.
        dvrTime const unset;
        struct Case {
            char const* name;
            Interval interval;
            bool beginSet, endSet, set, valid;
            // Sixty-four bits are needed, as the widest span lasts 4294967295 seconds, more than
            // 32 signed bits hold.
            std::int64_t duration;
        };
        // Duration is the difference of the whole seconds, not of the milliseconds: 10.900 to
        // 11.100 is 200 ms apart but counts 11 - 10 = 1, while 10.100 to 10.900 counts 0.
        // Oversized parts are carried first: 100 s + 2999 ms equals 102 s + 999 ms, so that span
        // is empty, and 9 s + 2500 ms is 11.5 s, which lies 1 whole second after 10.
        Case const cases[] = {
            {"ordinary", secs(30, 50), true, true, true, true, 20},
            {"milliseconds dropped, not rounded", Interval(dvrTime(10, 900), dvrTime(11, 100)), true, true, true, true, 1},
            {"under one second in one second", Interval(dvrTime(10, 100), dvrTime(10, 900)), true, true, true, true, 0},
            {"empty", secs(10, 10), true, true, true, false, 0},
            {"empty by millisecond value", Interval(dvrTime(100, 2999), dvrTime(102, 999)), true, true, true, false, 0},
            {"reversed", secs(50, 30), true, true, true, false, 0},
            {"end unset", Interval(dvrTime(30), unset), true, false, false, false, 0},
            {"both unset", Interval(unset, unset), false, false, false, false, 0},
            {"earliest set time as begin", Interval(dvrTime(0, 1), dvrTime(5)), true, true, true, true, 5},
            {"negative times", Interval(dvrTime(-3, 500), dvrTime(-1, 200)), true, true, true, true, 2},
            // A milliseconds part beyond 999 counts as the time it stands for: a later end never
            // gives a negative duration.
            {"oversized milliseconds part", Interval(dvrTime(10, 0), dvrTime(9, 2500)), true, true, true, true, 1},
            {"widest span", Interval(dvrTime(INT32_MIN), dvrTime(INT32_MAX)), true, true, true, true,
             std::int64_t{INT32_MAX} - INT32_MIN},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.name, c.beginSet, c.interval.isBeginSet());
            CHECK_CASE_EQUAL(c.name, c.endSet, c.interval.isEndSet());
            CHECK_CASE_EQUAL(c.name, c.set, c.interval.isSet());
            CHECK_CASE_EQUAL(c.name, c.valid, c.interval.isValid());
            // The cast gives both sides the same plain integer type, which the check can compare
            // and print.
            CHECK_CASE_EQUAL(c.name, c.duration, static_cast<std::int64_t>(c.interval.duration().GetValue()));
        }
    }

    TEST(ContainmentExcludesBothEndsAndFindsNothingInDegenerateSpans)
    {
        // Both ends lie half a second into their second, so the cases one millisecond to either
        // side fail if only whole seconds are compared.
        Interval const span(dvrTime(100, 500), dvrTime(200, 500));
        struct Case {
            char const* name;
            Interval interval;
            dvrTime t;
            bool inside;
        };
        // The reversed row uses 150, which lies between the two numbers 200.5 and 100.5, so it
        // fails if the ends are put in order before the test. The last row asks for the earliest
        // set time, which an unset end must not let in either.
        Case const cases[] = {
            {"middle", span, dvrTime(150), true},
            {"one ms after begin", span, dvrTime(100, 501), true},
            {"one ms before end", span, dvrTime(200, 499), true},
            {"begin itself", span, dvrTime(100, 500), false},
            {"end itself", span, dvrTime(200, 500), false},
            {"before", span, dvrTime(50), false},
            {"after", span, dvrTime(250), false},
            {"reversed", Interval(span.end(), span.begin()), dvrTime(150), false},
            {"empty", secs(150, 150), dvrTime(150), false},
            {"unset", Interval(dvrTime(), dvrTime()), dvrTime(150), false},
            {"unset, earliest set time", Interval(dvrTime(), dvrTime()), dvrTime(0, 1), false},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.inside, c.interval.isOnInterval(c.t));
    }

    TEST(EndPointOperations)
    {
        // One object goes through swap, setMax and clear in turn, so each step starts from the
        // state the former left.
        Interval interval = secs(30, 50);
        interval.swap();
        CHECK(interval == secs(50, 30));

        // setMax overwrites both ends: the begin becomes unset and the end the last whole second
        // that fits in 32 bits.
        interval.setMax();
        CHECK(!interval.isBeginSet());
        CHECK_EQUAL(INT32_MAX, interval.end().secs());
        CHECK_EQUAL(0, interval.end().ms_part());

        // The end is set at this point, so the check of isEndSet() below shows that clear really
        // resets it.
        interval.clear();
        CHECK(!interval.isBeginSet());
        CHECK(!interval.isEndSet());

        // Equality compares millisecond values; ordering looks at the begin alone.
        CHECK(Interval(dvrTime(100, 2999), dvrTime(5)) == Interval(dvrTime(102, 999), dvrTime(5)));
        // The begins are equal here, so the end alone must make the spans differ.
        CHECK(!(secs(1, 5) == secs(1, 6)));
        CHECK(secs(1, 50) < secs(2, 3));
        // Would be true if the ends broke a tie between equal begins. Spans with the same begin
        // are therefore equivalent when sorted, even where == tells them apart.
        CHECK(!(secs(1, 3) < secs(1, 50)));
    }

    TEST(TotalDurationSumsEverySpanInSixtyFourBits)
    {
        // The braces matter: with round brackets this line would declare a function instead of a
        // variable.
        Interval widest{dvrTime(), dvrTime()};
        widest.setMax();
        struct Case {
            char const* name;
            std::vector<Interval> list;
            std::int64_t total;
        };
        // Spans are added one by one without being merged, so the overlapping row gives 10 + 10 +
        // 10 = 30. In the last row the unset begin counts as second 0, so each span gives
        // INT32_MAX and the sum is 6442450941.
        Case const cases[] = {
            {"empty list", {}, 0},
            {"empty span counts 0", {secs(10, 10), secs(30, 50)}, 20},
            {"overlaps count as often as they occur", {secs(1, 11), secs(6, 16), secs(1, 11)}, 30},
            {"reversed and unset count 0", {secs(50, 30), Interval(dvrTime(40), dvrTime()), secs(1, 2)}, 1},
            {"beyond 32 bits", {widest, widest, widest}, 3 * std::int64_t{INT32_MAX}},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.total, static_cast<std::int64_t>(Interval::totalDuration(c.list).GetValue()));
    }

    TEST(MergeJoinsOverlappingAndTouchingSpansInBeginOrder)
    {
        // The result shared by the first four rows: 1-5 and 3-6 overlap, 6-15 touches at 6, and
        // 20-25 stands apart.
        std::vector<Interval> const joined = {secs(1, 15), secs(20, 25)};
        struct Case {
            char const* name;
            std::vector<Interval> list;
            std::vector<Interval> merged;
        };
        // The input need not be sorted. Ends that touch exactly are joined, but 4.999 and 5.000
        // are not, so the comparison must be made in milliseconds. The nested row fails if the end
        // of the last span read replaces a later end already reached.
        Case const cases[] = {
            {"sorted", {secs(1, 5), secs(3, 6), secs(6, 15), secs(20, 25)}, joined},
            {"reverse order", {secs(20, 25), secs(6, 15), secs(3, 6), secs(1, 5)}, joined},
            {"shuffled", {secs(6, 15), secs(20, 25), secs(1, 5), secs(3, 6)}, joined},
            {"nested span keeps the outer end", {secs(1, 15), secs(3, 6), secs(20, 25)}, joined},
            {"one millisecond gap stays", {Interval(dvrTime(1), dvrTime(4, 999)), secs(5, 6)},
             {Interval(dvrTime(1), dvrTime(4, 999)), secs(5, 6)}},
            {"disjoint, sorted", {secs(30, 40), secs(10, 20)}, {secs(10, 20), secs(30, 40)}},
            {"equal spans", {secs(3, 4), secs(3, 4)}, {secs(3, 4)}},
            {"empty list", {}, {}},
            {"one reversed span unchanged", {secs(9, 2)}, {secs(9, 2)}},
            // No special treatment: the unset span sorts first and its end (0) reaches no later begin.
            {"unset span sorts first", {secs(5, 8), Interval(dvrTime(), dvrTime())},
             {Interval(dvrTime(), dvrTime()), secs(5, 8)}},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, describe(c.merged), describe(Interval::merge(c.list)));
    }

    TEST_FIXTURE(ZoneFixture, TextsOfTimesAndSections)
    {
        // The 111 milliseconds must not show in any text. 123456789 is 21:33:09 UTC, which the
        // fixture's zone shows as 23:33:09.
        dvrTime const t(123456789, 111);
        std::string const text = "1973-11-29 23:33:09";
        CHECK_EQUAL(text, toString(t).utf8_string());
        CHECK_EQUAL("-", toString(dvrTime()).utf8_string());
        CHECK_EQUAL("1970-01-01 02:00:00", toString(dvrTime(0, 1)).utf8_string());

        // With only the end unset, each section gives a different text: the time, the dash or
        // both.
        Interval const open(t, dvrTime());
        struct Case {
            Interval::Section section;
            std::string text;
        };
        // The last row casts a number to Section that matches none of the rows above, and expects
        // an empty text.
        Case const cases[] = {
            {Interval::BOTH, text + " - -"},
            {Interval::BEGIN, text},
            {Interval::END, "-"},
            {static_cast<Interval::Section>(3), ""},
        };
        // The number of the section serves as the name of the case.
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(static_cast<int>(c.section), c.text, open.toString(c.section).utf8_string());
        // Adding 100 to a time adds seconds: 23:33:09 plus 1 minute 40 is 23:34:49.
        CHECK_EQUAL(text + " - 1973-11-29 23:34:49", Interval(t, t + 100).toString(Interval::BOTH).utf8_string());
    }
}
