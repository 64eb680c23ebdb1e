// The backup device, and the "backup" device type record that makes it and its cameras.
#include "devices/device_backup.h"

#include "devices/camera_backup.h"
#include "devices/device_services.h"
#include "devices/type_registry.h"
#include "objects/setting_set.h"

#include <limits>

namespace {

dvrDevice* createBackupDevice(char const*, void*)
{
    return new dvrDevice_backup(dvr::deviceServices().core());
}

dvrCamera* createBackupCamera(dvrDevice* device)
{
    return new dvrCamera_backup(dvr::deviceServices().core(), device);
}

dvr::DeviceAdder const
    s_backupAdder(PeripheralFactory<dvrDevice>(0, "backup", "%s backup", &createBackupDevice, &createBackupCamera,
                                               nullptr, dvr::Cameraness::NotCamera, dvr::DeviceCategory::Service));

} // namespace

dvrDevice_backup::dvrDevice_backup(dvrCore* core) : dvrObject(core), dvrDevice(core)
{
    getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
}

dvrDevice_backup::~dvrDevice_backup()
{
    deinit();
    std::lock_guard<std::mutex> const locker(m_lock);
    m_channels.clear();
}

dvr::UString dvrDevice_backup::getLabel() const
{
    return getPath();
}

std::map<int, dvrCameraID> dvrDevice_backup::getChannelMap() const
{
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_channels;
}

void dvrDevice_backup::setChannelMap(std::map<int, dvrCameraID> const& map)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_channels = map;
}

dvr::UString dvrDevice_backup::getType() const
{
    return dvr::US("backup");
}

int dvrDevice_backup::numCameraInputs() const
{
    return std::numeric_limits<int>::max();
}

void dvrDevice_backup::setPath(dvr::UString const& folder)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_path = folder;
}

dvr::UString dvrDevice_backup::getPath() const
{
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_path;
}
