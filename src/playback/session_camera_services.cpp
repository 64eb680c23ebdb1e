// The stand-in of the session cameras' services: a program without cameras.
#include "playback/session_camera_services.h"

namespace dvr {

namespace {

// Answers each camera question with an empty list, null, no value or default facts, so a session
// camera that asks it stays unbound and takes its ids from its name; standIn hands the one
// stateless instance s_standIn to its callers.
class SessionCameraServicesStandIn final : public SessionCameraServices {
public:
    std::vector<UString> localCameraNames() override { return {}; }
    dvrNotifier* objectsNotifier() override { return nullptr; }
    std::optional<UString> clientDeviceBySerialNumber(int, UString const&) override { return std::nullopt; }
    dvrNotifier* findCamera(UString const&, UString const&) override { return nullptr; }
    CameraFacts describe(dvrNotifier*) override { return {}; }
    UString cameraName(dvrNotifier*) override { return {}; }
};

SessionCameraServicesStandIn s_standIn;
ServiceRegistration const s_registration = ServiceRegistration::of<SessionCameraServices>();

} // namespace

SessionCameraServices& SessionCameraServices::standIn()
{
    return s_standIn;
}

} // namespace dvr
