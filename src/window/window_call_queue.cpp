// WindowCallQueue: keeps call requests and runs the valid ones on the page's thread.
#include "window/window_call_queue.h"

#include "window/web_call_request_event.h"

#include <utility>

WindowCallQueue::WindowCallQueue() = default;

WindowCallQueue::~WindowCallQueue() = default;

void WindowCallQueue::queueCall(WebCallRequestEvent const& request)
{
    // Copied before the lock is taken, so allocating and copying do not hold up other threads.
    auto copy = std::make_unique<WebCallRequestEvent>(request);
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        m_requests.push_back(std::move(copy));
    }
    m_arrived.notify_all();
}

int WindowCallQueue::runPending()
{
    std::deque<std::unique_ptr<WebCallRequestEvent>> taken;
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        taken.swap(m_requests);
    }
    int run = 0;
    for (auto const& request : taken) {
        // Tested just before each run, not when the batch is taken, because an earlier function of
        // the same batch may have deleted the element.
        if (!request->isObjectValid() || !request->function())
            continue;
        request->function()();
        ++run;
    }
    return run;
}

bool WindowCallQueue::waitForCalls(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> locker(m_lock);
    // The condition covers requests queued before the wait began as well as wake-ups without
    // cause. The requests stay queued for runPending.
    return m_arrived.wait_for(locker, timeout, [this] { return !m_requests.empty(); });
}
