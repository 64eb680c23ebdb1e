// dvrDevice_backup and dvrCamera_backup: a folder of backed-up recordings opened as a device with
// one camera per recorded camera.
#pragma once

#include "devices/camera.h"
#include "devices/device.h"
#include "playback/record_source.h"

#include <mutex>

// The device of type "backup": stands for one backup folder (its recordings and their index
// "index.db"). The core's openBackup makes it and its cameras. Setting "name" (its display name).
//
// FIXME: the backup subsystem completes the device (clip export and the backup window's views);
// until then it remembers its folder.
//
// Any thread; the folder is guarded by the device's own lock.
class dvrDevice_backup : public dvrDevice {
public:
    explicit dvrDevice_backup(dvrCore* core);

    dvr::UString getType() const override;
    // A backup holds as many cameras as were recorded.
    int numCameraInputs() const override;

    void setPath(dvr::UString const& folder);
    dvr::UString getPath() const;

private:
    mutable std::mutex m_lock;
    dvr::UString m_path;
};

// The camera of type "backupcam": plays the recordings of one recorded camera (its device id and
// channel in the backup's index) from the backup folder. Int setting "audiosupport" (1 when the
// recorded camera has audio). Its record source is the folder's index: an empty location over the
// folder.
//
// FIXME: the backup subsystem completes the camera (playback of the folder's recordings); until
// then it remembers what it stands for.
//
// Any thread; the fields are guarded by the camera's own lock.
class dvrCamera_backup : public dvrCamera {
public:
    dvrCamera_backup(dvrCore* core, dvrDevice* device);

    dvr::UString getType() const override;

    void setPath(dvr::UString const& folder);
    void setRecordDeviceID(int device);
    void setRecordChannel(int channel);

    dvr::UString getPath() const;
    int getRecordDeviceID() const;
    int getRecordChannel() const;
    // The folder's index as a record source.
    dvrRecordSource getRecordSource() const;

private:
    mutable std::mutex m_lock;
    dvr::UString m_path;
    int m_recordDevice = -1;
    int m_recordChannel = -1;
};
