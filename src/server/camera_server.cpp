// The server-side camera wrapper: one connection's way to a camera that may go away at any time.
#include "server/camera_server.h"

#include "devices/camera.h"
#include "image/image.h"
#include "image/motion_buffer.h"

#include <mutex>

dvrCamera_server::dvrCamera_server(dvrCamera* camera)
{
    setLocalCamera(camera);
}

dvrCamera_server::~dvrCamera_server()
{
    setLocalCamera(nullptr);
    notify(DVR_NOTIFY_DESTROYED);
    detachNotifiers();
}

void dvrCamera_server::setLocalCamera(dvrCamera* camera)
{
    dvrSharedObject<dvrCamera> previous;
    {
        std::unique_lock lock(m_lock);
        if (m_camera == camera)
            return;
        // A camera that no strong handle holds any more is being destroyed and cuts its
        // registrations itself.
        previous = dvrSharedObjectContent::getSharedObject(m_camera);
        m_camera = camera;
        if (m_camera != nullptr)
            m_camera->addObserver(this, DVR_NOTIFY_DESTROYED);
    }
    // Outside the lock: removing waits for a delivery in progress, which takes the lock.
    if (previous)
        previous->removeObserver(this, DVR_NOTIFY_DESTROYED);
}

dvrSharedObject<dvrCamera> dvrCamera_server::getLocalCam() const
{
    std::shared_lock lock(m_lock);
    // A camera no longer held by any strong handle is on its way out: treated as gone.
    return dvrSharedObjectContent::getSharedObject(m_camera);
}

dvrImage dvrCamera_server::getImage() const
{
    dvrSharedObject<dvrCamera> const camera = getLocalCam();
    return camera ? camera->getImage() : dvrImage();
}

dvrMotion dvrCamera_server::getMotion() const
{
    dvrSharedObject<dvrCamera> const camera = getLocalCam();
    return camera ? camera->motion().getMotion() : dvrMotion();
}

void dvrCamera_server::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_DESTROYED)
        return;
    std::unique_lock lock(m_lock);
    if (m_camera != nullptr && notifier == static_cast<dvrNotifier*>(m_camera))
        m_camera = nullptr;
}
