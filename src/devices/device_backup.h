// dvrDevice_backup: a folder of backed-up recordings opened as a device, with one camera
// (dvrCamera_backup, devices/camera_backup.h) per recorded camera.
#pragma once

#include "devices/device.h"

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
    ~dvrDevice_backup() override;

    dvr::UString getType() const override;
    // A backup holds as many cameras as were recorded.
    int numCameraInputs() const override;

    void setPath(dvr::UString const& folder);
    dvr::UString getPath() const;

private:
    mutable std::mutex m_lock;
    dvr::UString m_path;
};
