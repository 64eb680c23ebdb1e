// The system windows' services: the stand-in and the service's row.
#include "windows/system_window_services.h"

namespace dvr {

namespace {

// Holds no state, so calls from several page threads can't disturb each other here.
class SystemWindowServicesStandIn final : public SystemWindowServices {
public:
    std::vector<about::AboutItem> aboutItems() override { return {}; }
    UString versionText() override { return {}; }
    UString buildIdentifier() override { return {}; }
    UString languageName() override { return {}; }
    void restart() override {}
    UString connectedRecorderLabel(int) override { return {}; }
};

SystemWindowServicesStandIn s_systemWindowServicesStandIn;
ServiceRegistration const s_systemWindowServicesRegistration = ServiceRegistration::of<SystemWindowServices>();

} // namespace

SystemWindowServices& SystemWindowServices::standIn()
{
    // Gives a reference to the one static object. Callers don't own it, and the protected
    // destructor of the interface keeps them from deleting it through that reference.
    return s_systemWindowServicesStandIn;
}

} // namespace dvr
