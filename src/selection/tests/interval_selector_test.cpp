// Tests of IntervalSelector: lookup by time, ordering of ends, the keep-one mode that never empties
// the list, and the change notices its observers receive.
#include "selection/interval_selector.h"

#include "runtime/observer.h"
#include "testing/case_check.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Lets a failing case print the spans it compared (found through the argument's namespace).
static std::ostream& operator<<(std::ostream& out, Interval const& interval)
{
    return out << "[" << interval.begin() << ", " << interval.end() << "]";
}

namespace {

dvrTime const kUnset;
dvrTime const t0(123456, 789);
dvrTime const t1(125000, 789);

Interval unsetSpan()
{
    return Interval(kUnset, kUnset);
}

// Counts the selection notices and the destruction notices of the selectors it watches.
class Counter : public dvrObserver
{
public:
    ~Counter() override { detachNotifiers(); }

    void watch(IntervalSelector& selector)
    {
        selector.addObserver(this, DVR_NOTIFY_SELECTION);
        selector.addObserver(this, DVR_NOTIFY_DESTROYED);
    }

    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data) override
    {
        if (data != nullptr)
            ++withData;
        if (flag == DVR_NOTIFY_SELECTION)
            ++selections;
        else if (flag == DVR_NOTIFY_DESTROYED)
            ++destroyed;
    }

    int selections = 0;
    int destroyed = 0;
    int withData = 0;
};

std::string describe(std::vector<Interval> const& list)
{
    std::string text;
    for (Interval const& interval : list)
        text += dvr::testing::describe(interval);
    return text;
}

} // namespace

SUITE(IntervalSelector)
{
    TEST(WithTimeFindsTheLatestAddedSpanContainingTheTime)
    {
        IntervalSelector keepOne(true);
        IntervalSelector plain(false);
        CHECK_EQUAL(-1, keepOne.withTime(t0));
        CHECK_EQUAL(-1, plain.withTime(t0));

        CHECK_EQUAL(1, keepOne.add(t0, t1));
        CHECK_EQUAL(0, plain.add(t0, t1));
        CHECK_EQUAL(1, keepOne.withTime(t0 + 10)); // index 0 holds the unset span
        CHECK_EQUAL(0, plain.withTime(t0 + 10));
        CHECK_EQUAL(-1, plain.withTime(t0)); // the begin itself is outside

        keepOne.add(t0 + 100, t1 + 300);
        CHECK_EQUAL(2, keepOne.withTime(t0 + 110));
        CHECK_EQUAL(1, keepOne.withTime(t0 + 90));
        plain.add(t0 + 200, t1 + 400);
        CHECK_EQUAL(1, plain.withTime(t0 + 210));
        CHECK_EQUAL(0, plain.withTime(t0 + 190));

        for (IntervalSelector* selector : {&keepOne, &plain}) {
            selector->selectAll();
            CHECK_EQUAL(0, selector->withTime(t0));
            selector->add(t0 + 5, t1);
            CHECK_EQUAL(0, selector->withTime(t0));
            selector->removeAll();
            CHECK_EQUAL(-1, selector->withTime(t0));
        }
        CHECK_EQUAL(1, keepOne.count());
        CHECK_EQUAL(0, plain.count());
    }

    TEST(EndsArePutInOrderByAddAndSetButNotBySetSelection)
    {
        IntervalSelector selector(false);
        selector.add(t1, t0);
        selector.add(t1, kUnset);
        selector.add(kUnset, t0);
        selector.add(t0, t0);
        CHECK_EQUAL(describe({Interval(t0, t1), Interval(t1, kUnset), Interval(kUnset, t0), Interval(t0, t0)}),
                    describe(selector.toVector()));

        selector.setBegin(0, t1 + 1);
        CHECK(selector.at(0) == Interval(t1, t1 + 1));
        selector.setEnd(0, t0);
        CHECK(selector.at(0) == Interval(t0, t1));
        selector.setBegin(1, t1 + 50); // an unset end is left alone
        CHECK(selector.at(1) == Interval(t1 + 50, kUnset));
        selector.setEnd(2, kUnset);
        CHECK(selector.at(2) == unsetSpan());

        IntervalSelector single(false);
        single.add(t0, t1);
        single.setSelection(t1, t0);
        CHECK(single.getSelectionBegin() == t1);
        CHECK(single.getSelectionEnd() == t0);
    }

    TEST(SetSelectionSetsTheFirstBeginAndTheLastEnd)
    {
        IntervalSelector keepOne(true);
        keepOne.add(t0, t1);
        keepOne.setSelection(t0, t1);
        CHECK(keepOne.getSelectionBegin() == t0);
        CHECK(keepOne.getSelectionEnd() == kUnset); // the first span's end is still unset
        CHECK(keepOne.at(1) == Interval(t0, t1));

        IntervalSelector plain(false);
        CHECK(plain.getSelectionBegin() == kUnset);
        CHECK(plain.getSelectionEnd() == kUnset);
        plain.setSelection(t1, t0);
        CHECK_EQUAL(1, plain.count());
        CHECK(plain.at(0) == Interval(t1, t0));
    }

    TEST(KeepOneNeverEmptiesWhilePlainMay)
    {
        IntervalSelector keepOne(true);
        CHECK_EQUAL(1, keepOne.count());
        CHECK(keepOne.at(0) == unsetSpan());
        CHECK(!keepOne.hasValid());

        keepOne.add(t0, t1);
        CHECK(keepOne.hasValid());
        keepOne.remove(0);
        keepOne.remove(0);
        CHECK_EQUAL(describe({unsetSpan()}), describe(keepOne.toVector()));
        keepOne.removeWithTime(t0); // the unset span contains no time
        keepOne.remove(-1);
        keepOne.remove(1);
        CHECK_EQUAL(1, keepOne.count());

        keepOne.selectAll();
        CHECK_EQUAL(1, keepOne.count());
        keepOne.removeAll();
        CHECK_EQUAL(describe({unsetSpan()}), describe(keepOne.toVector()));

        IntervalSelector plain(false);
        plain.add(t0, t1);
        plain.add(t0 + 10, t0 + 20);
        plain.add(t0 + 30, t0 + 40);
        plain.remove(1);
        CHECK_EQUAL(describe({Interval(t0, t1), Interval(t0 + 30, t0 + 40)}), describe(plain.toVector()));
        plain.removeWithTime(t0 + 35); // inside both: the later one goes
        plain.removeWithTime(t0 + 1);
        CHECK_EQUAL(0, plain.count());
    }

    TEST(ClearAndSelectAllChangeSpansInPlace)
    {
        dvr::FixedClock clock(dvrTime(1700000000, 250));
        IntervalSelector selector(false);
        selector.add(t0, t1);
        selector.add(t0 + 1, t0 + 2);
        selector.clear(0);
        CHECK_EQUAL(describe({unsetSpan(), Interval(t0 + 1, t0 + 2)}), describe(selector.toVector()));
        selector.clear(5);
        CHECK_EQUAL(2, selector.count());

        selector.selectAll();
        CHECK_EQUAL(describe({Interval(dvrTime(0, 1), dvrTime(1700000000, 250))}), describe(selector.toVector()));
        CHECK(selector.hasValid());
    }

    TEST(AtRejectsIndexesOutsideTheList)
    {
        IntervalSelector selector(false);
        CHECK_THROW(selector.at(0), std::out_of_range);
        selector.add(t0, t1);
        CHECK(selector.at(0) == Interval(t0, t1));
        CHECK_THROW(selector.at(1), std::out_of_range);
        CHECK_THROW(selector.at(-1), std::out_of_range);
    }

    TEST(EachChangeNotifiesExceptSetSelection)
    {
        struct Case {
            char const* name;
            bool keepOne;
            std::function<void(IntervalSelector&)> change;
            int notices;
        };
        // Every selector starts holding (t0, t1) after any unset span of keep-one.
        Case const cases[] = {
            {"add", false, [](IntervalSelector& s) { s.add(t1, t0); }, 1},
            {"remove", false, [](IntervalSelector& s) { s.remove(0); }, 1},
            {"remove emptying keep-one", true, [](IntervalSelector& s) { s.remove(0); s.remove(0); }, 3},
            {"remove outside", true, [](IntervalSelector& s) { s.remove(2); }, 0},
            {"remove negative", false, [](IntervalSelector& s) { s.remove(-1); }, 0},
            {"removeWithTime", false, [](IntervalSelector& s) { s.removeWithTime(t0 + 1); }, 1},
            {"removeWithTime missing", false, [](IntervalSelector& s) { s.removeWithTime(t1); }, 0},
            {"removeAll plain", false, [](IntervalSelector& s) { s.removeAll(); }, 1},
            {"removeAll keep-one", true, [](IntervalSelector& s) { s.removeAll(); }, 2},
            {"selectAll", false, [](IntervalSelector& s) { s.selectAll(); }, 2},
            {"clear", false, [](IntervalSelector& s) { s.clear(0); }, 1},
            {"clear on empty", false, [](IntervalSelector& s) { s.remove(0); s.clear(0); }, 1},
            {"setBegin", true, [](IntervalSelector& s) { s.setBegin(1, t1 + 5); }, 1},
            {"setEnd", true, [](IntervalSelector& s) { s.setEnd(0, t1); }, 1},
            {"setBegin outside", false, [](IntervalSelector& s) { s.setBegin(1, t1); }, 0},
            {"setEnd negative", false, [](IntervalSelector& s) { s.setEnd(-1, t1); }, 0},
            {"setSelection", false, [](IntervalSelector& s) { s.setSelection(t1, t0); }, 0},
            {"setSelection on empty", false, [](IntervalSelector& s) { s.remove(0); s.setSelection(t0, t1); }, 1},
            {"reads", true,
             [](IntervalSelector& s) {
                 s.withTime(t0 + 1); s.count(); s.hasValid(); s.toVector(); s.at(0);
                 s.getSelectionBegin(); s.getSelectionEnd();
             },
             0},
        };
        for (Case const& c : cases) {
            IntervalSelector selector(c.keepOne);
            selector.add(t0, t1);
            Counter counter;
            counter.watch(selector);
            c.change(selector);
            CHECK_CASE_EQUAL(c.name, c.notices, counter.selections);
            CHECK_CASE_EQUAL(c.name, 0, counter.withData);
            CHECK_CASE(c.name, !c.keepOne || selector.count() >= 1);
        }
    }

    TEST(ObserversHearNothingOfTheDestruction)
    {
        Counter counter;
        {
            IntervalSelector selector(true);
            counter.watch(selector);
            selector.add(t0, t1);
        }
        CHECK_EQUAL(1, counter.selections);
        CHECK_EQUAL(0, counter.destroyed);
    }
}
