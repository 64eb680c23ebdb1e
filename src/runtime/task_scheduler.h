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
// within a priority, until the queue is empty. When a task taken from the queue has waited more than
// 1000 ms for an idle worker the pool gets one more worker, and "Num of workers: %zu\n" goes to the
// standard error stream; the pool never shrinks before stop.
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
// lock and the workers lock are never held together; a task's executing lock is taken inside the
// queue lock; a worker's busy and slot locks inside the workers lock. stop ends the workers, waiting
// for running tasks, after it has taken them out of the list and released the workers lock.
class TaskScheduler : public WorkerThread {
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

    // Moves the front task of the highest non-empty priority into task and sets deadline to the
    // time after which the pool grows for it, both under the queue lock; false when the queue is
    // empty.
    bool takeNextTask(dvrSharedObject<Task>& task, std::int64_t& deadline);

    std::atomic<bool> m_stopped{false};
    std::mutex m_workersLock;
    std::list<TaskWorkerThread*> m_workers; // in creation order; owned
    std::mutex m_queueLock;
    std::map<std::int32_t, std::deque<dvrSharedObject<Task>>> m_queue;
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
