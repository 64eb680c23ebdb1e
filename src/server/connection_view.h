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

class dvrAbortChecker;
class dvrCamera;
class dvrCamera_server;
class dvrCamera_viewer;
class dvrConnectionRequests;
class dvrServerCameraPair;

namespace dvr {
class LoginState;
}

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
    // Writes the camera list text into out (replacing it) and makes the listed cameras the
    // connection's camera list, whose positions later requests name cameras by. Listed are the
    // cameras the logged-in user of login has the rights for, except those received from another
    // recorder (none without a user: the text "0\r\n"). Each camera's settings go without any secret.
    // An abort ends the walk early, leaving fewer records than the count line says. Answers out's
    // length. Request tasks, several at a time (server_lists.cpp).
    std::size_t getCameraList(std::string& out, bool withRecordIds, dvrAbortChecker* checker,
                              dvr::LoginState const& login);
    // The camera at that position of the last camera list, found again by its name; empty when the
    // position is outside the list or the camera has gone.
    dvrSharedObject<dvrCamera> getLocalCam(unsigned index);
    // The wrapper through which the video requests stream the camera at that position of the last
    // camera list: the live camera, or (recording) the playback camera of the view for the camera's
    // recordings, which makes the view when there is none. Empty when the position is outside the
    // list or the camera has gone.
    dvrSharedObject<dvrCamera_server> getServerCam(unsigned index, bool recording);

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
