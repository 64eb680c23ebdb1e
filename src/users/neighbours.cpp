// The connection points of the services that the areas above users and groups provide.
#include "users/neighbours.h"

#include "objects/object.h"
#include "users/user.h"

#include <atomic>

namespace dvr {

std::map<int, std::set<UString>> legacyCameraAccessGroups;

} // namespace dvr

namespace dvr::neighbours {

namespace {

// Function pointers, so that connecting on one thread and calling on others needs no lock.
std::atomic<GroupManagerOfFunction> g_groupManagerOf{nullptr};
std::atomic<CoreUserManagerFunction> g_coreUserManager{nullptr};
std::atomic<CoreUsersFunction> g_coreUsers{nullptr};
std::atomic<CoreCamerasFunction> g_coreCameras{nullptr};
std::atomic<CoreDeviceFunction> g_coreDeviceByType{nullptr};
std::atomic<CoreDeviceFunction> g_coreDevice{nullptr};
std::atomic<CoreDevicesFunction> g_coreDevices{nullptr};
std::atomic<CoreDatabasePathFunction> g_coreDatabasePath{nullptr};
std::atomic<IsCameraFunction> g_isCamera{nullptr};
std::atomic<GlobalSettingsFunction> g_globalSettings{nullptr};
std::atomic<InitializingFunction> g_initializing{nullptr};

} // namespace

void connectGroupManagerOf(GroupManagerOfFunction function)
{
    g_groupManagerOf.store(function);
}

std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore* core)
{
    GroupManagerOfFunction const function = g_groupManagerOf.load();
    if (core == nullptr || function == nullptr)
        return nullptr;
    return function(core);
}

void connectCoreUserManager(CoreUserManagerFunction function)
{
    g_coreUserManager.store(function);
}

dvrAbstractUserManager* coreUserManager()
{
    CoreUserManagerFunction const function = g_coreUserManager.load();
    return function == nullptr ? nullptr : function();
}

void connectCoreUsers(CoreUsersFunction function)
{
    g_coreUsers.store(function);
}

std::vector<dvrSharedObject<dvrUser>> coreUsers()
{
    CoreUsersFunction const function = g_coreUsers.load();
    if (function == nullptr)
        return {};
    return function();
}

void connectCoreCameras(CoreCamerasFunction function)
{
    g_coreCameras.store(function);
}

std::vector<dvrSharedObject<dvrObject>> coreCameras()
{
    CoreCamerasFunction const function = g_coreCameras.load();
    if (function == nullptr)
        return {};
    return function();
}

void connectCoreDeviceByType(CoreDeviceFunction function)
{
    g_coreDeviceByType.store(function);
}

dvrSharedObject<dvrObject> coreDeviceByType(UString const& type)
{
    CoreDeviceFunction const function = g_coreDeviceByType.load();
    if (function == nullptr)
        return {};
    return function(type);
}

void connectCoreDevice(CoreDeviceFunction function)
{
    g_coreDevice.store(function);
}

dvrSharedObject<dvrObject> coreDevice(UString const& name)
{
    CoreDeviceFunction const function = g_coreDevice.load();
    if (function == nullptr)
        return {};
    return function(name);
}

void connectCoreDevices(CoreDevicesFunction function)
{
    g_coreDevices.store(function);
}

std::vector<dvrSharedObject<dvrObject>> coreDevices()
{
    CoreDevicesFunction const function = g_coreDevices.load();
    if (function == nullptr)
        return {};
    return function();
}

void connectCoreDatabasePath(CoreDatabasePathFunction function)
{
    g_coreDatabasePath.store(function);
}

UString coreDatabasePath()
{
    CoreDatabasePathFunction const function = g_coreDatabasePath.load();
    return function == nullptr ? UString() : function();
}

void connectIsCamera(IsCameraFunction function)
{
    g_isCamera.store(function);
}

bool isCamera(dvrObject const& object)
{
    IsCameraFunction const function = g_isCamera.load();
    if (function != nullptr)
        return function(object);
    for (dvrSharedObject<dvrObject> const& camera : coreCameras())
        if (camera.operator->() == &object)
            return true;
    return false;
}

void connectGlobalSettings(GlobalSettingsFunction function)
{
    g_globalSettings.store(function);
}

dvrSettingSet* globalSettings()
{
    GlobalSettingsFunction const function = g_globalSettings.load();
    return function == nullptr ? nullptr : function();
}

void connectInitializing(InitializingFunction function)
{
    g_initializing.store(function);
}

bool isInitializing()
{
    InitializingFunction const function = g_initializing.load();
    return function != nullptr && function();
}

} // namespace dvr::neighbours
