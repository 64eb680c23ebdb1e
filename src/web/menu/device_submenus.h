// The device and camera submenus of the settings menu: the connections to other recorders with their
// cameras, the network cameras with their analytics objects, and the devices (capture boards with
// their cameras, then I/O devices); and collectMenuDevices, which sorts the core's devices into
// these groups.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "web/menu/web_submenu.h"

#include <vector>

class dvrCamera;
class dvrDevice;

// Goes through the core's devices in order and appends each to the first given list of its class:
// remote connections, capture boards, I/O devices; a device whose group was not asked for is
// appended to the cameras when it is itself a camera that the calling thread's login may see. Each
// list may be null; callers pass one.
void collectMenuDevices(std::vector<dvrSharedObject<dvrCamera>>* cameras,
                        std::vector<dvrSharedObject<dvrDevice>>* remotes,
                        std::vector<dvrSharedObject<dvrDevice>>* captureBoards,
                        std::vector<dvrSharedObject<dvrDevice>>* ioDevices);

// Every class is made by a rebuild of its parent on the page thread and lives until the next one
// (see WebSubmenu). The per-object submenus hold their object weakly: once it is gone they list
// nothing, and the parent's next rebuild drops them.

// "networkConnections": one NetworkConnectionSubmenu per connection; heading: the connections
// window; entry: the connection's device window; add: the add-device dialog of the remote types.
class NetworkConnectionsSubmenu : public WebSubmenu {
public:
    explicit NetworkConnectionsSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;
};

// One connection: its cameras, whatever the user's camera rights; entry: the camera's window.
class NetworkConnectionSubmenu : public WebSubmenu {
public:
    NetworkConnectionSubmenu(dvrSharedObject<WebMenuItem> const& parent, dvrSharedObject<dvrDevice> const& device);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;

private:
    dvrWeakSharedObject<dvrDevice> const m_device;
};

// "networkCameras": one NetworkCameraSubmenu per camera the login may see; heading: the cameras
// window; entry: the camera's window; add: the add-camera dialog.
class NetworkCamerasSubmenu : public WebSubmenu {
public:
    explicit NetworkCamerasSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;
};

// One camera (the PTZ picture unless its "dometype" is "--none--"): the local analytics objects
// working on it; entry: the object's window, only for an object working on this camera.
class NetworkCameraSubmenu : public WebSubmenu {
public:
    NetworkCameraSubmenu(dvrSharedObject<WebMenuItem> const& parent, dvrSharedObject<dvrCamera> const& camera);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;

private:
    dvrWeakSharedObject<dvrCamera> const m_camera;
};

// "devices": the capture boards, then the I/O devices; heading: what devices are for; entry: the
// device's window; add: the add-device dialog of the capture board and I/O types.
class DevicesSubmenu : public WebSubmenu {
public:
    explicit DevicesSubmenu(dvrSharedObject<WebMenuItem> const& parent);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;
};

// One capture board: its cameras; entry: the camera's window; add: the add-camera dialog of the
// board (with an empty handle once the board is gone).
class CaptureBoardSubmenu : public WebSubmenu {
public:
    CaptureBoardSubmenu(dvrSharedObject<WebMenuItem> const& parent, dvrSharedObject<dvrDevice> const& device);

protected:
    void doRefresh(Mutator& children) override;
    void onClicked(dvr::UString const& id) override;
    void onAddClicked() override;

private:
    dvrWeakSharedObject<dvrDevice> const m_device;
};
