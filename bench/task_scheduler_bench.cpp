// Task throughput and dispatch latency of the task scheduler beside a minimal thread pool (mutex,
// condition variable and a deque of jobs) measured in the same run.
//
// Usage: bench_task_scheduler   prints, for both, the tasks run per second when many are pushed at
// once, and the median and 99th percentile of the time from a push to the start of the task when
// tasks are pushed one at a time to an idle pool. Runs in a few seconds.
#include "runtime/task.h"
#include "runtime/task_scheduler.h"

#include <wx/init.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int g_workers = 4;
constexpr int g_throughputTasks = 200'000;
constexpr int g_latencySamples = 2'000;

// The baseline: a fixed pool of threads taking jobs from one locked deque.
class MinimalPool {
public:
    explicit MinimalPool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~MinimalPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    MinimalPool(MinimalPool const&) = delete;
    MinimalPool& operator=(MinimalPool const&) = delete;

    void push(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Counts one run; the run that reaches the target opens the waiting side.
struct Countdown {
    std::atomic<int> left{0};
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false; // under mutex: the waiter returns only after the last arrival let go of it

    void arrive()
    {
        if (left.fetch_sub(1) == 1) {
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_all();
        }
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return finished; });
    }
};

class CountTask : public dvr::Task {
public:
    explicit CountTask(Countdown& countdown) : dvr::Task(0), m_countdown(countdown) {}
    void execute() override { m_countdown.arrive(); }

private:
    Countdown& m_countdown;
};

// Records when it started.
class StampTask : public dvr::Task {
public:
    StampTask(Clock::time_point& started, Countdown& countdown)
        : dvr::Task(0), m_started(started), m_countdown(countdown)
    {
    }
    void execute() override
    {
        m_started = Clock::now();
        m_countdown.arrive();
    }

private:
    Clock::time_point& m_started;
    Countdown& m_countdown;
};

double tasksPerSecond(Clock::duration elapsed)
{
    return g_throughputTasks / std::chrono::duration<double>(elapsed).count();
}

template <typename Push> double throughput(Push&& push)
{
    Countdown countdown;
    countdown.left = g_throughputTasks;
    auto const start = Clock::now();
    for (int i = 0; i < g_throughputTasks; ++i)
        push(countdown);
    countdown.wait();
    return tasksPerSecond(Clock::now() - start);
}

struct Latency {
    double medianUs = 0;
    double p99Us = 0;
};

// Pushes one task at a time and waits for it, so every push meets an idle pool.
template <typename Push> Latency latency(Push&& push)
{
    std::vector<double> samples;
    samples.reserve(g_latencySamples);
    for (int i = 0; i < g_latencySamples; ++i) {
        Countdown countdown;
        countdown.left = 1;
        Clock::time_point started;
        auto const pushed = Clock::now();
        push(started, countdown);
        countdown.wait();
        samples.push_back(std::chrono::duration<double, std::micro>(started - pushed).count());
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

void print(char const* name, double perSecond, Latency const& lat)
{
    std::printf("%-22s %12.0f tasks/s   latency median %8.1f us   p99 %8.1f us\n", name, perSecond, lat.medianUs,
                lat.p99Us);
}

} // namespace

int main()
{
    wxInitializer framework;
    if (!framework.IsOk()) {
        std::fprintf(stderr, "cannot initialise the framework\n");
        return 2;
    }
    std::printf("%d workers, %d tasks for throughput, %d pushes for latency\n", g_workers, g_throughputTasks,
                g_latencySamples);

    auto* scheduler = new dvr::TaskScheduler(g_workers);
    double const schedulerRate = throughput([&](Countdown& c) { scheduler->pushTask(new CountTask(c)); });
    Latency const schedulerLatency =
        latency([&](Clock::time_point& started, Countdown& c) { scheduler->pushTask(new StampTask(started, c)); });
    scheduler->destroy();

    double poolRate = 0;
    Latency poolLatency;
    {
        MinimalPool pool(g_workers);
        poolRate = throughput([&](Countdown& c) { pool.push([&c] { c.arrive(); }); });
        poolLatency = latency([&](Clock::time_point& started, Countdown& c) {
            pool.push([&started, &c] {
                started = Clock::now();
                c.arrive();
            });
        });
    }

    print("dvr::TaskScheduler", schedulerRate, schedulerLatency);
    print("minimal thread pool", poolRate, poolLatency);
    std::printf("throughput ratio x%.2f, median latency ratio x%.2f\n", poolRate > 0 ? schedulerRate / poolRate : 0.0,
                poolLatency.medianUs > 0 ? schedulerLatency.medianUs / poolLatency.medianUs : 0.0);
    return 0;
}
