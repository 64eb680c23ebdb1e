// The task scheduler's passes, pushes, repetitions and orderly stop.
#include "runtime/task_scheduler.h"

#include "tools/time.h"

#include <wx/debug.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

namespace dvr {

namespace {

// How long a task taken from the queue may wait for an idle worker before the pool grows, in ms.
constexpr std::int64_t g_growAfter = 1000;

// The scheduler's clock in ms: the process's one replaceable wall clock read as local time, that is
// the ms since 1970 plus the time zone's offset from UTC at that moment, daylight saving included.
// Repetitions line up on this clock, so a 24-hour task runs at local midnight all year; when the
// clocks go back an hour, this clock goes back with them.
std::int64_t clockMillis()
{
    dvrTime const now = dvrTime::now();
    std::time_t const seconds = now.secs();
    std::tm local{};
    std::int64_t const offset = localtime_r(&seconds, &local) != nullptr ? local.tm_gmtoff : 0;
    return now.toMilliSeconds() + offset * 1000;
}

} // namespace

// The repeated tasks that came due in one pass, in the order they were found. Its handles go with it.
using DueTasksGatherer = std::deque<dvrSharedObject<Task>>;

TaskScheduler::RepeatedTask::RepeatedTask(TaskScheduler& owner, dvrSharedObject<Task> repeated, int everyMs)
    : scheduler(owner), interval(everyMs), task(std::move(repeated))
{
    task->addObserver(this, DVR_NOTIFY_TASK_DONE);
}

TaskScheduler::RepeatedTask::~RepeatedTask()
{
    detachNotifiers();
}

void TaskScheduler::RepeatedTask::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* /*data*/)
{
    receiveNotify(notifier, flag);
    if (flag == DVR_NOTIFY_TASK_DONE)
        scheduler.wakeUp();
}

TaskScheduler::TaskScheduler(int threadCount)
{
    wxASSERT(threadCount > 0);
    std::lock_guard lock(m_workersLock);
    for (int i = 0; i < threadCount; ++i)
        m_workers.push_back(new TaskWorkerThread(this));
}

TaskScheduler::~TaskScheduler()
{
    stop();
}

bool TaskScheduler::pushTask(Task* task)
{
    if (task == nullptr)
        return false;
    {
        std::lock_guard lock(m_queueLock);
        if (m_stopped.load() || !task->markExecuting())
            return false;
        m_queue[task->getPriority()].push_back(dvrSharedObject<Task>(task));
    }
    wakeUp();
    return true;
}

bool TaskScheduler::pushTask(dvrSharedObject<Task> task)
{
    if (!doPushTask(task))
        return false;
    wakeUp();
    return true;
}

bool TaskScheduler::doPushTask(dvrSharedObject<Task>& task)
{
    if (!task)
        return false;
    std::lock_guard lock(m_queueLock);
    if (m_stopped.load() || !task->markExecuting())
        return false;
    m_queue[task->getPriority()].push_back(task);
    return true;
}

RequestHandle TaskScheduler::scheduleRepeatedTask(dvrSharedObject<Task> task, int interval)
{
    if (!task)
        return RequestHandle();
    RequestHandle handle = m_repeatedTasks.request(new RepeatedTask(*this, std::move(task), interval));
    wakeUp();
    return handle;
}

void TaskScheduler::stop()
{
    m_stopped.store(true);
    workerIdle(); // a pass waiting for a worker ends
    // The pool is taken out under the lock and ended after it is released: ending a thread may take
    // framework locks (on the main thread, its GUI lock), which must not nest inside ours. A pass
    // sees the stopped mark under the lock, so it uses no worker and adds none meanwhile.
    std::list<TaskWorkerThread*> ending;
    {
        std::lock_guard lock(m_workersLock);
        ending.swap(m_workers);
    }
    for (TaskWorkerThread* worker : ending)
        worker->destroy();
    std::vector<dvrSharedObject<Task>> dropped;
    {
        std::lock_guard lock(m_queueLock);
        if (m_kept)
            dropped.push_back(std::move(m_kept));
        m_kept = dvrSharedObject<Task>();
        for (auto& [priority, queue] : m_queue)
            dropped.insert(dropped.end(), queue.begin(), queue.end());
        m_queue.clear();
    }
    for (dvrSharedObject<Task>& task : dropped) {
        task->clearExecuting();
        task->notify(DVR_NOTIFY_TASK_DONE, nullptr);
    }
}

TaskScheduler::RepetitionTimes TaskScheduler::queueDueRepeatedTasks()
{
    DueTasksGatherer due;
    RepetitionTimes times;
    auto visit = [&](RepeatedTask* repeated) {
        if (repeated == nullptr || repeated->task->executing())
            return; // the previous run is still queued or running
        std::int64_t const now = clockMillis();
        std::int64_t const interval = repeated->interval;
        // At exactly lastStart + interval a task is not yet due.
        if (now < repeated->lastStart || interval <= 0 || now > repeated->lastStart + interval) {
            repeated->lastStart = interval > 0 ? now - now % interval : now;
            due.push_back(repeated->task);
        }
        times.anyTookPart = true;
        times.nextDue = std::min(times.nextDue, repeated->lastStart + interval);
        times.smallestInterval = std::min(times.smallestInterval, interval);
    };
    m_repeatedTasks.for_each(visit);

    for (dvrSharedObject<Task>& task : due)
        doPushTask(task); // refused after stop: nothing runs, the grid still advances
    return times;
}

std::optional<int> TaskScheduler::RepetitionTimes::sleepTimeout() const
{
    if (!anyTookPart)
        return std::nullopt;
    std::int64_t const now = clockMillis();
    if (nextDue <= now)
        return 0;
    std::int64_t const wait = nextDue - now;
    // A wait longer than any interval means the clock went back: look again at once.
    return wait > smallestInterval ? 0 : static_cast<int>(wait);
}

bool TaskScheduler::popHighest(dvrSharedObject<Task>& task)
{
    while (!m_queue.empty()) {
        auto highest = std::prev(m_queue.end());
        if (highest->second.empty()) {
            m_queue.erase(highest);
            continue;
        }
        task = std::move(highest->second.front());
        highest->second.pop_front();
        if (highest->second.empty())
            m_queue.erase(highest);
        return true;
    }
    return false;
}

bool TaskScheduler::takeTaskForWorker(dvrSharedObject<Task>& task)
{
    std::lock_guard lock(m_queueLock);
    if (m_stopped.load())
        return false;
    if (m_kept) {
        task = std::move(m_kept);
        m_kept = dvrSharedObject<Task>();
        return true;
    }
    return popHighest(task);
}

void TaskScheduler::workerIdle()
{
    {
        std::lock_guard lock(m_idleLock);
        m_idleSeen = true;
    }
    m_idleCondition.notify_one();
}

void TaskScheduler::onDestroy()
{
    m_ending.store(true);
    workerIdle();
}

bool TaskScheduler::keepNextTask(std::int64_t& deadline)
{
    std::lock_guard lock(m_queueLock);
    if (!m_kept) {
        if (!popHighest(m_kept))
            return false;
        m_keptDeadline = clockMillis() + g_growAfter;
    }
    deadline = m_keptDeadline;
    return true;
}

void TaskScheduler::waitForIdleWorker(std::int64_t deadline)
{
    std::int64_t const left = std::clamp<std::int64_t>(deadline - clockMillis() + 1, 0, 100);
    std::unique_lock lock(m_idleLock);
    m_idleCondition.wait_for(lock, std::chrono::milliseconds(left), [this] { return m_idleSeen; });
    m_idleSeen = false;
}

void TaskScheduler::growPool()
{
    auto* worker = new TaskWorkerThread(this);
    m_workers.push_back(worker);
    std::fprintf(stderr, "Num of workers: %zu\n", m_workers.size());
    // A new worker tells nobody when it first waits: look at it until it does (a moment, once per
    // growth). It is not handed a task before, as its thread would then clear the busy mark of a
    // worker with a task in its slot.
    auto const patience = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (worker->isBusy() && std::chrono::steady_clock::now() < patience)
        std::this_thread::yield();
    std::lock_guard lock(m_queueLock);
    m_keptDeadline = clockMillis() + g_growAfter;
}

void TaskScheduler::action()
{
    // Repeated tasks are looked at once per pass; a wake-up during the pass brings the next one.
    RepetitionTimes const times = queueDueRepeatedTasks();

    while (!TestDestroy() && !m_ending.load() && !m_stopped.load()) {
        std::int64_t deadline = 0;
        {
            std::lock_guard lock(m_workersLock);
            if (m_stopped.load())
                break; // stop has ended or is ending the pool: hand nothing over, add no worker
            auto const idle = std::find_if(m_workers.begin(), m_workers.end(),
                                           [](TaskWorkerThread* worker) { return !worker->isBusy(); });
            if (idle != m_workers.end()) {
                dvrSharedObject<Task> task;
                if (!takeTaskForWorker(task))
                    break;
                (*idle)->runTask(task);
                continue;
            }
            if (!keepNextTask(deadline))
                break;
            if (clockMillis() > deadline) {
                growPool();
                continue;
            }
        }
        waitForIdleWorker(deadline);
    }
    setSleepTimeout(times.sleepTimeout());
}

} // namespace dvr
