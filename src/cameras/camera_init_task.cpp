// The task that builds a playback camera for a camera named by its owner.
#include "cameras/camera_init_task.h"

#include "cameras/playback_camera.h"
#include "devices/camera.h"
#include "devices/device_services.h"
#include "objects/core_services.h"

// Looks up a camera by name, checks that it may be shown and has recordings, and builds a playback
// camera for it. The lock is held only to copy the name and to store the results, not during the
// search or the construction, so the owner's calls do not wait for those. Both results are stored
// under one lock and so appear together.
CameraInitTask::CameraInitTask() : dvr::Task(0)
{
}

CameraInitTask::~CameraInitTask()
{
    std::lock_guard<std::mutex> const lock(m_lock);
    m_viewer = {};
    m_camera = {};
    m_name = dvr::UString();
}

void CameraInitTask::setCameraName(dvr::UString const& name)
{
    std::lock_guard<std::mutex> const lock(m_lock);
    m_name = name;
}

dvr::UString CameraInitTask::getWantedCameraName() const
{
    std::lock_guard<std::mutex> const lock(m_lock);
    return m_name;
}

void CameraInitTask::execute()
{
    dvr::UString const name = getWantedCameraName();
    dvrSharedObject<dvrCamera> camera;
    // The first camera of that name wins. An object with the name that is not a camera leaves the
    // variable empty, and the search goes on.
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects())
        if (object && object->getName() == name && (camera = object.dynamicCast<dvrCamera>()))
            break;
    // The empty test has to come first, as the other two use the camera.
    if (!camera || !dvr::loginHasCamRights(camera->getName()) || camera->getRecordDeviceID() <= 0)
        return;
    dvrSharedObject<dvrCamera_viewer> const viewer = createViewer(camera);
    std::lock_guard<std::mutex> const lock(m_lock);
    m_camera = camera;
    m_viewer = viewer;
}

dvrSharedObject<dvrCamera_viewer> CameraInitTask::createViewer(dvrSharedObject<dvrCamera> const& camera)
{
    // The playback camera initialises itself as it is built.
    return dvrSharedObject<dvrCamera_viewer>(
        new dvrCamera_viewer(camera->getRecordSource(), dvrCameraID(camera->getDeviceID(), camera->getChannel()),
                             dvrCameraID(camera->getRecordDeviceID(), camera->getRecordChannel())));
}

dvrSharedObject<dvrCamera> CameraInitTask::getCamera()
{
    std::lock_guard<std::mutex> const lock(m_lock);
    // Copying and clearing under one lock means that two simultaneous callers cannot both receive
    // the camera.
    dvrSharedObject<dvrCamera> handed = m_camera;
    m_camera = {};
    return handed;
}

dvrSharedObject<dvrCamera_viewer> CameraInitTask::getViewerCamera()
{
    std::lock_guard<std::mutex> const lock(m_lock);
    dvrSharedObject<dvrCamera_viewer> handed = m_viewer;
    m_viewer = {};
    return handed;
}
