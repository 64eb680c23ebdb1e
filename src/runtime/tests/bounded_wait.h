// Events and threads for tests of concurrent code, each bounded in time: a test whose code
// hangs stops with a message instead of blocking the run for ever.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace bounded_wait {

// How long a test waits for something that a correct program does at once, or for a thread's stress
// loop to end. Never reached in a passing run; it only turns a hang into a failure. Generous: under the
// thread sanitizer on two cores shared with other tests, a loop of a few thousand rounds has taken more
// than ten seconds.
constexpr std::chrono::seconds kPatience{120};

// A one-shot event: closed until open() is called, then open for good. Any thread may open or wait.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }

    // True once the gate is open; false when timeout passed first.
    bool wait(std::chrono::milliseconds timeout = kPatience)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, timeout, [this] { return m_open; });
    }

    bool isOpen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// Runs a function on a thread of its own. join() and the destructor wait for it at most kPatience; a
// thread still running then is a hang, and the test program stops with a message. The function must
// not throw and must not use the test framework's checks: it records what it saw for the test's thread
// to check after join().
class BoundedThread {
public:
    template <typename Function>
    explicit BoundedThread(Function&& function)
        : m_thread([this, work = std::forward<Function>(function)]() mutable {
              work();
              m_done.open();
          })
    {
    }
    BoundedThread(BoundedThread const&) = delete;
    BoundedThread& operator=(BoundedThread const&) = delete;
    ~BoundedThread() { join(); }

    void join()
    {
        if (!m_thread.joinable())
            return;
        if (!m_done.wait()) {
            std::fprintf(stderr, "a test thread is still running after %lld s: hang\n",
                         static_cast<long long>(kPatience.count()));
            std::abort();
        }
        m_thread.join();
    }

    bool finished() { return m_done.isOpen(); }

private:
    Gate m_done;
    std::thread m_thread; // last: starts once m_done exists
};

} // namespace bounded_wait
