// dvrCamera_backup: one recorded camera of a backup folder opened as a device (dvrDevice_backup).
#pragma once

#include "devices/camera.h"
#include "devices/camera_thread.h"
#include "records/record_source.h"

#include <mutex>

// The camera of type "backupcam": stands for one recorded camera (its device id and channel in the
// backup's index) of a backup folder, so that playback plays the folder's recordings of it as it plays
// the own store's: its record source is the folder (an empty device over the folder) and its recorded
// id the one the folder's index names. Int setting "audiosupport" (1 when the recorded camera has
// audio). It captures nothing: no capture thread, capture requests succeed without effect and a
// capture step reports that nothing was captured. Never written to the settings file.
//
// Made by the "backup" type's camera creator; the core's openBackup sets its folder and recorded id
// on the main thread before playback uses it. Any thread; the fields are guarded by its own lock.
class dvrCamera_backup : public dvrCamera {
public:
    dvrCamera_backup(dvrCore* core, dvrDevice* device);
    ~dvrCamera_backup() override;

    dvr::UString getType() const override;
    std::unique_ptr<dvrCameraThread> createCaptureThread() override { return nullptr; }
    // Nothing captured (2).
    int captureImage() override { return 2; }

    void setPath(dvr::UString const& folder);
    void setRecordDeviceID(int device);
    void setRecordChannel(int channel);

    dvr::UString getPath() const;
    int getRecordDeviceID() const override;
    int getRecordChannel() const override;
    // The folder's index as a record source.
    dvrRecordSource getRecordSource() const override;

protected:
    // Nothing to start or stop: true.
    bool startCapture() override { return true; }
    void stopCapture() override {}

private:
    mutable std::mutex m_lock;
    dvr::UString m_path;
    int m_recordDevice = -1;
    int m_recordChannel = -1;
};
