// CameraInitTask: finds a camera by name on a worker thread and builds the playback camera that shows
// its recordings.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/task.h"
#include "text/ustring.h"

#include <mutex>

class dvrCamera;
class dvrCamera_viewer;

// The owner names the camera, pushes the task on the task scheduler and, after notification 12, takes
// the found camera and its playback camera out of the task (each once). The lookup checks that the
// login the task runs under (the creating thread's) may see the camera. A name no camera has, a
// missing right or a camera without recording device (device number 0 or below) leaves both empty.
//
// Threads: execute on the scheduler's worker; the rest on the owner's thread or any other, the
// fields being guarded by the task's lock.
class CameraInitTask : public dvr::Task {
public:
    CameraInitTask();
    ~CameraInitTask() override;

    void setCameraName(dvr::UString const& name);
    dvr::UString getWantedCameraName() const;

    void execute() override;

    // A playback camera of the camera's record source, own id and recording id.
    static dvrSharedObject<dvrCamera_viewer> createViewer(dvrSharedObject<dvrCamera> const& camera);

    // The found camera and the playback camera; each handed over once, empty afterwards.
    dvrSharedObject<dvrCamera> getCamera();
    dvrSharedObject<dvrCamera_viewer> getViewerCamera();

private:
    mutable std::mutex m_lock;
    dvr::UString m_name;                        // guarded by m_lock
    dvrSharedObject<dvrCamera> m_camera;        // guarded by m_lock
    dvrSharedObject<dvrCamera_viewer> m_viewer; // guarded by m_lock
};
