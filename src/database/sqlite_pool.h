// The pool of opened SQLite handles, per database file and per kind of connection.
#pragma once

#include "database/db_sql.h"
#include "runtime/shared_object.h"
#include "tools/steady_clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <semaphore>
#include <string>

class dvrAbortChecker;
struct sqlite3;

// What handles of one file differ in: a handle is reused only by a connection with the same
// authorizer flag and purpose.
struct dvrSqliteProperties {
    bool m_authorizer = false;
    dvrDBPurpose m_purpose = dvrDBPurpose::Index;

    bool operator<(dvrSqliteProperties const& other) const
    {
        if (m_authorizer != other.m_authorizer)
            return !m_authorizer;
        return m_purpose < other.m_purpose;
    }
};

// A handle waiting in the pool, and since when (steady time).
struct dvrSqliteIdleHandle {
    sqlite3* handle = nullptr;
    dvrSteadyClock::time_point since;
};

// The idle handles of one file for one kind, the most recently given back at the end, where the
// next connection takes it, so that the handles a quieter load no longer needs age at the front.
// Destroying the queue closes them. m_waitMutex is held by the one connection waiting for an idle
// handle; m_available counts the idle handles, so a closing connection hands its handle to the waiter
// without polling; whoever takes a handle out of m_handles has first taken one count of m_available.
class dvrSqliteHandleQueue {
public:
    dvrSqliteHandleQueue() = default;
    ~dvrSqliteHandleQueue();
    dvrSqliteHandleQueue(dvrSqliteHandleQueue const&) = delete;
    dvrSqliteHandleQueue& operator=(dvrSqliteHandleQueue const&) = delete;

    std::deque<dvrSqliteIdleHandle> m_handles; // guarded by m_handlesMutex
    std::recursive_mutex m_waitMutex;
    std::counting_semaphore<> m_available{0};
    std::recursive_mutex m_handlesMutex;
    // Handles opened for this queue and not closed by the pool since (held or idle); guarded by
    // m_handlesMutex.
    std::int32_t m_openCount = 0;
};

// The pool entry of one file: its queues by kind. The connections holding a handle of the file hold
// the container; the pool itself holds it weakly, so it goes with the last of them.
class dvrSqlitePropertyContainer {
public:
    std::map<dvrSqliteProperties, dvrSharedObject<dvrSqliteHandleQueue>> m_queues; // guarded by m_mutex
    std::recursive_mutex m_mutex;
};

namespace dvr::sqlite_pool {

// The idle handles one file keeps for one kind of connection: a handle given back beyond them is
// closed, the one idle longest first. A load that once needed many connections of a file at once
// (pages opening their timelines together) leaves no more than these behind.
inline constexpr std::size_t maxIdleHandles = 4;
// How long a handle may stay idle before the pool closes it: at the next hand-back of any handle, or
// at the next closeExpiredIdleHandles.
inline constexpr std::chrono::seconds idleHandleLife{60};

// The container of the file (the path exactly as given: two spellings of a file make two pools),
// made when none lives.
dvrSharedObject<dvrSqlitePropertyContainer> containerFor(std::string const& path);

// The queue of the kind in the container, made when there is none.
dvrSharedObject<dvrSqliteHandleQueue> queueFor(dvrSqlitePropertyContainer& container,
                                               dvrSqliteProperties const& properties);

enum class Wait { Taken, OpenNew, Aborted };

// Waits for an idle handle of the queue: up to (handles opened so far + 1) x 100 ms while other
// connections hold all of them; at once when the queue never opened one (no handle can come back).
// Taken: *handle is the idle handle, ready for use. OpenNew: the caller opens a handle and counts it
// with handleOpened. Aborted: the checker asked to stop.
Wait takeIdleHandle(dvrSqliteHandleQueue& queue, dvrAbortChecker* checker, sqlite3** handle);

void handleOpened(dvrSqliteHandleQueue& queue);

// Gives a clean handle back to its queue in the container of path, lets go of the container (which
// closes its idle handles when it was the last holder), forgets a dead pool entry, closes the idle
// handles beyond maxIdleHandles of that queue and those of every queue idle for idleHandleLife or
// longer, and recounts the pool size. handle may be null: nothing is given back, the rest happens.
void giveBack(std::string const& path, dvrSharedObject<dvrSqlitePropertyContainer>& container,
              dvrSqliteProperties const& properties, sqlite3* handle);

// Closes the idle handles of every file and kind idle for idleHandleLife or longer, and recounts the
// pool size: for a caller that comes by regularly, so that idle handles close while no handle is
// given back. Any thread that holds none of the pool's locks.
void closeExpiredIdleHandles();

// Closes a handle for good; a failed close is logged and the handle still counts as open.
void closeHandle(sqlite3* handle);

long long openHandles();
long long idleHandles();

} // namespace dvr::sqlite_pool
