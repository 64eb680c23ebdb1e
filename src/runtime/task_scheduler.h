// dvr::TaskScheduler: runs all background work of the system on a growing pool of worker threads,
// highest priority first, and repeats tasks on their interval grid.
#pragma once

#include "runtime/observer.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "runtime/task_worker_thread.h"
#include "runtime/worker_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>

namespace dvr {

// One per process: the core creates it with 4 workers and keeps it to its end. Any thread may push
// tasks, schedule repeated tasks and drop repetition handles.
//
// The scheduler's own thread runs one pass per wake-up (a push, a new repetition, the end of a
// repeated run, or the time-out that brings the next repetition due): it queues the repeated tasks
// that are due, then hands queued tasks to idle workers, highest priority first and in push order
// within a priority, until the queue is empty. When every worker is busy the pass takes the next
// task and keeps it for the next free worker, and sleeps until a worker goes idle. A worker whose run
// ends takes its next task itself, without sleeping: first the one the pass keeps, then the front of
// the queue, in the same order. When the task the pass keeps has waited more than 1000 ms for a
// worker the pool gets one more worker, and "Num of workers: %zu\n" goes to the standard error
// stream; the pool never shrinks before stop.
//
// Times are ms of local time: the wall clock of dvrTime::now (which tests replace) plus the time
// zone's offset from UTC at that moment, daylight saving included. Repetitions line up on local time,
// so a 24-hour task runs at local midnight all year (after a day of 23 or 25 hours on the days the
// clocks change). When the clocks go back an hour, a repetition whose last start is later than the
// new local time has seen its clock set back: it runs at once and its grid is aligned anew.
//
// A task is queued only while its executing mark is clear: the mark is tested and set in one step
// under the queue lock, so a task pushed from several threads at once is queued once.
//
// Locks: the repeated-task handler's section is released before any queue lock is taken; the queue
// lock is taken inside the workers lock (by the pass) and inside a worker's slot lock (by a worker
// taking its next task), never the reverse; a task's executing lock is taken inside the queue lock;
// a worker's busy and slot locks inside the workers lock; the idle lock is taken alone. stop ends the
// workers, waiting for running tasks, after it has taken them out of the list and released the
// workers lock.
class TaskScheduler : public WorkerThread, private TaskSource {
public:
    class RepeatedTask;

    // Starts threadCount workers (the assertion "threadCount > 0" is reported for 0 or less, and the
    // pool then starts empty); the scheduler's thread waits for its first wake-up.
    explicit TaskScheduler(int threadCount);

    // Queues a task given by raw pointer; on true the scheduler owns it. False, leaving the task with
    // the caller, when it is null, queued or running already, or after stop.
    bool pushTask(Task* task);

    // Queues a shared task; the caller may keep its handle and push the task again after its
    // DVR_NOTIFY_TASK_DONE. False when the handle is empty, the task is queued or running, or after
    // stop.
    bool pushTask(dvrSharedObject<Task> task);

    // Queues the task as pushTask does but does not wake the scheduler (the pass itself uses it).
    bool doPushTask(dvrSharedObject<Task>& task);

    // Runs task every interval ms, on the grid of multiples of interval in local time, until the last
    // copy of the returned handle goes; an interval of 0 or less runs it again as soon as each run has
    // ended. A run never overlaps the previous one. A run already queued or running when the
    // repetition ends still completes. An empty task gives an empty handle.
    RequestHandle scheduleRepeatedTask(dvrSharedObject<Task> task, int interval);

    // Ends every worker (a running task that is a dvr::Abortable is aborted; every running task is
    // waited for) and drops the queued tasks unrun: each gets its mark cleared and then
    // DVR_NOTIFY_TASK_DONE. Every later push is refused. The scheduler's own thread goes on; repeated
    // tasks still come due but are not queued.
    void stop();

protected:
    // Runs stop, then ends every repetition (their handles report themselves inactive).
    ~TaskScheduler() override;

    // One pass, on the scheduler's thread.
    void action() override;
    // Ends a pass that waits for a worker, so that the thread can end.
    void onDestroy() override;

private:
    friend class TaskSchedulerProbe; // tests look at the queue through it

    // What the repetitions of one pass tell about the scheduler's next wake-up, in ms.
    struct RepetitionTimes {
        bool anyTookPart = false; // a repetition whose task was neither queued nor running
        std::int64_t nextDue = std::numeric_limits<std::int64_t>::max();
        std::int64_t smallestInterval = std::numeric_limits<std::int64_t>::max();

        // The time-out to sleep with from now: none without repetitions, 0 when one is due already
        // or the clock went back, else the ms until the next one is due.
        std::optional<int> sleepTimeout() const;
    };

    // Queues the repeated tasks that are due (the first step of a pass).
    RepetitionTimes queueDueRepeatedTasks();

    // Moves the front task of the highest non-empty priority into task; false when the queue is
    // empty. Under the queue lock.
    bool popHighest(dvrSharedObject<Task>& task);

    // The task the pass keeps, else the front of the queue, for a worker; false after stop or when
    // none waits. Takes the queue lock.
    bool takeTaskForWorker(dvrSharedObject<Task>& task) override;
    // Wakes a pass that waits for a worker.
    void workerIdle() override;

    // Makes sure the pass keeps a task for the next free worker and gives the time after which the
    // pool grows for it; false when there is none to keep. Takes the queue lock.
    bool keepNextTask(std::int64_t& deadline);
    // Sleeps until a worker goes idle, the stop or the end of the thread, or at most until deadline
    // (ms of the scheduler's clock), and no more than 100 ms of real time, so that a clock set on is
    // seen in time.
    void waitForIdleWorker(std::int64_t deadline);
    // Adds a worker to the pool, under the workers lock, and waits until it is ready for a task.
    void growPool();

    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_ending{false}; // the scheduler's own thread is being ended
    std::mutex m_workersLock;
    std::list<TaskWorkerThread*> m_workers; // in creation order; owned
    std::mutex m_queueLock;
    std::map<std::int32_t, std::deque<dvrSharedObject<Task>>> m_queue;
    dvrSharedObject<Task> m_kept;     // under the queue lock: the task the pass keeps for the next free worker
    std::int64_t m_keptDeadline = 0;  // under the queue lock: when the pool grows for it, in ms
    std::mutex m_idleLock;
    std::condition_variable m_idleCondition;
    bool m_idleSeen = false; // under the idle lock: a worker went idle (or the pass must end) since the last wait
    // Last, so that it goes first: its repetitions wake the scheduler while they go.
    RequestHandler<RepeatedTask> m_repeatedTasks;
};

// One repetition: it observes its task's DVR_NOTIFY_TASK_DONE and wakes the scheduler when a run
// ends. Owned by the scheduler's repeated-task handler; its fields are used under the handler's
// section, on the scheduler's thread.
class TaskScheduler::RepeatedTask : public dvrObserver {
public:
    RepeatedTask(TaskScheduler& scheduler, dvrSharedObject<Task> task, int interval);
    ~RepeatedTask() override;
    RepeatedTask(RepeatedTask const&) = delete;
    RepeatedTask& operator=(RepeatedTask const&) = delete;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    TaskScheduler& scheduler;
    std::int64_t lastStart = 0; // ms: the grid point at or before the latest start
    std::int32_t const interval;
    dvrSharedObject<Task> const task;
};

} // namespace dvr
