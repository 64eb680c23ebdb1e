// The counts of a shared object's counter block.
#include "runtime/shared_object_pointer.h"

// Both counts change under one mutex hold, so exactly one of several concurrent releases learns
// that it must free the block.
bool dvrSharedObjectCounter::acquire(bool isStrong, bool keepExpired)
{
    std::lock_guard guard(mutex);
    if (strong > 0) {
        ++(isStrong ? strong : weak);
        return true;
    }
    if (keepExpired && !isStrong)
        ++weak;
    return false;
}

void dvrSharedObjectCounter::add(bool isStrong)
{
    std::lock_guard guard(mutex);
    ++(isStrong ? strong : weak);
}

bool dvrSharedObjectCounter::dropStrong(bool& freeBlock)
{
    std::lock_guard guard(mutex);
    --strong;
    if (strong > 0)
        return false;
    // With one strong and one weak count, weak is still 1 here, so the block stays until dropWeak
    // reaches zero.
    freeBlock = weak == 0;
    return true;
}

bool dvrSharedObjectCounter::dropWeak()
{
    std::lock_guard guard(mutex);
    --weak;
    return weak == 0 && strong == 0;
}

std::int32_t dvrSharedObjectCounter::strongCount()
{
    std::lock_guard guard(mutex);
    return strong;
}
