// Built-in check cases of area sets of int: construction, membership, assignment, intersection,
// union, symmetric difference and complement on three fixed sets.
#include "runtime/area_set.h"
#include "selfcheck/self_check_registry.h"

#include <limits>

namespace {

constexpr dvr::SelfCheckGroup kAreaSetChecks{"tests/AreaSetTest", 13};

using IntSet = dvrAreaSet<int>;

constexpr int kSmallest = std::numeric_limits<int>::min();
constexpr int kLargest = std::numeric_limits<int>::max();

// The fixed sets of the cases, process-wide; no case changes them.
IntSet const a(-5, 0);
IntSet const b(0, 10);
IntSet const c(-5, 5);

// The union of two single ranges.
IntSet twoRanges(int begin1, int end1, int begin2, int end2)
{
    IntSet set(begin1, end1);
    set.insertArea(begin2, end2);
    return set;
}

} // namespace

DVR_SELF_CHECK(kAreaSetChecks, dvrAreaSet_Constructors)
{
    IntSet const empty;
    CHECK(empty.empty());
    CHECK(empty == IntSet(false));
    CHECK(IntSet(true) == IntSet(kSmallest, kLargest));
    CHECK(!IntSet(true).contains(kLargest));
    CHECK(IntSet(true).contains(kSmallest));

    IntSet const range(-1, 2);
    CHECK(!range.contains(-2));
    CHECK(range.contains(-1));
    CHECK(range.contains(0));
    CHECK(range.contains(1));
    CHECK(!range.contains(2));
    IntSet const copy(range);
    CHECK(copy == range);

    // A range whose begin is not below its end is empty and changes nothing.
    CHECK(IntSet(3, 3).empty());
    CHECK(IntSet(4, 3).empty());
    IntSet unchanged(range);
    CHECK(!unchanged.insertArea(5, 5));
    CHECK(!unchanged.removeArea(1, 0));
    CHECK(unchanged == range);
}

DVR_SELF_CHECK(kAreaSetChecks, dvrAreaSet_Assignments)
{
    IntSet x;
    CHECK(x != c);
    x = c;
    CHECK(x == c);

    IntSet const toTen(-5, 10);
    CHECK((x | IntSet(5, 10)) == toTen);
    x |= IntSet(5, 10);
    CHECK(x == toTen);

    IntSet const zeroToTen(0, 10);
    CHECK((x & IntSet(0, 15)) == zeroToTen);
    x &= IntSet(0, 15);
    CHECK(x == zeroToTen);

    IntSet const outer = twoRanges(-15, 0, 10, 15);
    CHECK((x ^ IntSet(-15, 15)) == outer);
    x = x ^ IntSet(-15, 15);
    CHECK(x == outer);
}

DVR_SELF_CHECK(kAreaSetChecks, dvrAreaSet_AND_operator)
{
    // Touching ranges share no value.
    CHECK((a & b).empty());
    CHECK((a & c) == IntSet(-5, 0));
    CHECK((b & c) == IntSet(0, 5));
    CHECK((a & a) == a);
    CHECK((a & b) == (b & a));
}

DVR_SELF_CHECK(kAreaSetChecks, dvrAreaSet_OR_operator)
{
    // Touching ranges merge into one.
    CHECK((a | b) == IntSet(-5, 10));
    CHECK((a | c) == IntSet(-5, 5));
    CHECK((b | c) == IntSet(-5, 10));
    CHECK((a | a) == a);
    CHECK((a | IntSet()) == a);
    CHECK((a | b) == (b | a));
}

DVR_SELF_CHECK(kAreaSetChecks, dvrAreaSet_XOR_operator)
{
    CHECK((a ^ b) == IntSet(-5, 10));
    CHECK((a ^ c) == IntSet(0, 5));
    CHECK((b ^ c) == twoRanges(-5, 0, 5, 10));
    CHECK((a ^ a).empty());
    CHECK((a ^ IntSet()) == a);
    CHECK((a ^ b) == (b ^ a));
}

DVR_SELF_CHECK(kAreaSetChecks, dvrAreaSet_Complement)
{
    IntSet const x = twoRanges(kSmallest, -5, 0, 5);
    IntSet const y = twoRanges(-5, 0, 5, kLargest);
    CHECK(~y == x);
    CHECK(~x == y);
    CHECK(!(~x).contains(kLargest));
}
