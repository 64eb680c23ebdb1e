// The core's object tree: the list of configurable objects and its verbs "add", "addparent" and
// "del", the "set" and "get" lines dispatched by kind with their rights, the lookup of one setting,
// old name references turned into object names, and the objects whose settings may be copied.
#include "core/core.h"

#include "core/application_services.h"
#include "core/object_tree.h"
#include "devices/analytics_object.h"
#include "devices/camera.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "runtime/mutex.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/group.h"
#include "users/group_manager.h"
#include "users/user.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

using ObjectList = dvrCore::ObjectList;

// The kinds of "set" lines that address objects of the object list.
constexpr std::array<char const*, 12> s_listObjectKinds{
    "object",         "floorplan",       "floorplanitem_camera", "floorplanitem_link", "map",      "mapitem",
    "internalbutton", "internalcounter", "motiondetector",       "motionanalyzer",     "tripwire", "tamperdetector",
};

// The analytics kinds: objects that work on the pictures of one camera.
constexpr std::array<char const*, 4> s_analyticsKinds{"motiondetector", "motionanalyzer", "tripwire", "tamperdetector"};

// The setting of an analytics object that names its camera.
dvr::UString analyticsCameraSetting()
{
    return dvr::US("analytic_camera");
}

template <std::size_t N> bool isOneOf(dvr::UString const& text, std::array<char const*, N> const& words)
{
    for (char const* word : words)
        if (text.getUTF8() == word)
            return true;
    return false;
}

// The camera the object works on: the camera its analytics setting names, else the nearest camera
// among its ancestors. Empty when neither names a camera that exists.
dvrSharedObject<dvrCamera> boundCamera(dvrCore const& core, dvrObject const& object)
{
    if (core.getCameraContainer() == nullptr)
        return {};
    dvr::UString const named = object.getSettingSet()->getS(analyticsCameraSetting());
    if (!named.empty())
        if (dvrSharedObject<dvrCamera> camera = core.getCameraContainer()->getCamera(named))
            return camera;
    std::set<dvrObject const*> seen{&object};
    for (dvrSharedObject<dvrObject> ancestor = object.getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (dvrSharedObject<dvrCamera> camera = ancestor.dynamicCast<dvrCamera>())
            return camera;
        if (!seen.insert(ancestor.operator->()).second)
            break; // a cycle of parent links
    }
    return {};
}

// Whether the current login may change an analytics object (object: none for a new one) and bind it
// to newCamera (none: no new binding). Bound to no camera it needs "c_setup" or "c_camadjust", which
// lets the windows of camera adjusters make analytics for their cameras; bound to a camera, or being
// bound to one, it needs "c_camadjust" and the right to see each camera concerned.
bool mayChangeAnalytics(dvrCore const& core, dvrObject const* object, dvrSharedObject<dvrCamera> const& newCamera)
{
    dvrSharedObject<dvrCamera> const current = object != nullptr ? boundCamera(core, *object) : dvrSharedObject<dvrCamera>();
    if (!current && !newCamera)
        return core.hasRights(dvr::US("c_setup")) || core.hasRights(dvr::US("c_camadjust"));
    if (!core.hasRights(dvr::US("c_camadjust")))
        return false;
    if (current && !core.hasCamRights(current.operator->()))
        return false;
    return !newCamera || core.hasCamRights(newCamera.operator->());
}

// May the current login change the listed object (none: nothing of that name is listed) in a way
// that may bind it to newCamera.
bool mayChangeListObject(dvrCore const& core, dvrSharedObject<dvrObject> const& object,
                         dvrSharedObject<dvrCamera> const& newCamera)
{
    if (object && isOneOf(object->getType(), s_analyticsKinds))
        return mayChangeAnalytics(core, object.operator->(), newCamera);
    return core.hasRights(dvr::US("c_setup"));
}

// Whether the current login may change the user through a "set" line (writing) or read it with a
// "get" line: the right to change that account, and for a change of the administrator flag an
// administrator (or the system). An unknown user: the right to change accounts at all.
bool mayChangeUser(dvrCore const& core, dvrCommand const& command, bool writing)
{
    dvrSharedObject<dvrUser const> const found = core.users().getUserById(command.param[1]);
    if (!found)
        return core.hasRights(dvr::US("c_users"));
    if (!core.hasUserModRights(found, false))
        return false;
    bool const typed = command.isType(dvr::US("int")) || command.isType(dvr::US("string"));
    bool const adminChange = writing && typed && command.isIdent(dvr::US("admin")) &&
                             (atoi(command.param[4]) != 0) != found->isAdmin();
    return !adminChange || dvrUser::callerIsAdministrator();
}

// Whether the line changes a setting of the set that only administrators see (and so only they, the
// system and god mode may change, whichever road the change takes).
bool changesAdminSetting(dvrCore const& core, dvrSettingSet const* settings, dvrCommand const& command)
{
    if (settings == nullptr || (settings->getFlags(command.param[2]) & DVR_SETTING_ADMIN_ONLY) == 0)
        return false;
    return !core.isGodMode() && !dvrUser::callerIsAdministrator();
}

// The target of a "set" or "get" line of kind "global", "device", "camera" or "user", handed the
// command; the caller has checked the rights (dvrCore::maySet). False when the kind is another one.
bool dispatchOwnerCommand(dvrCore const& core, dvrCommand const& command)
{
    dvr::UString const& kind = command.param[0];
    dvr::UString const& id = command.param[1];
    if (kind == dvr::US("global")) {
        dvr::applicationServices().handleGlobalCommand(command);
        return true;
    }
    if (kind == dvr::US("device")) {
        dvrSharedObject<dvrDevice> const device =
            core.getDeviceContainer() != nullptr ? core.getDeviceContainer()->getDevice(id) : dvrSharedObject<dvrDevice>();
        if (device)
            device->handleCommand(command);
        return true;
    }
    if (kind == dvr::US("camera")) {
        dvrSharedObject<dvrCamera> const camera =
            core.getCameraContainer() != nullptr ? core.getCameraContainer()->getCamera(id) : dvrSharedObject<dvrCamera>();
        if (camera)
            camera->handleCommand(command);
        return true;
    }
    if (kind == dvr::US("user")) {
        dvrSharedObject<dvrUser const> const found = core.users().getUserById(id);
        if (found)
            found.constCast<dvrUser>()->handleCommand(command);
        return true;
    }
    return false;
}

} // namespace

// Registers the object where it belongs: a device in the device container (which numbers it), a
// camera in the camera container, anything else at the end of the object list (no check for
// duplicates); then notifies DVR_NOTIFY_CHANGED with a dvrObjectAdded, after the list's lock is let
// go. A user (users belong to the user manager) or an empty handle: false, nothing added or told.
bool dvrCore::add(dvrSharedObject<dvrObject> const& object)
{
    if (!object)
        return false;
    // A live thing that takes the name of a kept one replaces it.
    dvr::UString const names[] = {object->getName(), object->getLegacyName()};
    if (dvrSharedObject<dvrDevice> const device = object.dynamicCast<dvrDevice>()) {
        if (deviceContainer == nullptr)
            return false;
        deviceContainer->addDevice(device);
        for (dvr::UString const& name : names)
            keptLines.forgetDevice(name);
    } else if (dvrSharedObject<dvrCamera> const camera = object.dynamicCast<dvrCamera>()) {
        if (cameraContainer == nullptr)
            return false;
        cameraContainer->addCamera(camera);
        for (dvr::UString const& name : names)
            keptLines.forgetCamera(name);
    } else if (object.dynamicCast<dvrUser>()) {
        return false;
    } else {
        objectList.append(object);
        for (dvr::UString const& name : names)
            keptLines.forgetObject(name);
    }
    dvrObjectAdded added(object.operator->());
    notify(DVR_NOTIFY_CHANGED, &added);
    return true;
}

// "add <type key> <id>": an object of the registered type key carrying the id (a UUID text its
// UUID, other text its legacy name), added as above. False for an unregistered key or without the
// rights of hasObjectRights.
bool dvrCore::add(dvrCommand const& command)
{
    if (!hasObjectRights(command))
        return false;
    dvrObject* const created = dvrObject::create(command.param[0], command.param[1]);
    if (created == nullptr)
        return false;
    return add(dvrSharedObject<dvrObject>(created));
}

// "addparent <child> <parent>": links the listed object to the camera of that name, else to the
// listed object of that name (a new parent replaces the old). False, the child unchanged, when
// either is unknown or the rights of hasObjectRights are missing.
bool dvrCore::addParent(dvrCommand const& command)
{
    if (!hasObjectRights(command))
        return false;
    dvrSharedObject<dvrObject> const child = getObject(command.param[0]);
    if (!child)
        return false;
    if (cameraContainer != nullptr) {
        if (dvrSharedObject<dvrCamera> const camera = cameraContainer->getCamera(command.param[1])) {
            child->setParent(camera);
            return true;
        }
    }
    dvrSharedObject<dvrObject> const parent = getObject(command.param[1]);
    if (!parent)
        return false;
    child->setParent(parent);
    return true;
}

// "del <name>": takes the first listed object answering to the name out of the list together with
// its descendants, then notifies DVR_NOTIFY_CHANGED (no data); a kept object of the name
// (keptSettingsLines) goes in its place. A mirrored analytics object deleted so has its object on
// the other recorder deleted too. False when nothing answers or the rights of hasObjectRights are
// missing.
bool dvrCore::del(dvrCommand const& command)
{
    if (!hasObjectRights(command))
        return false;
    if (keptLines.forgetObject(command.param[0])) {
        notify(DVR_NOTIFY_CHANGED);
        return true;
    }
    dvrSharedObject<dvrObject> const target = objectList.find(command.param[0]);
    if (!objectList.removeNamed(command.param[0]))
        return false;
    if (auto* const mirror = dynamic_cast<analytics::BaseObject*>(target.operator->()))
        mirror->deletedByUser();
    notify(DVR_NOTIFY_CHANGED);
    return true;
}

// Takes the listed descendants of the object (a device, camera, user or listed object) and the
// object itself, if listed, out of the list; nothing changes when it has none. Nothing is told.
void dvrCore::removeChildren(dvrObject const& object)
{
    objectList.removeDescendants(object);
}

// Takes this very object (not another of the same name) out of the list with its descendants,
// then notifies DVR_NOTIFY_CHANGED (no data); false, nothing told, when it is not listed.
bool dvrCore::removeListedObject(dvrSharedObject<dvrObject> const& object)
{
    if (!object || !objectList.removeListed(object))
        return false;
    notify(DVR_NOTIFY_CHANGED);
    return true;
}

dvrSharedObject<dvrCore::ObjectList const> dvrCore::getObjects() const
{
    return objectList.snapshot();
}

dvrSharedObject<dvrCore::ObjectList const> dvrCore::getObjects(dvr::UString const& typeKey) const
{
    return objectList.ofType(typeKey);
}

dvrSharedObject<dvrObject> dvrCore::getObject(dvr::UString const& name) const
{
    return objectList.find(name);
}

// "set <kind> <id> <setting> <int|string> <value>": hands the command to the target's handler
// when the target exists and the calling thread's login may change it (maySet): "global" (the
// application's handling of the global settings, dvr::ApplicationServices::handleGlobalCommand;
// "c_setup", and "c_recspaces" too for recording-space settings), "device"
// ("c_devadjust"), "camera" ("c_camadjust" and the right to see that camera; a setting of the
// global settings, a device or a camera that only administrators see needs an administrator, the
// system or god mode besides), "user" (the right to
// change that account, hasUserModRights, and an administrator to change the administrator flag;
// "c_users" for an account that does not exist), "group" ("c_groups"), the kinds of listed objects (the
// rights of hasObjectRights; the object is found by name whatever its type). Other kinds do
// nothing.
void dvrCore::set(dvrCommand const& command)
{
    if (!maySet(command) || dispatchOwnerCommand(*this, command))
        return;
    dvr::UString const& kind = command.param[0];
    if (kind == dvr::US("group")) {
        if (std::shared_ptr<dvrGroup> const group = userLookups.getGroup(command.param[1]))
            group->handleCommand(command);
        return;
    }
    if (isOneOf(kind, s_listObjectKinds)) {
        if (dvrSharedObject<dvrObject> const object = getObject(command.param[1]))
            object->handleCommand(command);
    }
}

// "get", with three or more parameters: as "set" for the kinds "global", "device", "camera" and
// "user", with the same rights; other kinds do nothing.
void dvrCore::get(dvrCommand const& command) const
{
    if (maySet(command))
        dispatchOwnerCommand(*this, command);
}

// The one check of "set" and "get" lines, asked by the console before the verb runs (and so by rules
// when they store an action line and again when it runs) and by set and get themselves.
bool dvrCore::maySet(dvrCommand const& command) const
{
    if (dvr::LoginState::current().forceAdminMode)
        return true;
    dvr::UString const& kind = command.param[0];
    bool const writing = command.command == dvr::US("set");
    if (kind == dvr::US("global"))
        return hasRights(dvr::US("c_setup")) &&
               (!requiresRights(command, dvr::US("c_recspaces")) || hasRights(dvr::US("c_recspaces"))) &&
               !(writing && changesAdminSetting(*this, settings, command));
    if (kind == dvr::US("device")) {
        dvrSharedObject<dvrDevice> const device = deviceContainer != nullptr ? deviceContainer->getDevice(command.param[1])
                                                                             : dvrSharedObject<dvrDevice>();
        return hasRights(dvr::US("c_devadjust")) &&
               !(writing && device && changesAdminSetting(*this, device->getSettingSet(), command));
    }
    if (kind == dvr::US("camera")) {
        dvrSharedObject<dvrCamera> const camera = cameraContainer != nullptr ? cameraContainer->getCamera(command.param[1])
                                                                             : dvrSharedObject<dvrCamera>();
        return hasRights(dvr::US("c_camadjust")) && (!camera || hasCamRights(camera.operator->())) &&
               !(writing && camera && changesAdminSetting(*this, camera->getSettingSet(), command));
    }
    if (kind == dvr::US("user"))
        return mayChangeUser(*this, command, writing);
    if (!writing)
        return true;
    if (kind == dvr::US("group"))
        return hasRights(dvr::US("c_groups"));
    if (isOneOf(kind, s_listObjectKinds))
        return hasObjectRights(command);
    return true;
}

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
// checks are those of dvrCore::set and of the verbs themselves.
bool dvrCore::hasObjectRights(dvrCommand const& command) const
{
    dvr::UString const& verb = command.command;
    if (verb == dvr::US("add")) {
        if (isOneOf(command.param[0], s_analyticsKinds))
            return mayChangeAnalytics(*this, nullptr, {});
        return hasRights(dvr::US("c_setup"));
    }
    if (verb == dvr::US("del"))
        return mayChangeListObject(*this, getObject(command.param[0]), {});
    if (verb == dvr::US("addparent")) {
        dvr::UString const& parentName = command.param[1];
        dvrSharedObject<dvrCamera> newCamera =
            cameraContainer != nullptr ? cameraContainer->getCamera(parentName) : dvrSharedObject<dvrCamera>();
        if (!newCamera)
            if (dvrSharedObject<dvrObject> const parent = getObject(parentName))
                newCamera = boundCamera(*this, *parent);
        return mayChangeListObject(*this, getObject(command.param[0]), newCamera);
    }
    if (verb == dvr::US("set") && isOneOf(command.param[0], s_listObjectKinds)) {
        dvrSharedObject<dvrCamera> newCamera;
        if (command.isIdent(analyticsCameraSetting()) && cameraContainer != nullptr)
            newCamera = cameraContainer->getCamera(command.param[4]);
        return mayChangeListObject(*this, getObject(command.param[1]), newCamera);
    }
    return true;
}

std::shared_ptr<dvrSetting> findSetting(dvr::UString const& kind, dvr::UString const& id, dvr::UString const& name)
{
    dvrCore* const core = g_core;
    if (core == nullptr)
        return nullptr;
    dvrSettingSet* settings = nullptr;
    dvrSharedObject<dvrObject> owner; // keeps the owner of the set alive meanwhile
    if (kind == dvr::US("global")) {
        settings = core->getSettings();
    } else if (kind == dvr::US("device") && core->getDeviceContainer() != nullptr) {
        owner = core->getDeviceContainer()->getDevice(id);
    } else if (kind == dvr::US("camera") && core->getCameraContainer() != nullptr) {
        owner = core->getCameraContainer()->getCamera(id);
    } else if (kind == dvr::US("user")) {
        owner = core->users().getUserById(id);
    }
    if (owner)
        settings = owner->getSettingSet();
    if (settings == nullptr || settings->getNum(name) < 0)
        return nullptr;
    return settings->get(name);
}

// Replaces each non-empty, non-UUID value of an object-link setting of the set by the name of the
// object it refers to (looked up as a listed object, then as a device, a camera, a user); values
// nothing answers to stay. A replaced value is stored with the set's own lock and only when the
// setting still holds the old value; the set's observers hear of it like of any change.
void dvrCore::resolveLegacyObjectLinks(dvrSettingSet* settings) const
{
    if (settings == nullptr)
        return;
    for (unsigned index = 0; index < settings->getCount(); ++index) {
        if ((settings->getFlags(index) & DVR_SETTING_OBJECT_LINK) == 0)
            continue;
        dvr::UString const value = settings->getS(index);
        if (value.empty() || dvrObject::isValidUUID(value))
            continue;
        dvrSharedObject<dvrObject> target = getObject(value);
        if (!target && deviceContainer != nullptr)
            target = deviceContainer->getDevice(value);
        if (!target && cameraContainer != nullptr)
            target = cameraContainer->getCamera(value);
        if (!target)
            target = userLookups.getUserById(value);
        if (target)
            settings->setSn(index, target->getName(), value);
    }
}

// The objects whose settings the object's settings may be copied to, appended to compatible and
// other (neither is cleared): for a device, every device of its type key (itself included); for a
// camera on a device, every other camera on a device of the same type key, where cameras of
// another recorder are compatible only with the cameras of the same link and go to other else;
// cameras on a device of another type go to other. Anything else appends nothing.
void dvrCore::objectsWithCopyCompatibleSettings(dvrObject const* object, ObjectList& compatible, ObjectList& other) const
{
    // A network camera is its own device: its settings are a camera's, so the camera test comes first.
    if (auto const* camera = dynamic_cast<dvrCamera const*>(object)) {
        dvrDevice const* const device = camera->getDevice();
        if (device == nullptr || cameraContainer == nullptr)
            return;
        dvr::UString const deviceType = device->getType();
        bool const remote = deviceType == dvr::US("client");
        for (dvrSharedObject<dvrCamera> const& candidate : *cameraContainer->getCameras()) {
            if (!candidate || candidate.operator->() == camera || candidate->getDevice() == nullptr)
                continue;
            dvrDevice const* const candidateDevice = candidate->getDevice();
            bool const sameType = candidateDevice->getType() == deviceType;
            if (sameType && (!remote || candidateDevice == device))
                compatible.emplace_back(candidate);
            else
                other.emplace_back(candidate);
        }
        return;
    }
    if (auto const* device = dynamic_cast<dvrDevice const*>(object)) {
        if (deviceContainer == nullptr)
            return;
        dvrReadOnlyMutexLocker lock(deviceContainer->getMutex());
        for (dvrSharedObject<dvrDevice> const& candidate : *deviceContainer->getDevices())
            if (candidate && candidate->getType() == device->getType())
                compatible.emplace_back(candidate);
    }
}
