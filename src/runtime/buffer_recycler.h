// dvrBufferRecycler: the pool of raw memory blocks that frames and pictures take and give back by
// exact size, so that the sizes that repeat all the time are served without the allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

// A thread-safe pool of memory blocks handed out and taken back by exact size. Every block starts on a
// 16-byte boundary and has 32 usable bytes past the size asked for. A block is never split or handed
// out for another size: the common case is one map lookup and one queue pop.
//
// Sizes nobody has taken or returned for a whole flush period go back to the system: every
// allocBuffer and freeBuffer runs a flush, which does its work at most once per two seconds of the
// wall clock (dvrTime::now, replaceable in tests) and frees the pooled blocks of every size whose last
// use is older than the previous flush. So a size left alone loses its pooled blocks at the second
// flush after its last use.
//
// Owned by whoever makes it, often shared through a dvrSharedObject<dvrBufferRecycler>. Any thread may
// call any member. Blocks still in use when the recycler is destroyed are no longer tracked: their
// owners must not give them back afterwards. Sizes are in bytes, times in seconds since 1970.
class dvrBufferRecycler {
public:
    // Where blocks come from and go back to. The default is the system allocator; tests put in one
    // that counts or fails. Called with the recycler's lock held, from any thread.
    class SystemMemory {
    public:
        virtual ~SystemMemory() = default;
        // A block of bytes starting on a 16-byte boundary, or null when there is no memory.
        virtual void* allocate(std::size_t bytes) = 0;
        virtual void release(void* block) = 0;
    };

    // With no memory given the system allocator is used (so a recycler may live in a static object);
    // a given one must outlive the recycler.
    explicit dvrBufferRecycler(SystemMemory* memory = nullptr);
    ~dvrBufferRecycler();
    dvrBufferRecycler(dvrBufferRecycler const&) = delete;
    dvrBufferRecycler& operator=(dvrBufferRecycler const&) = delete;

    // A block of size bytes plus 32 spare ones: the longest-waiting pooled block of exactly this size,
    // else a new one. Its content is whatever was there. Raises std::bad_alloc when the system has no
    // memory; the pool is unchanged then.
    void* allocBuffer(unsigned int size);

    // Gives a block back to the pool, to be handed out again for the same size. size must be the one
    // the block was allocated with. A null block is ignored.
    void freeBuffer(void* block, unsigned int size);

    // The number of blocks waiting in the pool, all sizes together.
    std::size_t getFreeBufCount() const;

    // Gives stale blocks back to the system as the flush after every allocation and return does;
    // force gives back every pooled block at once. Blocks in use are not touched.
    void flushBuffers(bool force);

private:
    struct Entry {
        std::int64_t lastUse = 0;
        std::deque<void*> blocks; // oldest return first
    };

    void flushLocked(bool force);
    void* allocateBlock(std::size_t bytes);
    void releaseBlock(void* block);

    mutable std::mutex m_lock;
    std::map<unsigned int, Entry> m_pool;
    // Sizes of all blocks this recycler took from the system and has not given back, in use or
    // pooled. 64 bits: many large blocks together may pass 4 GiB.
    std::uint64_t m_totalBufSize = 0;
    std::int64_t m_lastFlush = 0;
    SystemMemory* m_memory = nullptr; // null: the system allocator
};
