// The core object: what it owns, how it is built and torn down, its reactions to its managers'
// notifications.
#include "core/core.h"

#include "core/choice_fillers.h"
#include "core/save_settings_task.h"
#include "core/user_removed_event.h"
#include "devices/camera.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "link/device_client.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "rules/rule.h"
#include "runtime/login_state.h"
#include "runtime/task_scheduler.h"
#include "serial/serial_port.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group_manager.h"
#include "users/user.h"
#include "users/user_manager.h"

#include <wx/event.h>
#include <wx/filename.h>

#include <utility>

dvrCore* g_core = nullptr;

namespace {

// The settings file of a configuration folder: the folder joined with the name, as a full path.
dvr::UString settingsFile(dvr::UString const& folder, char const* name)
{
    wxFileName file(folder.getWX(), wxString::FromUTF8(name));
    file.MakeAbsolute();
    return dvr::UString::fromWX(file.GetFullPath());
}

// The core's framework event handler. Events queued to it wait in the application's list of pending
// handlers until the main loop's pass handles them, on the main thread.
class MainThreadEvents : public wxEvtHandler {
public:
    explicit MainThreadEvents(dvrCore& core) { Bind(dvrEVT_USER_REMOVED, &dvrCore::onUserRemoved, &core); }
};

} // namespace

void dvrCoreMembers::SchedulerEnd::operator()(dvr::TaskScheduler* ending) const
{
    ending->destroy();
}

dvrCoreMembers::dvrCoreMembers(dvrCore& core, dvrSettingSet* settings_, std::optional<dvr::UString> configFolder_)
    : settings(settings_), configFolder(std::move(configFolder_)), mainThreadEvents(std::make_unique<MainThreadEvents>(core)),
      rights(core), lookups(core), userLookups(core), configFile(core)
{
}

dvrCoreMembers::~dvrCoreMembers() = default;

dvrCore::dvrCore(dvrSettingSet* settings_, std::optional<dvr::UString> configFolder_,
                 std::vector<PeripheralFactory<dvrDevice>> const* deviceTypes)
    : dvrCoreMembers(*this, settings_, std::move(configFolder_))
{
    deviceContainer = std::make_unique<dvrDeviceContainer>(deviceTypes);
    cameraContainer = std::make_unique<dvrCameraContainer>(deviceTypes);

    userManager = std::make_unique<dvrUserManager>(this);
    userManager->setModificationCheck([this](dvrUser const& target) { return rights.mayModifyUser(&target); });
    userManager->addObserver(this, DVR_NOTIFY_CHILD_ADDED);
    userManager->addObserver(this, DVR_NOTIFY_CHILD_REMOVED);

    groupManager = std::make_shared<dvrGroupManager>(settings);
    groupManager->addObserver(this, DVR_NOTIFY_CHANGED);

    if (configFolder) {
        // The task keeps a copy of this login: every later background save runs as the system.
        dvr::LoginState::SystemScope const system;
        saveTask = dvrSharedObject<dvr::Task>(new dvr::SaveSettingsTask(0, this, settingsFile(*configFolder, "dvr.conf")));
    }

    userFiller = std::make_unique<UserFiller>(this);
    groupFiller = std::make_unique<GroupFiller>(this);
    remoteFiller = std::make_unique<RemoteFiller>(this);

    scheduler.reset(new dvr::TaskScheduler(4));

    addObserver(this, DVR_NOTIFY_CHANGED);
}

dvrCore::~dvrCore()
{
    // The final save (or the pending import), while the scheduler still runs.
    saveSettingsAtDestruction();

    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    // Nothing the core observes matters any more while it is torn down.
    detachNotifiers();

    scheduler->stop();

    recordSources.clearPlateObjects();

    // Servers close before anything else goes; links to other recorders drop their connections and
    // go with the container.
    std::vector<dvr::UString> servers;
    for (dvrSharedObject<dvrDevice> const& device : *deviceContainer->getDevices()) {
        if (!device)
            continue;
        if (device->isServer())
            servers.push_back(device->getName());
        else if (dvrSharedObject<dvrDevice_client> const link = device.dynamicCast<dvrDevice_client>())
            link->getSettingSet()->setI(dvr::US("disconnect"), 1);
    }
    for (dvr::UString const& name : servers)
        deviceContainer->delDevice(name);

    // The owned parts, bottom member first (see their declaration). reset clears each handle before
    // the part goes, so nobody who asks the core for it meanwhile finds it.
    cameraContainer.reset();
    deviceContainer.reset();
    userFiller.reset();
    groupFiller.reset();
    remoteFiller.reset();
    groupManager.reset();
    userManager.reset();
    eventSerialInput.close();
    scheduler.reset();

    settingsSavedSignal.disconnectAll(dvr::WaitMode::Wait);
    eventSignal.disconnectAll(dvr::WaitMode::Wait);
}

void dvrCore::scheduleOrRun(dvr::Task* task)
{
    if (task == nullptr)
        return;
    dvrCore* const core = g_core;
    dvr::TaskScheduler* const scheduler = core != nullptr ? core->getScheduler() : nullptr;
    if (scheduler != nullptr && scheduler->pushTask(task))
        return;
    task->execute();
    delete task;
}

dvrMutex* dvrCore::getDeviceAlterationMutex() const
{
    return &deviceContainer->getMutex();
}

void dvrCore::setDatabasePath(wxString const& path)
{
    databasePath.set(path);
    // DVR_NOTIFY_PROPERTY_UPDATED from the core means the recording database path changed.
    notify(DVR_NOTIFY_PROPERTY_UPDATED);
}

// Requests settings saves on configuration changes, relays the managers' changes as
// DVR_NOTIFY_CHANGED, posts the deleted-user event and forgets destroyed rules.
void dvrCore::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (notifier != nullptr && notifier == groupManager.get() && flag == DVR_NOTIFY_CHANGED) {
        notify(DVR_NOTIFY_CHANGED, data);
        dvr::coreServices().pleaseSaveSettings();
        return;
    }
    if (notifier == static_cast<dvrNotifier*>(this) || flag == DVR_NOTIFY_CHANGED) {
        dvr::coreServices().pleaseSaveSettings();
        return;
    }
    if (notifier != nullptr && notifier == static_cast<dvrNotifier*>(userManager.get())) {
        if (flag == DVR_NOTIFY_CHILD_REMOVED) {
            auto const* const deleted = dynamic_cast<dvrUserDeleted const*>(data);
            dvrUserRemovedEvent const event(deleted != nullptr ? deleted->user : dvrSharedObject<dvrUser>());
            mainThreadEvents->QueueEvent(event.Clone());
        }
        notify(DVR_NOTIFY_CHANGED, data);
        return;
    }
    if (flag == DVR_NOTIFY_DESTROYED) {
        if (auto* const rule = dynamic_cast<dvrRule*>(notifier)) {
            ruleStates.forget(rule);
        }
    }
}

void dvrCore::callOnMainThread(std::function<void()> call)
{
    mainThreadEvents->CallAfter(std::move(call));
}

bool dvrCore::addRecordSource(dvrRecordSource const& source)
{
    if (!recordSources.add(source))
        return false;
    notify(DVR_NOTIFY_RECORDSOURCE_ADDED);
    return true;
}

bool dvrCore::removeRecordSource(dvrRecordSource const& source)
{
    bool const removed = recordSources.remove(source);
    notify(DVR_NOTIFY_RECORDSOURCE_REMOVED);
    return removed;
}

// Whether the device container's device of this name (UUID text or legacy name) is itself a
// camera, listed in the camera container too (a network camera), whose deletion needs "c_camsetup"
// instead of "c_devsetup". False for an unknown name and without a device container.
bool dvrCore::deviceIsCamera(dvr::UString const& name) const
{
    dvrSharedObject<dvrDevice> const device = lookups.getDevice(name);
    return device && dynamic_cast<dvrCamera const*>(device.operator->()) != nullptr;
}
