// The wake-up mark of a recorder protocol connection's loop.
#include "server/connection_waker.h"

#include <chrono>

// Pairs a mark with a condition variable, so a wake-up that arrives while the loop is busy still
// ends its next wait at once; several before that wait count as one.
void dvrConnectionWaker::wakeUp()
{
    {
        std::lock_guard lock(wakeLock);
        wakePending = true;
    }
    wakeCondition.notify_one();
}

void dvrConnectionWaker::watch(dvr::Signal<>& signal)
{
    signal.connect(frameSlot);
}

void dvrConnectionWaker::stopWatching()
{
    frameSlot.disconnectAll(dvr::WaitMode::Wait);
}

void dvrConnectionWaker::wait(std::optional<std::int64_t> waitMs, std::atomic<bool> const& quit)
{
    std::unique_lock lock(wakeLock);
    // Setting quit doesn't notify; a sleeping loop sees it early only with a wakeUp.
    if (waitMs)
        wakeCondition.wait_for(lock, std::chrono::milliseconds(*waitMs),
                               [this, &quit] { return wakePending || quit.load(); });
    wakePending = false;
}
