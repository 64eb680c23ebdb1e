// dvr::TaskWorkerThread: a pool worker of the task scheduler that runs one task at a time under the
// task's login state.
#pragma once

#include "runtime/mutex.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "runtime/worker_thread.h"

namespace dvr {

// What a pool worker asks of its pool: the next task to run as soon as a run ends, so that a worker
// of a busy pool goes from task to task without sleeping, and a word when it has nothing left and
// goes idle. The task scheduler implements it for its workers; both are called on the worker's
// thread, with the worker's slot lock held for takeTaskForWorker and no lock for workerIdle.
class TaskSource {
public:
    // Moves the task that is next to run into task; false, leaving task empty, when none is waiting.
    virtual bool takeTaskForWorker(dvrSharedObject<Task>& task) = 0;
    // The worker has marked itself idle and is about to wait for runTask.
    virtual void workerIdle() = 0;

protected:
    ~TaskSource() = default;
};

// A worker of the scheduler's pool, owned by the scheduler. It is woken only by runTask (which first
// fills its task slot) and by destroy; the scheduler hands a task only to a worker that is not busy.
// With a source, a run that ends is followed at once by the source's next task, in the same wake-up,
// until the source has none or destroy was asked for; then the worker tells the source it is idle.
// For one run the thread's current login state shares the task's and is restored afterwards; then
// the executing mark is cleared, DVR_NOTIFY_TASK_DONE is raised on this thread and the slot is
// emptied (the task is deleted here when that was its last handle).
//
// destroy while a task runs aborts the task when it is a dvr::Abortable and always waits until its
// execute has returned. The process-wide statistic "TaskWorkerThread count" holds the number of
// these workers in existence.
//
// Locks: the slot lock is held shared for a run and by onDestroy, exclusively to fill or empty the
// slot (and while the source gives the next task, so that a destroy either sees that task to abort
// it or comes before it is taken). A thread holding the scheduler's workers lock may take it, never
// the reverse; the scheduler's queue lock is taken inside it.
class TaskWorkerThread : public WorkerThread {
public:
    // A worker of source (none: it runs only what runTask gives it). The source outlives the worker.
    explicit TaskWorkerThread(TaskSource* source = nullptr);

    // Stores task in the slot and wakes the thread; always true. Only for a worker that is not busy.
    bool runTask(dvrSharedObject<Task>& task);

protected:
    ~TaskWorkerThread() override;

    void action() override;
    void onDestroy() override;
    void onIdle() override;

private:
    // Runs the slot's task once under its login state and raises its DVR_NOTIFY_TASK_DONE.
    void runSlotTask();

    TaskSource* const m_source;
    dvrMutex m_slotLock{true};
    dvrSharedObject<Task> m_currentTask; // empty while idle
};

} // namespace dvr
