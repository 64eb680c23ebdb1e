// dvrCamera_server: the wrapper through which one connection's video requests reach one camera.
#pragma once

#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"

#include <shared_mutex>

class dvrCamera;
class dvrImage;
class dvrMotion;

// Wraps a live camera or a playback camera for one connection and forgets it when the camera is
// destroyed; its own observers hear DVR_NOTIFY_DESTROYED when the wrapper goes. Made on first use by
// the connection's camera list entry (dvrServerCameraPair) and shared with the requests that stream
// the camera.
//
// Threads: any. The read/write lock guards the camera field: readers take it shared, the camera's
// destruction notice and setLocalCamera exclusively.
class dvrCamera_server : public dvrObserver, public dvrNotifier {
public:
    explicit dvrCamera_server(dvrCamera* camera);
    // Forgets the camera, then notifies DVR_NOTIFY_DESTROYED and detaches everything.
    ~dvrCamera_server() override;
    dvrCamera_server(dvrCamera_server const&) = delete;
    dvrCamera_server& operator=(dvrCamera_server const&) = delete;

    // Stops observing the old camera and observes the new one (may be null).
    void setLocalCamera(dvrCamera* camera);
    // A strong handle on the camera; empty once it has gone (or while it is being destroyed).
    dvrSharedObject<dvrCamera> getLocalCam() const;
    // The camera's current picture and motion; empty ones without a camera.
    dvrImage getImage() const;
    dvrMotion getMotion() const;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    mutable std::shared_mutex m_lock;
    dvrCamera* m_camera = nullptr; // guarded by m_lock; not owned
};
