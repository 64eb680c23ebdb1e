// rtsp::Scheduler: the event loop of an RTSP server. One thread runs it; it waits on the sockets it
// watches, runs the delayed tasks that are due and the event triggers that other threads fired.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace rtsp {

class Scheduler {
public:
    using Handler = std::function<void()>;
    using TaskToken = std::uint64_t;
    using EventTriggerId = unsigned;
    static constexpr int Readable = 1;
    static constexpr int Writable = 2;

    // maxGranularityMicros: the longest the loop waits before it looks at its watch variable again.
    explicit Scheduler(unsigned maxGranularityMicros = 10000);
    virtual ~Scheduler();
    Scheduler(Scheduler const&) = delete;
    Scheduler& operator=(Scheduler const&) = delete;

    // Runs until *watch is non-zero (never, for a null watch). Only one thread at a time.
    void doEventLoop(std::atomic<char> const* watch);
    // One pass: waits at most the granularity for sockets, then runs what is due. A derived
    // scheduler may add work around each pass.
    virtual void singleStep();

    // Loop thread only: calls handler whenever the socket is readable (or writable, by events);
    // events 0 stops watching it.
    void setBackgroundHandling(int socket, int events, Handler handler);
    void disableBackgroundHandling(int socket) { setBackgroundHandling(socket, 0, {}); }

    // Loop thread only: runs handler once after the delay; the token unschedules it.
    TaskToken scheduleDelayedTask(std::int64_t microseconds, Handler handler);
    void unscheduleDelayedTask(TaskToken& token);

    // A trigger that any thread may fire; its handler runs on the loop thread at its next pass, once
    // however often it was fired since. Never 0.
    EventTriggerId createEventTrigger(Handler handler);
    void deleteEventTrigger(EventTriggerId id);
    // Any thread.
    void triggerEvent(EventTriggerId id);

private:
    void wake();
    void runDueTasks();
    void runTriggers();

    unsigned const m_granularityMicros;
    int m_wakeFd = -1;
    struct Watched {
        int events = 0;
        Handler handler;
    };
    std::map<int, Watched> m_sockets;
    struct Task {
        TaskToken token;
        Handler handler;
    };
    std::multimap<std::int64_t, Task> m_tasks; // by due time in steady microseconds
    TaskToken m_nextToken = 1;

    std::mutex m_triggerLock;
    std::map<EventTriggerId, Handler> m_triggers; // guarded by m_triggerLock
    std::set<EventTriggerId> m_fired;             // guarded by m_triggerLock
    EventTriggerId m_nextTrigger = 1;             // guarded by m_triggerLock
    std::atomic<bool> m_anyFired{false};
};

// The steady clock in microseconds, the time base of delayed tasks.
std::int64_t steadyMicros();

} // namespace rtsp
