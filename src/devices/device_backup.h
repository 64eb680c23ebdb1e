// dvrDevice_backup: a folder of backed-up recordings opened as a device, with one camera
// (dvrCamera_backup, devices/camera_backup.h) per recorded camera.
#pragma once

#include "devices/device.h"
#include "tools/camera_id.h"

#include <map>

#include <mutex>

// The device of type "backup": stands for one backup folder (its recordings and their index
// "index.db"), with one camera per recorded camera. The core's openBackup makes it and its cameras;
// lists show its folder as its label. Setting "name" (its display name). It captures nothing: capture
// requests succeed without effect. Never written to the settings file.
//
// The channel map (input number to recorded camera id) is kept for those who fill it; nothing in the
// recorder does so yet.
//
// Any thread; the folder and the map are guarded by the device's own lock.
class dvrDevice_backup : public dvrDevice {
public:
    explicit dvrDevice_backup(dvrCore* core);
    ~dvrDevice_backup() override;

    dvr::UString getType() const override;
    // A backup holds as many cameras as were recorded.
    int numCameraInputs() const override;

    // The folder, byte for byte.
    dvr::UString getLabel() const override;

    void setPath(dvr::UString const& folder);
    dvr::UString getPath() const;
    std::map<int, dvrCameraID> getChannelMap() const;
    void setChannelMap(std::map<int, dvrCameraID> const& map);

protected:
    bool startCapture() override { return true; }
    void stopCapture() override {}

private:
    mutable std::mutex m_lock;
    dvr::UString m_path;
    std::map<int, dvrCameraID> m_channels;
};
