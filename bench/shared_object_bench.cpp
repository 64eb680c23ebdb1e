// Timing of shared-object handle copies beside std::shared_ptr copies, on one thread and on four
// threads copying from one source at once.
//
// Usage: bench_shared_object   prints, per case, nanoseconds per copy (copied and dropped again)
// for the handle types and for std::shared_ptr measured in the same run, and their ratio.
#include "runtime/shared_object.h"

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Payload {
    int value = 1;
};

// Keeps the optimiser from dropping work whose result is otherwise unused.
std::atomic<long> sink{0};

// Runs copies(i) on `threads` threads at once, each `calls` times, three rounds; answers the best
// round's wall time divided by the calls of one thread (the cost a single caller sees).
template <typename Copy> double nanosecondsPerCopy(int threads, long calls, Copy copy)
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        std::barrier start(threads + 1);
        std::barrier end(threads + 1);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                long local = 0;
                start.arrive_and_wait();
                for (long i = 0; i < calls; ++i)
                    local += copy();
                end.arrive_and_wait();
                sink += local;
            });
        }
        start.arrive_and_wait();
        auto const begin = std::chrono::steady_clock::now();
        end.arrive_and_wait();
        auto const elapsed = std::chrono::steady_clock::now() - begin;
        for (auto& worker : workers)
            worker.join();
        double const perCall = std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls);
        if (round == 0 || perCall < best)
            best = perCall;
    }
    return best;
}

void print(char const* operation, double measured, double baseline)
{
    std::printf("%-34s %8.1f ns   std::shared_ptr copy %8.1f ns   x%.2f\n", operation, measured, baseline,
                baseline > 0 ? measured / baseline : 0.0);
}

} // namespace

int main()
{
    long const calls = 1'000'000;
    dvrSharedObject<Payload> const handle(new Payload);
    dvrSharedObjectPointer<Payload> const pointer = handle.getPointer();
    auto const shared = std::make_shared<Payload>();

    for (int threads : {1, 4}) {
        long const perThread = threads == 1 ? calls : calls / 4;
        double const baseline = nanosecondsPerCopy(threads, perThread, [&] {
            std::shared_ptr<Payload> const copy(shared);
            return long(copy->value);
        });
        double const pointerCopy = nanosecondsPerCopy(threads, perThread, [&] {
            dvrSharedObjectPointer<Payload> const copy(pointer);
            return long(copy.get()->value);
        });
        double const handleCopy = nanosecondsPerCopy(threads, perThread, [&] {
            dvrSharedObject<Payload> const copy(handle);
            return long(copy->value);
        });
        std::printf("%d thread%s:\n", threads, threads == 1 ? "" : "s contending");
        print("  dvrSharedObjectPointer copy", pointerCopy, baseline);
        print("  dvrSharedObject copy", handleCopy, baseline);
    }
    return sink == 0 ? 1 : 0;
}
