// The application services' stand-in and row.
#include "core/application_services.h"

#include "core/core.h"
#include "objects/local_host.h"
#include "objects/setting_set.h"
#include "tools/command.h"

namespace dvr {

namespace {

// Answers for the application when none is installed: requests to it do nothing or report failure,
// while global commands still reach the settings of g_core. The object and its registration are
// set up at program start, and standIn() hands out that one object.
class ApplicationServicesStandIn final : public ApplicationServices {
public:
    void stopOkThread() override {}
    bool deleteInterface() override { return false; }
    void directLogToStderr() override {}
    void setupLogging() override {}
    bool queryLogin(UString const&, bool, dvrAbortChecker*) override { return false; }
    void handleGlobalCommand(dvrCommand const& command) override
    {
        // Without a core or its settings there is nowhere to store the value, so the command is
        // dropped.
        dvrCore const* const core = g_core;
        dvrSettingSet* const settings = core != nullptr ? core->getSettings() : nullptr;
        if (settings == nullptr)
            return;
        // param[2] names the setting and param[4] holds its value; a command of another type
        // changes nothing.
        if (command.isType(US("int")))
            settings->setIn(command.param[2], atoi(command.param[4]));
        else if (command.isType(US("string")))
            settings->setSn(command.param[2], command.param[4]);
    }
    dvrDevice* createPluginDevice(char const*, void*) override { return nullptr; }
    int unitSerial() override { return LocalHost::getNumber(); }
};

ApplicationServicesStandIn s_applicationServicesStandIn;
ServiceRegistration const s_applicationServicesRegistration = ServiceRegistration::of<ApplicationServices>();

} // namespace

ApplicationServices& ApplicationServices::standIn()
{
    return s_applicationServicesStandIn;
}

} // namespace dvr
