// The connection points of the services that areas above the object model provide.
#include "objects/neighbours.h"

#include "runtime/login_state.h"

#include <atomic>

namespace dvr::neighbours {

namespace {

// Function pointers, so that connecting on one thread and calling on others needs no lock.
std::atomic<RunCommandFunction> g_runCommand{nullptr};
std::atomic<PleaseSaveSettingsFunction> g_pleaseSaveSettings{nullptr};
std::atomic<EncryptPasswordFunction> g_encryptPassword{nullptr};
std::atomic<HasRightsFunction> g_hasRights{nullptr};
std::atomic<HasCamRightsFunction> g_hasCamRights{nullptr};
std::atomic<PushTextEventFunction> g_pushTextEvent{nullptr};
std::atomic<WriteSettingsFunction> g_writeSettings{nullptr};
std::atomic<TaskScheduler*> g_taskScheduler{nullptr};
std::atomic<dvrNotifier*> g_interface{nullptr};

} // namespace

void connectRunCommand(RunCommandFunction function)
{
    g_runCommand.store(function);
}

void runCommand(dvrCommand const& command)
{
    if (RunCommandFunction const function = g_runCommand.load())
        function(command);
}

void connectPleaseSaveSettings(PleaseSaveSettingsFunction function)
{
    g_pleaseSaveSettings.store(function);
}

void pleaseSaveSettings()
{
    if (PleaseSaveSettingsFunction const function = g_pleaseSaveSettings.load())
        function();
}

void connectEncryptPassword(EncryptPasswordFunction function)
{
    g_encryptPassword.store(function);
}

boost::optional<UString> encryptPassword(UString const& plain, boost::optional<UString> const& salt)
{
    EncryptPasswordFunction const function = g_encryptPassword.load();
    if (function == nullptr)
        return boost::none;
    return function(plain, salt);
}

void connectHasRights(HasRightsFunction function)
{
    g_hasRights.store(function);
}

bool hasRights(UString const& right)
{
    if (LoginState::current().forceAdminMode)
        return true;
    HasRightsFunction const function = g_hasRights.load();
    return function != nullptr && function(right);
}

void connectHasCamRights(HasCamRightsFunction function)
{
    g_hasCamRights.store(function);
}

bool hasCamRights(UString const& objectName)
{
    if (LoginState::current().forceAdminMode)
        return true;
    HasCamRightsFunction const function = g_hasCamRights.load();
    return function != nullptr && function(objectName);
}

void connectPushTextEvent(PushTextEventFunction function)
{
    g_pushTextEvent.store(function);
}

bool pushTextEvent(std::int64_t time, UString const& text, UString const& extraText, UString const& link)
{
    PushTextEventFunction const function = g_pushTextEvent.load();
    return function != nullptr && function(time, text, extraText, link);
}

void connectWriteSettings(WriteSettingsFunction function)
{
    g_writeSettings.store(function);
}

bool writeSettings(UString const& fileName, UString const& text, bool backup)
{
    WriteSettingsFunction const function = g_writeSettings.load();
    if (function == nullptr)
        return false;
    function(fileName, text, backup);
    return true;
}

void connectTaskScheduler(TaskScheduler* scheduler)
{
    g_taskScheduler.store(scheduler);
}

TaskScheduler* taskScheduler()
{
    return g_taskScheduler.load();
}

void connectInterface(dvrNotifier* notifier)
{
    g_interface.store(notifier);
}

dvrNotifier* interfaceNotifier()
{
    return g_interface.load();
}

} // namespace dvr::neighbours
