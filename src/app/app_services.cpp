// The application's answers to the lower areas' service questions.
#include "app/app_services.h"

#include "app/application.h"
#include "app/global_commands.h"
#include "app/globals.h"
#include "app/interface.h"
#include "app/log_file.h"
#include "app/ok_thread.h"
#include "objects/local_host.h"
#include "users/passwords.h"

namespace dvr {

// Answers the lower areas' questions by forwarding to the application's free functions and
// globals. The objects hold no state, so each answer reflects the globals at the moment of the
// call. Where a method shares its name with the free function it forwards to, the leading :: is
// essential: without it the method would call itself without end.
void DaemonApplicationServices::stopOkThread()
{
    ::stopOkThread();
}

// Clearing the pointer also ends the loop in DVR::OnRun, which runs while g_inter is set. A second
// call finds null and answers false.
bool DaemonApplicationServices::deleteInterface()
{
    if (g_inter == nullptr)
        return false;
    delete g_inter;
    g_inter = nullptr;
    return true;
}

void DaemonApplicationServices::directLogToStderr()
{
    ::directLogToStderr();
}

void DaemonApplicationServices::setupLogging()
{
    ::setupLogging();
}

bool DaemonApplicationServices::queryLogin(UString const& right, bool flag, dvrAbortChecker* abortChecker)
{
    return g_inter != nullptr && g_inter->queryLogin(right, flag, abortChecker);
}

void DaemonApplicationServices::handleGlobalCommand(dvrCommand const& command)
{
    ::handleGlobalCommand(command);
}

dvrDevice* DaemonApplicationServices::createPluginDevice(char const* typeKey, void* userData)
{
    return constructPluginDev(typeKey, userData);
}

int DaemonApplicationServices::unitSerial()
{
    return LocalHost::getNumber();
}

dvrSettingSet* DaemonGlobalState::globalSettings()
{
    return g_settings;
}

bool DaemonGlobalState::isInitializing()
{
    return g_initializing.load();
}

// Null once deleteInterface has run.
dvrNotifier* DaemonMainLoop::interfaceNotifier()
{
    return g_inter;
}

dvrSettingSet* DaemonMailServices::mailSettings()
{
    return g_settings;
}

std::optional<UString> DaemonMailServices::decryptPassword(UString const& stored)
{
    return ::decryptPassword(stored);
}

// Hands out the same set as mailSettings, but read-only.
dvrSettingSet const* DaemonSerialSettings::globalSettings()
{
    return g_settings;
}

dvrSettingSet const* DaemonImageSettings::globalSettings()
{
    return g_settings;
}

dvrSettingSet const* DaemonCameraSettings::globalSettings()
{
    return g_settings;
}

} // namespace dvr
