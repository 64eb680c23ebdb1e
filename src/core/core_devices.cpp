// Devices and cameras: the device and camera verbs, domes, user recording and buttons.
#include "core/core.h"

#include "core/application_services.h"
#include "core/console.h"
#include "core/device_commands.h"
#include "devices/analytics_api.h"
#include "devices/camera.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "devices/internal_button.h"
#include "devices/peripheral_factory.h"
#include "link/camera_client.h"
#include "link/device_client.h"
#include "objects/local_host.h"
#include "objects/setting_set.h"
#include "runtime/mutex.h"
#include "text/natural_compare.h"
#include "tools/command.h"
#include "users/abstract_user_manager.h"
#include "users/user.h"
#include "users/user_log.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <climits>
#include <cstdlib>

namespace {

// A console number: the decimal digits at the start of the text, 0 without any.
int readNumber(dvr::UString const& text)
{
    return std::atoi(text.getUTF8().c_str());
}

void notifyAdded(dvrCore& core, dvrObject* object)
{
    dvrObjectAdded added(object);
    core.notify(DVR_NOTIFY_CHANGED, &added);
}

} // namespace

// ---- Console verbs. Each gets the whole command with at least the parameters the console requires;
// names are matched byte for byte, numbers read as the decimal digits at the start of the text (none
// reads as 0). Additions and deletions notify DVR_NOTIFY_CHANGED (with a dvrObjectAdded record after
// an addition, without data after a deletion). Deleting a kept device or camera (one the settings file
// adds but this recorder cannot make), or adding a live one of its name, drops its kept lines
// (keptSettingsLines); a device takes its kept cameras along.

// "adddevice <type key> <id text>": addDevice with no position; whether a device was made.
bool dvrCore::addDevice(dvrCommand const& command)
{
    return static_cast<bool>(addDevice(command.param[0], command.param[1]));
}

// Creates a device of the type with the identity (an empty text gives a new UUID) at the list
// position (the end when none is given or it is past the end), writes "Added device", initialises
// it and notifies DVR_NOTIFY_CHANGED. A device that is at the same time a camera is listed as a
// camera too. Empty when no device was made.
dvrSharedObject<dvrDevice> dvrCore::addDevice(dvr::UString const& typeKey, dvr::UString const& idText,
                                              std::optional<unsigned> position)
{
    if (deviceContainer == nullptr)
        return {};
    dvrSharedObject<dvrDevice> const device = deviceContainer->addDevice(typeKey, idText, position);
    if (!device)
        return {};
    if (dvrSharedObject<dvrCamera> const camera = device.dynamicCast<dvrCamera>(); camera && cameraContainer)
        cameraContainer->addCamera(camera);
    dvr::logUserAction(dvr::ActionAddedDevice, dvr::SourceUnspecified, getCurrentUser(),
                       dvrSharedObject<dvrObject>(device));
    // A device that takes the name of a kept one replaces it.
    keptLines.forgetDevice(idText);
    device->init();
    notifyAdded(*this, device.operator->());
    return device;
}

// "deldevice <name>": writes "Deleted device", deletes the device's cameras and child objects,
// then the device; false when no device has the name.
bool dvrCore::delDevice(dvrCommand const& command)
{
    if (deviceContainer == nullptr)
        return false;
    // A kept device goes with its kept cameras; so do kept cameras on a live device.
    bool const forgotten = keptLines.forgetDevice(command.param[0]);
    dvrSharedObject<dvrDevice> const device = deviceContainer->getDevice(command.param[0]);
    if (!device) {
        if (forgotten)
            notify(DVR_NOTIFY_CHANGED);
        return forgotten;
    }
    keptLines.forgetDevice(device->getName());
    keptLines.forgetDevice(device->getLegacyName());
    dvr::logUserAction(dvr::ActionDeletedDevice, dvr::SourceUnspecified, getCurrentUser(),
                       dvrSharedObject<dvrObject>(device));
    delCameras(device.operator->());
    removeChildren(*device);
    bool const deleted = deviceContainer->delDevice(command.param[0]);
    if (deleted)
        notify(DVR_NOTIFY_CHANGED);
    return deleted;
}

// "deldevices": deletes the cameras without a device, then every device as "deldevice" does
// (with its cameras and child objects). False, with "Device delete failed!" logged, when there
// was no device.
bool dvrCore::delDevices(dvrCommand const& command)
{
    delCameras(command);
    dvrSharedObject<DeviceList const> const devices = lookups.getDevices();
    bool deleted = false;
    if (devices) {
        // Each device goes as "deldevice" takes it, with its cameras and child objects: a camera left
        // listed would keep pointing at its deleted device.
        dvrMutexLocker locker(deviceContainer->getMutex());
        for (dvrSharedObject<dvrDevice> const& device : *devices) {
            if (!device)
                continue;
            dvrCommand single(dvr::US("deldevice"));
            single << device->getName();
            deleted = delDevice(single) || deleted;
        }
    }
    if (keptLines.forgetDevices())
        deleted = true;
    if (deleted) {
        notify(DVR_NOTIFY_CHANGED);
        wxLogMessage("%s", wxGetTranslation("All devices deleted.\n"));
    } else {
        wxLogError("%s", wxGetTranslation("Device delete failed!\n"));
    }
    return deleted;
}

// "addcamera <device name> <channel> <id text>": a camera of the device's type on that channel,
// initialised; false when there is no such device or no camera was made.
bool dvrCore::addCamera(dvrCommand const& command)
{
    if (deviceContainer == nullptr || cameraContainer == nullptr)
        return false;
    dvrSharedObject<dvrDevice> const device = deviceContainer->getDevice(command.param[0]);
    if (!device)
        return false;
    dvrSharedObject<dvrCamera> const camera =
        cameraContainer->addCamera(device->getType(), readNumber(command.param[1]), command.param[2], device);
    if (!camera)
        return false;
    keptLines.forgetCamera(command.param[2]);
    camera->init();
    notifyAdded(*this, camera.operator->());
    return true;
}

// "delcamera <name>": removes the camera's child objects, then the camera; false when none has
// the name.
bool dvrCore::delCamera(dvrCommand const& command)
{
    if (cameraContainer == nullptr)
        return false;
    if (dvrSharedObject<dvrCamera> const camera = cameraContainer->getCamera(command.param[0]))
        removeChildren(*camera);
    bool const forgotten = keptLines.forgetCamera(command.param[0]);
    bool const deleted = cameraContainer->delCamera(command.param[0]) || forgotten;
    if (deleted)
        notify(DVR_NOTIFY_CHANGED);
    return deleted;
}

// "delcameras": deletes every camera without a device; whether any was deleted.
bool dvrCore::delCameras(dvrCommand const&)
{
    if (cameraContainer == nullptr || !cameraContainer->delCameras(nullptr))
        return false;
    notify(DVR_NOTIFY_CHANGED);
    return true;
}

// Deletes the cameras of the device (null: the cameras without a device) and notifies
// DVR_NOTIFY_CHANGED; false without a camera container.
bool dvrCore::delCameras(dvrDevice const* device)
{
    if (cameraContainer == nullptr)
        return false;
    cameraContainer->delCameras(device);
    notify(DVR_NOTIFY_CHANGED);
    return true;
}

// "dome <camera> ...": hands the whole line to the camera's dome; false when no camera has the
// name.
bool dvrCore::controlDome(dvrCommand const& command)
{
    dvrSharedObject<dvrCamera> const camera = lookups.getCamera(command.param[0]);
    if (!camera)
        return false;
    camera->handleDomeCommand(command);
    return true;
}

// "userrecord <camera> [seconds]": records for the seconds when above 0, otherwise stops; false
// when no camera has the name.
bool dvrCore::controlUserRecording(dvrCommand const& command)
{
    dvrSharedObject<dvrCamera> const camera = lookups.getCamera(command.param[0]);
    if (!camera)
        return false;
    int const seconds = readNumber(command.param[1]);
    if (seconds > 0)
        camera->startUserRecord(seconds);
    else
        camera->stopUserRecord();
    return true;
}

// "pressbutton <object>": presses the listed object when it is an internal button; anything else
// is ignored. Always true.
bool dvrCore::pressButton(dvrCommand const& command)
{
    if (dvrSharedObject<dvrInternalButton> const button = getObject(command.param[0]).dynamicCast<dvrInternalButton>())
        button->press();
    return true;
}

// ---- Adding, replacing and deleting.

// Lists an existing camera (not initialised) and notifies DVR_NOTIFY_CHANGED with it.
void dvrCore::addCamera(dvrSharedObject<dvrCamera> camera)
{
    if (cameraContainer == nullptr || !camera)
        return;
    cameraContainer->addCamera(camera);
    notifyAdded(*this, camera.operator->());
}

// Makes count cameras of the device's type on the first channels they accept, with new UUIDs,
// and initialises them. No notification.
void dvrCore::addCamerasToDevice(dvrSharedObject<dvrDevice> const& device, unsigned count)
{
    if (cameraContainer == nullptr || !device)
        return;
    for (unsigned made = 0; made < count; ++made)
        if (dvrSharedObject<dvrCamera> const camera =
                cameraContainer->addCamera(device->getType(), boost::none, boost::none, device))
            camera->init();
}

// Replaces the camera of this name (a network camera, its own device) by a device of the new type
// at the same list position with the same identity, carrying over its settings except the hidden
// ones ("ID" and those beginning "area" are carried over too). The device list stays locked
// throughout. Nothing when no camera has the name.
void dvrCore::replaceCamera(dvr::UString const& name, dvr::UString const& typeKey)
{
    if (deviceContainer == nullptr || cameraContainer == nullptr)
        return;
    dvrSharedObject<dvrCamera> camera = cameraContainer->getCamera(name);
    dvrMutexLocker locker(deviceContainer->getMutex());
    dvrSharedObject<DeviceList const> const devices = deviceContainer->getDevices();
    unsigned position = 0;
    while (position < devices->size() && !((*devices)[position] && (*devices)[position]->nameMatches(name)))
        ++position;
    if (!camera)
        return;

    std::vector<dvrCommand> const saved = camera->getSettingSet()->collectSettings();
    camera->getAnalyticsAPI().unregisterMyAnalytics();
    camera = dvrSharedObject<dvrCamera>();
    dvrCommand removal(dvr::US("deldevice"));
    removal << name;
    if (!delDevice(removal))
        return;
    addDevice(typeKey, name, position);
    dvrSharedObject<dvrCamera> const replacement = cameraContainer->getCamera(name);
    if (!replacement)
        return;
    for (dvrCommand const& line : saved) {
        std::shared_ptr<dvrSetting const> const setting = replacement->getSettingSet()->get(line.param[2]);
        if (!setting)
            continue;
        bool const hidden = setting->control_type == DVR_HIDDEN;
        dvr::UString const& settingName = line.param[2];
        if (!hidden || settingName == dvr::US("ID") || settingName.getUTF8().rfind("area", 0) == 0)
            ::runCommand(line);
    }
    replacement->getAnalyticsAPI().queryMyAnalytics(&*replacement);
}

// ---- Free functions.

int getMaxCamerasToAdd(dvrDevice const& device)
{
    int listed = 0;
    if (dvrCore const* const core = g_core)
        if (dvrSharedObject<dvrCore::CameraList const> const cameras = core->devices().getCameras())
            for (dvrSharedObject<dvrCamera> const& camera : *cameras)
                if (camera && camera->getDevice() == &device)
                    ++listed;
    int const inputs = device.numCameraInputs();
    return inputs > listed ? inputs - listed : 0;
}

bool removeCameraOrDevice(dvr::UString const& name)
{
    dvrCore* const core = g_core;
    if (core == nullptr)
        return false;
    dvrCommand deleteDevice(dvr::US("deldevice"));
    deleteDevice << name;
    if (dvrSharedObject<dvrCamera> const camera = core->devices().getCamera(name)) {
        if (camera.dynamicCast<dvrDevice>()) {
            runCommand(deleteDevice);
            return true;
        }
        dvrCommand closeWindow(dvr::US("closewindow"));
        closeWindow << dvr::US("camera") << name;
        runCommand(closeWindow);
        dvrCommand deleteCamera(dvr::US("delcamera"));
        deleteCamera << name;
        runCommand(deleteCamera);
        return true;
    }
    if (!core->devices().getDevice(name))
        return false;
    runCommand(deleteDevice);
    return true;
}
