// Worker threads: waking, time-outs, coalesced wake-ups, the orderly end, and the pool worker's run of
// one task (abort at destroy, the login state swap and its restoration).
#include "runtime/task_worker_thread.h"
#include "runtime/worker_thread.h"

#include "runtime/observer.h"
#include "runtime/statistic.h"
#include "runtime/tests/bounded_wait.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"

#include <UnitTest++/UnitTestPP.h>
#include <wx/log.h>

#include <atomic>
#include <chrono>
#include <thread>

using dvr::testing::eventually;

namespace {

using bounded_wait::Gate;

// A short real wait after which something that must not happen would have happened.
void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Counts its passes; the first pass may be held at a gate.
class CountingWorker : public dvr::WorkerThread {
public:
    std::atomic<int> passes{0};
    Gate firstPassStarted;
    Gate releaseFirstPass;
    bool holdFirstPass = false;

protected:
    void action() override
    {
        if (passes.fetch_add(1) == 0 && holdFirstPass) {
            firstPassStarted.open();
            releaseFirstPass.wait();
        }
    }
};

TEST(WorkerNeverWokenNeverActsAndEndsWithBothLogLines)
{
    dvr::testing::LogCapture log;
    bool const wasVerbose = wxLog::GetVerbose();
    wxLog::SetVerbose(true);
    auto* worker = new CountingWorker;
    CHECK(eventually([&] { return !worker->isBusy(); }));
    int const passesBeforeDestroy = worker->passes.load();
    worker->destroy();
    wxLog::FlushActive(); // lines logged on other threads reach the target through the main thread
    wxLog::SetVerbose(wasVerbose);
    CHECK_EQUAL(0, passesBeforeDestroy);
    CHECK(log.contains("Worker thread ") && log.contains(" started."));
    CHECK(log.contains(" ended."));
}

TEST(WakeUpsCoalesceWhileAPassRuns)
{
    auto* worker = new CountingWorker;
    worker->holdFirstPass = true;
    CHECK(worker->wakeUp());
    CHECK(worker->firstPassStarted.wait());
    worker->wakeUp();
    worker->wakeUp();
    worker->releaseFirstPass.open();
    CHECK(eventually([&] { return worker->passes.load() == 2; }));
    settle();
    CHECK_EQUAL(2, worker->passes.load());
    worker->destroy();
}

TEST(ZeroSleepTimeOutReturnsAtOnce)
{
    auto* worker = new CountingWorker;
    worker->setSleepTimeout(0);
    worker->wakeUp();
    // Each elapsed time-out counts as a wake-up, so passes follow one another without any wakeUp.
    CHECK(eventually([&] { return worker->passes.load() >= 5; }));
    worker->setSleepTimeout(std::nullopt);
    worker->destroy();
}

// What a GatedTask saw of its run; owned by the test, so it outlives the task.
struct RunRecord {
    Gate started;
    Gate release;
    std::atomic<bool> finished{false};
    bool sawSystemFlag = false;
    bool sawDualAuthorized = false;
};

// A task that waits at its record's release gate in execute and records the thread's login state.
class GatedTask : public dvr::Task {
public:
    explicit GatedTask(RunRecord& record) : dvr::Task(0), m_record(record) {}

    void execute() override
    {
        m_record.sawSystemFlag = dvr::LoginState::current().forceAdminMode;
        m_record.sawDualAuthorized = dvr::LoginState::current().dualAuthorized.getVal();
        // A change through the thread's current state reaches the task's own shared cell.
        dvr::LoginState::current().dualAuthorized.setVal(false);
        m_record.started.open();
        m_record.release.wait();
        m_record.finished.store(true);
    }

protected:
    RunRecord& m_record;
};

class AbortableTask : public GatedTask, public dvr::Abortable {
public:
    AbortableTask(RunRecord& record, std::atomic<int>& aborts) : GatedTask(record), m_aborts(aborts) {}
    void abort() override
    {
        m_aborts.fetch_add(1);
        m_record.release.open();
    }

private:
    std::atomic<int>& m_aborts;
};

TEST(DestroyAbortsAnAbortableTaskAndWaitsForAnyTask)
{
    for (bool const abortable : {true, false}) {
        RunRecord record;
        std::atomic<int> aborts{0};
        dvrSharedObject<dvr::Task> handle(abortable ? static_cast<dvr::Task*>(new AbortableTask(record, aborts))
                                                    : new GatedTask(record));
        auto* worker = new dvr::TaskWorkerThread;
        CHECK(eventually([&] { return !worker->isBusy(); }));
        worker->runTask(handle);
        CHECK(record.started.wait());
        // A plain task cannot be interrupted: something else ends its run while destroy waits.
        bounded_wait::BoundedThread opener([&] {
            if (!abortable) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                record.release.open();
            }
        });
        worker->destroy();
        CHECK(record.finished.load());
        CHECK_EQUAL(abortable ? 1 : 0, aborts.load());
    }
}

// Records the thread's login state when the task is destroyed, which happens on the worker after
// the run when the worker holds the last handle.
class DestructionWitness : public dvrObserver {
public:
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag != DVR_NOTIFY_DESTROYED || seen.isOpen())
            return;
        systemFlag = dvr::LoginState::current().forceAdminMode;
        dualAuthorized = dvr::LoginState::current().dualAuthorized.getVal();
        seen.open();
    }
    bool systemFlag = true;
    bool dualAuthorized = true;
    Gate seen;
};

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

TEST(WorkerCountStatisticFollowsThePoolWorkers)
{
    long long const before = workerCount();
    CHECK_EQUAL(0, before);
    dvr::TaskWorkerThread* workers[] = {new dvr::TaskWorkerThread, new dvr::TaskWorkerThread,
                                        new dvr::TaskWorkerThread};
    CHECK_EQUAL(3, workerCount());
    for (dvr::TaskWorkerThread* worker : workers)
        worker->destroy();
    CHECK_EQUAL(0, workerCount());
}

TEST(TaskRunsUnderItsCreatorsLoginStateAndTheWorkersOwnComesBack)
{
    dvr::LoginState& creator = dvr::LoginState::current();
    dvr::LoginState const before = creator.createDetachedCopy();
    creator.forceAdminMode = true;
    creator.dualAuthorized.setVal(true);
    RunRecord record;
    auto* task = new GatedTask(record);
    creator = before; // the task keeps its own detached copy
    dvr::LoginState const taskState = task->getLoginState();

    DestructionWitness witness;
    task->addObserver(&witness, DVR_NOTIFY_DESTROYED);
    auto* worker = new dvr::TaskWorkerThread;
    {
        dvrSharedObject<dvr::Task> handle(task);
        CHECK(eventually([&] { return !worker->isBusy(); }));
        worker->runTask(handle);
        CHECK(record.started.wait());
    }
    record.release.open(); // the worker now holds the last handle
    CHECK(witness.seen.wait());
    CHECK(record.sawSystemFlag);
    CHECK(record.sawDualAuthorized);
    CHECK(!witness.systemFlag);
    CHECK(!witness.dualAuthorized);
    // The task's change went to the cell its creator's copy shares, not to the worker's own state.
    CHECK(!taskState.dualAuthorized.getVal());
    worker->destroy();
}

} // namespace
