// The read/write lock and its scope lockers.
#include "runtime/mutex.h"

#include <wx/debug.h>
#include <wx/thread.h>

#include <algorithm>

dvrMutex::dvrMutex(bool reentrant) : m_reentrant(reentrant), m_writerWakeUp(std::make_unique<wxSemaphore>(0, 1))
{
}

dvrMutex::~dvrMutex() = default;

dvrMutex::ThreadLevels::iterator dvrMutex::findThisThread() const
{
    std::thread::id const self = std::this_thread::get_id();
    return std::find_if(m_threadTable.begin(), m_threadTable.end(),
                        [&](std::pair<std::thread::id, unsigned> const& entry) { return entry.first == self; });
}

bool dvrMutex::lock(bool tryOnly, bool ro)
{
    if (m_reentrant) {
        bool held = false;
        {
            std::lock_guard table(m_threadTableLock);
            auto const entry = findThisThread();
            if (entry != m_threadTable.end() && entry->second != 0) {
                ++entry->second;
                held = true;
            }
        }
        if (held) {
            // A further level of a hold this thread already has: it never waits behind a queued
            // writer. A write level inside a read hold is counted, but the mutex stays shared.
            if (!ro) {
                std::lock_guard state(m_stateLock);
                wxASSERT_MSG(m_status == DVR_MUTEX_WRITE, "ro || m_status == DVR_MUTEX_WRITE");
            }
            return true;
        }
    }

    if (tryOnly) {
        if (!m_entryLock.try_lock())
            return false;
    } else {
        m_entryLock.lock();
    }

    std::unique_lock state(m_stateLock);
    wxASSERT_MSG(m_status != DVR_MUTEX_WRITE, "m_status != DVR_MUTEX_WRITE");
    if (!ro) {
        // The entry lock keeps later arrivals out; wait for the readers inside to leave.
        while (m_status != DVR_MUTEX_UNLOCKED) {
            if (tryOnly) {
                state.unlock();
                m_entryLock.unlock();
                return false;
            }
            m_writerWaiting = true;
            state.unlock();
            m_writerWakeUp->Wait();
            state.lock();
            m_writerWaiting = false;
        }
    }
    ++m_holderCount;
    if (ro) {
        m_status = DVR_MUTEX_READ;
        state.unlock();
        m_entryLock.unlock();
    } else {
        m_status = DVR_MUTEX_WRITE; // the entry lock stays held until the writer leaves
        state.unlock();
    }

    if (m_reentrant) {
        std::lock_guard table(m_threadTableLock);
        auto const entry = findThisThread();
        if (entry != m_threadTable.end())
            ++entry->second;
        else
            m_threadTable.emplace_back(std::this_thread::get_id(), 1);
    }
    return true;
}

void dvrMutex::unlock()
{
    if (m_reentrant) {
        std::lock_guard table(m_threadTableLock);
        auto const entry = findThisThread();
        if (entry == m_threadTable.end() || entry->second == 0) {
            wxFAIL_MSG("unlock of a dvrMutex that this thread does not hold");
            return;
        }
        if (--entry->second != 0)
            return;
        m_threadTable.erase(entry);
    }

    std::lock_guard state(m_stateLock);
    if (m_holderCount == 0) {
        wxFAIL_MSG("unlock of a dvrMutex that nobody holds");
        return;
    }
    if (--m_holderCount != 0)
        return;
    int const previous = m_status;
    m_status = DVR_MUTEX_UNLOCKED;
    if (previous == DVR_MUTEX_WRITE)
        m_entryLock.unlock();
    // A post while the semaphore already stands at its maximum changes nothing, and the waiting
    // writer re-checks the status after every wake-up. The flag is set under the state lock before
    // the writer sleeps, so no wake-up is lost.
    if (m_writerWaiting)
        m_writerWakeUp->Post();
}

bool dvrMutex::changeToReadOnly()
{
    std::lock_guard state(m_stateLock);
    if (m_status != DVR_MUTEX_WRITE)
        return false;
    m_status = DVR_MUTEX_READ;
    m_entryLock.unlock();
    return true;
}

int dvrMutex::thisThreadLockStatus() const
{
    if (!m_reentrant)
        return DVR_MUTEX_UNLOCKED;
    {
        std::lock_guard table(m_threadTableLock);
        auto const entry = findThisThread();
        if (entry == m_threadTable.end() || entry->second == 0)
            return DVR_MUTEX_UNLOCKED;
    }
    std::lock_guard state(m_stateLock);
    return m_status;
}

dvrMutexLocker::dvrMutexLocker(dvrMutex& mutex, bool* result, bool ro) : m_mutex(&mutex)
{
    m_status = mutex.lock(result != nullptr, ro);
    if (result != nullptr)
        *result = m_status;
    else
        wxASSERT_MSG(m_status, "m_status");
}

dvrMutexLocker::~dvrMutexLocker()
{
    if (m_status)
        m_mutex->unlock();
}

bool dvrMutexLocker::lock(dvrMutex& mutex, bool tryOnly, bool ro)
{
    wxASSERT_MSG(!m_mutex && !m_status, "!m_mutex && !m_status");
    if (m_status)
        m_mutex->unlock(); // a level left held here could never be released
    m_mutex = &mutex;
    m_status = mutex.lock(tryOnly, ro);
    return m_status;
}

void dvrMutexLocker::unlock()
{
    if (m_status)
        m_mutex->unlock();
    m_status = false;
    m_mutex = nullptr;
}
