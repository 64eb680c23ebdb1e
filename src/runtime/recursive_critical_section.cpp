// The plain re-entrant exclusive lock.
#include "runtime/recursive_critical_section.h"

#include <wx/thread.h>

// Takes the mutex only on a thread's outermost Enter and counts nested entries in m_depth, so that
// the Leave which brings the count back to 0 unlocks it.
dvrRecursiveCriticalSection::dvrRecursiveCriticalSection() : m_mutex(std::make_unique<wxMutex>(wxMUTEX_RECURSIVE))
{
}

dvrRecursiveCriticalSection::~dvrRecursiveCriticalSection() = default;

void dvrRecursiveCriticalSection::Enter()
{
    auto const self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) != self || m_depth.load(std::memory_order_relaxed) == 0) {
        m_mutex->Lock();
        m_owner.store(self, std::memory_order_relaxed);
    }
    m_depth.fetch_add(1, std::memory_order_relaxed);
}

void dvrRecursiveCriticalSection::Leave()
{
    if (m_depth.load(std::memory_order_relaxed) == 0)
        return;
    if (m_depth.fetch_sub(1, std::memory_order_relaxed) == 1) {
        // Cleared before Unlock, because a store made afterwards could overwrite the identity the
        // next holder has just written.
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex->Unlock();
    }
}
