// The pool worker's run of one task.
#include "runtime/task_worker_thread.h"

#include "runtime/statistic.h"

#include <wx/log.h>

#include <exception>
#include <utility>

namespace dvr {

namespace {

// The number of pool workers in existence.
Statistic s_taskWorkerThreadCount("TaskWorkerThread count", "", 0);

// Puts the thread's saved login state back when a run ends, however it ends.
class LoginStateRestorer {
public:
    explicit LoginStateRestorer(LoginState const& saved) : m_saved(saved) {}
    ~LoginStateRestorer() { LoginState::current() = m_saved; }
    LoginStateRestorer(LoginStateRestorer const&) = delete;
    LoginStateRestorer& operator=(LoginStateRestorer const&) = delete;

private:
    LoginState m_saved;
};

} // namespace

TaskWorkerThread::TaskWorkerThread(TaskSource* source) : m_source(source)
{
    s_taskWorkerThreadCount += 1;
}

TaskWorkerThread::~TaskWorkerThread()
{
    s_taskWorkerThreadCount -= 1;
}

bool TaskWorkerThread::runTask(dvrSharedObject<Task>& task)
{
    {
        dvrMutexLocker locker(m_slotLock);
        m_currentTask = task;
    }
    return wakeUp();
}

void TaskWorkerThread::action()
{
    for (;;) {
        runSlotTask();
        // The task dies with its last handle, on this thread and outside the slot lock.
        dvrSharedObject<Task> finished;
        bool more = false;
        {
            dvrMutexLocker emptying(m_slotLock);
            std::swap(finished, m_currentTask);
            if (m_source != nullptr && !TestDestroy())
                more = m_source->takeTaskForWorker(m_currentTask);
        }
        if (!more)
            return;
    }
}

void TaskWorkerThread::runSlotTask()
{
    dvrReadOnlyMutexLocker running(m_slotLock);
    dvrSharedObject<Task> const task = m_currentTask;
    if (!task)
        return;
    LoginStateRestorer restorer(LoginState::current());
    LoginState::current() = task->m_loginState;
    // The task's boundary: a task is meant to handle its own failures; one that lets an exception
    // pass is logged and its run ends as usual, so the task can run again.
    try {
        task->execute();
    } catch (std::exception const& error) {
        wxLogError("A task ended with an unhandled exception: %s", error.what());
    } catch (...) {
        wxLogError("A task ended with an unhandled exception.");
    }
    task->clearExecuting();
    task->notify(DVR_NOTIFY_TASK_DONE, nullptr);
}

void TaskWorkerThread::onIdle()
{
    if (m_source != nullptr)
        m_source->workerIdle();
}

void TaskWorkerThread::onDestroy()
{
    dvrReadOnlyMutexLocker locker(m_slotLock);
    if (auto* abortable = dynamic_cast<Abortable*>(m_currentTask.operator->()))
        abortable->abort();
}

} // namespace dvr
