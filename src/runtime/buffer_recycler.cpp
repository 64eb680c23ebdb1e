// The pool of frame and picture blocks reused by exact size.
#include "runtime/buffer_recycler.h"

#include "tools/time.h"

#include <wx/debug.h>

#include <cstdlib>
#include <new>

namespace {

// Bytes every block has past the size asked for: readers that work in wide steps (SIMD, bit readers)
// may touch a little beyond the end of the data.
constexpr std::size_t kRecyclerSpareBytes = 32;
constexpr std::size_t kRecyclerAlignment = 16;

std::int64_t recyclerNowSeconds()
{
    return dvrTime::now().secs();
}

} // namespace

dvrBufferRecycler::dvrBufferRecycler(SystemMemory* memory) : m_lastFlush(recyclerNowSeconds()), m_memory(memory)
{
}

dvrBufferRecycler::~dvrBufferRecycler()
{
    flushBuffers(true);
}

void* dvrBufferRecycler::allocBuffer(unsigned int size)
{
    std::lock_guard guard(m_lock);
    void* block = nullptr;
    auto const found = m_pool.find(size);
    if (found != m_pool.end() && !found->second.blocks.empty()) {
        block = found->second.blocks.front();
        found->second.blocks.pop_front();
        found->second.lastUse = recyclerNowSeconds();
    } else {
        // Counted in size_t so that the spare bytes cannot wrap a size near 4 GiB to a tiny block.
        block = allocateBlock(std::size_t{size} + kRecyclerSpareBytes);
        if (block == nullptr)
            throw std::bad_alloc();
        m_totalBufSize += size;
    }
    flushLocked(false);
    return block;
}

void dvrBufferRecycler::freeBuffer(void* block, unsigned int size)
{
    if (block == nullptr)
        return;
    std::lock_guard guard(m_lock);
    try {
        Entry& entry = m_pool[size];
        entry.blocks.push_back(block);
        entry.lastUse = recyclerNowSeconds();
    } catch (std::bad_alloc const&) {
        // No memory for the pool's own bookkeeping: the block goes straight back to the system
        // rather than being lost or letting the error escape into a destructor.
        releaseBlock(block);
        m_totalBufSize -= m_totalBufSize >= size ? size : m_totalBufSize;
    }
    flushLocked(false);
}

std::size_t dvrBufferRecycler::getFreeBufCount() const
{
    std::lock_guard guard(m_lock);
    std::size_t count = 0;
    for (auto const& [size, entry] : m_pool)
        count += entry.blocks.size();
    return count;
}

void dvrBufferRecycler::flushBuffers(bool force)
{
    std::lock_guard guard(m_lock);
    flushLocked(force);
}

void* dvrBufferRecycler::allocateBlock(std::size_t bytes)
{
    if (m_memory != nullptr)
        return m_memory->allocate(bytes);
    void* block = nullptr;
    if (posix_memalign(&block, kRecyclerAlignment, bytes) != 0)
        return nullptr;
    return block;
}

void dvrBufferRecycler::releaseBlock(void* block)
{
    if (m_memory != nullptr)
        m_memory->release(block);
    else
        std::free(block);
}

void dvrBufferRecycler::flushLocked(bool force)
{
    std::int64_t const now = recyclerNowSeconds();
    if (!force && now <= m_lastFlush + 1)
        return;
    for (auto i = m_pool.begin(); i != m_pool.end();) {
        Entry& entry = i->second;
        if (force || entry.lastUse < m_lastFlush) {
            for (void* block : entry.blocks) {
                releaseBlock(block);
                wxASSERT(m_totalBufSize >= i->first);
                m_totalBufSize -= m_totalBufSize >= i->first ? i->first : m_totalBufSize;
            }
            i = m_pool.erase(i);
        } else if (entry.blocks.empty()) {
            i = m_pool.erase(i);
        } else {
            ++i;
        }
    }
    m_lastFlush = now;
}
