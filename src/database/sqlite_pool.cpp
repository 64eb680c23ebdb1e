// The per-file pool of SQLite handles, the bound and life of its idle handles, and its two statistics.
#include "database/sqlite_pool.h"

#include "runtime/statistic.h"
#include "runtime/weak_shared_object.h"
#include "tools/abort_checker.h"

#include <sqlite3.h>
#include <wx/log.h>

#include <chrono>
#include <vector>

namespace {

constexpr std::chrono::milliseconds idleWaitStep{100};

dvr::Statistic s_openHandles(dvr::US("Open database handles"), dvr::UString(), 0);
dvr::Statistic s_poolSize(dvr::US("Database handle pool size"), dvr::UString(), 0);

std::mutex s_poolMutex;
std::map<std::string, dvrWeakSharedObject<dvrSqlitePropertyContainer>> s_pool; // guarded by s_poolMutex

// Takes out of the queue, for the caller to close, its handles idle since expiredBefore or earlier
// and the ones idle longest beyond keep. A handle a waiter has already counted on (see
// dvrSqliteHandleQueue) stays. Answers how many idle handles stay.
std::size_t takeSurplus(dvrSqliteHandleQueue& queue, std::size_t keep, dvrSteadyClock::time_point expiredBefore,
                        std::vector<sqlite3*>& closing)
{
    std::lock_guard handlesGuard(queue.m_handlesMutex);
    while (!queue.m_handles.empty()) {
        dvrSqliteIdleHandle const oldest = queue.m_handles.front();
        if (queue.m_handles.size() <= keep && oldest.since > expiredBefore)
            break;
        if (!queue.m_available.try_acquire())
            break;
        queue.m_handles.pop_front();
        --queue.m_openCount;
        closing.push_back(oldest.handle);
    }
    return queue.m_handles.size();
}

// Takes the surplus of every queue of the pool out for closing; answers the idle handles left.
// Under s_poolMutex.
long long takeSurplusOfAll(dvrSteadyClock::time_point now, std::vector<sqlite3*>& closing)
{
    long long total = 0;
    for (auto const& entry : s_pool) {
        dvrSharedObject<dvrSqlitePropertyContainer> const container = entry.second;
        if (!container)
            continue;
        std::lock_guard containerGuard(container->m_mutex);
        for (auto const& queue : container->m_queues)
            total += static_cast<long long>(takeSurplus(*queue.second, dvr::sqlite_pool::maxIdleHandles,
                                                        now - dvr::sqlite_pool::idleHandleLife, closing));
    }
    return total;
}

} // namespace

dvrSqliteHandleQueue::~dvrSqliteHandleQueue()
{
    for (dvrSqliteIdleHandle const& idle : m_handles)
        dvr::sqlite_pool::closeHandle(idle.handle);
}

namespace dvr::sqlite_pool {

dvrSharedObject<dvrSqlitePropertyContainer> containerFor(std::string const& path)
{
    std::lock_guard guard(s_poolMutex);
    dvrWeakSharedObject<dvrSqlitePropertyContainer>& entry = s_pool[path];
    dvrSharedObject<dvrSqlitePropertyContainer> container = entry;
    if (!container) {
        container = dvrSharedObject<dvrSqlitePropertyContainer>(new dvrSqlitePropertyContainer);
        entry = container;
    }
    return container;
}

dvrSharedObject<dvrSqliteHandleQueue> queueFor(dvrSqlitePropertyContainer& container,
                                               dvrSqliteProperties const& properties)
{
    std::lock_guard guard(container.m_mutex);
    dvrSharedObject<dvrSqliteHandleQueue>& queue = container.m_queues[properties];
    if (!queue)
        queue = dvrSharedObject<dvrSqliteHandleQueue>(new dvrSqliteHandleQueue);
    return queue;
}

Wait takeIdleHandle(dvrSqliteHandleQueue& queue, dvrAbortChecker* checker, sqlite3** handle)
{
    std::unique_lock waitGuard(queue.m_waitMutex);
    std::int32_t opened = 0;
    {
        std::lock_guard handlesGuard(queue.m_handlesMutex);
        opened = queue.m_openCount;
    }
    // A queue that never opened a handle has none that could come back: nothing to wait for.
    std::int32_t const limit = opened == 0 ? 0 : opened + 1;
    bool const idleAtOnce = queue.m_available.try_acquire();
    bool taken = idleAtOnce;
    for (std::int32_t attempt = 0; !taken && attempt < limit; ++attempt) {
        if (checker != nullptr && checker->checkForAbort())
            return Wait::Aborted;
        taken = queue.m_available.try_acquire_for(idleWaitStep);
    }
    waitGuard.unlock();
    if (!taken)
        return checker != nullptr && checker->checkForAbort() ? Wait::Aborted : Wait::OpenNew;
    {
        std::lock_guard handlesGuard(queue.m_handlesMutex);
        *handle = queue.m_handles.back().handle;
        queue.m_handles.pop_back();
    }
    s_poolSize -= 1;
    return Wait::Taken;
}

void handleOpened(dvrSqliteHandleQueue& queue)
{
    {
        std::lock_guard handlesGuard(queue.m_handlesMutex);
        ++queue.m_openCount;
    }
    s_openHandles += 1;
}

void giveBack(std::string const& path, dvrSharedObject<dvrSqlitePropertyContainer>& container,
              dvrSqliteProperties const& properties, sqlite3* handle)
{
    std::vector<sqlite3*> closing;
    {
        std::lock_guard guard(s_poolMutex);
        dvrSteadyClock::time_point const now = dvrSteadyClock::now();
        if (container && handle != nullptr) {
            dvrSharedObject<dvrSqliteHandleQueue> const queue = queueFor(*container, properties);
            {
                std::lock_guard handlesGuard(queue->m_handlesMutex);
                queue->m_handles.push_back({handle, now});
            }
            queue->m_available.release();
        }
        container = dvrSharedObject<dvrSqlitePropertyContainer>();
        auto const entry = s_pool.find(path);
        if (entry != s_pool.end() && !dvrSharedObject<dvrSqlitePropertyContainer>(entry->second))
            s_pool.erase(entry);
        s_poolSize = takeSurplusOfAll(now, closing);
    }
    // Closing may write (a checkpoint of the write-ahead log): outside the pool's lock.
    for (sqlite3* const surplus : closing)
        closeHandle(surplus);
}

void closeExpiredIdleHandles()
{
    std::vector<sqlite3*> closing;
    {
        std::lock_guard guard(s_poolMutex);
        s_poolSize = takeSurplusOfAll(dvrSteadyClock::now(), closing);
    }
    for (sqlite3* const expired : closing)
        closeHandle(expired);
}

void closeHandle(sqlite3* handle)
{
    if (sqlite3_close(handle) == SQLITE_OK) {
        s_openHandles -= 1;
        return;
    }
    wxLogError("[DB] Failed to close the database: %s", wxString::FromUTF8(sqlite3_errmsg(handle)));
    // FIXME: the handle is abandoned; SQLite frees it once its last statement is finalized.
    sqlite3_close_v2(handle);
}

long long openHandles()
{
    return s_openHandles.get();
}

long long idleHandles()
{
    return s_poolSize.get();
}

} // namespace dvr::sqlite_pool
