// dvr::Task, the unit of background work that the task scheduler runs on its worker threads, and
// dvr::Abortable, the interface of work that can be stopped early.
#pragma once

#include "runtime/login_state.h"
#include "runtime/notifier.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace dvr {

class TaskScheduler;
class TaskWorkerThread;

// Work that can be stopped early. A task that also derives from it is aborted when its worker is
// destroyed while the task runs (at the scheduler's stop); abort is called on another thread than the
// one running the task, and execute should return soon after.
class Abortable {
public:
    virtual ~Abortable() = default;
    virtual void abort() = 0;
};

// A unit of background work: execute, a priority (higher is served earlier), the creation time, the
// executing mark and the login state of the thread that created it, under which it later runs.
//
// Tasks are shared through dvrSharedObject<dvr::Task> handles and deleted with their last handle,
// normally the worker's after execute has returned. Observers hear DVR_NOTIFY_TASK_DONE when a run
// has ended (on the worker thread, under the task's login state, with the mark already cleared) or
// when the scheduler dropped the task unrun, and DVR_NOTIFY_DESTROYED when the task is destroyed.
//
// execute handles its own failures. Any thread may read the priority, the mark and the login state;
// only the scheduler and the workers change the mark.
class Task : public virtual dvrNotifier {
public:
    // Stores priority, the current time and an unset mark, and takes a detached copy of the calling
    // thread's current login state.
    explicit Task(int priority);

    // Raises DVR_NOTIFY_DESTROYED, then detaches every observer.
    ~Task() override;

    Task(Task const&) = delete;
    Task& operator=(Task const&) = delete;

    // The work. Runs on a worker thread whose current login state then shares this task's.
    virtual void execute() = 0;

    int getPriority() const { return m_priority.load(); }

    // A queued task keeps the queue position it was given when it was pushed.
    void setPriority(int priority) { m_priority.store(priority); }

    // The creation time, in seconds since 1970 (UTC).
    std::time_t getTimestamp() const { return m_timestamp; }

    // True from the moment the scheduler accepts the task until its run has ended or it was dropped.
    bool executing() const;

    // A state that shares its values with the task's login state.
    LoginState getLoginState() const;

    // The task's login state shares state's values from now on. Not while the task runs.
    void setLoginState(LoginState const& state);

    // True when this task's priority is greater than other's: sorting ascending puts higher
    // priorities first.
    bool operator<(Task const& other) const { return getPriority() > other.getPriority(); }

private:
    friend class TaskScheduler;
    friend class TaskWorkerThread;

    // Sets the mark and answers true when it was clear; answers false, changing nothing, when it was
    // already set. The one test-and-set every push goes through.
    bool markExecuting();
    void clearExecuting();

    std::atomic<int> m_priority;
    std::time_t const m_timestamp;
    mutable std::mutex m_executingLock;
    bool m_executing = false; // guarded by m_executingLock
    LoginState m_loginState;
};

} // namespace dvr
