// The stand-in of the views' index access: no record source has a database or a frame cache.
#include "playback/view_index.h"

#include "store/frame_cache.h"

namespace dvr {

namespace {

class ViewIndexStandIn final : public ViewIndex {
public:
    std::unique_ptr<Connection> open(dvrRecordSource const&) override { return nullptr; }
    dvrSharedObject<dvrFrameCache const> frameCache(dvrRecordSource const&) override { return {}; }
};

ViewIndexStandIn s_viewIndexStandIn;
ServiceRegistration const s_viewIndexRegistration = ServiceRegistration::of<ViewIndex>();

} // namespace

ViewIndex& ViewIndex::standIn()
{
    return s_viewIndexStandIn;
}

} // namespace dvr
