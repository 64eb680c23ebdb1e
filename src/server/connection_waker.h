// dvrConnectionWaker: how a recorder protocol connection's loop sleeps and what wakes it.
#pragma once

#include "runtime/signal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

// The wake-up mark of one connection's loop, owned by the connection (dvrServerThread). Any thread
// wakes it: the receiver (a new or deleted request), the sender (a response written), scheduler
// workers (a run ended) and the frame signals of the cameras that live requests watch. Only the
// connection thread sleeps on it. wakeLock guards the mark; nothing is taken under it.
class dvrConnectionWaker {
public:
    // Sets the mark and wakes the sleeping loop. Any thread.
    void wakeUp();
    // Wakes the loop at every emission of the signal, until stopWatching; watching a signal twice
    // wakes once.
    void watch(dvr::Signal<>& signal);
    // Disconnects every watched signal, waiting for emissions in progress.
    void stopWatching();
    // Sleeps until the mark is set, quit is set or waitMs pass; with no time, does not sleep. Clears
    // the mark in every case. Connection thread.
    void wait(std::optional<std::int64_t> waitMs, std::atomic<bool> const& quit);

private:
    std::mutex wakeLock;
    std::condition_variable wakeCondition;
    bool wakePending = false; // guarded by wakeLock
    dvr::MemberSlot<dvrConnectionWaker> frameSlot{this, &dvrConnectionWaker::wakeUp};
};
