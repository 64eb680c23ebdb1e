// dvr::WorkerThread: a framework thread that sleeps until it is woken (or its time-out passes) and
// then runs one pass of its work; the base of the task scheduler and of its pool workers.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class wxSemaphore;

namespace dvr {

// A joinable framework thread with a 2 MiB stack, started by the constructor. The thread waits for a
// wake-up and calls action once per wake-up; wake-ups coalesce (the semaphore holds at most one), so
// a burst of them costs at most one extra pass. action is never called before the first wakeUp, or
// before a set time-out has passed.
//
// The object is created with new by its owner and ended with destroy, which stops the thread, waits
// for a running action and deletes the object; it is never deleted directly. wakeUp, isBusy, setBusy,
// setSleepTimeout and destroy may be called from any other thread.
class WorkerThread {
public:
    WorkerThread();
    WorkerThread(WorkerThread const&) = delete;
    WorkerThread& operator=(WorkerThread const&) = delete;

    // Sets the busy flag and posts the wake-up; always true.
    bool wakeUp();

    // The busy flag: false only while the thread waits for a wake-up.
    bool isBusy() const;
    void setBusy(bool busy);

    // The limit of the following waits in ms (0: return at once when no wake-up is pending); empty
    // waits without limit. An elapsed time-out counts as a wake-up.
    void setSleepTimeout(std::optional<int> timeoutMs);

    // Calls onDestroy, asks the thread to end, waits until its entry function has returned (so a
    // running action is waited for) and deletes the object. Not from the thread itself; the pointer
    // is invalid afterwards.
    void destroy();

protected:
    // Does not stop the thread: destroy does, before it deletes the object.
    virtual ~WorkerThread();

    // The work of one wake-up, on this thread.
    virtual void action() = 0;

    // Called first by destroy, on the destroying thread; does nothing by default.
    virtual void onDestroy() {}

    // Called on this thread after each pass, once the busy flag is clear and before the thread waits
    // for its next wake-up (never before the first pass); does nothing by default.
    virtual void onIdle() {}

    // True once the thread has been asked to end. Only on this thread (inside action).
    bool TestDestroy();

private:
    class Thread;

    // The thread's loop, run by its entry function.
    void Entry();

    std::unique_ptr<Thread> m_thread;
    std::unique_ptr<wxSemaphore> m_wakeUp; // initial count 0, maximum 1
    std::atomic<bool> m_destroyRequest{false};
    mutable std::mutex m_busyLock;
    bool m_busy = true; // guarded by m_busyLock
    std::mutex m_timeoutLock;
    std::optional<int> m_sleepTimeout;  // guarded by m_timeoutLock
    bool m_started = false;             // the framework thread runs (creation may fail)
    std::atomic<bool> m_entered{false}; // the thread has reached Entry
};

} // namespace dvr
