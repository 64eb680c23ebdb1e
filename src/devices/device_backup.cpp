// The backup device and camera, and the "backup" device type record that makes them.
#include "devices/device_backup.h"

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

dvr::DeviceAdder const s_backupAdder(PeripheralFactory<dvrDevice>(0, "backup", "%s backup", &createBackupDevice,
                                                                  &createBackupCamera, nullptr,
                                                                  dvr::Cameraness::NotCamera,
                                                                  dvr::DeviceCategory::Service));

} // namespace

dvrDevice_backup::dvrDevice_backup(dvrCore* core) : dvrObject(core), dvrDevice(core)
{
    getSettingSet()->addHidden(dvr::US("name"), DVR_VALUE_STRING);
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

dvrCamera_backup::dvrCamera_backup(dvrCore* core, dvrDevice* device) : dvrObject(core), dvrCamera(core, device)
{
    getSettingSet()->addHidden(dvr::US("audiosupport"), DVR_VALUE_INT);
}

dvr::UString dvrCamera_backup::getType() const
{
    return dvr::US("backupcam");
}

void dvrCamera_backup::setPath(dvr::UString const& folder)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_path = folder;
}

void dvrCamera_backup::setRecordDeviceID(int device)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_recordDevice = device;
}

void dvrCamera_backup::setRecordChannel(int channel)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_recordChannel = channel;
}

dvr::UString dvrCamera_backup::getPath() const
{
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_path;
}

int dvrCamera_backup::getRecordDeviceID() const
{
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_recordDevice;
}

int dvrCamera_backup::getRecordChannel() const
{
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_recordChannel;
}

dvrRecordSource dvrCamera_backup::getRecordSource() const
{
    return dvrRecordSource(dvr::UString(), getPath());
}
