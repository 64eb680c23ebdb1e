// Dropping the views of RTSP streams off the event loop.
#include "rtspserver/view_reaper.h"

#include "runtime/thread_name.h"

#include <wx/log.h>

#include <exception>

// Queued handles are destroyed in batches on one worker thread with the lock released, so callers
// of add and pending don't wait for a teardown. start opens the queue; stop closes it and waits
// until the worker has emptied it.
ViewReaper::~ViewReaper()
{
    stop();
}

void ViewReaper::start()
{
    std::lock_guard<std::mutex> const lock(m_lock);
    if (m_running)
        return;
    m_running = true;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void ViewReaper::stop()
{
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        if (!m_running)
            return;
        m_stopping = true;
    }
    m_wake.notify_one();
    // Joined without the lock, which run must take to fetch its last batch.
    m_thread.join();
    std::lock_guard<std::mutex> const lock(m_lock);
    m_running = false;
}

std::size_t ViewReaper::pending() const
{
    std::lock_guard<std::mutex> const lock(m_lock);
    return m_queue.size();
}

void ViewReaper::add(std::unique_ptr<Item> item)
{
    {
        std::lock_guard<std::mutex> const lock(m_lock);
        if (m_running && !m_stopping) {
            m_queue.push_back(std::move(item));
            m_wake.notify_one();
            return;
        }
    }
    // Dropped after the lock's scope has ended, so a long teardown holds up no other caller.
    item.reset();
}

void ViewReaper::run()
{
    SetThreadName("RTSP view reaper");
    std::unique_lock<std::mutex> lock(m_lock);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        std::vector<std::unique_ptr<Item>> batch;
        batch.swap(m_queue);
        // Read under the same lock as the swap: once m_stopping is set, add queues nothing more,
        // so this batch is the last.
        bool const last = m_stopping;
        lock.unlock();
        try {
            batch.clear();
        } catch (std::exception const& e) {
            wxLogError("[RTSP SERVER] releasing a stream's view failed: %s", e.what());
        } catch (...) {
            wxLogError("[RTSP SERVER] releasing a stream's view failed");
        }
        lock.lock();
        if (last && m_queue.empty())
            return;
    }
}
