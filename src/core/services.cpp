// The core's answers to the lower areas' service questions.
#include "core/services.h"

#include "core/console.h"
#include "core/core.h"
#include "core/save_request.h"
#include "core/settings_file.h"
#include "devices/camera.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "runtime/login_state.h"
#include "store/file_system.h"
#include "store/running_store.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/user.h"

namespace dvr {

// Answers the lower areas' questions by passing them to the process's core, to global functions or
// to the running store. Where g_core is asked, it is first copied into a local, so that the null
// test and the use see the same pointer, and a missing core gives false, null or an empty result
// instead of a failure. Lists are handed out as new vectors of shared handles, converted from
// cameras and devices to plain objects where the interface asks for that.
void CoreObjectServices::runCommand(dvrCommand const& command)
{
    ::runCommand(command);
}

// The leading :: selects the global function. Without it the name would resolve to this method,
// which would then call itself without end; runCommand above needs it for the same reason.
void CoreObjectServices::pleaseSaveSettings()
{
    ::pleaseSaveSettings();
}

bool CoreObjectServices::writeSettings(UString const& fileName, UString const& text, bool backup)
{
    writeSettingsFile(fileName, text, backup);
    return true;
}

bool CoreObjectServices::hasRights(UString const& right)
{
    dvrCore const* const core = g_core;
    return core != nullptr && core->hasRights(right);
}

bool CoreDatabaseRights::isGodMode()
{
    dvrCore const* const core = g_core;
    return core != nullptr && core->isGodMode();
}

std::optional<DatabaseRights::LoginUserView> CoreDatabaseRights::currentUser()
{
    // The user is looked up from the calling thread's login state, so two threads can get
    // different answers. The handle keeps the user alive while the view is filled.
    dvrSharedObject<dvrUser> const user = dvrUser::getLoggedIn(LoginState::current());
    if (!user)
        return std::nullopt;
    LoginUserView view;
    view.name = user->getName();
    view.admin = user->isAdmin();
    // A user without a group leaves maxPermitDays at the value a new LoginUserView starts with.
    if (std::shared_ptr<dvrGroup> const group = user->getGroup())
        view.maxPermitDays = group->getSettingSet()->getI(US("c_plate_maxpermitdays"));
    return view;
}

bool CoreObjectServices::hasCamRights(UString const& objectName)
{
    dvrCore const* const core = g_core;
    return core != nullptr && core->hasCamRights(objectName);
}

TaskScheduler* CoreObjectServices::taskScheduler()
{
    dvrCore const* const core = g_core;
    return core != nullptr ? core->getScheduler() : nullptr;
}

bool CoreObjectServices::pushTextEvent(std::int64_t time, UString const& text, UString const& extraText,
                                       UString const& link)
{
    // The pointer is fetched once and tested before isWriting is asked. False means the event was
    // not handed over at all; true means only that the store accepted the call.
    dvrFileSystem* const store = dvr::runningStore();
    if (store == nullptr || !store->isWriting())
        return false;
    store->pushTextEvent(time, text, extraText, link);
    return true;
}

// Asks the core passed in, not g_core, so the answer belongs to the caller's core even when that
// is not the process-wide one.
std::shared_ptr<dvrGroupManager> CoreDirectory::groupManagerOf(dvrCore* core)
{
    return core != nullptr ? core->getGroupManager() : nullptr;
}

dvrAbstractUserManager* CoreDirectory::userManager()
{
    dvrCore const* const core = g_core;
    return core != nullptr ? core->getUserManager() : nullptr;
}

std::vector<dvrSharedObject<dvrUser>> CoreDirectory::users()
{
    dvrAbstractUserManager const* const manager = userManager();
    // A missing core and a core without a user manager both arrive here as null and give an empty
    // list.
    return manager != nullptr ? manager->getUsers() : std::vector<dvrSharedObject<dvrUser>>();
}

std::vector<dvrSharedObject<dvrObject>> CoreDirectory::cameras()
{
    std::vector<dvrSharedObject<dvrObject>> cameras;
    dvrCore const* const core = g_core;
    dvrCameraContainer const* const container = core != nullptr ? core->getCameraContainer() : nullptr;
    // Either a missing core or a missing camera container ends here, with the vector still empty.
    if (container == nullptr)
        return cameras;
    for (dvrSharedObject<dvrCamera> const& camera : *container->getCameras())
        cameras.emplace_back(camera);
    return cameras;
}

std::vector<dvrSharedObject<dvrObject>> CoreDirectory::devices()
{
    std::vector<dvrSharedObject<dvrObject>> devices;
    dvrCore const* const core = g_core;
    dvrDeviceContainer const* const container = core != nullptr ? core->getDeviceContainer() : nullptr;
    if (container == nullptr)
        return devices;
    for (dvrSharedObject<dvrDevice> const& device : *container->getDevices())
        devices.emplace_back(device);
    return devices;
}

// Walks the vector that devices() builds, in the container's order, so of two devices with the
// same type the first is returned. Null entries are skipped, and an empty handle means no match.
dvrSharedObject<dvrObject> CoreDirectory::deviceByType(UString const& type)
{
    for (dvrSharedObject<dvrObject> const& device : devices())
        if (device && device->getType() == type)
            return device;
    return {};
}

dvrSharedObject<dvrObject> CoreDirectory::device(UString const& name)
{
    dvrCore const* const core = g_core;
    dvrDeviceContainer const* const container = core != nullptr ? core->getDeviceContainer() : nullptr;
    return container != nullptr ? container->getDevice(name) : dvrSharedObject<dvrObject>();
}

UString CoreDirectory::databasePath()
{
    dvrCore const* const core = g_core;
    return core != nullptr ? UString::fromWX(core->getDatabasePath()) : UString();
}

bool CoreDirectory::isCamera(dvrObject const& object)
{
    // The run-time class decides, not the type name, so objects of classes derived from dvrCamera
    // count as well.
    return dynamic_cast<dvrCamera const*>(&object) != nullptr;
}

// Without a core both vectors stay as the caller passed them; they are not cleared here.
void CoreDirectory::copyCompatibleObjects(dvrObject const& object, std::vector<dvrSharedObject<dvrObject>>& compatible,
                                          std::vector<dvrSharedObject<dvrObject>>& other)
{
    if (dvrCore const* const core = g_core)
        core->objectsWithCopyCompatibleSettings(&object, compatible, other);
}

bool CoreDatabaseRights::hasRights(UString const& right)
{
    dvrCore const* const core = g_core;
    return core != nullptr && core->hasRights(right);
}

void CoreServerSearch::search(FoundList* found, dvrAbortChecker* abortChecker, std::string const& broadcastAddress)
{
    // The search fills this local list first, and found receives the links only after findServers
    // has returned, so the caller sees no partial results meanwhile. Entries already in found are
    // kept, and the new ones follow them.
    std::deque<dvrSharedObject<dvrDevice>> devices;
    dvrDeviceContainer::findServers(&devices, abortChecker, broadcastAddress);
    for (dvrSharedObject<dvrDevice> const& device : devices)
        found->push_back(device);
}

ServerSearch::FoundList CoreServerSearch::configuredDevices()
{
    FoundList devices;
    dvrCore const* const core = g_core;
    if (core == nullptr)
        return devices;
    // The named handle holds this list for the whole loop. It can be empty even with a core, hence
    // the test before the walk.
    dvrSharedObject<dvrCore::DeviceList const> const list = core->devices().getDevices();
    if (list)
        for (dvrSharedObject<dvrDevice> const& device : *list)
            devices.push_back(device);
    return devices;
}

} // namespace dvr
