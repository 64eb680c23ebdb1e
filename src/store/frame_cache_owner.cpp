// The recording store's frame-index cache: appending and publishing.
#include "store/frame_cache_owner.h"

namespace {

// Pushes into the cache, replacing a full one by a copy 1000 entries larger; the full one is retired.
void pushGrowing(dvrSharedObject<dvrFrameCache>& cache, dvrDataIndex const& entry)
{
    if (cache->push(entry))
        return;
    cache->setVolatile(false);
    dvrSharedObject<dvrFrameCache> larger;
    larger.attach(new dvrFrameCache(*cache, cache->getCapacity() + dvrFrameCache::CapacityStep));
    larger->push(entry);
    cache = larger;
}

} // namespace

dvrFrameCacheOwner::dvrFrameCacheOwner()
{
    m_current.attach(new dvrFrameCache(0, dvrFrameCache::CapacityStep));
}

dvrSharedObject<dvrFrameCache const> dvrFrameCacheOwner::current() const
{
    std::lock_guard lock(m_lock);
    return m_current;
}

void dvrFrameCacheOwner::push(dvrDataIndex const& entry)
{
    std::lock_guard lock(m_lock);
    pushGrowing(m_current, entry);
    if (m_next)
        pushGrowing(m_next, entry);
}

void dvrFrameCacheOwner::beginCycle()
{
    std::lock_guard lock(m_lock);
    m_next.attach(new dvrFrameCache(m_current->getUpperBound(), m_current->getCapacity()));
}

void dvrFrameCacheOwner::endCycle()
{
    std::lock_guard lock(m_lock);
    if (!m_next)
        return;
    m_current->setVolatile(false);
    m_current = m_next;
    m_next = dvrSharedObject<dvrFrameCache>();
}

void dvrFrameCacheOwner::abandonCycle()
{
    std::lock_guard lock(m_lock);
    m_next = dvrSharedObject<dvrFrameCache>();
}
