// The stand-in of the record sources' frame caches and its registration.
#include "records/record_frame_caches.h"

namespace dvr {

namespace {

class NoFrameCaches final : public RecordFrameCaches {
public:
    void findFrameCache(dvrRecordSource const&, dvrSharedObject<dvrFrameCache const>&) override {}
};

NoFrameCaches s_frameCachesStandIn;
ServiceRegistration const s_frameCachesRegistration = ServiceRegistration::of<RecordFrameCaches>();

} // namespace

RecordFrameCaches& RecordFrameCaches::standIn()
{
    return s_frameCachesStandIn;
}

} // namespace dvr
