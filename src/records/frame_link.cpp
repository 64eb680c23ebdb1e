// The stand-in of the frame reading services and its registration.
#include "records/frame_link.h"

namespace dvr {

namespace {

// Answers without any state: a null link for each device name, no limit on how far back a login
// may look, and a yes for each camera. One static object serves all callers, who must still handle
// the null link.
class NoFrameReadingServices final : public FrameReadingServices {
public:
    std::unique_ptr<FrameLink> findLink(UString const&) override { return nullptr; }
    std::optional<int> getPermittedSeconds(UString const&) override { return std::nullopt; }
    bool hasCamRights(UString const&, dvrCameraID) override { return true; }
};

NoFrameReadingServices s_frameReadingStandIn;
ServiceRegistration const s_frameReadingRegistration = ServiceRegistration::of<FrameReadingServices>();

} // namespace

FrameReadingServices& FrameReadingServices::standIn()
{
    return s_frameReadingStandIn;
}

} // namespace dvr
