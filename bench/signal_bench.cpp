// Timing of signal emission beside a plain function call and a std::function call.
//
// Usage: bench_signal   prints nanoseconds per call for a direct call of a function that is not
// inlined, for a call through std::function, and for emitting a signal to 1 and to 10 member slots,
// all measured in the same run, with each figure's ratio to the direct call.
#include "runtime/signal.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Keeps the optimiser from dropping work whose result is otherwise unused.
volatile long long sink = 0;

__attribute__((noinline)) void receive(int value)
{
    sink = sink + value;
}

struct Receiver {
    void onValue(int value) { receive(value); }
    dvr::MemberSlot<Receiver, int> slot{this, &Receiver::onValue};
};

// The best of three rounds, so that no variant gains from running later on warm caches.
template <typename Work> double nanosecondsPerCall(std::size_t calls, Work&& work)
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        auto const start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < calls; ++i)
            work(static_cast<int>(i & 0xff));
        auto const elapsed = std::chrono::steady_clock::now() - start;
        double const perCall = std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls);
        if (round == 0 || perCall < best)
            best = perCall;
    }
    return best;
}

void print(char const* what, double nanoseconds, double baseline)
{
    std::printf("%-30s %9.1f ns   x%.2f of a direct call\n", what, nanoseconds,
                baseline > 0 ? nanoseconds / baseline : 0.0);
}

} // namespace

int main()
{
    std::size_t const calls = 3'000'000;

    double const direct = nanosecondsPerCall(calls, [](int value) { receive(value); });

    std::function<void(int)> const function = &receive;
    double const throughFunction = nanosecondsPerCall(calls, [&](int value) { function(value); });

    std::vector<std::unique_ptr<Receiver>> receivers;
    for (int i = 0; i < 10; ++i)
        receivers.push_back(std::make_unique<Receiver>());

    dvr::Signal<int> toOne;
    toOne.connect(receivers[0]->slot);
    double const signalOne = nanosecondsPerCall(calls, [&](int value) { toOne.signal(value); });

    dvr::Signal<int> toTen;
    for (auto const& receiver : receivers)
        toTen.connect(receiver->slot);
    double const signalTen = nanosecondsPerCall(calls / 4, [&](int value) { toTen.signal(value); });

    print("direct call", direct, direct);
    print("std::function call", throughFunction, direct);
    print("signal to 1 slot", signalOne, direct);
    print("signal to 10 slots", signalTen, direct);
    print("signal to 10 slots, per slot", signalTen / 10, direct);

    toOne.disconnectAll(dvr::WaitMode::Wait);
    toTen.disconnectAll(dvr::WaitMode::Wait);
    return 0;
}
