// MultiCameraWindow: the several cameras picked in the settings menu, listed and removed together. The
// window of one camera is NetworkCameraSettingsWindow (devicewindows/network_camera_settings_window.h),
// the camera search NetworkCamerasSettingsWindow (devicewindows/network_cameras_settings_window.h).
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"
#include "window/window.h"

#include <map>
#include <set>

class WindowButton;
class WindowGrid;
class dvrCamera;

// Made by the settings page on the page's thread and owned by the page that opens it; states no right.
// "multicamerasettings", a page window: the cameras the settings menu's "select" picked, by name
// (dvrObject::getName) in byte order, each held weakly. The grid "selectedCameras" lists those that
// still exist and the login may see (label and name); a camera deleted elsewhere keeps its name in
// the selection without a row until a clear or a select-all replaces it. "Select all cameras" takes
// every camera of the core the login may see except the cameras of remote recorders ("clientcam");
// "Remove all listed cameras" asks first and then removes the listed cameras, the login's
// "c_camsetup" asked at the click and again when the removal is confirmed.
//
// Threads: the page's thread only (construction, the menu's toggle and cameraNames, the handlers).
class MultiCameraWindow : public Window {
public:
    MultiCameraWindow();
    ~MultiCameraWindow() override;

    // Adds the camera when its name is not in the selection, removes the name when it is; then the
    // grid is rebuilt. Nothing for an empty handle.
    void toggle(dvrSharedObject<dvrCamera> const& camera);
    // The names in the selection, whether or not their cameras still exist.
    std::set<dvr::UString> cameraNames() const;
    // Sets the grid's rows from the selection, disables the remove button when there is no row, and
    // asks the page to mark the selection in its menu.
    void refreshGrid();

    void onAddAllClicked(wxEvent& event);
    void onClearAllClicked(wxEvent& event);
    // The content's submission: asks the page to open the confirmation; nothing without
    // "c_camsetup" or without a listed camera.
    void onRemoveClicked(wxEvent& event);
    // Removes each listed camera when the login still holds "c_camsetup"; the removed names leave the
    // selection and a positive notice counts them. A camera the core no longer finds, or one the login
    // may no longer see, stays in the selection and is not counted; when none was removed nothing is
    // shown.
    void onRemoveConfirmed(wxEvent& event);

private:
    // The selection's cameras that still exist and the login may see, by name in selection order.
    std::map<dvr::UString, dvrSharedObject<dvrCamera>> listedCameras() const;

    std::map<dvr::UString, dvrWeakSharedObject<dvrCamera>> m_selection;
    WindowGrid* m_grid = nullptr;           // owned by the element tree
    WindowButton* m_removeButton = nullptr; // owned by the element tree
};
