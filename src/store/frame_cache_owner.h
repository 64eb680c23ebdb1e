// dvrFrameCacheOwner: the recording store's side of its frame-index cache: appending the entries of
// written frames and publishing the cache anew when it is full or a batch of rows was committed.
#pragma once

#include "runtime/shared_object.h"
#include "store/frame_cache.h"

#include <cstdint>
#include <mutex>

// Keeps the published cache of a store and, while the inserter runs a cycle, the next cache: the one
// that begins where the published cache stood when the cycle took its frames. Entries go into both.
// When the cycle has committed (or failed: its frames are not retried), the published cache is
// retired and the next one published, so the published cache holds the entries whose rows a later
// cycle commits, besides those of the cycle running. A full cache is replaced by a copy 1000 entries
// larger; readers move on to it.
//
// The writer thread pushes, the inserter begins and ends cycles, readers on any thread take the
// current cache. Lock order: the inserter's queue mutex before this owner's lock.
class dvrFrameCacheOwner {
public:
    dvrFrameCacheOwner();

    // The published cache; never empty.
    dvrSharedObject<dvrFrameCache const> current() const;
    // Appends an entry with the next sequence number.
    void push(dvrDataIndex const& entry);
    // Starts the next cache at the published one's upper bound, with its capacity.
    void beginCycle();
    // Retires the published cache and publishes the next one; nothing without a cycle begun.
    void endCycle();
    // Drops the next cache of a cycle whose rows were not committed: the published one keeps the
    // entries until a later cycle commits them.
    void abandonCycle();

private:
    mutable std::mutex m_lock;
    dvrSharedObject<dvrFrameCache> m_current; // guarded by m_lock
    dvrSharedObject<dvrFrameCache> m_next;    // guarded by m_lock; empty outside a cycle
};
