// The frame-index cache and its reader.
#include "store/frame_cache.h"

#include <algorithm>

// Keeps recent index entries in memory under ever-rising sequence numbers and delivers them in
// order to a processor. A cache covers the half-open range from its lower to its upper bound, and
// an entry's slot is its sequence minus the lower bound. Push fills it until capacity; a
// replacement is built by copying the tail of an older cache. The reader drains its cache through
// flush, moves to the source's current one once its own is retired, and after a gap stays detached
// until reattach is called.
dvrFrameCache::dvrFrameCache(std::uint64_t start, std::uint32_t capacity)
    : m_capacity(capacity), m_entries(new dvrDataIndex[capacity]), m_lowerBound(start), m_upperBound(start)
{
}

dvrFrameCache::dvrFrameCache(dvrFrameCache const& other, std::uint32_t capacity)
    : dvrFrameCache(other.m_lowerBound, other, capacity)
{
}

dvrFrameCache::dvrFrameCache(std::uint64_t start, dvrFrameCache const& other, std::uint32_t capacity)
    : m_capacity(capacity), m_entries(new dvrDataIndex[capacity]),
      m_lowerBound(std::max(start, other.m_lowerBound)), m_upperBound(m_lowerBound)
{
    std::uint64_t const otherUpper = other.getUpperBound();
    // The inner max leaves the range empty when start lies past the other cache's end; the outer
    // min cuts what does not fit. With start 150, a source covering 100 to 180 and capacity 20,
    // sequences 150 to 169 are copied and 170 to 179 are left out.
    std::uint64_t const upper = std::min(std::max(otherUpper, m_lowerBound), m_lowerBound + capacity);
    for (std::uint64_t sequence = m_lowerBound; sequence < upper; ++sequence)
        m_entries[sequence - m_lowerBound] = other[sequence];
    m_upperBound = upper;
}

bool dvrFrameCache::push(dvrDataIndex const& entry)
{
    std::lock_guard lock(m_mutex);
    if (m_upperBound >= m_lowerBound + m_capacity)
        return false;
    m_entries[m_upperBound - m_lowerBound] = entry;
    ++m_upperBound;
    return true;
}

std::uint64_t dvrFrameCache::getUpperBound() const
{
    std::lock_guard lock(m_mutex);
    return m_upperBound;
}

dvrFrameCacheReader::dvrFrameCacheReader(dvrFrameCacheSource source)
    : m_source(std::move(source)), m_cache(m_source ? m_source() : dvrSharedObject<dvrFrameCache const>())
{
}

bool dvrFrameCacheReader::isDetached() const
{
    dvrSharedObject<dvrFrameCache const> const cache = m_cache;
    if (!cache.isValid())
        return true;
    if (cache->isVolatile())
        return false;
    dvrSharedObject<dvrFrameCache const> const current = m_source ? m_source() : dvrSharedObject<dvrFrameCache const>();
    if (!current.isValid())
        return true;
    // Bounds that touch are no gap: if the old cache ends at 200, a current one starting at 200
    // continues it, while one starting at 201 has lost entry 200.
    return current->getLowerBound() > cache->getUpperBound();
}

bool dvrFrameCacheReader::reattach()
{
    bool const detached = isDetached();
    if (detached) {
        m_cache = m_source ? m_source() : dvrSharedObject<dvrFrameCache const>();
        m_position = m_cache.isValid() ? m_cache->getLowerBound() : 0;
    }
    return detached;
}

void dvrFrameCacheReader::flush(dvrFrameProcessor& processor)
{
    while (m_cache.isValid()) {
        dvrFrameCache const& cache = *m_cache;
        m_position = std::max(m_position, cache.getLowerBound());
        std::uint64_t upper = cache.getUpperBound();
        while (true) {
            for (; m_position < upper; ++m_position) {
                // A true result stops before the position advances, so the next flush offers the
                // same entry again.
                if (processor.push(cache, m_position))
                    return;
            }
            if (cache.isVolatile())
                return; // newer entries will come into this cache
            // Entries pushed before the cache was retired are delivered too.
            std::uint64_t const again = cache.getUpperBound();
            if (again <= m_position)
                break;
            upper = again;
        }
        // Retired and wholly delivered: move on to its replacement.
        dvrSharedObject<dvrFrameCache const> const current =
            m_source ? m_source() : dvrSharedObject<dvrFrameCache const>();
        // The source has no replacement yet; the position is kept for a later flush.
        if (current == m_cache)
            return;
        m_cache = current;
        if (!m_cache.isValid()) {
            m_position = 0;
            return;
        }
        if (m_position < m_cache->getLowerBound()) {
            // Entries were lost in between: detach, so that the user falls back to the database.
            m_cache = dvrSharedObject<dvrFrameCache const>();
            m_position = 0;
            return;
        }
    }
}
