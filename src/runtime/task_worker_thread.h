// dvr::TaskWorkerThread: a pool worker of the task scheduler that runs one task at a time under the
// task's login state.
#pragma once

#include "runtime/mutex.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "runtime/worker_thread.h"

namespace dvr {

// A worker of the scheduler's pool, owned by the scheduler. It is woken only by runTask (which first
// fills its task slot) and by destroy; the scheduler hands a task only to a worker that is not busy.
// For one run the thread's current login state shares the task's and is restored afterwards; then
// the executing mark is cleared, DVR_NOTIFY_TASK_DONE is raised on this thread and the slot is
// emptied (the task is deleted here when that was its last handle).
//
// destroy while a task runs aborts the task when it is a dvr::Abortable and always waits until its
// execute has returned. The process-wide statistic "TaskWorkerThread count" holds the number of
// these workers in existence.
//
// Locks: the slot lock is held shared for a run and by onDestroy, exclusively to fill or empty the
// slot. A thread holding the scheduler's workers lock may take it, never the reverse.
class TaskWorkerThread : public WorkerThread {
public:
    TaskWorkerThread();

    // Stores task in the slot and wakes the thread; always true. Only for a worker that is not busy.
    bool runTask(dvrSharedObject<Task>& task);

protected:
    ~TaskWorkerThread() override;

    void action() override;
    void onDestroy() override;

private:
    dvrMutex m_slotLock{true};
    dvrSharedObject<Task> m_currentTask; // empty while idle
};

} // namespace dvr
