// Every lookup of a device or camera among the core's containers.
#include "core/core_device_lookups.h"

#include "core/application_services.h"
#include "core/core.h"
#include "devices/camera.h"
#include "devices/camera_container.h"
#include "devices/device.h"
#include "devices/device_container.h"
#include "devices/peripheral_factory.h"
#include "link/camera_client.h"
#include "link/device_client.h"
#include "objects/setting_set.h"
#include "text/natural_compare.h"

namespace {

// The score of a link's connection state when looking for the link to a recorder.
int connectionScore(dvrSharedObject<dvrConnection> const& connection)
{
    // A link without a connection scores like an uninitialized one. With 0 it cannot win in
    // findClientBySerialNumber unless the camera bonus lifts it, because a winner must beat a best
    // that starts at 0 or more.
    if (!connection)
        return 0;
    switch (connection->getState()) {
    case dvrConnection::State::Uninitialized:
        return 0;
    case dvrConnection::State::Disconnected:
        return 1;
    case dvrConnection::State::Connected:
        return 3;
    // Every remaining state ranks between Disconnected and Connected.
    default:
        return 2;
    }
}

// Inserts each object before the first one whose label is not less than its own.
template <typename Handle> std::vector<Handle> sortedByLabel(std::vector<Handle> const& list)
{
    std::vector<Handle> sorted;
    // Runs parallel to sorted, so each label is fetched once and the order rests on one fixed text
    // per object even if a label changes during the sort.
    std::vector<dvr::UString> labels;
    for (Handle const& object : list) {
        if (!object)
            continue;
        dvr::UString const label = object->getLabel();
        std::size_t position = 0;
        // Stops at the first label that is not less, so an equal label lands in front of the
        // earlier one. With "Cam 2" and "Cam 10" placed, "Cam 9" passes the first and stops at the
        // second: position 1.
        while (position < labels.size() && st::numberAwareComparison(labels[position], label))
            ++position;
        // Both vectors must take the insertion at the same position, or later comparisons would
        // use the labels of other objects.
        sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(position), object);
        labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(position), label);
    }
    return sorted;
}

} // namespace

dvrSharedObject<dvrCamera> dvrCoreDeviceLookups::getCamera(dvr::UString const& name) const
{
    dvrCameraContainer* const cameras = core.getCameraContainer();
    return cameras != nullptr ? cameras->getCamera(name) : dvrSharedObject<dvrCamera>();
}

dvrSharedObject<dvrCamera> dvrCoreDeviceLookups::getCamera(dvr::UString const& name,
                                                           dvr::UString const& deviceName) const
{
    if (deviceName.empty())
        return getCamera(name);
    // Tries the container's own lookup first. Its answer counts only if that camera sits on the
    // wanted device; otherwise the list is searched below, since another device may hold a camera
    // of the same name.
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
        // Ownership is compared by device object here, whereas getCamerasByDevice compares numeric
        // ids.
        if (!camera || camera->getDevice() != device.operator->())
            continue;
        if (camera->getName() == name)
            return camera;
        // The name and "original" are tested camera by camera, so an earlier camera matching by
        // "original" wins over a later one matching by name. Asking has first keeps a camera
        // without the setting from matching, whatever getS would return for it.
        dvrSettingSet const& settings = *camera->getSettingSet();
        if (settings.has(dvr::US("original")) && settings.getS(dvr::US("original")) == name)
            return camera;
    }
    return {};
}

dvrSharedObject<dvrCoreDeviceLookups::CameraList const> dvrCoreDeviceLookups::getCameras() const
{
    dvrCameraContainer* const cameras = core.getCameraContainer();
    return cameras != nullptr ? cameras->getCameras() : dvrSharedObject<CameraList const>();
}

void dvrCoreDeviceLookups::getLocalCameras(CameraList* cameras) const
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    if (cameras == nullptr || !listed)
        return;
    for (dvrSharedObject<dvrCamera> const& camera : *listed)
        if (camera && !camera.dynamicCast<dvrCamera_client>())
            cameras->push_back(camera);
}

dvrCoreDeviceLookups::CameraList dvrCoreDeviceLookups::getCamerasAlphabetically() const
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    // The caller gets a list of its own, and an absent container looks the same as an empty one.
    return listed ? sortedByLabel(*listed) : CameraList();
}

dvrSharedObject<dvrCamera> dvrCoreDeviceLookups::findCamera(int deviceId, int channel) const
{
    // The local handle keeps the snapshot alive for the whole loop, even if the container moves on
    // to a new list meanwhile.
    dvrSharedObject<CameraList const> const listed = getCameras();
    if (listed)
        for (dvrSharedObject<dvrCamera> const& camera : *listed)
            if (camera && camera->getDeviceID() == deviceId && camera->getChannel() == channel)
                return camera;
    return {};
}

dvrSharedObject<dvrCamera> dvrCoreDeviceLookups::getCameraByIp(dvr::UString const& host) const
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    // Plain text equality: nothing is resolved, so a camera stored under a host name is not found
    // by its numeric address.
    if (listed)
        for (dvrSharedObject<dvrCamera> const& camera : *listed)
            if (camera && camera->getSettingSet()->getS(dvr::US("host")) == host)
                return camera;
    return {};
}

dvrCoreDeviceLookups::CameraList dvrCoreDeviceLookups::getCamerasByDevice(dvr::UString const& deviceName) const
{
    dvrSharedObject<dvrDevice> const device = getDevice(deviceName);
    dvrSharedObject<CameraList const> const listed = getCameras();
    CameraList found;
    if (!device || !listed)
        return found;
    // The name is turned into the id once, and the cameras are then matched by that number.
    int const id = device->getID();
    for (dvrSharedObject<dvrCamera> const& camera : *listed)
        if (camera && camera->getDeviceID() == id)
            found.push_back(camera);
    return found;
}

dvrCoreDeviceLookups::CameraList dvrCoreDeviceLookups::getCamerasByDevice(int deviceId) const
{
    if (deviceId == -1) {
        dvrSharedObject<CameraList const> const listed = getCameras();
        return listed ? *listed : CameraList();
    }
    // The id leads to a device and the device's name back to an id, so cameras carrying an id that
    // no listed device has are not returned.
    dvrSharedObject<dvrDevice> const device = findDevice(deviceId);
    return device ? getCamerasByDevice(device->getName()) : CameraList();
}

int dvrCoreDeviceLookups::getCameraNumber(dvrCamera const* camera, int* site) const
{
    if (camera == nullptr)
        return -1;
    if (site != nullptr) {
        // The cast also yields null for a camera without a device, which therefore falls under the
        // global site number, or 0 while the core has no settings.
        auto const* const link = dynamic_cast<dvrDevice_client const*>(camera->getDevice());
        if (link != nullptr)
            *site = link->getSettingSet()->getI(dvr::US("sitenumber"));
        else
            *site = core.getSettings() != nullptr ? core.getSettings()->getI(dvr::US("sitenumber")) : 0;
    }
    return camera->getSettingSet()->getI(dvr::US("number"));
}

dvrSharedObject<dvrCamera> dvrCoreDeviceLookups::getCameraByNumber(int number, int site) const
{
    // number is this method's own copy, so the update made by the other overload does not reach
    // the caller. Direction 0 leaves only the exact match as a possible result.
    return getCameraByNumber(number, site, 0);
}

dvrSharedObject<dvrCamera> dvrCoreDeviceLookups::getCameraByNumber(int& number, int site, int direction) const
{
    dvrSharedObject<CameraList const> const listed = getCameras();
    if (!listed)
        return {};
    // One pass gathers the nearest neighbour on each side and both ends of the site's range, so
    // wrapping needs no second search.
    dvrSharedObject<dvrCamera> next, lowest, previous, highest;
    int nextNumber = 0, lowestNumber = 0, previousNumber = 0, highestNumber = 0;
    for (dvrSharedObject<dvrCamera> const& camera : *listed) {
        if (!camera)
            continue;
        int cameraSite = 0;
        int const cameraNumber = getCameraNumber(camera.operator->(), &cameraSite);
        // Cameras of other sites must be skipped before any comparison, or a step could wrap into
        // another site.
        if (cameraSite != site)
            continue;
        // An exact match ends the search in every direction, so a caller that wants to step must
        // pass the number already moved on. With cameras 1, 3 and 7, direction 1 gives 3 for 3, 7
        // for 4, and 1 for 8.
        if (cameraNumber == number)
            return camera;
        // The strict comparison keeps the first listed camera when several share a number; the
        // three cases below do the same.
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
    // Stays empty for direction 0 and for a site without cameras, and number then keeps the
    // caller's value.
    dvrSharedObject<dvrCamera> result;
    if (direction > 0)
        result = next ? next : lowest;
    else if (direction < 0)
        result = previous ? previous : highest;
    if (result)
        number = result->getSettingSet()->getI(dvr::US("number"));
    return result;
}

dvrSharedObject<dvrDevice> dvrCoreDeviceLookups::getDevice(dvr::UString const& name) const
{
    dvrDeviceContainer* const devices = core.getDeviceContainer();
    return devices != nullptr ? devices->getDevice(name) : dvrSharedObject<dvrDevice>();
}

dvrSharedObject<dvrDevice> dvrCoreDeviceLookups::getDevice(unsigned position) const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    // The size check and the access use the same snapshot, so a device removed meanwhile cannot
    // invalidate the position.
    return devices && position < devices->size() ? (*devices)[position] : dvrSharedObject<dvrDevice>();
}

dvrSharedObject<dvrCoreDeviceLookups::DeviceList const> dvrCoreDeviceLookups::getDevices() const
{
    dvrDeviceContainer* const devices = core.getDeviceContainer();
    return devices != nullptr ? devices->getDevices() : dvrSharedObject<DeviceList const>();
}

dvrCoreDeviceLookups::DeviceList dvrCoreDeviceLookups::getDevices(PeripheralFactory<dvrDevice> const* record) const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    DeviceList found;
    // A null record gives an empty list, not all devices.
    if (!devices || record == nullptr)
        return found;
    for (dvrSharedObject<dvrDevice> const& device : *devices)
        if (device && device->getType() == record->typeKey)
            found.push_back(device);
    return found;
}

dvrSharedObject<dvrDevice> dvrCoreDeviceLookups::getDeviceByType(std::string const& typeKey) const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    if (devices)
        for (dvrSharedObject<dvrDevice> const& device : *devices)
            if (device && device->getType().getUTF8() == typeKey)
                return device;
    return {};
}

dvrSharedObject<dvrDevice> dvrCoreDeviceLookups::findDevice(int id) const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    // An id of -1 has no special meaning here, unlike in getCamerasByDevice.
    if (devices)
        for (dvrSharedObject<dvrDevice> const& device : *devices)
            if (device && device->getID() == id)
                return device;
    return {};
}

dvrCoreDeviceLookups::DeviceList dvrCoreDeviceLookups::getDevicesAlphabetically() const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    return devices ? sortedByLabel(*devices) : DeviceList();
}

std::vector<dvrSharedObject<dvrDevice_client>> dvrCoreDeviceLookups::getClientDevices() const
{
    dvrSharedObject<DeviceList const> const devices = getDevices();
    std::vector<dvrSharedObject<dvrDevice_client>> links;
    if (devices)
        for (dvrSharedObject<dvrDevice> const& device : *devices)
            if (dvrSharedObject<dvrDevice_client> const link = device.dynamicCast<dvrDevice_client>())
                links.push_back(link);
    return links;
}

dvrSharedObject<dvrDevice>
dvrCoreDeviceLookups::findClientBySerialNumber(int serial, std::optional<dvr::UString> const& cameraName) const
{
    int best = 0;
    if (serial == dvr::applicationServices().unitSerial()) {
        if (!cameraName || getCamera(*cameraName))
            return {};
        // A connection alone scores at most 3 and a link with the camera at least 5, so starting
        // at 4 shuts out every link that lacks the camera.
        best = 4;
    }
    dvrSharedObject<dvrDevice> result;
    for (dvrSharedObject<dvrDevice_client> const& link : getClientDevices()) {
        if (link->getServerSerial() != serial)
            continue;
        int score = connectionScore(link->getConnection());
        // The bonus exceeds the best connection score, so having the camera outweighs being
        // connected: an uninitialized link with it gets 0 + 5 = 5, a connected one without it 3,
        // and a connected one with it 8. The lookup also accepts the camera's "original" name.
        if (cameraName && getCamera(*cameraName, link->getName()))
            score += 5;
        if (score > best) {
            best = score;
            result = link;
        }
    }
    return result;
}
