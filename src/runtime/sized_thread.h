// dvr::SizedThread: a joinable system thread with a stack size of the owner's choosing, for the
// threads whose stack must not depend on the process default (ulimit -s).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace dvr {

// One system thread that runs one function. The owner starts it once with start and joins it with
// join before the object dies (the destructor joins a thread still running, so an owner that forgets
// waits rather than leaving a thread behind). start, join and joinable are called by the owner's
// thread only; the function runs on the new thread.
class SizedThread {
public:
    // The stack size of the system's long-lived worker threads in bytes (2 MiB).
    static constexpr std::size_t DefaultStackBytes = 2 * 1024 * 1024;

    SizedThread() = default;
    SizedThread(SizedThread const&) = delete;
    SizedThread& operator=(SizedThread const&) = delete;
    ~SizedThread();

    // Creates the thread with a stack of stackBytes (raised to the system's least size when smaller)
    // and runs body on it. False when a thread of this object still runs or the system refused to
    // create one; body is then not run.
    bool start(std::function<void()> body, std::size_t stackBytes = DefaultStackBytes);

    // Waits until the function has returned. Nothing happens when no thread was started or it has
    // already been joined; called from the thread itself, it detaches instead of waiting forever.
    void join();

    // True from a successful start until join.
    bool joinable() const { return m_started; }

    // The stack size the running thread was created with in bytes; 0 when none runs.
    std::size_t stackBytes() const { return m_started ? m_stackBytes : 0; }

private:
    static void* entry(void* self);

    std::function<void()> m_body;
    pthread_t m_thread {};
    std::size_t m_stackBytes = 0;
    bool m_started = false;
};

} // namespace dvr
