// The stand-in of the event service's cameras.
#include "onvif/events/onvif_event_cameras.h"

namespace dvr {

namespace {

// Answers as a provider without cameras: the list is empty, rights are refused and observers are
// ignored; standIn hands out one shared instance.
class NoCameras final : public ONVIFEventCameras {
public:
    std::vector<Camera> cameras() override { return {}; }
    bool hasCamRights(UString const&) override { return false; }
    void addMotionObserver(UString const&, ONVIFMotionObserver*) override {}
    void removeMotionObserver(ONVIFMotionObserver*) override {}
};

ServiceRegistration const registration = ServiceRegistration::of<ONVIFEventCameras>();

} // namespace

ONVIFEventCameras& ONVIFEventCameras::standIn()
{
    // Built on the first call, so it is ready however early that comes.
    static NoCameras none;
    return none;
}

} // namespace dvr
