// Area sets: ranges inserted and removed, membership, and the set operations, as tables over int.
#include "runtime/area_set.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <climits>
#include <sstream>
#include <string>

namespace {

using Set = dvrAreaSet<int>;

std::string show(Set const& set)
{
    std::ostringstream out;
    out << set;
    return out.str();
}

Set twoRanges(int b1, int e1, int b2, int e2)
{
    Set set(b1, e1);
    set.insertArea(b2, e2);
    return set;
}

// Counts the ranges that reach it through insertArea.
class WatchedSet : public Set
{
public:
    using Set::Set;
    bool insertArea(int const& begin, int const& end) override
    {
        ++inserts;
        return Set::insertArea(begin, end);
    }
    int inserts = 0;
};

SUITE(AreaSet)
{
    TEST(ConstructorsAndMembership)
    {
        CHECK(Set().empty());
        CHECK(Set() == Set(false));
        CHECK_EQUAL("(-2147483648 - 2147483647)", show(Set(true)));
        CHECK(Set(true) == Set(INT_MIN, INT_MAX));
        CHECK(!Set(true).contains(INT_MAX));
        CHECK(Set(true).contains(INT_MIN));
        CHECK(Set(3, 3).empty());
        CHECK(Set(4, 3).empty());

        Set const range(-1, 2);
        struct Case {
            int value;
            bool member;
        };
        Case const cases[] = {{-2, false}, {-1, true}, {0, true}, {1, true}, {2, false}, {INT_MIN, false}};
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.value, c.member, range.contains(c.value));
        CHECK(Set(range) == range);
        CHECK(Set().contains(0) == false);
    }

    TEST(InsertAndRemoveTable)
    {
        struct Case {
            char const* name;
            Set start;
            bool insert;
            int begin;
            int end;
            bool changed;
            char const* result;
        };
        Case const cases[] = {
            {"touching merges", Set(0, 5), true, 5, 10, true, "(0 - 10)"},
            {"filling a gap merges three", twoRanges(0, 5, 10, 15), true, 5, 10, true, "(0 - 15)"},
            {"covered", Set(0, 5), true, 2, 3, false, "(0 - 5)"},
            {"covered from its begin", Set(0, 5), true, 0, 5, false, "(0 - 5)"},
            {"extends the end", Set(0, 5), true, 0, 7, true, "(0 - 7)"},
            {"extends the begin", Set(0, 5), true, -3, 2, true, "(-3 - 5)"},
            {"apart before", Set(0, 5), true, -9, -3, true, "(-9 - -3,0 - 5)"},
            {"touching before", Set(0, 5), true, -3, 0, true, "(-3 - 5)"},
            {"spans several", twoRanges(0, 5, 10, 15), true, -1, 20, true, "(-1 - 20)"},
            {"insert empty range", Set(0, 5), true, 7, 7, false, "(0 - 5)"},
            {"insert reversed", Set(0, 5), true, 9, 7, false, "(0 - 5)"},
            {"cut a hole", Set(0, 10), false, 3, 5, true, "(0 - 3,5 - 10)"},
            {"cut the tail", Set(0, 10), false, 3, 10, true, "(0 - 3)"},
            {"cut the head", Set(0, 10), false, -2, 4, true, "(4 - 10)"},
            {"remove touching after", Set(0, 5), false, 5, 8, false, "(0 - 5)"},
            {"remove touching before", Set(0, 5), false, -3, 0, false, "(0 - 5)"},
            {"remove all", twoRanges(0, 5, 10, 15), false, -3, 20, true, "()"},
            {"remove exactly", twoRanges(0, 5, 10, 15), false, 0, 5, true, "(10 - 15)"},
            {"remove across a gap", twoRanges(0, 5, 10, 15), false, 3, 12, true, "(0 - 3,12 - 15)"},
            {"remove inside a gap", twoRanges(0, 5, 10, 15), false, 6, 9, false, "(0 - 5,10 - 15)"},
            {"remove empty range", Set(0, 5), false, 2, 2, false, "(0 - 5)"},
            {"remove from empty", Set(), false, 2, 4, false, "()"},
        };
        for (auto const& c : cases) {
            Set set(c.start);
            bool const changed = c.insert ? set.insertArea(c.begin, c.end) : set.removeArea(c.begin, c.end);
            CHECK_CASE_EQUAL(c.name, c.changed, changed);
            CHECK_CASE_EQUAL(c.name, std::string(c.result), show(set));
        }
    }

    TEST(OperatorTable)
    {
        Set const a(-5, 0);
        Set const b(0, 10);
        Set const c(-5, 5);
        Set const none;
        struct Case {
            char const* name;
            Set actual;
            char const* expected;
        };
        Case const cases[] = {
            {"a & b", a & b, "()"},
            {"a & c", a & c, "(-5 - 0)"},
            {"b & c", b & c, "(0 - 5)"},
            {"a & a", a & a, "(-5 - 0)"},
            {"b & a", b & a, "()"},
            {"a & empty", a & none, "()"},
            {"a | b", a | b, "(-5 - 10)"},
            {"a | c", a | c, "(-5 - 5)"},
            {"b | c", b | c, "(-5 - 10)"},
            {"a | a", a | a, "(-5 - 0)"},
            {"a | empty", a | none, "(-5 - 0)"},
            {"b | a", b | a, "(-5 - 10)"},
            {"a ^ b", a ^ b, "(-5 - 10)"},
            {"a ^ c", a ^ c, "(0 - 5)"},
            {"b ^ c", b ^ c, "(-5 - 0,5 - 10)"},
            {"a ^ a", a ^ a, "()"},
            {"a ^ empty", a ^ none, "(-5 - 0)"},
            {"empty ^ a", none ^ a, "(-5 - 0)"},
            {"b ^ a", b ^ a, "(-5 - 10)"},
            {"~empty", ~none, "(-2147483648 - 2147483647)"},
            {"~full", ~Set(true), "()"},
            {"~a", ~a, "(-2147483648 - -5,0 - 2147483647)"},
        };
        for (auto const& cs : cases)
            CHECK_CASE_EQUAL(cs.name, std::string(cs.expected), show(cs.actual));

        Set const x = twoRanges(INT_MIN, -5, 0, 5);
        Set const y = twoRanges(-5, 0, 5, INT_MAX);
        CHECK(~y == x);
        CHECK(~x == y);
    }

    TEST(AssignmentsAndCompoundOperators)
    {
        Set set;
        CHECK(set != Set(-5, 5));
        set = Set(-5, 5);
        CHECK(set == Set(-5, 5));

        Set const more(5, 10);
        CHECK_EQUAL("(-5 - 10)", show(set | more));
        set |= more;
        CHECK_EQUAL("(-5 - 10)", show(set));

        Set const window(0, 15);
        CHECK_EQUAL("(0 - 10)", show(set & window));
        set &= window;
        CHECK_EQUAL("(0 - 10)", show(set));

        Set const wide(-15, 15);
        CHECK_EQUAL("(-15 - 0,10 - 15)", show(set ^ wide));

        set = set; // self-assignment and self-operations change nothing
        set |= set;
        set &= set;
        CHECK_EQUAL("(0 - 10)", show(set));
    }

    TEST(CopiesAddRangesThroughInsertArea)
    {
        Set const source = twoRanges(0, 5, 10, 15);
        WatchedSet target;
        static_cast<Set&>(target) = source;
        CHECK_EQUAL(2, target.inserts);
        CHECK(target == source);
        target |= Set(20, 30);
        CHECK_EQUAL(3, target.inserts);
    }

    TEST(WorksForLong)
    {
        dvrAreaSet<long> set(1'000'000'000'000L, 1'000'000'000'100L);
        set.insertArea(1'000'000'000'100L, 1'000'000'000'200L);
        std::ostringstream out;
        out << set;
        CHECK_EQUAL("(1000000000000 - 1000000000200)", out.str());
        CHECK(!dvrAreaSet<long>(true).contains(LONG_MAX));
    }
}

} // namespace
