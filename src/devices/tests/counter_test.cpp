// Tests of the counter: its settings, counting, the value per minute in the event database on a
// fixed clock, the report's bounds, the clear button's console command and the removal of the
// history of counters that are gone.
#include "devices/counter.h"

#include "devices/tests/counter_fixture.h"
#include "runtime/task_scheduler.h"
#include "testing/case_check.h"
#include "testing/eventually.h"

#include <UnitTest++/UnitTestPP.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using counter_fixture::CounterFixture;

} // namespace

SUITE(Counter)
{
    TEST_FIXTURE(CounterFixture, ANewCounterHasItsSettingsAndAUuidName)
    {
        dvrCounter counter;
        dvrSettingSet const& settings = *counter.getSettingSet();
        CHECK_EQUAL("internalcounter", counter.getType().getUTF8());
        CHECK_EQUAL(0, counter.getCount());
        CHECK_EQUAL("Counter", settings.getS(dvr::US("name")).getUTF8());
        CHECK(dvrObject::isValidUUID(counter.getName()));
        // The position in this array is the expected offset from "name", so "count" sits one place
        // after it and "clearcountbutton" four. A setting inserted between them shifts the later
        // ones and fails their cases.
        char const* const order[] = {"name", "count", "textcolorhint", "backgroundcolorhint", "clearcountbutton"};
        // After the identity settings every object has, in this order.
        int const first = settings.getNum(dvr::US("name"));
        for (int i = 0; i < 5; ++i)
            CHECK_CASE_EQUAL(order[i], first + i, settings.getNum(dvr::UString::fromUTF8(order[i])));
        counter.setTextColorHint(dvr::US("#ff0000"));
        // The hints are free text: a value that is no colour is kept and returned unchanged.
        counter.setBackgroundColorHint(dvr::US("anything"));
        CHECK_EQUAL("#ff0000", counter.getTextColorHint().getUTF8());
        CHECK_EQUAL("anything", counter.getBackgroundColorHint().getUTF8());
    }

    TEST_FIXTURE(CounterFixture, EachMinuteKeepsTheLastRecordedCount)
    {
        dvrSharedObject<dvrCounter> const counter = listedCounter();
        // Each step carries the whole history expected after it, not just the row it touches, so a
        // stray extra row fails as well.
        struct Step {
            char const* name;
            long advance; // seconds before the change
            int increment;
            std::vector<std::pair<long, int>> stored;
        };
        // The fixture's clock starts at second 30 and the advances add up: the steps run at
        // seconds 30, 40, 59 and 60. The first three share one minute and overwrite its row with
        // 5, 3 and 7; the last falls into the next minute and adds 8 beside the kept 7.
        Step const steps[] = {
            {"up by 5 from 0", 0, 5, {{minute, 5}}},
            {"down by 2 in the same minute", 10, -2, {{minute, 3}}},
            {"up by 4 at the minute's last second", 19, 4, {{minute, 7}}},
            {"the next minute adds a row", 1, 1, {{minute, 7}, {minute + 60, 8}}},
        };
        for (Step const& step : steps) {
            clock.advance(dvrTime(static_cast<std::int32_t>(step.advance), 0));
            counter->increment(step.increment);
            record(*counter);
            CHECK_CASE(step.name, step.stored == stored(*counter));
        }
        CHECK_EQUAL(8, counter->getCount());
    }

    TEST_FIXTURE(CounterFixture, TheTaskStoresTheCountWhenItRuns)
    {
        dvrSharedObject<dvrCounter> const counter = listedCounter();
        // The task gets just the counter's name, while the count is still 0. It looks the value up
        // when executed, so it stores 9 and neither 0 nor the intermediate 3.
        SaveCounterValueTask queued(counter->getName());
        counter->setValue(3);
        counter->setValue(9);
        queued.execute();
        CHECK((std::vector<std::pair<long, int>>{{minute, 9}}) == stored(*counter));
    }

    TEST_FIXTURE(CounterFixture, ReportBoundsAreInclusiveAndQuotesStayInsideTheLiterals)
    {
        dvrSharedObject<dvrCounter> const quoted = listedCounter();
        quoted->parseId(dvr::US("it's 'counted'"));
        // The text is no UUID, so parseId() keeps it beside the counter's UUID. Emptying the UUID
        // makes getName() answer the quoted text, which then goes through the save and the report
        // query.
        quoted->getSettingSet()->setSn(dvr::US("uuid"), dvr::UString());
        REQUIRE CHECK_EQUAL("it's 'counted'", quoted->getName().getUTF8());
        quoted->setValue(4);
        record(*quoted);
        clock.advance(dvrTime(60, 0));
        quoted->setValue(6);
        record(*quoted);

        struct Case {
            char const* name;
            long from;
            long to;
            std::size_t rows;
        };
        // The rows lie at minute and minute + 60. Equal bounds on a row's time still find it,
        // while minute + 1 to minute + 59 misses both by one second.
        Case const cases[] = {
            {"both bounds on the first row", minute, minute, 1},
            {"from the second row on", minute + 60, minute + 60, 1},
            {"both rows", minute, minute + 60, 2},
            {"between the rows", minute + 1, minute + 59, 0},
        };
        for (Case const& c : cases) {
            std::vector<dvrCounter::ReportData> const report = quoted->getReport(c.from, c.to);
            CHECK_CASE_EQUAL(c.name, c.rows, report.size());
            for (dvrCounter::ReportData const& row : report)
                CHECK_CASE_EQUAL(c.name, std::string("it's 'counted'"), row.name.getUTF8());
        }
        // An invalid database handle gives an empty report.
        CHECK(quoted->doGetReport(dvrSharedObject<dvrDB_sql>(), 0, 2000000000).empty());
    }

    TEST_FIXTURE(CounterFixture, ClearButtonQueuesTheConsoleClearAndTheClearLineClears)
    {
        dvrSharedObject<dvrCounter> const counter = listedCounter();
        counter->setValue(12);
        // Pressing the button only queues a console command, so the count is still 12 afterwards.
        // The clearing itself happens when a "clearcounter" line reaches handleCommand(), as
        // below.
        counter->getSettingSet()->setI(dvr::US("clearcountbutton"), 1);
        REQUIRE CHECK_EQUAL(1u, services.queued.size());
        CHECK_EQUAL("clearcounter counter=" + counter->getName().getUTF8(), services.queued[0]);
        CHECK_EQUAL(12, counter->getCount());

        // Builds the line "set internalcounter <name> clearcounter int 1", the form in which a
        // setting change is addressed to one object.
        dvrCommand clear(dvr::US("set"));
        clear << dvr::US("internalcounter") << counter->getName() << dvr::US("clearcounter") << dvr::US("int")
              << dvr::US("1");
        counter->handleCommand(clear);
        CHECK_EQUAL(0, counter->getCount());
        // Recorded after the clear to show that zero is stored as a value of its own and not
        // skipped.
        record(*counter);
        CHECK((std::vector<std::pair<long, int>>{{minute, 0}}) == stored(*counter));
    }

    TEST_FIXTURE(CounterFixture, HistoryOfCountersThatAreGoneIsRemoved)
    {
        dvrSharedObject<dvrCounter> const kept = listedCounter();
        dvrSharedObject<dvrCounter> const gone = listedCounter();
        kept->setValue(1);
        gone->setValue(2);
        record(*kept);
        record(*gone);
        clock.advance(dvrTime(60, 0));
        record(*gone);
        // One row for kept and two for gone, whose second recording falls into the next minute.
        CHECK_EQUAL(3, rows("Counter_Value"));

        // Index 1 is gone, because listedCounter() appends in the order of the calls. The test's
        // own handle keeps the object alive, so its name can still be recorded.
        services.listed.erase(services.listed.begin() + 1);
        // A counter deleted before its task ran gets its name row but no value.
        record(*gone);
        CHECK_EQUAL(3, rows("Counter_Value"));

        // Without a core the task cannot tell which counters still exist, so it must delete
        // nothing; otherwise the history of kept would go too.
        services.withCore = false;
        DeleteCounterValuesTask().execute();
        CHECK_EQUAL(2, rows("Counter_Object"));
        services.withCore = true;
        DeleteCounterValuesTask().execute();
        // Now gone loses its name row and both of its values, which leaves one row in each table.
        CHECK_EQUAL(1, rows("Counter_Object"));
        CHECK_EQUAL(1, rows("Counter_Value"));
        CHECK_EQUAL(1u, stored(*kept).size());
    }

    TEST_FIXTURE(CounterFixture, ChangesAreRecordedOnTheCoreScheduler)
    {
        dvr::TaskScheduler* const scheduler = new dvr::TaskScheduler(1);
        {
            // The inner scope uninstalls these services before the scheduler they hand out is
            // destroyed below.
            objects_fixture::InstalledCoreServices<objects_fixture::SchedulerFake> const withScheduler(scheduler);
            dvrSharedObject<dvrCounter> const counter = listedCounter();
            counter->increment(5);
            // Nothing calls record() here: increment() itself schedules the saving, and the row
            // appears at some later moment on the worker thread, so the test has to wait for it.
            dvr::testing::eventually("the worker's run", [&] { return !stored(*counter).empty(); });
            CHECK((std::vector<std::pair<long, int>>{{minute, 5}}) == stored(*counter));
        }
        scheduler->destroy();
    }
}
