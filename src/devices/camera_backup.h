// dvrCamera_backup: one recorded camera of a backup folder opened as a device (dvrDevice_backup).
#pragma once

#include "devices/camera.h"
#include "records/record_source.h"

#include <mutex>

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
    ~dvrCamera_backup() override;

    dvr::UString getType() const override;

    void setPath(dvr::UString const& folder);
    void setRecordDeviceID(int device);
    void setRecordChannel(int channel);

    dvr::UString getPath() const;
    int getRecordDeviceID() const override;
    int getRecordChannel() const override;
    // The folder's index as a record source.
    dvrRecordSource getRecordSource() const override;

private:
    mutable std::mutex m_lock;
    dvr::UString m_path;
    int m_recordDevice = -1;
    int m_recordChannel = -1;
};
