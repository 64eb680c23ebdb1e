// The stand-in of the playback views' link services: a program without recorder links.
#include "playback/link_playback.h"

namespace dvr {

namespace {

class LinkPlaybackStandIn final : public LinkPlayback {
public:
    bool playsRecompressed(UString const&) override { return false; }
    void requireFrameCache(UString const&, bool, void const*) override {}
};

LinkPlaybackStandIn s_linkPlaybackStandIn;
ServiceRegistration const s_linkPlaybackRegistration = ServiceRegistration::of<LinkPlayback>();

} // namespace

LinkPlayback& LinkPlayback::standIn()
{
    return s_linkPlaybackStandIn;
}

} // namespace dvr
