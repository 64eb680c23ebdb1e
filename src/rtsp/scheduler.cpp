// The RTSP event loop.
#include "rtsp/scheduler.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>

namespace rtsp {

// Runs sockets, delayed tasks and event triggers on the one thread that calls the loop. Each step
// polls the watched sockets and a wake descriptor, runs the handlers of ready sockets, then fired
// triggers, then due tasks. Only the trigger functions take a lock, so other threads reach the
// loop through triggerEvent, while the socket and task tables belong to the loop's thread. Due
// times use the steady clock, so setting the system time does not shift them.
std::int64_t steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A granularity of 0 means 10000 microseconds. The wake descriptor is non-blocking, so reading it
// cannot stall the loop.
Scheduler::Scheduler(unsigned maxGranularityMicros)
    : m_granularityMicros(maxGranularityMicros == 0 ? 10000 : maxGranularityMicros),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

Scheduler::~Scheduler()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// The watch variable is looked at only between steps, so an idle loop notices a change after at
// most about one granularity. Without one the loop never returns.
void Scheduler::doEventLoop(std::atomic<char> const* watch)
{
    while (watch == nullptr || watch->load() == 0)
        singleStep();
}

void Scheduler::singleStep()
{
    std::vector<pollfd> polled;
    polled.push_back({m_wakeFd, POLLIN, 0});
    for (auto const& [socket, watched] : m_sockets) {
        short events = 0;
        if ((watched.events & Readable) != 0)
            events |= POLLIN;
        if ((watched.events & Writable) != 0)
            events |= POLLOUT;
        polled.push_back({socket, events, 0});
    }
    std::int64_t waitMicros = m_granularityMicros;
    if (!m_tasks.empty())
        waitMicros = std::max<std::int64_t>(0, std::min<std::int64_t>(waitMicros, m_tasks.begin()->first - steadyMicros()));
    if (m_anyFired.load())
        waitMicros = 0;
    // Rounds up to poll's milliseconds: 300 microseconds wait 1 ms, where rounding down would spin
    // until the task is due.
    int const ready = ::poll(polled.data(), polled.size(), static_cast<int>((waitMicros + 999) / 1000));
    if (ready > 0) {
        if ((polled[0].revents & POLLIN) != 0) {
            // Reading resets the counter; left unread, it would make each later poll return at
            // once.
            std::uint64_t count = 0;
            static_cast<void>(::read(m_wakeFd, &count, sizeof count));
        }
        for (std::size_t i = 1; i < polled.size(); ++i) {
            if (polled[i].revents == 0)
                continue;
            // The handler may change the watched set: look the socket up again.
            auto const found = m_sockets.find(polled[i].fd);
            if (found == m_sockets.end())
                continue;
            // A copy, because the handler may remove or replace its own entry while it runs.
            Handler const handler = found->second.handler;
            if (handler)
                handler();
        }
    }
    runTriggers();
    runDueTasks();
}

void Scheduler::setBackgroundHandling(int socket, int events, Handler handler)
{
    if (events == 0 || !handler) {
        m_sockets.erase(socket);
        return;
    }
    m_sockets[socket] = Watched{events, std::move(handler)};
}

Scheduler::TaskToken Scheduler::scheduleDelayedTask(std::int64_t microseconds, Handler handler)
{
    TaskToken const token = m_nextToken++;
    // Keyed by due time, so begin() is the next task to run. A negative delay counts as 0.
    m_tasks.emplace(steadyMicros() + std::max<std::int64_t>(0, microseconds), Task{token, std::move(handler)});
    return token;
}

// A token whose task has already run matches nothing and is just reset.
void Scheduler::unscheduleDelayedTask(TaskToken& token)
{
    if (token == 0)
        return;
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->second.token == token) {
            m_tasks.erase(it);
            break;
        }
    }
    token = 0;
}

void Scheduler::runDueTasks()
{
    // Read once, so tasks that come due later than this wait until the sockets have been polled
    // again.
    std::int64_t const now = steadyMicros();
    while (!m_tasks.empty() && m_tasks.begin()->first <= now) {
        Handler const handler = std::move(m_tasks.begin()->second.handler);
        // Removed before the call, so the handler can schedule and cancel tasks freely.
        m_tasks.erase(m_tasks.begin());
        if (handler)
            handler();
    }
}

Scheduler::EventTriggerId Scheduler::createEventTrigger(Handler handler)
{
    std::lock_guard<std::mutex> const lock(m_triggerLock);
    EventTriggerId const id = m_nextTrigger++;
    // Skips 0 on wrap-around, since triggerEvent takes 0 as no trigger.
    if (m_nextTrigger == 0)
        m_nextTrigger = 1;
    m_triggers[id] = std::move(handler);
    return id;
}

void Scheduler::deleteEventTrigger(EventTriggerId id)
{
    std::lock_guard<std::mutex> const lock(m_triggerLock);
    m_triggers.erase(id);
    m_fired.erase(id);
}

void Scheduler::triggerEvent(EventTriggerId id)
{
    if (id == 0)
        return;
    {
        std::lock_guard<std::mutex> const lock(m_triggerLock);
        if (m_triggers.count(id) == 0)
            return;
        // A set, so firing a trigger several times before the loop gets to it runs its handler
        // once.
        m_fired.insert(id);
    }
    m_anyFired.store(true);
    wake();
}

void Scheduler::wake()
{
    std::uint64_t const one = 1;
    static_cast<void>(::write(m_wakeFd, &one, sizeof one));
}

void Scheduler::runTriggers()
{
    // The flag is cleared before the set is taken: an event fired in between raises it again and
    // is not lost.
    if (!m_anyFired.exchange(false))
        return;
    std::set<EventTriggerId> fired;
    {
        std::lock_guard<std::mutex> const lock(m_triggerLock);
        fired.swap(m_fired);
    }
    for (EventTriggerId const id : fired) {
        Handler handler;
        {
            std::lock_guard<std::mutex> const lock(m_triggerLock);
            // Looked up anew because an earlier handler may have deleted this trigger.
            auto const found = m_triggers.find(id);
            if (found == m_triggers.end())
                continue;
            handler = found->second;
        }
        // Called without the lock, so a handler may itself create, delete or fire triggers.
        if (handler)
            handler();
    }
}

} // namespace rtsp
