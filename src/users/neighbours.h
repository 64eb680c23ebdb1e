// The services that users, groups and their managers use of the areas built on top of them (the core
// and the global start-up), and the legacy camera access groups that older settings files fill. Each
// service is a settable function here, connected by the area that provides it; until then it answers
// as a system without that part does.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class dvrAbstractUserManager;
class dvrCore;
class dvrGroupManager;
class dvrObject;
class dvrSettingSet;
class dvrUser;

namespace dvr::neighbours {

// The group manager that a core holds. Connected by the core; a null core, or no connection, gives
// none.
using GroupManagerOfFunction = std::shared_ptr<dvrGroupManager> (*)(dvrCore* core);
void connectGroupManagerOf(GroupManagerOfFunction function);
std::shared_ptr<dvrGroupManager> groupManagerOf(dvrCore* core);

// The user manager of the process's core. Connected by the core; none without a core.
using CoreUserManagerFunction = dvrAbstractUserManager* (*)();
void connectCoreUserManager(CoreUserManagerFunction function);
dvrAbstractUserManager* coreUserManager();

// The users of the process's core, in the user manager's order. Connected by the core; empty without
// a core.
using CoreUsersFunction = std::vector<dvrSharedObject<dvrUser>> (*)();
void connectCoreUsers(CoreUsersFunction function);
std::vector<dvrSharedObject<dvrUser>> coreUsers();

// The cameras of the process's core, in the camera container's order. Connected by the core; empty
// without a core.
using CoreCamerasFunction = std::vector<dvrSharedObject<dvrObject>> (*)();
void connectCoreCameras(CoreCamerasFunction function);
std::vector<dvrSharedObject<dvrObject>> coreCameras();

// The first device of the process's core whose type key is type, or the device of that name. Connected
// by the core; an empty handle without a core or without such a device.
using CoreDeviceFunction = dvrSharedObject<dvrObject> (*)(UString const& text);
void connectCoreDeviceByType(CoreDeviceFunction function);
dvrSharedObject<dvrObject> coreDeviceByType(UString const& type);
void connectCoreDevice(CoreDeviceFunction function);
dvrSharedObject<dvrObject> coreDevice(UString const& name);

// Every device of the process's core, in the device list's order. Connected by the core; empty
// without a core.
using CoreDevicesFunction = std::vector<dvrSharedObject<dvrObject>> (*)();
void connectCoreDevices(CoreDevicesFunction function);
std::vector<dvrSharedObject<dvrObject>> coreDevices();

// The path of the recording index database that the core last set (dvrCore::setDatabasePath), or
// empty when there is none. Connected by the core; empty without it.
using CoreDatabasePathFunction = UString (*)();
void connectCoreDatabasePath(CoreDatabasePathFunction function);
UString coreDatabasePath();

// Whether the object is a camera (dvrCamera, which lives above this area). Connected by the core;
// until then an object counts as a camera when it is one of coreCameras().
using IsCameraFunction = bool (*)(dvrObject const& object);
void connectIsCamera(IsCameraFunction function);
bool isCamera(dvrObject const& object);

// The process-wide global settings. Connected by start-up; null before the global settings exist.
using GlobalSettingsFunction = dvrSettingSet* (*)();
void connectGlobalSettings(GlobalSettingsFunction function);
dvrSettingSet* globalSettings();

// Whether the system is initialising (its settings file being replayed at start-up). Connected by
// start-up; false without it.
using InitializingFunction = bool (*)();
void connectInitializing(InitializingFunction function);
bool isInitializing();

} // namespace dvr::neighbours

namespace dvr {

// Legacy camera access-group number to the names of the cameras that older settings files put in it.
// The cameras' handling of the legacy integer setting "group" fills it while the settings file is
// replayed; permission groups only read it (a missing number reads as an empty set). Used on the
// thread that replays the settings file only, so it has no lock.
extern std::map<int, std::set<UString>> legacyCameraAccessGroups;

} // namespace dvr
