// WindowCallChannel: the way from the elements of one window tree to the page that presents it, for
// the call requests that other threads make (WindowElement::call).
#pragma once

#include <mutex>

class WebCallRequestEvent;

// What a page implements to receive its windows' call requests: it keeps a copy of the request and
// runs the function later on its own thread when the request is still valid (WindowCallQueue does
// that). queueCall may be called on any thread and must not run the function itself.
class WindowCallSink {
public:
    virtual void queueCall(WebCallRequestEvent const& request) = 0;

protected:
    ~WindowCallSink() = default;
};

// One per window tree, shared by the window and every element made below it (each takes its
// parent's channel when it is made, so no call has to walk the tree, which only the page's thread
// may touch). The page attaches itself when it opens the window and detaches before it deletes the
// window or ends; while nothing is attached, requests are dropped. Any thread; the lock is held
// while the sink queues a request, so detaching waits for a hand-over in progress.
class WindowCallChannel {
public:
    // Null detaches.
    void attach(WindowCallSink* sink);
    // Hands the request to the attached sink; false, the request dropped, when none is attached.
    bool post(WebCallRequestEvent const& request);

private:
    std::mutex m_lock;
    WindowCallSink* m_sink = nullptr; // guarded by m_lock
};
