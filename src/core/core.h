// dvrCore: the centre of the recorder. It owns the object tree (devices, cameras, users, groups and
// the other configurable objects), the task scheduler and the record sources, answers the rights
// questions of every subsystem and serves the console's verbs.
#pragma once

#include "core/core_members.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <boost/core/noncopyable.hpp>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class dvrAbstractUserManager;
class dvrCamera;
class dvrCameraContainer;
class dvrCameraID;
class dvrDevice;
class dvrDevice_client;
class dvrCommand;
class dvrDeviceContainer;
class dvrGroup;
class dvrGroupManager;
class dvrMutex;
class dvrObject;
class dvrRecordSearch;
class dvrSettingSet;
class dvrUser;
class dvrUserRemovedEvent;
class GroupFiller;
class RemoteFiller;
class UserFiller;

template <typename T> class PeripheralFactory;

namespace dvr {
class Event;
class Task;
class TaskScheduler;
} // namespace dvr

// The core object. One process-wide instance, g_core: the start-up creates it with the global settings
// and the user configuration folder, sets g_core after the constructor has returned and deletes it
// during the shut-down; code on other threads tests g_core for null. Not copyable.
//
// A facade: each concern is a member object below with its own lock and threads, and the public
// methods forward to it. The core itself is a notifier (flags: DVR_NOTIFY_DESTROYED the core goes,
// DVR_NOTIFY_REFRESH a main-loop pass ended, DVR_NOTIFY_CHANGED the configuration changed,
// DVR_NOTIFY_LOGIN the calling thread's login changed, DVR_NOTIFY_PROPERTY_UPDATED the recording
// database path changed, DVR_NOTIFY_RECORDSOURCE_ADDED a record source was added,
// DVR_NOTIFY_RECORDSOURCE_REMOVED a record-source removal ran) and an observer of its user and group
// managers, of itself and of the rules it evaluates.
//
// The console verbs and the rights questions are virtual so that a stand-in core (the tests of the
// console) can serve them. They run on the thread that runs the console command, under its login, get
// the whole command with at least the parameters the console requires, and log nothing on failure;
// each is described beside its definition (core_objects.cpp, core_users.cpp, core_devices.cpp,
// core_actions.cpp, core_refresh.cpp).
//
// Locks: the member objects' locks are standard mutexes, each guarding one member and never held
// while another of them is taken or a notification is raised, except the rule states' lock, which the
// rule pass holds across the rules' actions (see dvrCoreRuleStates).
class dvrCore : private boost::noncopyable, public dvrNotifier, public dvrObserver, protected dvrCoreMembers {
public:
    // How the process is to end; the main loop maps it to the exit status (0, 1, 72; any other value
    // gives 1).
    enum KindOfExit : std::int32_t {
        Normal = 0,      // exit status 0
        Interrupted = 1, // SIGINT or SIGTERM; exit status 1
        Restart = 2,     // a restart was confirmed; exit status 72
    };
    using ObjectList = dvrCoreObjectList::ObjectList;
    using CameraList = dvrCoreDeviceLookups::CameraList;
    using DeviceList = dvrCoreDeviceLookups::DeviceList;
    using SettingsImportDirective = dvrCoreSettingsFile::ImportDirective;

    // Builds the containers, the managers, the choice fillers, the task scheduler and, when a
    // configuration folder is given, the settings save task. settings (the global settings) is not
    // owned and must outlive the core. The containers make devices and cameras of deviceTypes, which
    // must outlive the core too, or of the registered types when it is null. Must not use g_core,
    // which is set only afterwards.
    dvrCore(dvrSettingSet* settings, std::optional<dvr::UString> configFolder,
            std::vector<PeripheralFactory<dvrDevice>> const* deviceTypes = nullptr);
    // With a configuration folder, saves the settings file first (or writes a pending import in its
    // place); then notifies DVR_NOTIFY_DESTROYED, stops the task scheduler and deletes what the core
    // owns, server devices first. Runs on the main thread with the login's system flag set.
    ~dvrCore() override;

    KindOfExit whatKindOfExit() const { return static_cast<KindOfExit>(kindOfExit.load()); }
    // A plain store, safe in a signal handler.
    void setKindOfExit(KindOfExit kind) { kindOfExit.store(kind); }

    // Runs the task on g_core's scheduler; when there is no core or the scheduler refuses (it has been
    // stopped), executes it at once on the calling thread. Either way the task is deleted after it ran.
    static void scheduleOrRun(dvr::Task* task);
    // The device container's re-entrant list lock, for code that adds or removes devices in steps.
    dvrMutex* getDeviceAlterationMutex() const;
    // Stores the recording index database's location, then notifies DVR_NOTIFY_PROPERTY_UPDATED.
    void setDatabasePath(wxString const& path);
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Record sources and their plate objects (see dvrCoreRecordSources). Adding notifies
    // DVR_NOTIFY_RECORDSOURCE_ADDED; a removal DVR_NOTIFY_RECORDSOURCE_REMOVED, also when nothing was
    // listed; removeRecordSources nothing.
    dvrSharedObject<std::vector<dvrRecordSource> const> getRecordSources() const { return recordSources.list(); }
    bool addRecordSource(dvrRecordSource const& source);
    bool removeRecordSource(dvrRecordSource const& source);
    bool removeRecordSources() { return recordSources.removeAll(); }
    dvr::VehicleArea* getVehicleArea(dvrRecordSource const& source) { return recordSources.vehicleArea(source); }
    dvr::PlateGroups* getPlateGroups(dvrRecordSource const& source) { return recordSources.plateGroups(source); }

    // The choice fillers of accounts, groups and remote-recorder links; owned, the same on every call.
    UserFiller* getUserFiller() const { return userFiller.get(); }
    GroupFiller* getGroupFiller() const { return groupFiller.get(); }
    RemoteFiller* getRemoteFiller() const { return remoteFiller.get(); }

    // Rights questions about the calling thread's login (see dvrCoreRights); the other checks ask the
    // virtual hasRights of a right and isGodMode. The object verbs' check hasObjectRights is described
    // in core_objects.cpp, the device verbs' deviceIsCamera in core.cpp.
    virtual bool hasRights(dvr::UString const& right) const;
    bool hasRights(dvrSharedObject<dvrUser const> const& user, dvr::UString const& right) const;
    bool hasCamRights(dvrCamera const* camera) const { return rights.hasCamRights(camera); }
    bool hasCamRights(dvr::UString const& cameraId) const { return rights.hasCamRights(cameraId); }
    bool hasCamRights(unsigned deviceId, unsigned channel) const { return rights.hasCamRights(deviceId, channel); }
    void getCamRights(dvrRecordSearch* search, bool& allCameras) const { rights.getCamRights(search, allCameras); }
    bool hasUserModRights(dvrSharedObject<dvrUser const> const& target, bool prompt) const;
    virtual bool isGodMode() const;
    virtual bool hasObjectRights(dvrCommand const& command) const;
    // Whether the current login may run the "set" or "get" line as it stands now: the one check of
    // those verbs (core_objects.cpp), which the console asks before it runs them and set and get ask
    // again.
    bool maySet(dvrCommand const& command) const;
    virtual bool deviceIsCamera(dvr::UString const& name) const;

    // The login of the calling thread (core_rights.cpp); an empty handle when nobody is logged in.
    dvrSharedObject<dvrUser const> getCurrentUser() const;
    dvrSharedObject<dvrUser> getCurrentUser();
    void loginAs(dvrSharedObject<dvrUser> const& user);
    virtual void logout(dvrCommand const& command);
    // On the main thread: logs out when the deleted user is the one logged in on this thread.
    void onUserRemoved(dvrUserRemovedEvent& event);

    // The object list and the generic object verbs (core_objects.cpp; see dvrCoreObjectList).
    bool add(dvrSharedObject<dvrObject> const& object);
    virtual bool add(dvrCommand const& command);
    virtual bool addParent(dvrCommand const& command);
    virtual bool del(dvrCommand const& command);
    virtual void set(dvrCommand const& command);
    virtual void get(dvrCommand const& command) const;
    void removeChildren(dvrObject const& object);
    bool removeListedObject(dvrSharedObject<dvrObject> const& object);
    dvrSharedObject<ObjectList const> getObjects() const;
    dvrSharedObject<ObjectList const> getObjects(dvr::UString const& typeKey) const;
    dvrSharedObject<dvrObject> getObject(dvr::UString const& name) const;
    void resolveLegacyObjectLinks(dvrSettingSet* settings) const;
    void objectsWithCopyCompatibleSettings(dvrObject const* object, ObjectList& compatible, ObjectList& other) const;

    // The account and group verbs (core_users.cpp); the lookups of accounts and groups, answered by
    // the managers under their locks (dvrCoreUserLookups). Any thread.
    virtual bool addUser(dvrCommand const& command);
    virtual bool delUser(dvrCommand const& command);
    virtual bool delUsers(dvrCommand const& command);
    virtual bool addGroup(dvrCommand const& command);
    virtual bool delGroup(dvrCommand const& command);
    dvrCoreUserLookups const& users() const { return userLookups; }

    // The device and camera verbs and operations (core_devices.cpp), the action verbs
    // (core_actions.cpp) and backups opened as devices (core_backup.cpp). Without the containers
    // (during construction and destruction) changes do nothing.
    virtual bool addDevice(dvrCommand const& command);
    virtual bool delDevice(dvrCommand const& command);
    virtual bool delDevices(dvrCommand const& command);
    virtual bool addCamera(dvrCommand const& command);
    virtual bool delCamera(dvrCommand const& command);
    virtual bool delCameras(dvrCommand const& command);
    virtual bool controlDome(dvrCommand const& command);
    virtual bool controlUserRecording(dvrCommand const& command);
    virtual bool pressButton(dvrCommand const& command);
    virtual bool bookmark(dvrCommand const& command);
    virtual bool touchurl(dvrCommand const& command);
    virtual bool serialWrite(dvrCommand const& command);
    virtual void email(dvrCommand const& command);
    dvrSharedObject<dvrDevice> addDevice(dvr::UString const& typeKey, dvr::UString const& idText,
                                         std::optional<unsigned> position = std::nullopt);
    void addCamera(dvrSharedObject<dvrCamera> camera);
    void addCamerasToDevice(dvrSharedObject<dvrDevice> const& device, unsigned count);
    void replaceCamera(dvr::UString const& name, dvr::UString const& typeKey);
    bool delCameras(dvrDevice const* device);
    dvrSharedObject<dvrDevice> openBackup(dvr::UString const& folder);
    dvrSharedObject<dvrDevice> openBackup(dvr::UString const& folder, std::set<dvrCameraID> const& streams);

    // Device and camera lookups over the containers' snapshots (dvrCoreDeviceLookups). Any thread.
    dvrCoreDeviceLookups const& devices() const { return lookups; }

    // The settings file (see dvrCoreSettingsFile) and the lines its replay could not apply, written
    // back at every save.
    bool createSettings(dvr::UString& text, std::optional<SettingsImportDirective> const& import) const;
    bool saveSettings(dvr::UString const& file, bool makeBackup, std::optional<SettingsImportDirective> const& import);
    bool writeSettings(dvr::UString const& file, dvr::UString const& text, bool makeBackup);
    void queueImportSettings(dvr::UString const& text, std::uint16_t parts) { configFile.queueImport(text, parts); }
    void saveSettingsAtDestruction() { configFile.saveAtDestruction(configFolder); }
    dvr::KeptSettingsLines& keptSettingsLines() { return keptLines; }
    dvr::KeptSettingsLines const& keptSettingsLines() const { return keptLines; }

    // Queues the call to the core's framework events, run on the main thread by the main loop's pass
    // over pending events; calls still queued when the core goes are dropped. Any thread.
    void callOnMainThread(std::function<void()> call);
    // The main-loop pass and incoming events (core_refresh.cpp).
    virtual void refresh(dvrCommand const& command);
    void refreshRules();
    bool openEventSerialPort();
    void processEvent(dvrSharedObject<dvr::Event const> const& event);

    // What the core owns and what it was given, for the other areas. Each part is null (or empty)
    // while it does not exist: early in the construction and late in the destruction.
    dvrSettingSet* getSettings() const { return settings; } // the global settings; not owned
    // None: no save task, no settings file written.
    std::optional<dvr::UString> const& getConfigFolder() const { return configFolder; }
    // The devices; its lock is the device alteration mutex.
    dvrDeviceContainer* getDeviceContainer() const { return deviceContainer.get(); }
    dvrCameraContainer* getCameraContainer() const { return cameraContainer.get(); }
    dvrAbstractUserManager* getUserManager() const { return userManager.get(); } // the local dvrUserManager
    // The permission groups, on the global settings.
    std::shared_ptr<dvrGroupManager> getGroupManager() const { return groupManager; }
    dvr::TaskScheduler* getScheduler() const { return scheduler.get(); } // 4 workers; for every subsystem
    // The recording index database; empty without storage. Any thread.
    wxString getDatabasePath() const { return databasePath.get(); }
    // Every event the core processed.
    dvr::Signal<dvrSharedObject<dvr::Event const> const&>& getEventSignal() { return eventSignal; }
    // After each background save that wrote the file.
    dvr::Signal<>& getSettingsSavedSignal() { return settingsSavedSignal; }

};

// The process-wide core: null before the start-up creates it and after the shut-down destroys it.
extern dvrCore* g_core;

// Whether the calling thread's login holds the right through g_core (false without a core); when not,
// the answer of the interface object's login prompt (always false in the daemon).
bool checkRights(dvr::UString const& right, bool prompt);

// Whether a "set" command needs the recording-space right (the core passes "c_recspaces" as right):
// a "global" setting whose name begins with "recordingspace", or is "usenewrecordingspacesettings".
bool requiresRights(dvrCommand const& command, dvr::UString const& right);
