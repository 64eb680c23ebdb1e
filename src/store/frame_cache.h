// dvrFrameCache: the published run of the newest index entries; dvrFrameCacheReader follows it.
#pragma once

#include "runtime/shared_object.h"
#include "store/data_index.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// The index entries of one contiguous run of sequence numbers (one per indexed frame, counted from 0
// since the store was made, without gaps), in a fixed-capacity array. Frames reach the page files
// well before their rows reach the index database; playback and remote observers see them here in
// the meantime. A cache never drops or overwrites an entry: when it is full, or when the inserter has
// committed a batch, its owner retires it (setVolatile(false)) and publishes a replacement, which
// readers move on to.
//
// Invariant: lowerBound <= upperBound <= lowerBound + capacity; the entries of [lowerBound,
// upperBound) are filled and never change afterwards.
//
// Threads: one owner thread pushes; readers on any thread read the upper bound (under the lock) and
// then the entries below it without a lock. Published as dvrSharedObject<dvrFrameCache const>.
class dvrFrameCache {
public:
    // The capacity the owners start with and grow by.
    static constexpr std::uint32_t CapacityStep = 1000;

    // An empty, volatile cache starting at sequence number start.
    dvrFrameCache(std::uint64_t start, std::uint32_t capacity);
    // A volatile copy of other with a new capacity, which must hold other's entries (a smaller one
    // copies only the first capacity of them).
    dvrFrameCache(dvrFrameCache const& other, std::uint32_t capacity);
    // A volatile cache from start on, taking over other's entries at and after start. A start below
    // other's lower bound is raised to it.
    dvrFrameCache(std::uint64_t start, dvrFrameCache const& other, std::uint32_t capacity);
    dvrFrameCache& operator=(dvrFrameCache const&) = delete;

    // Appends an entry at the upper bound; false, changing nothing, when the cache is full.
    bool push(dvrDataIndex const& entry);

    // The entry of a sequence number in [getLowerBound(), getUpperBound()), which the caller checks.
    dvrDataIndex const& operator[](std::uint64_t sequence) const { return m_entries[sequence - m_lowerBound]; }

    std::uint64_t getLowerBound() const { return m_lowerBound; }
    std::uint64_t getUpperBound() const;
    std::uint32_t getCapacity() const { return m_capacity; }
    bool isVolatile() const { return m_volatile.load(); }
    bool isEmpty() const { return getUpperBound() <= m_lowerBound; }
    // The owner clears it when it retires the cache.
    void setVolatile(bool isVolatile) const { m_volatile.store(isVolatile); }

private:
    std::uint32_t const m_capacity;
    std::unique_ptr<dvrDataIndex[]> const m_entries;
    mutable std::atomic<bool> m_volatile = true;
    std::uint64_t const m_lowerBound;
    mutable std::mutex m_mutex;
    std::uint64_t m_upperBound; // guarded by m_mutex
};

// Receives the entries a reader delivers.
class dvrFrameProcessor {
public:
    virtual ~dvrFrameProcessor() = default;
    // One entry, cache[sequence]. True asks the reader to stop: the entry is then not consumed and is
    // offered again by the next flush.
    virtual bool push(dvrFrameCache const& cache, std::uint64_t const& sequence) = 0;
};

// Where a reader finds the current cache of a record source: the local store's published cache, or
// the cache a protocol client keeps of a remote recorder; an empty handle when the source has none
// (no store, no right to recordings, no link). Called on the reader's thread.
//
// The local store's is dvrFileSystem::getFrameCache; dvrRecordSource::getFrameCache gives the one
// of any record source.
using dvrFrameCacheSource = std::function<dvrSharedObject<dvrFrameCache const>()>;

// Follows the current cache of one source and offers every new entry, in sequence order and each
// once, to a processor. It moves on from a retired cache into its replacement when the two overlap
// or touch, and detaches when entries were lost in between; its user then reloads the missing range
// from the index database and calls reattach.
//
// One thread at a time uses a reader; the cache it follows may be retired and replaced meanwhile.
class dvrFrameCacheReader {
public:
    // Takes the source's current cache (possibly none) and starts at position 0, which the first flush
    // raises to the cache's lower bound.
    explicit dvrFrameCacheReader(dvrFrameCacheSource source);

    // True without a cache, or when the followed cache is retired and the source's current cache
    // (none counts) begins beyond its upper bound.
    bool isDetached() const;
    // When detached, follows the source's current cache from its lower bound (position 0 without
    // one). Returns whether it was detached.
    bool reattach();
    // Delivers entries from the position on until the processor asks to stop or everything is
    // delivered, following replacements of a retired cache; on a gap it detaches.
    void flush(dvrFrameProcessor& processor);

    std::uint64_t getPosition() const { return m_position; }

private:
    dvrFrameCacheSource m_source;
    dvrSharedObject<dvrFrameCache const> m_cache;
    std::uint64_t m_position = 0; // sequence number of the next entry to deliver
};
