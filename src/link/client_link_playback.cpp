// The recorder links as the playback views see them: recompressed playback and the frame cache.
#include "link/client_link_playback.h"

#include "devices/device_services.h"
#include "link/device_client.h"
#include "playback/link_playback.h"

namespace dvr {
namespace {

// Looks the link up afresh at each call and keeps nothing between calls. An object that is not a
// recorder link fails the cast and gives an empty handle, which both callers test.
dvrSharedObject<dvrDevice_client> linkAt(UString const& location)
{
    dvrCore* const core = deviceServices().core();
    if (core == nullptr || location.empty())
        return {};
    return deviceServices().object(*core, location).dynamicCast<dvrDevice_client>();
}

class ClientLinkPlayback final : public LinkPlayback {
public:
    bool playsRecompressed(UString const& location) override
    {
        dvrSharedObject<dvrDevice_client> const link = linkAt(location);
        return link && link->recordRecompressMode();
    }
    void requireFrameCache(UString const& location, bool require, void const* requester) override
    {
        // Without a link the request is dropped and not remembered for one that appears later.
        if (dvrSharedObject<dvrDevice_client> const link = linkAt(location))
            link->requireFrameCache(require, requester);
    }
};

} // namespace

LinkPlayback& clientLinkPlayback()
{
    // Built once at the first call, even when threads race for it; it has no fields of its own to
    // guard.
    static ClientLinkPlayback links;
    return links;
}

} // namespace dvr
