// The object model's core services: the stand-in, the service's row and the rights questions.
#include "objects/core_services.h"

#include "runtime/login_state.h"

namespace dvr {

namespace {

class CoreServicesStandIn final : public CoreServices {
public:
    void runCommand(dvrCommand const&) override {}
    void pleaseSaveSettings() override {}
    bool writeSettings(UString const&, UString const&, bool) override { return false; }
    bool hasRights(UString const&) override { return false; }
    bool hasCamRights(UString const&) override { return false; }
    TaskScheduler* taskScheduler() override { return nullptr; }
    bool pushTextEvent(std::int64_t, UString const&, UString const&, UString const&) override { return false; }
};

CoreServicesStandIn s_coreServicesStandIn;
ServiceRegistration const s_coreServicesRegistration = ServiceRegistration::of<CoreServices>();

} // namespace

CoreServices& CoreServices::standIn()
{
    return s_coreServicesStandIn;
}

bool loginHasRights(UString const& right)
{
    return LoginState::current().forceAdminMode || coreServices().hasRights(right);
}

bool loginHasCamRights(UString const& objectName)
{
    return LoginState::current().forceAdminMode || coreServices().hasCamRights(objectName);
}

} // namespace dvr
