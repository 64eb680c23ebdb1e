// The camera and connection windows: MultiCameraWindow (settings shared by several cameras),
// NetworkCamerasSettingsWindow (the cameras with the camera search) and
// NetworkConnectionsSettingsWindow (the connections to other recorders). The window of one camera is
// NetworkCameraSettingsWindow (devicewindows/network_camera_settings_window.h).
//
// FIXME: least forms: each window carries its id and title with one line saying what it is for (the
// multi-camera window also keeps its cameras); the multi-camera, camera search and network
// connections windows give them their settings.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"
#include "window/window.h"

#include <set>
#include <vector>

class dvrCamera;

// Each is made by the settings page or its menu on the page's thread and owned by the page that opens
// it; none states a right.

// Holds its cameras weakly, in the order they were added.
class MultiCameraWindow : public Window {
public:
    MultiCameraWindow();
    ~MultiCameraWindow() override;

    // Adds a camera the window does not hold, removes one it holds; nothing for an empty handle.
    void toggle(dvrSharedObject<dvrCamera> const& camera);
    // The object names of the cameras that still exist.
    std::set<dvr::UString> cameraNames() const;

private:
    std::vector<dvrWeakSharedObject<dvrCamera>> m_cameras;
};

class NetworkCamerasSettingsWindow : public Window {
public:
    NetworkCamerasSettingsWindow();
    ~NetworkCamerasSettingsWindow() override;
};

class NetworkConnectionsSettingsWindow : public Window {
public:
    NetworkConnectionsSettingsWindow();
    ~NetworkConnectionsSettingsWindow() override;
};
