// Statistics: values, per-second rates on a fixed clock, the process-wide table and monitors.
#include "runtime/statistic.h"
#include "runtime/statistics_monitor.h"

#include "runtime/tests/bounded_wait.h"
#include "testing/case_check.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using bounded_wait::BoundedThread;

// Registered by static initialisation, before the test main runs.
dvr::Statistic s_registeredBeforeMain("statistic test/static", "B", 0);

// An arbitrary second for the fixed clock.
constexpr std::int32_t kStart = 1'700'000'000;

// The statistic the table lists under name, or null.
dvr::Statistic const* lookUp(std::string const& name)
{
    // Walks the whole table without stopping at a match, so with several entries of one name the
    // last visited would win. The result points at the listed object itself, which lets callers
    // compare addresses; it must not be used after that statistic is destroyed.
    dvr::Statistic const* found = nullptr;
    dvr::GlobalStatistics::getAlterable().forEach([&](dvr::Statistic const& statistic) {
        if (statistic.getName().getUTF8() == name)
            found = &statistic;
    });
    return found;
}

// Counts the emissions of a statistics signal and keeps the name of the last statistic.
class StatisticSignalCounter {
public:
    // The slot is connected in the constructor body, when the counters and the slot are already
    // initialised, so an emission can't meet a half-built object.
    explicit StatisticSignalCounter(dvr::Signal<dvr::Statistic const&>& signal) { signal.connect(m_slot); }
    ~StatisticSignalCounter() { m_slot.disconnectAll(dvr::WaitMode::Wait); }

    int count = 0;
    std::string lastName;
    dvr::Statistic::ValType lastValue = 0;

private:
    void onSignal(dvr::Statistic const& statistic)
    {
        // Plain members without a lock: the tests that use this counter change, create and destroy
        // their statistics on their own thread. The name is copied as text because the statistic
        // may be on its way out when the deleted signal comes.
        ++count;
        lastName = statistic.getName().getUTF8();
        lastValue = statistic.get();
    }

    dvr::MemberSlot<StatisticSignalCounter, dvr::Statistic const&> m_slot{this, &StatisticSignalCounter::onSignal};
};

// Records what it hears of the statistics whose names start with "monitor test/".
class RecordingMonitor : public dvr::StatisticsMonitor {
public:
    // Stops here and not in a base destructor, because the hooks are virtual and use m_lock and
    // m_events, which are gone once this destructor has finished.
    ~RecordingMonitor() override { stopMonitoring(); }

    std::vector<std::string> events()
    {
        // Hands the list over and leaves it empty, so each call returns just the events since the
        // previous call and a check need not repeat earlier ones.
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_events, {});
    }

protected:
    void onValueChanged(dvr::Statistic const& statistic) override
    {
        record("changed " + name(statistic) + "=" + std::to_string(statistic.get()), statistic);
    }
    void onStatAdded(dvr::Statistic const& statistic) override { record("added " + name(statistic), statistic); }
    void onDeleteStat(dvr::Statistic const& statistic) override { record("deleted " + name(statistic), statistic); }

private:
    static std::string name(dvr::Statistic const& statistic) { return statistic.getName().getUTF8(); }

    void record(std::string const& event, dvr::Statistic const& statistic)
    {
        // A search that may match at position 0 alone, which makes it a test for the prefix. The
        // table is process-wide, so without it the statistic registered before main would show up
        // in the expected lists.
        if (name(statistic).rfind("monitor test/", 0) != 0)
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(event);
    }

    std::mutex m_lock;
    std::vector<std::string> m_events;
};

// Counts every hook call, for any statistic.
class CountingMonitor : public dvr::StatisticsMonitor {
public:
    // Must stop before the counters and the overridden hooks of this class go away.
    ~CountingMonitor() override { stopMonitoring(); }

    // Atomic because the hooks may run on whichever of several threads changes, creates or
    // destroys a statistic.
    std::atomic<int> changes{0};
    std::atomic<int> additions{0};
    std::atomic<int> deletions{0};

protected:
    void onValueChanged(dvr::Statistic const&) override { ++changes; }
    void onStatAdded(dvr::Statistic const&) override { ++additions; }
    void onDeleteStat(dvr::Statistic const&) override { ++deletions; }
};

SUITE(Statistic)
{
    TEST(ValueNameAndUnit)
    {
        dvr::Statistic statistic("Test statistic", "unit", 5);
        CHECK_EQUAL(5, statistic.get());
        CHECK_EQUAL(5, static_cast<dvr::Statistic::ValType>(statistic));
        CHECK_EQUAL("Test statistic", statistic.getName().getUTF8());
        CHECK_EQUAL("unit", statistic.getUnit().getUTF8());
        // The steps build on each other: 5 + 2 = 7, 7 - 3 = 4, and the assignment then replaces
        // the value outright.
        statistic += 2;
        CHECK_EQUAL(7, statistic.get());
        statistic -= 3;
        CHECK_EQUAL(4, statistic.get());
        statistic = 8;
        CHECK_EQUAL(8, statistic.get());
    }

    TEST(RateAfterASingleChange)
    {
        dvr::FixedClock clock{dvrTime(kStart)};
        dvr::Statistic statistic("rate test", "", 5);
        CHECK_EQUAL(0, statistic.calcSpeed()); // no change yet, whatever the initial value
        statistic += 100;
        struct Case {
            int second;
            dvr::Statistic::ValType rate;
        };
        // The 100 was added in second 0. That second is still running at 0, so it yields nothing.
        // Later the sum is divided by 5 minus the seconds since the change: 100/4 = 25 at 1, 100/3
        // = 33 at 2, 100/2 = 50 at 3 and 100/1 = 100 at 4; from 5 on it has left the window. A
        // clock reading of -2, before the change, is expected to give 100/4 again.
        Case const cases[] = {{0, 0}, {1, 25}, {2, 33}, {3, 50}, {4, 100}, {5, 0}, {6, 0}, {-2, 25}};
        for (Case const& c : cases) {
            clock.set(dvrTime(kStart + c.second, 500));
            CHECK_CASE_EQUAL("t" + std::to_string(c.second), c.rate, statistic.calcSpeed());
        }
    }

    TEST(RateOverSeveralSeconds)
    {
        struct Change {
            int second;
            long long delta;
        };
        struct Case {
            char const* name;
            std::vector<Change> changes;
            int second;
            dvr::Statistic::ValType rate;
        };
        // The sums are divided by 4 here, as each reading comes at most one second after the last
        // change: 40/4 = 10 with the 3 of the running second left out, 150/4 = 37.5 rounded up to
        // 38, and (100 + 0 + 40)/4 = 35. The negative sum is -5: adding half the divisor gives -3,
        // and -3/4 truncates to 0, where plain division would give -1. After the jump back just
        // the 8 remains, 8/4 = 2.
        Case const cases[] = {
            {"steady 10 a second, the current second left out", {{-4, 10}, {-3, 10}, {-2, 10}, {-1, 10}, {0, 3}}, 0, 10},
            {"a negative sum rounds toward zero", {{-4, -1}, {-3, -1}, {-2, -1}, {-1, -2}}, 0, 0},
            {"changes within one second add up", {{0, 100}, {0, 50}}, 1, 38},
            {"seconds without changes count as 0", {{0, 100}, {2, 40}}, 3, 35},
            {"the clock went back: samples restart", {{0, 100}, {-10, 8}}, -9, 2},
        };
        for (Case const& c : cases) {
            dvr::FixedClock clock{dvrTime(kStart)};
            dvr::Statistic statistic("rate test", "", 0);
            for (Change const& change : c.changes) {
                // Changes are applied in list order, not by time, which is how the last case moves
                // the clock from 0 back to -10.
                clock.set(dvrTime(kStart + change.second));
                // Negative deltas go through the subtracting operator with their size, so both
                // operators feed the samples.
                if (change.delta < 0)
                    statistic -= -change.delta;
                else
                    statistic += change.delta;
            }
            clock.set(dvrTime(kStart + c.second));
            CHECK_CASE_EQUAL(c.name, c.rate, statistic.calcSpeed());
        }
    }

    TEST(OnlyRealChangesAreRecordedAndAnnounced)
    {
        dvr::FixedClock clock{dvrTime(kStart)};
        dvr::Statistic statistic("change test", "", 0);
        StatisticSignalCounter changes(statistic.changed);
        statistic += 100;
        CHECK_EQUAL(1, changes.count);
        CHECK_EQUAL(100, changes.lastValue); // the new value is in place when the signal comes

        clock.set(dvrTime(kStart + 2));
        statistic += 0;
        statistic = 100;
        CHECK_EQUAL(1, changes.count);
        // A recorded zero would have moved the samples on to second 2 and made this 33.
        clock.set(dvrTime(kStart + 4));
        // Four seconds after the only recorded change the divisor is 1, hence the full 100.
        CHECK_EQUAL(100, statistic.calcSpeed());

        statistic = 40;
        CHECK_EQUAL(2, changes.count);
        CHECK_EQUAL(40, changes.lastValue);
    }

    TEST(TableListsRegisteredStatisticsAndAnnouncesThem)
    {
        // Compares addresses, which shows that the table lists the object itself.
        CHECK(lookUp("statistic test/static") == &s_registeredBeforeMain);

        dvr::GlobalStatistics& table = dvr::GlobalStatistics::getAlterable();
        StatisticSignalCounter added(table.added);
        // Both counters hear of every statistic in the process, so the exact counts below need
        // nothing else to register or end meanwhile.
        StatisticSignalCounter deleted(table.deleted);
        auto earlier = std::make_unique<dvr::Statistic>("statistic test/twin", "", 1);
        CHECK_EQUAL(1, added.count);
        CHECK_EQUAL("statistic test/twin", added.lastName);
        {
            dvr::Statistic later("statistic test/twin", "", 2);
            // With two living statistics of one name, the lookup finds the newer one.
            CHECK(lookUp("statistic test/twin") == &later);
            // Ending the earlier twin takes the name out of the table although the later one still
            // lives. The later one's own end is still announced, which brings the deletions to 2.
            earlier.reset();
            CHECK_EQUAL(1, deleted.count);
            CHECK(lookUp("statistic test/twin") == nullptr);
        }
        CHECK_EQUAL(2, added.count);
        CHECK_EQUAL(2, deleted.count);
    }

    TEST(MonitorHearsOfEveryStatistic)
    {
        // Byte order of the names: upper case before lower case.
        dvr::Statistic b("monitor test/b", "", 0);
        dvr::Statistic upperB("monitor test/B", "", 0);
        dvr::Statistic a("monitor test/a", "", 0);
        RecordingMonitor monitor;
        b += 1;
        CHECK(monitor.events().empty()); // idle until started

        monitor.startMonitoring();
        // Starting reports the statistics that already exist as added, sorted by name and not by
        // creation.
        CHECK(monitor.events() ==
              std::vector<std::string>({"added monitor test/B", "added monitor test/a", "added monitor test/b"}));
        // The event says 3 because the unheard change before the start counted too: 0 + 1 + 2.
        b += 2;
        a = 7;
        CHECK(monitor.events() == std::vector<std::string>({"changed monitor test/b=3", "changed monitor test/a=7"}));
        {
            // Created while the monitor runs, so its value changes must be heard without a new
            // start.
            dvr::Statistic later("monitor test/later", "", 0);
            later += 1;
        }
        CHECK(monitor.events() == std::vector<std::string>({"added monitor test/later", "changed monitor test/later=1",
                                                            "deleted monitor test/later"}));

        // The list was emptied by the check above, so whatever is found afterwards would have been
        // recorded after the stop.
        monitor.stopMonitoring();
        b += 1;
        { dvr::Statistic ignored("monitor test/ignored", "", 0); }
        CHECK(monitor.events().empty());
    }

    // Several threads change one statistic while statistics come and go on another and a reader
    // walks the table: every change and every coming and going reaches the monitor exactly once.
    TEST(ChangesAndRegistrationsFromSeveralThreads)
    {
        int const changers = 4;
        int const changesEach = 1000;
        int const lifetimes = 300;
        dvr::Statistic shared("statistic test/shared", "", 0);
        // Declared after the shared statistic and therefore destroyed before it.
        CountingMonitor monitor;
        monitor.startMonitoring();
        // Starting already counts the statistics listed at that moment as additions; this baseline
        // is subtracted at the end.
        int const additionsAtStart = monitor.additions.load();
        {
            // The totals are read after this block has destroyed its threads.
            std::vector<std::unique_ptr<BoundedThread>> threads;
            for (int t = 0; t < changers; ++t)
                threads.push_back(std::make_unique<BoundedThread>([&] {
                    for (int i = 0; i < changesEach; ++i)
                        shared += 1;
                }));
            threads.push_back(std::make_unique<BoundedThread>([&] {
                // The seven names are reused in turn, but each statistic ends before the next is
                // created, so no two of them live at once. Their values never change, so they add
                // nothing to the change count.
                for (int i = 0; i < lifetimes; ++i)
                    dvr::Statistic passing(dvr::UString::fromUTF8("statistic test/passing " + std::to_string(i % 7)), "",
                                           0);
            }));
            threads.push_back(std::make_unique<BoundedThread>([&] {
                for (int i = 0; i < 200; ++i)
                    dvr::GlobalStatistics::getAlterable().forEach([](dvr::Statistic const& statistic) {
                        // The results don't matter; the reads run against the changes and
                        // registrations of the other threads.
                        static_cast<void>(statistic.get());
                        static_cast<void>(statistic.calcSpeed());
                    });
            }));
        }
        // Stopped before the counts are read, and before the shared statistic ends, so that its
        // own deletion isn't counted.
        monitor.stopMonitoring();
        CHECK_EQUAL(changers * changesEach, shared.get());
        // 4 threads with 1000 steps of 1 each give a value of 4000 and as many change calls.
        CHECK_EQUAL(changers * changesEach, monitor.changes.load());
        CHECK_EQUAL(lifetimes, monitor.additions.load() - additionsAtStart);
        CHECK_EQUAL(lifetimes, monitor.deletions.load());
    }
}

} // namespace
