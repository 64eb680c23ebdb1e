// dvr::SizedThread: a joinable thread with a stack size of the owner's choosing, for the threads whose
// stack must not depend on the process default (ulimit -s) and for the threads that come and go
// with outside connections.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace dvr {

// One thread that runs one function. The owner starts it once with start and joins it with join
// before the object dies (the destructor joins a thread still running, so an owner that forgets
// waits rather than leaving a thread behind). start, join and joinable are called by the owner's
// thread only; the function runs on the new thread.
//
// Once the framework is initialised the thread is one of the framework's own, which releases the
// state the framework keeps for every thread that logs (about 1.6 KiB) as the thread ends; a thread
// made otherwise would keep it until the process exits, so that each short-lived thread would cost
// memory for good. Before the framework is initialised (and after it has been shut down) the
// thread is a plain system thread.
class SizedThread {
public:
    // The stack size of the system's long-lived worker threads in bytes (2 MiB).
    static constexpr std::size_t DefaultStackBytes = 2 * 1024 * 1024;

    SizedThread() = default;
    SizedThread(SizedThread const&) = delete;
    SizedThread& operator=(SizedThread const&) = delete;
    ~SizedThread();

    // Creates the thread with a stack of stackBytes (raised to the system's least size when smaller)
    // and runs body on it; returns once the thread has started. False when a thread of this object
    // still runs or the system refused to create one; body is then not run.
    bool start(std::function<void()> body, std::size_t stackBytes = DefaultStackBytes);

    // Waits until the thread has ended. Nothing happens when no thread was started or it has already
    // been joined; called from the thread itself, it returns at once instead of waiting forever, and
    // the next start or join of a sized thread on another thread joins the ended thread.
    void join();

    // True from a successful start until join.
    bool joinable() const { return m_run != nullptr; }

    // The stack size the running thread was created with in bytes; 0 when none runs.
    std::size_t stackBytes() const { return m_run ? m_stackBytes : 0; }

    // The thread, its function and the hand-shakes of its start and end (defined with the thread).
    struct Run;

private:
    std::shared_ptr<Run> m_run;
    std::size_t m_stackBytes = 0;
};

} // namespace dvr
