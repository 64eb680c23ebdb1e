// dvrCore: the centre of the recorder. It owns the object tree (devices, cameras, users, groups and
// the other configurable objects), the task scheduler and the record sources, answers the rights
// questions of every subsystem and serves the console's verbs.
#pragma once

#include "core/core_database_path.h"
#include "core/core_device_lookups.h"
#include "core/core_object_list.h"
#include "core/core_record_sources.h"
#include "core/core_rights.h"
#include "core/core_settings_file.h"
#include "core/core_user_lookups.h"
#include "core/event_serial_input.h"
#include "core/kept_settings_lines.h"
#include "core/rule_states.h"
#include "objects/name_index.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/safe_container.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"

#include <boost/core/noncopyable.hpp>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
class dvrRule;
class dvrSettingSet;
class dvrUser;
class dvrUserRemovedEvent;
class GroupFiller;
class RemoteFiller;
class UserFiller;

template <typename T> class PeripheralFactory;

namespace dvr {
class Event;
class SerialPort;
class Task;
class TaskScheduler;
} // namespace dvr

// The core object. One process-wide instance, g_core: the start-up creates it with the global settings
// and the user configuration folder, sets g_core after the constructor has returned and deletes it
// during the shut-down; code on other threads tests g_core for null. Not copyable.
//
// The core owns a framework event handler (events queued to it are handled on the main thread), is
// a notifier (flags: DVR_NOTIFY_DESTROYED the core goes, DVR_NOTIFY_REFRESH a main-loop pass ended,
// DVR_NOTIFY_CHANGED the configuration changed, DVR_NOTIFY_LOGIN the calling thread's login
// changed, DVR_NOTIFY_PROPERTY_UPDATED the recording database path changed,
// DVR_NOTIFY_RECORDSOURCE_ADDED a record source was added, DVR_NOTIFY_RECORDSOURCE_REMOVED a
// record-source removal ran) and an observer of its user and group managers, of itself and of the
// rules it evaluates.
//
// The console handlers and the rights questions are virtual so that a stand-in core (the tests of the
// console) can serve them. They run on the thread that runs the console command, under its login.
//
// Locks: the core's own locks, and those of its member objects, are standard mutexes, each guarding
// one member and never held while another of them is taken or a notification is raised, except the
// rule states' lock, which the rule pass holds across the rules' actions (see dvrCoreRuleStates).
class dvrCore : private boost::noncopyable, public dvrNotifier, public dvrObserver {
public:
    // How the process is to end; the main loop maps it to the exit status (0, 1, 72; any other value
    // gives 1).
    enum KindOfExit : std::int32_t {
        Normal = 0,      // exit status 0
        Interrupted = 1, // SIGINT or SIGTERM; exit status 1
        Restart = 2,     // a restart was confirmed; exit status 72
    };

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

    // ==== Section A: construction, ownership, shut-down, exit kind, record sources, choice fillers,
    // ==== rights checks and the current login (core.cpp, core_rights.cpp, choice fillers).

    KindOfExit whatKindOfExit() const { return kindOfExit.load(); }
    // A plain store, safe in a signal handler.
    void setKindOfExit(KindOfExit kind) { kindOfExit.store(kind); }

    // Runs the task on g_core's scheduler; when there is no core or the scheduler refuses (it has been
    // stopped), executes it at once on the calling thread. Either way the task is taken over: it is
    // deleted after it has run.
    static void scheduleOrRun(dvr::Task* task);

    // The device container's list lock (re-entrant): held by code that adds or removes devices in
    // several steps.
    dvrMutex* getDeviceAlterationMutex() const;

    // Stores the location of the recording index database, then notifies DVR_NOTIFY_PROPERTY_UPDATED
    // (no data).
    void setDatabasePath(wxString const& path);

    using dvrObserver::receiveNotify;
    // Requests settings saves on configuration changes, relays the managers' changes as
    // DVR_NOTIFY_CHANGED, posts the deleted-user event and forgets destroyed rules.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Record sources and the plate objects per source (see dvrCoreRecordSources). Adding notifies
    // DVR_NOTIFY_RECORDSOURCE_ADDED; a removal DVR_NOTIFY_RECORDSOURCE_REMOVED, also when nothing was
    // listed; removeRecordSources nothing.
    dvrSharedObject<std::vector<dvrRecordSource> const> getRecordSources() const { return recordSources.list(); }
    bool addRecordSource(dvrRecordSource const& source);
    bool removeRecordSource(dvrRecordSource const& source);
    bool removeRecordSources() { return recordSources.removeAll(); }
    dvr::VehicleArea* getVehicleArea(dvrRecordSource const& source) { return recordSources.vehicleArea(source); }
    dvr::PlateGroups* getPlateGroups(dvrRecordSource const& source) { return recordSources.plateGroups(source); }

    // The choice fillers of user accounts, permission groups and remote-recorder links; the same
    // object on every call, owned by the core.
    UserFiller* getUserFiller() const { return userFiller.get(); }
    GroupFiller* getGroupFiller() const { return groupFiller.get(); }
    RemoteFiller* getRemoteFiller() const { return remoteFiller.get(); }

    // Rights questions about the calling thread's login (see dvrCoreRights). hasRights of a right
    // and isGodMode are virtual for a stand-in core; the other checks ask them.
    virtual bool hasRights(dvr::UString const& right) const;
    bool hasRights(dvrSharedObject<dvrUser const> const& user, dvr::UString const& right) const
    {
        return rights.hasRights(user, right);
    }
    bool hasCamRights(dvrCamera const* camera) const { return rights.hasCamRights(camera); }
    bool hasCamRights(dvr::UString const& cameraId) const { return rights.hasCamRights(cameraId); }
    bool hasCamRights(unsigned deviceId, unsigned channel) const { return rights.hasCamRights(deviceId, channel); }
    void getCamRights(dvrRecordSearch* search, bool& allCameras) const { rights.getCamRights(search, allCameras); }
    bool hasUserModRights(dvrSharedObject<dvrUser const> const& target, bool prompt) const
    {
        return rights.hasUserModRights(target, prompt);
    }
    virtual bool isGodMode() const;
    // The user logged in on the calling thread, or an empty handle.
    dvrSharedObject<dvrUser const> getCurrentUser() const;
    dvrSharedObject<dvrUser> getCurrentUser();

    // Logs the user in on the calling thread: notifies DVR_NOTIFY_LOGIN and writes "Logged in", also
    // when the user was logged in already.
    void loginAs(dvrSharedObject<dvrUser> const& user);
    // The verb "logout" (parameters not read): ends the calling thread's login, notifies
    // DVR_NOTIFY_LOGIN and writes "Logged out"; nothing at all when nobody is logged in.
    virtual void logout(dvrCommand const& command);
    // On the main thread: logs out when the deleted user is the one logged in on this thread.
    void onUserRemoved(dvrUserRemovedEvent& event);

    // Whether the current login may change configured objects as the command asks: "add" (a new
    // object of the type key param[0]), "addparent" (the object param[0] linked to param[1]), "del"
    // (the object param[0]) and "set" of the kinds of listed objects (the analytics objects
    // "motiondetector", "motionanalyzer", "tripwire", "tamperdetector", and "object", "floorplan",
    // "floorplanitem_camera", "floorplanitem_link", "map", "mapitem", "internalbutton",
    // "internalcounter"; judged by the listed object's own type, whatever the kind word says). They
    // need "c_setup". Windows and rules that change analytics of a camera keep working: an analytics
    // object bound to a camera (its "analytic_camera" setting or a camera among its ancestors), or
    // being bound to one (by "addparent" or by a "set" of "analytic_camera"), needs "c_camadjust" and
    // the right to see each camera concerned instead; one bound to no camera, and a new one, needs
    // "c_setup" or "c_camadjust". Any other "set" kind and any other verb answer true here; their
    // checks are elsewhere (core_objects.cpp).
    virtual bool hasObjectRights(dvrCommand const& command) const;

    // Whether the device container's device of this name (UUID text or legacy name) is itself a
    // camera, listed in the camera container too (a network camera), whose deletion needs "c_camsetup"
    // instead of "c_devsetup". False for an unknown name and without a device container.
    virtual bool deviceIsCamera(dvr::UString const& name) const;

    // ==== Section B: the object tree and the generic object verbs; user and group verbs
    // ==== (core_objects.cpp, core_users.cpp).
    // The console handlers get the whole command with at least the parameters the console requires;
    // results tell the caller whether something was done (the console does not use them). Failures
    // log nothing: a refused or impossible command simply does nothing.

    // The list of every configurable object that is neither a device, a camera nor a user (see
    // dvrCoreObjectList).
    using ObjectList = dvrCoreObjectList::ObjectList;

    // Registers the object where it belongs: a device in the device container (which numbers it), a
    // camera in the camera container, anything else at the end of the object list (no check for
    // duplicates); then notifies DVR_NOTIFY_CHANGED with a dvrObjectAdded, after the list's lock is let
    // go. A user (users belong to the user manager) or an empty handle: false, nothing added or told.
    bool add(dvrSharedObject<dvrObject> const& object);
    // "add <type key> <id>": an object of the registered type key carrying the id (a UUID text its
    // UUID, other text its legacy name), added as above. False for an unregistered key or without the
    // rights of hasObjectRights.
    virtual bool add(dvrCommand const& command);
    // "addparent <child> <parent>": links the listed object to the camera of that name, else to the
    // listed object of that name (a new parent replaces the old). False, the child unchanged, when
    // either is unknown or the rights of hasObjectRights are missing.
    virtual bool addParent(dvrCommand const& command);
    // "del <name>": takes the first listed object answering to the name out of the list together with
    // its descendants, then notifies DVR_NOTIFY_CHANGED (no data); a kept object of the name
    // (keptSettingsLines) goes in its place. False when nothing answers or the rights of
    // hasObjectRights are missing.
    virtual bool del(dvrCommand const& command);
    // Takes the listed descendants of the object (a device, camera, user or listed object) and the
    // object itself, if listed, out of the list; nothing changes when it has none. Nothing is told.
    void removeChildren(dvrObject const& object);
    // Takes this very object (not another of the same name) out of the list with its descendants,
    // then notifies DVR_NOTIFY_CHANGED (no data); false, nothing told, when it is not listed.
    bool removeListedObject(dvrSharedObject<dvrObject> const& object);

    // A snapshot of the list.
    dvrSharedObject<ObjectList const> getObjects() const;
    // A new vector with the listed objects of that type key, in list order.
    dvrSharedObject<ObjectList const> getObjects(dvr::UString const& typeKey) const;
    // The first listed object that answers to the name (UUID text or legacy name); empty for the empty
    // name or when none answers.
    dvrSharedObject<dvrObject> getObject(dvr::UString const& name) const;

    // "set <kind> <id> <setting> <int|string> <value>": hands the command to the target's handler
    // when the target exists and the calling thread's login may change it: "global" (the
    // application's handling of the global settings, dvr::ApplicationServices::handleGlobalCommand;
    // "c_setup", and "c_recspaces" too for recording-space settings), "device"
    // ("c_devadjust"), "camera" ("c_camadjust" and the right to see that camera), "user" (the right to
    // change that account, hasUserModRights), "group" ("c_groups"), the kinds of listed objects (the
    // rights of hasObjectRights; the object is found by name whatever its type). Other kinds do
    // nothing.
    virtual void set(dvrCommand const& command);
    // "get", with three or more parameters: as "set" for the kinds "global", "device", "camera" and
    // "user"; other kinds do nothing.
    virtual void get(dvrCommand const& command) const;

    // Replaces each non-empty, non-UUID value of an object-link setting of the set by the name of the
    // object it refers to (looked up as a listed object, then as a device, a camera, a user); values
    // nothing answers to stay. A replaced value is stored with the set's own lock and only when the
    // setting still holds the old value; the set's observers hear of it like of any change.
    void resolveLegacyObjectLinks(dvrSettingSet* settings) const;

    // The objects whose settings the object's settings may be copied to, appended to compatible and
    // other (neither is cleared): for a device, every device of its type key (itself included); for a
    // camera on a device, every other camera on a device of the same type key, where cameras of
    // another recorder are compatible only with the cameras of the same link and go to other else;
    // cameras on a device of another type go to other. Anything else appends nothing.
    void objectsWithCopyCompatibleSettings(dvrObject const* object, ObjectList& compatible, ObjectList& other) const;

    // "adduser <id> [password]": the user manager's account of that id, created when none answers (the
    // id is also its first login name; the first account of an empty list is the administrator). True
    // when an account of that id exists afterwards.
    virtual bool addUser(dvrCommand const& command);
    // "deluser <id>": deletes the account when the calling thread's login may change it
    // (hasUserModRights) and the user manager agrees (it keeps the first account while it is an
    // administrator and others exist). Only then are the account's descendant objects taken out of
    // the object list. True when the account was deleted.
    virtual bool delUser(dvrCommand const& command);
    // "delusers": "deluser" for every account in list order; true when any was deleted.
    virtual bool delUsers(dvrCommand const& command);
    // "addgroup <id>": a new permission group of that id (the default group when "defaultgroup" names
    // it); false when a group answers to the id already.
    virtual bool addGroup(dvrCommand const& command);
    // "delgroup <name>": deletes the group of that object name; false when there is none.
    virtual bool delGroup(dvrCommand const& command);

    // Account and group lookups (see dvrCoreUserLookups).
    std::vector<dvrSharedObject<dvrUser>> getUsers() const;
    dvrSharedObject<dvrUser> getUserById(dvr::UString const& id);
    dvrSharedObject<dvrUser const> getUserById(dvr::UString const& id) const;
    dvrSharedObject<dvrUser> getUserByLoginName(dvr::UString const& loginName);
    dvrSharedObject<dvrUser const> getUserByLoginName(dvr::UString const& loginName) const;
    std::shared_ptr<dvrGroup> getGroup(dvr::UString const& name) const { return userLookups.getGroup(name); }
    std::vector<std::shared_ptr<dvrGroup>> getGroups() const { return userLookups.getGroups(); }

    // ==== Section C: devices and cameras, backups opened as devices, action verbs
    // ==== (core_devices.cpp, core_actions.cpp).

    // Lists of the containers' snapshots: they never change and keep their objects alive.
    using CameraList = dvrCoreDeviceLookups::CameraList;
    using DeviceList = dvrCoreDeviceLookups::DeviceList;

    // The console verbs of devices and cameras. Each gets the whole command with at least the
    // parameters the console requires; names are matched byte for byte, numbers read as the decimal
    // digits at the start of the text (none reads as 0). Additions and deletions notify
    // DVR_NOTIFY_CHANGED (with a dvrObjectAdded record after an addition, without data after a
    // deletion). Deleting a kept device or camera (one the settings file adds but this recorder cannot
    // make), or adding a live one of its name, drops its kept lines (keptSettingsLines); a device takes
    // its kept cameras along.

    // "adddevice <type key> <id text>": addDevice with no position; whether a device was made.
    virtual bool addDevice(dvrCommand const& command);
    // "deldevice <name>": writes "Deleted device", deletes the device's cameras and child objects,
    // then the device; false when no device has the name.
    virtual bool delDevice(dvrCommand const& command);
    // "deldevices": deletes the cameras without a device, then every device as "deldevice" does
    // (with its cameras and child objects). False, with "Device delete failed!" logged, when there
    // was no device.
    virtual bool delDevices(dvrCommand const& command);
    // "addcamera <device name> <channel> <id text>": a camera of the device's type on that channel,
    // initialised; false when there is no such device or no camera was made.
    virtual bool addCamera(dvrCommand const& command);
    // "delcamera <name>": removes the camera's child objects, then the camera; false when none has
    // the name.
    virtual bool delCamera(dvrCommand const& command);
    // "delcameras": deletes every camera without a device; whether any was deleted.
    virtual bool delCameras(dvrCommand const& command);
    // "dome <camera> ...": hands the whole line to the camera's dome; false when no camera has the
    // name.
    virtual bool controlDome(dvrCommand const& command);
    // "userrecord <camera> [seconds]": records for the seconds when above 0, otherwise stops; false
    // when no camera has the name.
    virtual bool controlUserRecording(dvrCommand const& command);
    // "pressbutton <object>": presses the listed object when it is an internal button; anything else
    // is ignored. Always true.
    virtual bool pressButton(dvrCommand const& command);

    // The action verbs (core_actions.cpp). They never wait for the outside world: the work goes to
    // the scheduler as a task.

    // "bookmark <text>": a bookmark now with the text, when the bookmark collection exists. Always
    // true.
    virtual bool bookmark(dvrCommand const& command);
    // "touchurl <url>": queues one HTTP request to the URL. Always true.
    virtual bool touchurl(dvrCommand const& command);
    // "serialwrite port=<spec> text=<text> eol=<ending>": queues the write on the port's one write
    // task; false when a key is missing, the port is empty or a write to that port is still pending.
    virtual bool serialWrite(dvrCommand const& command);
    // "email recipients=... subject=... message=... cameras=...": queues a mail with a JPEG picture
    // of each named camera. Only for work the system does itself (the login's system flag); from any
    // other login nothing happens. A parameter that is no parameter-string entry logs "Syntax error:
    // %s" with the command line and sends nothing.
    virtual void email(dvrCommand const& command);

    // Device and camera operations (core_devices.cpp). Without the containers (during construction
    // and destruction) lookups answer empty results and changes do nothing.

    // Creates a device of the type with the identity (an empty text gives a new UUID) at the list
    // position (the end when none is given or it is past the end), writes "Added device", initialises
    // it and notifies DVR_NOTIFY_CHANGED. A device that is at the same time a camera is listed as a
    // camera too. Empty when no device was made.
    dvrSharedObject<dvrDevice> addDevice(dvr::UString const& typeKey, dvr::UString const& idText,
                                         std::optional<unsigned> position = std::nullopt);
    // Lists an existing camera (not initialised) and notifies DVR_NOTIFY_CHANGED with it.
    void addCamera(dvrSharedObject<dvrCamera> camera);
    // Makes count cameras of the device's type on the first channels they accept, with new UUIDs,
    // and initialises them. No notification.
    void addCamerasToDevice(dvrSharedObject<dvrDevice> const& device, unsigned count);
    // Replaces the camera of this name (a network camera, its own device) by a device of the new type
    // at the same list position with the same identity, carrying over its settings except the hidden
    // ones ("ID" and those beginning "area" are carried over too). The device list stays locked
    // throughout. Nothing when no camera has the name.
    void replaceCamera(dvr::UString const& name, dvr::UString const& typeKey);
    // Deletes the cameras of the device (null: the cameras without a device) and notifies
    // DVR_NOTIFY_CHANGED; false without a camera container.
    bool delCameras(dvrDevice const* device);

    // Device and camera lookups (see dvrCoreDeviceLookups).
    dvrSharedObject<dvrCamera> getCamera(dvr::UString const& name);
    dvrSharedObject<dvrCamera const> getCamera(dvr::UString const& name) const;
    dvrSharedObject<dvrCamera> getCamera(dvr::UString const& name, dvr::UString const& deviceName);
    dvrSharedObject<dvrCamera const> getCamera(dvr::UString const& name, dvr::UString const& deviceName) const;
    dvrSharedObject<CameraList const> getCameras() const;
    void getLocalCameras(CameraList* cameras) const;
    CameraList getCamerasAlphabetically() const;
    dvrSharedObject<dvrCamera> findCamera(int deviceId, int channel);
    dvrSharedObject<dvrCamera> getCameraByIp(dvr::UString const& host);
    CameraList getCamerasByDevice(dvr::UString const& deviceName) const;
    CameraList getCamerasByDevice(int deviceId) const;
    int getCameraNumber(dvrCamera const* camera, int* site) const;
    dvrSharedObject<dvrCamera> getCameraByNumber(int& number, int site, int direction) const;
    dvrSharedObject<dvrCamera> getCameraByNumber(int number, int site) const;
    dvrSharedObject<dvrDevice> getDevice(dvr::UString const& name) const;
    dvrSharedObject<dvrDevice> getDevice(unsigned position) const;
    dvrSharedObject<DeviceList const> getDevices() const;
    DeviceList getDevices(PeripheralFactory<dvrDevice> const* record) const;
    dvrSharedObject<dvrDevice> getDeviceByType(std::string const& typeKey) const;
    dvrSharedObject<dvrDevice> findDevice(int id) const;
    DeviceList getDevicesAlphabetically() const;
    std::vector<dvrSharedObject<dvrDevice_client>> getClientDevices() const;
    dvrSharedObject<dvrDevice> findClientBySerialNumber(int serial, std::optional<dvr::UString> const& cameraName);

    // Opens the backup folder as a "backup" device with one backup camera per recorded camera of its
    // index ("index.db"), on channels 0, 1, ... in the order of the recorded cameras' ids. Empty when
    // the folder has no index or no backup device could be made.
    dvrSharedObject<dvrDevice> openBackup(dvr::UString const& folder);
    // The same with the stream list (every media source id with rows in the index) given instead of
    // read from the folder's index; the index must still exist.
    dvrSharedObject<dvrDevice> openBackup(dvr::UString const& folder, std::set<dvrCameraID> const& streams);

    // ==== Section D: the settings file, written and read back (settings_file*.cpp).

    // The settings file (see dvrCoreSettingsFile).
    using SettingsImportDirective = dvrCoreSettingsFile::ImportDirective;
    bool createSettings(dvr::UString& text, std::optional<SettingsImportDirective> const& import) const
    {
        return configFile.create(text, import);
    }
    bool saveSettings(dvr::UString const& file, bool makeBackup, std::optional<SettingsImportDirective> const& import)
    {
        return configFile.save(file, makeBackup, import);
    }
    bool writeSettings(dvr::UString const& file, dvr::UString const& text, bool makeBackup)
    {
        return dvrCoreSettingsFile::write(file, text, makeBackup);
    }
    void queueImportSettings(dvr::UString const& text, std::uint16_t parts) { configFile.queueImport(text, parts); }
    void saveSettingsAtDestruction() { configFile.saveAtDestruction(configFolder); }
    // The lines of the settings file that the replay could not apply, written back at every save.
    dvr::KeptSettingsLines& keptSettingsLines() { return keptLines; }
    dvr::KeptSettingsLines const& keptSettingsLines() const { return keptLines; }

    // ==== Section E: the main-loop refresh and incoming events (core_refresh.cpp).

    // Queues the call to the core's framework events: the main loop's pass over pending events runs
    // it on the main thread. Calls still queued when the core goes are dropped. Any thread.
    void callOnMainThread(std::function<void()> call);

    // One main-loop pass ("refresh"; the command is not read), on the main thread with the login's
    // system flag set by the main loop: queues the signal handler's commands, rotates the log, refreshes
    // every device, evaluates the rules, pushes the save task when a save was requested and the task
    // is idle, turns event serial port lines into events, checks the RAID state every 1800 s, runs the
    // queued commands and notifies DVR_NOTIFY_REFRESH.
    virtual void refresh(dvrCommand const& command);
    // Evaluates every rule of g_ruleset and runs its action when its truth value changed since the
    // last pass (a rule seen for the first time counts as false before). Rules removed meanwhile are
    // skipped. Main thread.
    void refreshRules();
    // Opens the serial port named by the global setting "eventserialport" once; true when a port is
    // open afterwards. Called once near the end of the start-up.
    bool openEventSerialPort();
    // An event handed over by a plate reader or the HTTP handler, on the caller's thread: a plate event
    // starts an 8 s user recording on its camera and sets the camera's text overlay; a text event is
    // queued for the recording index (or raises "recordingconf" outside the start-up when there is no
    // store); then eventSignal is emitted.
    void processEvent(dvrSharedObject<dvr::Event const> const& event);

private:
    class MainThreadEvents;

public:
    // ==== Section A, continued: what the core owns and what it was given, for the other areas.
    // Each part is null (or empty) while it does not exist, that is early in the construction and
    // late in the destruction.

    // The global settings; not owned.
    dvrSettingSet* getSettings() const { return settings; }
    // None: no save task, no settings file written.
    std::optional<dvr::UString> const& getConfigFolder() const { return configFolder; }
    // The devices; its lock is the device alteration mutex.
    dvrDeviceContainer* getDeviceContainer() const { return deviceContainer.get(); }
    dvrCameraContainer* getCameraContainer() const { return cameraContainer.get(); }
    // The local dvrUserManager.
    dvrAbstractUserManager* getUserManager() const { return userManager.get(); }
    // The permission groups, on the global settings.
    std::shared_ptr<dvrGroupManager> getGroupManager() const { return groupManager; }
    // 4 workers; every subsystem pushes tasks here.
    dvr::TaskScheduler* getScheduler() const { return scheduler.get(); }
    // The recording index database; empty without storage. Any thread.
    wxString getDatabasePath() const { return databasePath.get(); }
    // Every event the core processed.
    dvr::Signal<dvrSharedObject<dvr::Event const> const&>& getEventSignal() { return eventSignal; }
    // After each background save that wrote the file.
    dvr::Signal<>& getSettingsSavedSignal() { return settingsSavedSignal; }

    // ==== End of sections.

private:
    // Ends the task scheduler's thread and frees it (its destructor is not public).
    struct SchedulerEnd {
        void operator()(dvr::TaskScheduler* scheduler) const;
    };

    // The members, in declaration order. The parts the core owns come last and in the reverse of the
    // order in which the shut-down takes them down, so that member destruction follows the same
    // order. The destructor nevertheless resets them one by one in that order: code that a part's
    // destruction reaches (a link closing its connection asks the core to delete its cameras) then
    // finds the parts that have gone null, never a destroyed member.

    dvrSettingSet* const settings;                  // the global settings; not owned
    std::optional<dvr::UString> const configFolder; // none: no save task, no settings file written

    // Handles the framework events queued to the core, on the main thread.
    std::unique_ptr<MainThreadEvents> mainThreadEvents;

    // The member objects; each header says what it holds, its lock and its threads.
    dvrCoreObjectList objectList;              // see ObjectList
    dvrCoreRights const rights{*this};         // the rights checks over the login, cameras and users
    dvrCoreDeviceLookups const lookups{*this}; // the device and camera lookups, over the containers
    dvrCoreUserLookups const userLookups{*this}; // the account and group lookups, over the managers
    dvr::KeptSettingsLines keptLines;          // the lines the replay could not apply; see keptSettingsLines

    dvrCoreRuleStates ruleStates; // the rules' last truth values and the rule pass

    dvrCoreRecordSources recordSources{settings}; // the record sources and their plate objects

    dvrCoreDatabasePath databasePath; // the recording index database's location

    dvrCoreSettingsFile configFile{*this}; // the settings script and the pending import
    dvrSharedObject<dvr::Task> saveTask;   // empty without a configuration folder
    std::atomic<KindOfExit> kindOfExit{Normal};

    dvr::Signal<dvrSharedObject<dvr::Event const> const&> eventSignal;
    dvr::Signal<> settingsSavedSignal;

    // Owned parts; the shut-down takes them down from the bottom up.
    std::unique_ptr<dvr::TaskScheduler, SchedulerEnd> scheduler;
    dvrEventSerialInput eventSerialInput; // closed until opened
    std::unique_ptr<dvrAbstractUserManager> userManager;
    std::shared_ptr<dvrGroupManager> groupManager;
    std::unique_ptr<RemoteFiller> remoteFiller;
    std::unique_ptr<GroupFiller> groupFiller;
    std::unique_ptr<UserFiller> userFiller;
    std::unique_ptr<dvrDeviceContainer> deviceContainer;
    std::unique_ptr<dvrCameraContainer> cameraContainer;
};

// The process-wide core: null before the start-up creates it and after the shut-down destroys it.
extern dvrCore* g_core;

// Whether the calling thread's login holds the right through g_core (false without a core); when not,
// the answer of the interface object's login prompt (always false in the daemon).
bool checkRights(dvr::UString const& right, bool prompt);

// Whether a "set" command needs the recording-space right (the core passes "c_recspaces" as right):
// a "global" setting whose name begins with "recordingspace", or is "usenewrecordingspacesettings".
bool requiresRights(dvrCommand const& command, dvr::UString const& right);
