// The frame-index cache a recorder link keeps of the remote recorder, its requesters, and how
// playback finds it.
#include "link/client_frame_cache.h"

#include "devices/device_services.h"
#include "link/client_frame_caches.h"
#include "link/device_client.h"
#include "store/frame_cache.h"
#include "store/remote_frame_caches.h"

#include <utility>

// Keeps a link's current frame cache and the handle readers copy, counts who needs it fed, and
// finds it for playback by device location. Construction goes through reset(), so published() has
// a cache from the start.
dvrClientFrameCache::dvrClientFrameCache()
{
    reset();
}

dvrClientFrameCache::~dvrClientFrameCache() = default;

void dvrClientFrameCache::require(bool require, void const* requester)
{
    std::lock_guard lock(m_requesterMutex);
    if (require)
        m_requesters.insert(requester);
    else
        m_requesters.erase(requester);
    // Stored before the mutex is released, so the count follows the changes of the set in order.
    m_requesterCount.store(m_requesters.size());
}

void dvrClientFrameCache::reset()
{
    // The mutex is not recursive: a caller that already holds cacheMutex() must use replace()
    // directly.
    std::lock_guard lock(m_cacheMutex);
    replace(dvrSharedObject<dvrFrameCache>(new dvrFrameCache(0, Capacity)));
}

void dvrClientFrameCache::replace(dvrSharedObject<dvrFrameCache> cache)
{
    if (m_current)
        m_current->setVolatile(false);
    m_current = std::move(cache);
    m_published = dvrSharedObject<dvrFrameCache const>(m_current);
}

dvrSharedObject<dvrFrameCache const> dvrClientFrameCache::published() const
{
    return m_published;
}

namespace dvr {
namespace {

class ClientFrameCaches final : public RemoteFrameCaches {
public:
    dvrSharedObject<dvrFrameCache const> frameCacheOf(UString const& location) override
    {
        dvrCore* const core = deviceServices().core();
        if (core == nullptr)
            return {};
        dvrSharedObject<dvrDevice_client> const link =
            deviceServices().object(*core, location).dynamicCast<dvrDevice_client>();
        // The handle is empty for a device that is no link and for a link whose useFrameCache() is
        // false.
        if (!link || !link->useFrameCache())
            return {};
        return link->getFrameCache();
    }
};

} // namespace

RemoteFrameCaches& clientFrameCaches()
{
    static ClientFrameCaches caches;
    return caches;
}

} // namespace dvr
