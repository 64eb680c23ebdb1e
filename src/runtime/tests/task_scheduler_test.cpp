// The task scheduler: priority order, push rules and the double-push race, repeated tasks on their
// interval grid, pool growth, the orderly stop, and tasks running under their creator's login state.
// The scheduler's clock is the replaceable wall clock, held fixed here so the pool grows only when a
// test moves the clock on.
#include "runtime/task_scheduler.h"

#include "runtime/observer.h"
#include "runtime/statistic.h"
#include "runtime/tests/bounded_wait.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"
#include "testing/eventually.h"
#include "testing/time_zone.h"
#include "tools/clock.h"

#include <UnitTest++/UnitTestPP.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using dvr::testing::eventually;

namespace dvr {

// Looks into the scheduler's queue and pool.
class TaskSchedulerProbe {
public:
    static std::size_t queued(TaskScheduler& scheduler)
    {
        std::lock_guard lock(scheduler.m_queueLock);
        std::size_t count = 0;
        for (auto const& [priority, queue] : scheduler.m_queue)
            count += queue.size();
        return count;
    }

    static std::size_t workers(TaskScheduler& scheduler)
    {
        std::lock_guard lock(scheduler.m_workersLock);
        return scheduler.m_workers.size();
    }
};

} // namespace dvr

namespace {

using bounded_wait::BoundedThread;
using bounded_wait::Gate;
using dvr::TaskSchedulerProbe;

dvrTime ms(std::int64_t millis)
{
    return dvrTime::convertMillis(millis);
}

// A short real wait after which something that must not happen would have happened.
void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Owns a scheduler for one test and ends it with destroy, as the core does.
class Scheduler {
public:
    explicit Scheduler(int threadCount) : m_scheduler(new dvr::TaskScheduler(threadCount)) {}
    ~Scheduler() { destroy(); }
    Scheduler(Scheduler const&) = delete;
    Scheduler& operator=(Scheduler const&) = delete;

    dvr::TaskScheduler* operator->() const { return m_scheduler; }
    dvr::TaskScheduler& operator*() const { return *m_scheduler; }

    void destroy()
    {
        if (m_scheduler != nullptr)
            m_scheduler->destroy();
        m_scheduler = nullptr;
    }

private:
    dvr::TaskScheduler* m_scheduler;
};

// The names of the tasks that ran, in the order they started.
class Journal {
public:
    void add(std::string const& name)
    {
        std::lock_guard lock(m_mutex);
        m_text += m_text.empty() ? name : " " + name;
        ++m_count;
    }
    std::string text()
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    int count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::string m_text;
    int m_count = 0;
};

// Writes its name into the journal, then waits at the hold gate when it has one.
class NamedTask : public dvr::Task {
public:
    NamedTask(std::string name, int priority, Journal& journal, Gate* hold = nullptr)
        : dvr::Task(priority), m_name(std::move(name)), m_journal(journal), m_hold(hold)
    {
    }
    void execute() override
    {
        m_journal.add(m_name);
        if (m_hold != nullptr)
            m_hold->wait();
    }

private:
    std::string m_name;
    Journal& m_journal;
    Gate* m_hold;
};

// Counts the DVR_NOTIFY_TASK_DONE of the tasks it watches and whether each came with the executing
// mark already cleared.
class DoneWatcher : public dvrObserver {
public:
    ~DoneWatcher() override { detachNotifiers(); }
    void watch(dvrSharedObject<dvr::Task> const& task) { task->addObserver(this, DVR_NOTIFY_TASK_DONE); }
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override
    {
        if (flag != DVR_NOTIFY_TASK_DONE)
            return;
        if (dynamic_cast<dvr::Task*>(notifier)->executing())
            markSetAtDone.fetch_add(1);
        done.fetch_add(1);
    }
    std::atomic<int> done{0};
    std::atomic<int> markSetAtDone{0};
};

// Writes stderr into a temporary file while alive.
class StderrCapture {
public:
    StderrCapture() : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        std::fclose(m_file);
    }
    StderrCapture(StderrCapture const&) = delete;
    StderrCapture& operator=(StderrCapture const&) = delete;

    std::string text()
    {
        std::fflush(stderr);
        std::string result;
        std::rewind(m_file);
        char buffer[256];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            result.append(buffer, got);
        return result;
    }

private:
    std::FILE* m_file;
    int m_saved = -1;
};

TEST(TasksStartByPriorityThenPushOrder)
{
    dvr::FixedClock clock(ms(1'000'000));
    Journal journal;
    Gate hold;
    Scheduler scheduler(1);
    CHECK(scheduler->pushTask(new NamedTask("busy", 9, journal, &hold)));
    CHECK(eventually([&] { return journal.count() == 1; }));
    // The pass takes the next task at once and keeps it for the next free worker.
    scheduler->pushTask(new NamedTask("1", 1, journal));
    CHECK(eventually([&] { return TaskSchedulerProbe::queued(*scheduler) == 0; }));
    scheduler->pushTask(new NamedTask("5a", 5, journal));
    scheduler->pushTask(new NamedTask("3", 3, journal));
    scheduler->pushTask(new NamedTask("5b", 5, journal));
    scheduler->pushTask(new NamedTask("-1", -1, journal));
    scheduler->pushTask(new NamedTask("0", 0, journal));
    hold.open();
    CHECK(eventually([&] { return journal.count() == 7; }));
    CHECK_EQUAL("busy 1 5a 5b 3 0 -1", journal.text());
}

TEST(PushIsRefusedWhileQueuedOrRunningAndAcceptedAfterTheRun)
{
    Journal journal;
    Gate hold;
    dvrSharedObject<dvr::Task> task(new NamedTask("kept", 0, journal, &hold));
    DoneWatcher watcher;
    Scheduler scheduler(2);
    watcher.watch(task);
    CHECK(scheduler->pushTask(task));
    CHECK(task->executing());
    CHECK(!scheduler->pushTask(task));
    hold.open();
    CHECK(eventually([&] { return watcher.done.load() == 1; }));
    CHECK(scheduler->pushTask(task));
    CHECK(eventually([&] { return watcher.done.load() == 2; }));
    CHECK_EQUAL(2, journal.count());
    CHECK_EQUAL(0, watcher.markSetAtDone.load());

    CHECK(!scheduler->pushTask(dvrSharedObject<dvr::Task>()));
    CHECK(!scheduler->pushTask(static_cast<dvr::Task*>(nullptr)));
}

// Counts its runs and its destruction; each run waits at the hold gate.
class CountedTask : public dvr::Task {
public:
    CountedTask(std::atomic<int>& runs, std::atomic<int>& deaths, Gate& hold)
        : dvr::Task(0), m_runs(runs), m_deaths(deaths), m_hold(hold)
    {
    }
    ~CountedTask() override { m_deaths.fetch_add(1); }
    void execute() override
    {
        m_runs.fetch_add(1);
        m_hold.wait();
    }

private:
    std::atomic<int>& m_runs;
    std::atomic<int>& m_deaths;
    Gate& m_hold;
};

TEST(OneTaskPushedFromManyThreadsAtOnceIsQueuedAndRunOnce)
{
    Scheduler scheduler(4);
    int const pushers = 8; // per task
    for (int round = 0; round < 40; ++round) {
        Gate hold; // closed until every push is over, so no push can come after the run
        std::atomic<int> rawRuns{0}, rawDeaths{0}, sharedRuns{0}, sharedDeaths{0};
        auto* raw = new CountedTask(rawRuns, rawDeaths, hold);
        dvrSharedObject<dvr::Task> shared(new CountedTask(sharedRuns, sharedDeaths, hold));
        std::atomic<int> rawAccepted{0}, sharedAccepted{0};
        std::latch start(2 * pushers);
        {
            std::vector<std::unique_ptr<BoundedThread>> threads;
            for (int i = 0; i < 2 * pushers; ++i)
                threads.push_back(std::make_unique<BoundedThread>([&, i] {
                    start.arrive_and_wait();
                    if (i % 2 == 0)
                        rawAccepted.fetch_add(scheduler->pushTask(raw) ? 1 : 0);
                    else
                        sharedAccepted.fetch_add(scheduler->pushTask(shared) ? 1 : 0);
                }));
        }
        hold.open();
        CHECK_CASE_EQUAL(round, 1, rawAccepted.load());
        CHECK_CASE_EQUAL(round, 1, sharedAccepted.load());
        shared = dvrSharedObject<dvr::Task>();
        CHECK_CASE(round, eventually([&] { return rawDeaths.load() == 1 && sharedDeaths.load() == 1; }));
        CHECK_CASE_EQUAL(round, 1, rawRuns.load());
        CHECK_CASE_EQUAL(round, 1, sharedRuns.load());
        if (rawAccepted.load() != 1 || sharedAccepted.load() != 1)
            break;
    }
}

// Counts the runs of a repeated task; each run ends at once.
class TickTask : public dvr::Task {
public:
    explicit TickTask(std::atomic<int>& runs) : dvr::Task(0), m_runs(runs) {}
    void execute() override { m_runs.fetch_add(1); }

private:
    std::atomic<int>& m_runs;
};

// One setting of the fixed clock and whether the repetition must run at it.
struct ClockStep {
    char const* name;
    std::int64_t clock;
    bool runs;
};

// Schedules task every interval ms with the clock at start, waits for the first run, then goes
// through the steps, checking after each whether the task ran.
void checkRepetitionSteps(int interval, std::int64_t start, std::vector<ClockStep> const& steps, int workers = 1)
{
    dvr::FixedClock clock(ms(start));
    std::atomic<int> runs{0};
    dvrSharedObject<dvr::Task> task(new TickTask(runs));
    DoneWatcher watcher;
    Scheduler scheduler(workers);
    watcher.watch(task);
    dvr::RequestHandle const repetition = scheduler->scheduleRepeatedTask(task, interval);
    CHECK(repetition.active());
    CHECK(eventually([&] { return watcher.done.load() == 1 && !task->executing(); }));
    int expected = 1;
    for (ClockStep const& step : steps) {
        clock.set(ms(step.clock));
        scheduler->wakeUp();
        if (step.runs) {
            ++expected;
            CHECK_CASE(step.name, eventually([&] { return watcher.done.load() == expected && !task->executing(); }));
        } else {
            settle();
        }
        CHECK_CASE_EQUAL(step.name, expected, runs.load());
    }
}

TEST(RepeatedTaskRunsOnItsIntervalGrid)
{
    // The first run at 5250 puts the last start on the grid point 5000.
    checkRepetitionSteps(1000, 5250,
                         {
                             {"exactly one interval after the grid point", 6000, false},
                             {"past one interval", 6001, true},
                             {"clock set back below the last start", 3250, true},
                             {"one interval after the re-aligned point 3000", 4000, false},
                             {"past it", 4001, true},
                         },
                         2);
}

// Milliseconds since 1970 of a UTC date and time.
std::int64_t utcMillis(int year, int month, int day, int hour, int minute, int second, int millis = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return std::int64_t{timegm(&fields)} * 1000 + millis;
}

// Helsinki's rule: two hours ahead of UTC, three in summer time, which begins on the last Sunday of
// March at 03:00 and ends on the last Sunday of October at 04:00 local time (both at 01:00 UTC).
char const* const helsinki = "EET-2EEST,M3.5.0/3,M10.5.0/4";

TEST(DailyRepetitionRunsAtLocalMidnightAlsoOnTheDaysTheClocksChange)
{
    dvr::testing::TimeZoneScope const zone(helsinki);
    constexpr int day = 24 * 60 * 60 * 1000;
    // First run on 14 January 2026 at 12:00 local time: its grid point is local midnight, 22:00 UTC.
    checkRepetitionSteps(day, utcMillis(2026, 1, 14, 10, 0, 0),
                         {
                             {"local 23:59:59", utcMillis(2026, 1, 14, 21, 59, 59), false},
                             {"exactly local midnight", utcMillis(2026, 1, 14, 22, 0, 0), false},
                             {"just past local midnight", utcMillis(2026, 1, 14, 22, 0, 0, 1), true},
                             {"UTC midnight", utcMillis(2026, 1, 15, 0, 0, 0), false},
                             // 29 March: the clocks go forward at 03:00, a day of 23 hours.
                             {"01:00 on the spring day", utcMillis(2026, 3, 28, 23, 0, 0), true},
                             {"04:00:01 summer time", utcMillis(2026, 3, 29, 1, 0, 1), false},
                             {"23:59:59 summer time", utcMillis(2026, 3, 29, 20, 59, 59), false},
                             {"midnight after the spring day", utcMillis(2026, 3, 29, 21, 0, 0, 1), true},
                             // 25 October: the clocks go back at 04:00, a day of 25 hours.
                             {"midnight of the autumn day", utcMillis(2026, 10, 24, 21, 0, 0, 1), true},
                             {"03:59:59 summer time", utcMillis(2026, 10, 25, 0, 59, 59), false},
                             {"03:00:01 again, winter time", utcMillis(2026, 10, 25, 1, 0, 1), false},
                             {"23:59:59 winter time", utcMillis(2026, 10, 25, 21, 59, 59), false},
                             {"midnight after the autumn day", utcMillis(2026, 10, 25, 22, 0, 0, 1), true},
                         });
}

TEST(WhenTheClocksGoBackARepetitionStartedInTheRepeatedHourRunsAtOnce)
{
    dvr::testing::TimeZoneScope const zone(helsinki);
    constexpr int quarter = 15 * 60 * 1000;
    // First run at 03:50 summer time on 25 October 2026: grid point 03:45 local.
    checkRepetitionSteps(quarter, utcMillis(2026, 10, 25, 0, 50, 0),
                         {
                             {"03:59:59 summer time", utcMillis(2026, 10, 25, 0, 59, 59), false},
                             {"03:00:01 winter time, before the last start", utcMillis(2026, 10, 25, 1, 0, 1), true},
                             {"03:14:59 winter time", utcMillis(2026, 10, 25, 1, 14, 59), false},
                             {"past 03:15 winter time", utcMillis(2026, 10, 25, 1, 15, 0, 1), true},
                         });
}

TEST(SchedulerSleepsOnlyUntilTheNextRepetitionIsDue)
{
    dvr::FixedClock clock(ms(5250));
    std::atomic<int> runs{0};
    dvrSharedObject<dvr::Task> task(new TickTask(runs));
    Scheduler scheduler(1);
    dvr::RequestHandle const repetition = scheduler->scheduleRepeatedTask(task, 100);
    CHECK(eventually([&] { return runs.load() == 1 && !task->executing(); }));
    // Due after 5300; nobody wakes the scheduler: its own time-out (50 ms) must bring the run.
    clock.set(ms(5301));
    CHECK(eventually([&] { return runs.load() == 2; }));
}

// Counts how many runs overlap.
class OverlapTask : public dvr::Task {
public:
    OverlapTask() : dvr::Task(0) {}
    void execute() override
    {
        int const inFlight = m_inFlight.fetch_add(1) + 1;
        int seen = maxInFlight.load();
        while (inFlight > seen && !maxInFlight.compare_exchange_weak(seen, inFlight)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        m_inFlight.fetch_sub(1);
        runs.fetch_add(1);
    }
    std::atomic<int> runs{0};
    std::atomic<int> maxInFlight{0};

private:
    std::atomic<int> m_inFlight{0};
};

TEST(ZeroIntervalRepeatsBackToBackWithoutOverlapUntilTheHandleGoes)
{
    auto* overlap = new OverlapTask;
    dvrSharedObject<dvr::Task> task(overlap);
    Scheduler scheduler(4);
    dvr::RequestHandle repetition = scheduler->scheduleRepeatedTask(task, 0);
    CHECK(eventually([&] { return overlap->runs.load() >= 20; }));
    repetition.reset();
    CHECK(!repetition.active());
    settle(); // a run the scheduler had already taken up still completes
    CHECK(eventually([&] { return !task->executing(); }));
    int const runs = overlap->runs.load();
    settle();
    CHECK_EQUAL(runs, overlap->runs.load());
    CHECK_EQUAL(1, overlap->maxInFlight.load());
}

TEST(DroppingTheRepetitionWhileItsRunIsQueuedLetsThatRunComplete)
{
    dvr::FixedClock clock(ms(1'000'000));
    Journal journal;
    Gate hold;
    Scheduler scheduler(1);
    scheduler->pushTask(new NamedTask("busy", 0, journal, &hold));
    CHECK(eventually([&] { return journal.count() == 1; }));
    dvrSharedObject<dvr::Task> task(new NamedTask("repeated", 0, journal));
    dvr::RequestHandle repetition = scheduler->scheduleRepeatedTask(task, 1000);
    CHECK(eventually([&] { return task->executing(); }));
    repetition = dvr::RequestHandle();
    hold.open();
    CHECK(eventually([&] { return journal.count() == 2 && !task->executing(); }));
    clock.advance(ms(5000));
    scheduler->wakeUp();
    settle();
    CHECK_EQUAL("busy repeated", journal.text());
}

TEST(RepetitionHandlesOutlivingTheSchedulerReportThemselvesInactive)
{
    std::atomic<int> runs{0};
    dvrSharedObject<dvr::Task> task(new TickTask(runs));
    dvr::RequestHandle first;
    dvr::RequestHandle second;
    {
        Scheduler scheduler(1);
        first = scheduler->scheduleRepeatedTask(task, 60'000);
        second = first;
        CHECK(second.active());
    }
    CHECK(!first.active());
    CHECK(!second.active());
}

// The value of the statistic that counts the pool workers in existence.
long long workerCount()
{
    long long value = -1;
    dvr::GlobalStatistics::getAlterable().forEach([&](dvr::Statistic const& statistic) {
        if (statistic.getName() == "TaskWorkerThread count")
            value = statistic.get();
    });
    return value;
}

TEST(PoolGrowsByOneWorkerWhenATaskWaitsMoreThanOneSecond)
{
    struct Case {
        char const* name;
        int startWorkers;
        char const* line;
    };
    Case const cases[] = {
        {"four busy workers", 4, "Num of workers: 5\n"},
        {"no workers at all", 0, "Num of workers: 1\n"},
    };
    for (Case const& c : cases) {
        dvr::FixedClock clock(ms(1'000'000));
        Journal journal;
        Gate hold;
        dvr::testing::ExpectAsserts asserts;
        Scheduler scheduler(c.startWorkers);
        CHECK_CASE_EQUAL(c.name, c.startWorkers > 0 ? 0u : 1u, asserts.count());
        if (asserts.count() > 0)
            CHECK_CASE(c.name, asserts.asserts().front().find("threadCount > 0") != std::string::npos);
        for (int i = 0; i < c.startWorkers; ++i)
            scheduler->pushTask(new NamedTask("busy", 0, journal, &hold));
        CHECK_CASE(c.name, eventually([&] { return journal.count() == c.startWorkers; }));
        scheduler->pushTask(new NamedTask("waiting", 0, journal));
        CHECK_CASE(c.name, eventually([&] { return TaskSchedulerProbe::queued(*scheduler) == 0; }));
        settle();
        CHECK_CASE_EQUAL(c.name, static_cast<std::size_t>(c.startWorkers), TaskSchedulerProbe::workers(*scheduler));
        {
            StderrCapture capture;
            clock.advance(ms(1001));
            CHECK_CASE(c.name, eventually([&] { return journal.count() == c.startWorkers + 1; }));
            CHECK_CASE_EQUAL(c.name, std::string(c.line), capture.text());
        }
        CHECK_CASE_EQUAL(c.name, static_cast<std::size_t>(c.startWorkers + 1), TaskSchedulerProbe::workers(*scheduler));
        CHECK_CASE_EQUAL(c.name, c.startWorkers + 1, workerCount());
        hold.open();
    }
}

// Waits in execute until it is aborted.
class AbortableTask : public dvr::Task, public dvr::Abortable {
public:
    AbortableTask(Journal& journal, std::atomic<int>& aborts, std::atomic<bool>& finished)
        : dvr::Task(0), m_journal(journal), m_aborts(aborts), m_finished(finished)
    {
    }
    void execute() override
    {
        m_journal.add("abortable");
        m_stop.wait();
        m_finished.store(true);
    }
    void abort() override
    {
        m_aborts.fetch_add(1);
        m_stop.open();
    }

private:
    Journal& m_journal;
    std::atomic<int>& m_aborts;
    std::atomic<bool>& m_finished;
    Gate m_stop;
};

TEST(StopAbortsTheRunningTaskAndDropsTheRestUnrun)
{
    dvr::FixedClock clock(ms(1'000'000));
    Journal journal;
    std::atomic<int> aborts{0};
    std::atomic<bool> finished{false};
    Scheduler scheduler(1);
    scheduler->pushTask(new AbortableTask(journal, aborts, finished));
    CHECK(eventually([&] { return journal.count() == 1; }));

    DoneWatcher watcher;
    std::vector<dvrSharedObject<dvr::Task>> waiting;
    for (char const* name : {"held by the pass", "queued 1", "queued 2"}) {
        waiting.emplace_back(new NamedTask(name, 0, journal));
        watcher.watch(waiting.back());
        scheduler->pushTask(waiting.back());
        // The first one is taken by the pass at once and waits there for the busy worker.
        CHECK(eventually([&] { return TaskSchedulerProbe::queued(*scheduler) == waiting.size() - 1; }));
    }

    scheduler->stop();
    CHECK_EQUAL(1, aborts.load());
    CHECK(finished.load()); // the running task was waited for
    CHECK_EQUAL(0u, TaskSchedulerProbe::workers(*scheduler));
    // The queued ones were dropped by stop, the one the pass held by the pass.
    CHECK(eventually([&] { return watcher.done.load() == 3; }));
    CHECK_EQUAL(0, watcher.markSetAtDone.load());
    CHECK_EQUAL("abortable", journal.text());

    CHECK(!scheduler->pushTask(waiting.front()));
    auto* refused = new NamedTask("refused", 0, journal);
    CHECK(!scheduler->pushTask(refused));
    delete refused; // still the caller's
}

// Records the thread's login state in execute and at its DVR_NOTIFY_TASK_DONE.
class LoginWitnessTask : public dvr::Task, public dvrObserver {
public:
    LoginWitnessTask() : dvr::Task(0) { addObserver(this, DVR_NOTIFY_TASK_DONE); }
    ~LoginWitnessTask() override { detachNotifiers(); }
    void execute() override
    {
        ranWithSystemFlag = dvr::LoginState::current().forceAdminMode;
        ranDualAuthorized = dvr::LoginState::current().dualAuthorized.getVal();
    }
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag != DVR_NOTIFY_TASK_DONE)
            return;
        doneWithSystemFlag = dvr::LoginState::current().forceAdminMode;
        doneWithMarkSet = executing();
        done.open();
    }
    bool ranWithSystemFlag = false;
    bool ranDualAuthorized = false;
    bool doneWithSystemFlag = false;
    bool doneWithMarkSet = true;
    Gate done;
};

TEST(TaskRunsUnderTheLoginStateOfTheThreadThatCreatedIt)
{
    dvrSharedObject<dvr::Task> handle;
    LoginWitnessTask* task = nullptr;
    Scheduler scheduler(2);
    {
        BoundedThread creator([&] {
            dvr::LoginState::current().forceAdminMode = true;
            dvr::LoginState::current().dualAuthorized.setVal(true);
            task = new LoginWitnessTask;
            handle.attach(task);
            scheduler->pushTask(handle);
        });
    }
    CHECK(task->done.wait());
    CHECK(task->ranWithSystemFlag);
    CHECK(task->ranDualAuthorized);
    CHECK(task->doneWithSystemFlag);
    CHECK(!task->doneWithMarkSet);
    CHECK(!dvr::LoginState::current().forceAdminMode);
}

} // namespace
