// WindowCallQueue: a page's queue of call requests, filled on any thread and run on the page's own.
#pragma once

#include "window/window_call_channel.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// Owned by a page; attach it to each window the page opens (Window::setCallSink). queueCall keeps a
// copy of each request; the page's thread calls runPending, which runs, in the order queued, the
// functions of the requests whose element still exists and drops the others. waitForCalls lets the
// page's thread sleep until a request arrives. The queue's lock is never held while a function runs,
// so a function may make new requests (they run on the next runPending).
class WindowCallQueue : public WindowCallSink {
public:
    WindowCallQueue();
    WindowCallQueue(WindowCallQueue const&) = delete;
    WindowCallQueue& operator=(WindowCallQueue const&) = delete;
    ~WindowCallQueue();

    void queueCall(WebCallRequestEvent const& request) override;

    // Page thread only. The number of functions run.
    int runPending();
    // True when requests are waiting, at once or within the timeout.
    bool waitForCalls(std::chrono::milliseconds timeout);

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<std::unique_ptr<WebCallRequestEvent>> m_requests; // guarded by m_lock
};
