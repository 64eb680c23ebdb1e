// Devices and cameras: the device and camera verbs, domes, user recording and buttons, and every
// lookup of a device or camera.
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

// The score of a link's connection state when looking for the link to a recorder.
int connectionScore(dvrSharedObject<dvrConnection> const& connection)
{
    if (!connection)
        return 0;
    switch (connection->getState()) {
    case dvrConnection::State::Uninitialized:
        return 0;
    case dvrConnection::State::Disconnected:
        return 1;
    case dvrConnection::State::Connected:
        return 3;
    default:
        return 2;
    }
}

// Inserts each object before the first one whose label is not less than its own.
template <typename Handle> std::vector<Handle> sortedByLabel(std::vector<Handle> const& list)
{
    std::vector<Handle> sorted;
    std::vector<dvr::UString> labels;
    for (Handle const& object : list) {
        if (!object)
            continue;
        dvr::UString const label = object->getLabel();
        std::size_t position = 0;
        while (position < labels.size() && st::numberAwareComparison(labels[position], label))
            ++position;
        sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(position), object);
        labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(position), label);
    }
    return sorted;
}

void notifyAdded(dvrCore& core, dvrObject* object)
{
    dvrObjectAdded added(object);
    core.notify(DVR_NOTIFY_CHANGED, &added);
}

} // namespace

// ---- Console verbs.

bool dvrCore::addDevice(dvrCommand const& command)
{
    return static_cast<bool>(addDevice(command.param[0], command.param[1]));
}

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

bool dvrCore::delDevices(dvrCommand const& command)
{
    delCameras(command);
    dvrSharedObject<DeviceList const> const devices = getDevices();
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

bool dvrCore::delCameras(dvrCommand const&)
{
    if (cameraContainer == nullptr || !cameraContainer->delCameras(nullptr))
        return false;
    notify(DVR_NOTIFY_CHANGED);
    return true;
}

bool dvrCore::delCameras(dvrDevice const* device)
{
    if (cameraContainer == nullptr)
        return false;
    cameraContainer->delCameras(device);
    notify(DVR_NOTIFY_CHANGED);
    return true;
}

bool dvrCore::controlDome(dvrCommand const& command)
{
    dvrSharedObject<dvrCamera> const camera = getCamera(command.param[0]);
    if (!camera)
        return false;
    camera->handleDomeCommand(command);
    return true;
}

bool dvrCore::controlUserRecording(dvrCommand const& command)
{
    dvrSharedObject<dvrCamera> const camera = getCamera(command.param[0]);
    if (!camera)
        return false;
    int const seconds = readNumber(command.param[1]);
    if (seconds > 0)
        camera->startUserRecord(seconds);
    else
        camera->stopUserRecord();
    return true;
}

bool dvrCore::pressButton(dvrCommand const& command)
{
    if (dvrSharedObject<dvrInternalButton> const button = getObject(command.param[0]).dynamicCast<dvrInternalButton>())
        button->press();
    return true;
}

// ---- Adding, replacing and deleting.

void dvrCore::addCamera(dvrSharedObject<dvrCamera> camera)
{
    if (cameraContainer == nullptr || !camera)
        return;
    cameraContainer->addCamera(camera);
    notifyAdded(*this, camera.operator->());
}

void dvrCore::addCamerasToDevice(dvrSharedObject<dvrDevice> const& device, unsigned count)
{
    if (cameraContainer == nullptr || !device)
        return;
    for (unsigned made = 0; made < count; ++made)
        if (dvrSharedObject<dvrCamera> const camera =
                cameraContainer->addCamera(device->getType(), boost::none, boost::none, device))
            camera->init();
}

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

// ---- Camera lookups.

dvrSharedObject<dvrCamera> dvrCore::getCamera(dvr::UString const& name)
{
    return cameraContainer != nullptr ? cameraContainer->getCamera(name) : dvrSharedObject<dvrCamera>();
}

dvrSharedObject<dvrCamera const> dvrCore::getCamera(dvr::UString const& name) const
{
    return const_cast<dvrCore*>(this)->getCamera(name);
}

dvrSharedObject<dvrCamera> dvrCore::getCamera(dvr::UString const& name, dvr::UString const& deviceName)
{
    if (deviceName.empty())
        return getCamera(name);
    if (dvrSharedObject<dvrCamera> const camera = getCamera(name)) {
        dvrDevice const* const device = camera->getDevice();
        if (device != nullptr && device->getName() == deviceName)
            return camera;
    }
    dvrSharedObject<dvrDevice> const device = getDevice(deviceName);
    dvrSharedObject<CameraList const> const cameras = getCameras();
    if (!device || !cameras)
        return {};
    for (dvrSharedObject<dvrCamera> const& camera : *cameras) {
        if (!camera || camera->getDevice() != device.operator->())
            continue;
        if (camera->getName() == name)
            return camera;
        dvrSettingSet const& settings = *camera->getSettingSet();
        if (settings.has(dvr::US("original")) && settings.getS(dvr::US("original")) == name)
            return camera;
    }
    return {};
}

dvrSharedObject<dvrCamera const> dvrCore::getCamera(dvr::UString const& name, dvr::UString const& deviceName) const
{
    return const_cast<dvrCore*>(this)->getCamera(name, deviceName);
}

dvrSharedObject<dvrCore::CameraList const> dvrCore::getCameras() const
{
    return cameraContainer != nullptr ? cameraContainer->getCameras() : dvrSharedObject<CameraList const>();
}

void dvrCore::getLocalCameras(CameraList* cameras) const
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    if (cameras == nullptr || !listed)
        return;
    for (dvrSharedObject<dvrCamera> const& camera : *listed)
        if (camera && !camera.dynamicCast<dvrCamera_client>())
            cameras->push_back(camera);
}

dvrCore::CameraList dvrCore::getCamerasAlphabetically() const
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    return listed ? sortedByLabel(*listed) : CameraList();
}

dvrSharedObject<dvrCamera> dvrCore::findCamera(int deviceId, int channel)
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    if (listed)
        for (dvrSharedObject<dvrCamera> const& camera : *listed)
            if (camera && camera->getDeviceID() == deviceId && camera->getChannel() == channel)
                return camera;
    return {};
}

dvrSharedObject<dvrCamera> dvrCore::getCameraByIp(dvr::UString const& host)
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    if (listed)
        for (dvrSharedObject<dvrCamera> const& camera : *listed)
            if (camera && camera->getSettingSet()->getS(dvr::US("host")) == host)
                return camera;
    return {};
}

dvrCore::CameraList dvrCore::getCamerasByDevice(dvr::UString const& deviceName) const
{
    dvrSharedObject<dvrDevice> const device = getDevice(deviceName);
    dvrSharedObject<CameraList const> const listed = getCameras();
    CameraList found;
    if (!device || !listed)
        return found;
    int const id = device->getID();
    for (dvrSharedObject<dvrCamera> const& camera : *listed)
        if (camera && camera->getDeviceID() == id)
            found.push_back(camera);
    return found;
}

dvrCore::CameraList dvrCore::getCamerasByDevice(int deviceId) const
{
    if (deviceId == -1) {
        dvrSharedObject<CameraList const> const listed = getCameras();
        return listed ? *listed : CameraList();
    }
    dvrSharedObject<dvrDevice> const device = findDevice(deviceId);
    return device ? getCamerasByDevice(device->getName()) : CameraList();
}

int dvrCore::getCameraNumber(dvrCamera const* camera, int* site) const
{
    if (camera == nullptr)
        return -1;
    if (site != nullptr) {
        auto const* const link = dynamic_cast<dvrDevice_client const*>(camera->getDevice());
        if (link != nullptr)
            *site = link->getSettingSet()->getI(dvr::US("sitenumber"));
        else
            *site = settings != nullptr ? settings->getI(dvr::US("sitenumber")) : 0;
    }
    return camera->getSettingSet()->getI(dvr::US("number"));
}

dvrSharedObject<dvrCamera> dvrCore::getCameraByNumber(int& number, int site, int direction) const
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    if (!listed)
        return {};
    dvrSharedObject<dvrCamera> next, lowest, previous, highest;
    int nextNumber = 0, lowestNumber = 0, previousNumber = 0, highestNumber = 0;
    for (dvrSharedObject<dvrCamera> const& camera : *listed) {
        if (!camera)
            continue;
        int cameraSite = 0;
        int const cameraNumber = getCameraNumber(camera.operator->(), &cameraSite);
        if (cameraSite != site)
            continue;
        if (cameraNumber == number)
            return camera;
        if (cameraNumber > number && (!next || cameraNumber < nextNumber)) {
            next = camera;
            nextNumber = cameraNumber;
        }
        if (cameraNumber < number && (!previous || cameraNumber > previousNumber)) {
            previous = camera;
            previousNumber = cameraNumber;
        }
        if (!lowest || cameraNumber < lowestNumber) {
            lowest = camera;
            lowestNumber = cameraNumber;
        }
        if (!highest || cameraNumber > highestNumber) {
            highest = camera;
            highestNumber = cameraNumber;
        }
    }
    dvrSharedObject<dvrCamera> result;
    if (direction > 0)
        result = next ? next : lowest;
    else if (direction < 0)
        result = previous ? previous : highest;
    if (result)
        number = result->getSettingSet()->getI(dvr::US("number"));
    return result;
}

dvrSharedObject<dvrCamera> dvrCore::getCameraByNumber(int number, int site) const
{
    return getCameraByNumber(number, site, 0);
}

// ---- Device lookups.

dvrSharedObject<dvrDevice> dvrCore::getDevice(dvr::UString const& name) const
{
    return deviceContainer != nullptr ? deviceContainer->getDevice(name) : dvrSharedObject<dvrDevice>();
}

dvrSharedObject<dvrDevice> dvrCore::getDevice(unsigned position) const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    return devices && position < devices->size() ? (*devices)[position] : dvrSharedObject<dvrDevice>();
}

dvrSharedObject<dvrCore::DeviceList const> dvrCore::getDevices() const
{
    return deviceContainer != nullptr ? deviceContainer->getDevices() : dvrSharedObject<DeviceList const>();
}

dvrCore::DeviceList dvrCore::getDevices(PeripheralFactory<dvrDevice> const* record) const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    DeviceList found;
    if (!devices || record == nullptr)
        return found;
    for (dvrSharedObject<dvrDevice> const& device : *devices)
        if (device && device->getType() == record->typeKey)
            found.push_back(device);
    return found;
}

dvrSharedObject<dvrDevice> dvrCore::getDeviceByType(std::string const& typeKey) const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    if (devices)
        for (dvrSharedObject<dvrDevice> const& device : *devices)
            if (device && device->getType().getUTF8() == typeKey)
                return device;
    return {};
}

dvrSharedObject<dvrDevice> dvrCore::findDevice(int id) const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    if (devices)
        for (dvrSharedObject<dvrDevice> const& device : *devices)
            if (device && device->getID() == id)
                return device;
    return {};
}

dvrCore::DeviceList dvrCore::getDevicesAlphabetically() const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    return devices ? sortedByLabel(*devices) : DeviceList();
}

std::vector<dvrSharedObject<dvrDevice_client>> dvrCore::getClientDevices() const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    std::vector<dvrSharedObject<dvrDevice_client>> links;
    if (devices)
        for (dvrSharedObject<dvrDevice> const& device : *devices)
            if (dvrSharedObject<dvrDevice_client> const link = device.dynamicCast<dvrDevice_client>())
                links.push_back(link);
    return links;
}

dvrSharedObject<dvrDevice> dvrCore::findClientBySerialNumber(int serial, std::optional<dvr::UString> const& cameraName)
{
    int best = 0;
    if (serial == dvr::applicationServices().unitSerial()) {
        if (!cameraName || getCamera(*cameraName))
            return {};
        best = 4;
    }
    dvrSharedObject<dvrDevice> result;
    for (dvrSharedObject<dvrDevice_client> const& link : getClientDevices()) {
        if (link->getServerSerial() != serial)
            continue;
        int score = connectionScore(link->getConnection());
        if (cameraName && getCamera(*cameraName, link->getName()))
            score += 5;
        if (score > best) {
            best = score;
            result = link;
        }
    }
    return result;
}

// ---- Free functions.

int getMaxCamerasToAdd(dvrDevice const& device)
{
    int listed = 0;
    if (dvrCore const* const core = g_core)
        if (dvrSharedObject<dvrCore::CameraList const> const cameras = core->getCameras())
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
    if (dvrSharedObject<dvrCamera> const camera = core->getCamera(name)) {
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
    if (!core->getDevice(name))
        return false;
    runCommand(deleteDevice);
    return true;
}
