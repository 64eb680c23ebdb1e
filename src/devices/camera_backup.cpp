// The camera of a backup folder opened as a device.
#include "devices/camera_backup.h"

#include "objects/setting_set.h"

// Holds the folder, device id and channel that tell playback whose recordings to read; each is
// locked separately, so the three form a matching set only once every setter has run.
dvrCamera_backup::dvrCamera_backup(dvrCore* core, dvrDevice* device) : dvrObject(core), dvrCamera(core, device)
{
    getSettingSet()->addHidden(dvr::US("audiosupport"), DVR_VALUE_INT);
}

dvrCamera_backup::~dvrCamera_backup()
{
    // Runs while this class's overrides are still in place; after this body, virtual calls reach
    // the base's versions.
    deinit();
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
    // getPath takes m_lock itself, and the mutex is not recursive, so this method must not hold it
    // here.
    return dvrRecordSource(dvr::UString(), getPath());
}
