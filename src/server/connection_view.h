// dvrConnectionView: one recorder protocol connection's playback view, its playback cameras and the
// camera list that requests name cameras by.
#pragma once

#include "playback/view.h"
#include "runtime/shared_object.h"
#include "tools/camera_id.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

class dvrCamera_viewer;
class dvrConnectionRequests;
class dvrServerCameraPair;

// The playback state of one connection, owned by the connection (dvrServerThread); the receiver
// thread (the view commands) and request tasks (lists, video, day and minute lists) use it. The view
// is made on the first call of getView and then shows every camera of the camera list. requireViewer
// answers the playback camera of one recorded camera (device and channel of its recordings), made on
// first need from the local store and kept for the connection's lifetime. Lock order: viewLock →
// viewerLock, viewLock → cameraListLock, viewLock → the connection's requestLock (the view's first
// cameras reset the buffering requests); viewerLock and cameraListLock are held for a lookup or a
// replacement only.
class dvrConnectionView {
public:
    // The cameras of the last camera list, by position.
    using CameraList = std::vector<dvrSharedObject<dvrServerCameraPair>>;
    // The playback cameras by recorded camera; each entry holds a dvrCamera_viewer.
    using ViewerMap = std::map<dvrCameraID, dvrSharedObject<dvrViewCamera>>;

    // requests are the connection's, whose buffering requests a change of the view resets.
    explicit dvrConnectionView(dvrConnectionRequests& requests);
    ~dvrConnectionView();
    dvrConnectionView(dvrConnectionView const&) = delete;
    dvrConnectionView& operator=(dvrConnectionView const&) = delete;

    dvrSharedObject<dvrView> getView();
    dvrSharedObject<dvrCamera_viewer> requireViewer(std::int32_t device, std::int32_t channel);
    // Makes the view show exactly those recorded cameras (every camera of the list for an empty set)
    // and resets the buffering requests.
    void selectCameras(dvrSharedObject<dvrView> const& shown, std::set<dvrCameraID> ids);
    // Makes every buffering request drop its buffered output.
    void resetBuffers();

    // A copy of the camera list handle (may be empty).
    dvrSharedObject<CameraList const> listedCameras();
    void setListedCameras(dvrSharedObject<CameraList const> const& listed);

private:
    dvrConnectionRequests& requests;
    std::mutex viewLock;
    dvrSharedObject<dvrView> view; // made under viewLock; copied under the handle's own lock
    // Held across a lookup in viewerMap and its replacement, so that one recorded camera never gets
    // two playback cameras.
    std::mutex viewerLock;
    dvrSharedObject<ViewerMap const> viewerMap; // replaced as a whole, never changed in place; empty at first
    std::mutex cameraListLock;
    dvrSharedObject<CameraList const> cameraList; // guarded by cameraListLock; replaced as a whole
};
