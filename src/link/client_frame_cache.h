// dvrClientFrameCache: a recorder link's copy of the remote recorder's newest frame-index entries,
// which playback reads instead of asking the remote index database, and who needs it fed.
#pragma once

#include "runtime/shared_object.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>

class dvrFrameCache;

// Owned by one client device (dvrDevice_client) and living as long as it.
//
// The current cache receives the entries the link hears of; readers get it through the published
// handle and keep the cache they hold alive. A reset retires the current cache (readers holding it
// find it no longer volatile, i.e. replaced) and publishes a new empty one starting at sequence 0.
//
// Requesters are opaque addresses (playback buffer fillers register themselves); the link keeps the
// remote feed open while at least one is registered and the use flag is set. Requesters stay
// registered across lost and re-opened links.
//
// Threads: all operations from any thread. The cache mutex serialises resets with the feed that
// fills the current cache; readers never take it. The requester set has a mutex of its own; its size
// is also kept in an atomic, so the client thread reads it each pass without a lock.
class dvrClientFrameCache {
public:
    // Entries a new cache has room for.
    static constexpr unsigned Capacity = 1000;

    // Starts with an empty published cache, no requesters and the use flag cleared.
    dvrClientFrameCache();
    ~dvrClientFrameCache();
    dvrClientFrameCache(dvrClientFrameCache const&) = delete;
    dvrClientFrameCache& operator=(dvrClientFrameCache const&) = delete;

    // Registers (require true) or unregisters a requester; registering twice or unregistering an
    // absent one changes nothing.
    void require(bool require, void const* requester);
    // The number of registered requesters, read without a lock (a momentary count).
    std::size_t requesters() const { return m_requesterCount.load(); }

    // Whether the link feeds the cache; sampled from the device's settings when the link opens.
    void setUsed(bool used) { m_used.store(used); }
    bool isUsed() const { return m_used.load(); }

    // Retires the current cache and publishes a new empty one.
    void reset();
    // A copy of the published handle: the cache current now, which a later reset may replace.
    dvrSharedObject<dvrFrameCache const> published() const;

    // The mutex the feed holds while it fills or replaces the current cache.
    std::mutex& cacheMutex() { return m_cacheMutex; }
    // The cache that receives new entries; use under cacheMutex().
    dvrSharedObject<dvrFrameCache> const& current() const { return m_current; }
    // Makes cache the current one and publishes it, retiring the previous one; under cacheMutex().
    void replace(dvrSharedObject<dvrFrameCache> cache);

private:
    std::mutex m_cacheMutex;
    dvrSharedObject<dvrFrameCache> m_current; // guarded by m_cacheMutex
    // Has a lock of its own: readers copy it without m_cacheMutex.
    dvrSharedObject<dvrFrameCache const> m_published;

    mutable std::mutex m_requesterMutex;
    std::set<void const*> m_requesters; // guarded by m_requesterMutex
    std::atomic<std::size_t> m_requesterCount{0};
    std::atomic<bool> m_used{false};
};
