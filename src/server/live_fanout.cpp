// The writer that hands each new frame of a camera's ring to the live streams of every connection.
#include "server/live_fanout.h"

#include "runtime/thread_name.h"
#include "server/server_thread.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace {

// The writers by the signal of their ring, while a connection holds them. Never destroyed, so that a
// writer released late in the process's end still finds it.
struct Writers {
    std::mutex lock;
    std::map<dvr::Signal<> const*, std::weak_ptr<dvrLiveFanout>> bySignal; // guarded by lock
};

Writers& writers()
{
    static Writers* const all = new Writers;
    return *all;
}

} // namespace

std::shared_ptr<dvrLiveFanout> dvrLiveFanout::forFrames(dvr::Signal<>& newFrames)
{
    Writers& all = writers();
    std::lock_guard lock(all.lock);
    std::weak_ptr<dvrLiveFanout>& entry = all.bySignal[&newFrames];
    std::shared_ptr<dvrLiveFanout> writer = entry.lock();
    if (!writer) {
        writer = std::make_shared<dvrLiveFanout>(newFrames);
        entry = writer;
    }
    // A ring made at the address of one that went away has a signal the writer never heard; this
    // connects it (once: a slot links to a signal at most once).
    newFrames.connect(writer->m_slot);
    return writer;
}

dvrLiveFanout::dvrLiveFanout(dvr::Signal<>& newFrames) : m_frames(&newFrames)
{
    try {
        m_thread = std::thread([this] { Entry(); });
    } catch (std::system_error const&) {
    }
}

dvrLiveFanout::~dvrLiveFanout()
{
    m_slot.disconnectAll(dvr::WaitMode::Wait);
    {
        Writers& all = writers();
        std::lock_guard lock(all.lock);
        auto const found = all.bySignal.find(m_frames);
        // A writer made for the same ring after this one's last holder let go keeps its entry.
        if (found != all.bySignal.end() && found->second.expired())
            all.bySignal.erase(found);
    }
    {
        std::lock_guard lock(m_wakeLock);
        m_stopping = true;
    }
    m_wakeSignal.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void dvrLiveFanout::subscribe(dvrServerThread& connection)
{
    std::lock_guard lock(m_listLock);
    if (std::find(m_subscribers.begin(), m_subscribers.end(), &connection) == m_subscribers.end())
        m_subscribers.push_back(&connection);
}

void dvrLiveFanout::unsubscribe(dvrServerThread& connection)
{
    {
        std::lock_guard lock(m_listLock);
        std::erase(m_subscribers, &connection);
    }
    // The round that took the connection before it left the list ends before the connection does.
    std::lock_guard round(m_roundLock);
}

void dvrLiveFanout::frameAdded()
{
    if (!writing()) {
        std::lock_guard lock(m_listLock);
        for (dvrServerThread* const connection : m_subscribers)
            connection->wakeUp();
        return;
    }
    {
        std::lock_guard lock(m_wakeLock);
        m_pending = true;
    }
    m_wakeSignal.notify_one();
}

void dvrLiveFanout::Entry()
{
    SetThreadName("void dvrLiveFanout::Entry()");
    std::vector<dvrServerThread*> round;
    for (;;) {
        {
            std::unique_lock lock(m_wakeLock);
            m_wakeSignal.wait(lock, [this] { return m_pending || m_stopping; });
            if (m_stopping)
                return;
            m_pending = false;
        }
        std::lock_guard roundHeld(m_roundLock);
        {
            std::lock_guard lock(m_listLock);
            round = m_subscribers;
        }
        for (dvrServerThread* const connection : round)
            connection->writeLiveFrames();
    }
}
