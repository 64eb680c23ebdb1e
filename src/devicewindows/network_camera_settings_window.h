// NetworkCameraSettingsWindow: the page of one camera: its live picture with motion and mask painting,
// the choice of the painted mask, the buttons that replace its driver, add an analyser, link internal
// buttons and remove it, and the editor of all its settings.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "window/window.h"

class WindowCameraPanel;
class dvrCamera;

// Made by the settings page's camera submenus on the page's thread and owned by the page that opens
// it; id "networkcamerasettings". Holds the camera weakly: every handler first takes a strong handle
// and does nothing once the camera is gone, and an empty handle leaves the window without content.
// States no right: the rights of the login building it ("c_camadjust", "c_camsetup") and the device
// category of the camera decide once what it shows; the removal asks "c_camsetup" again when
// confirmed.
//
// Threads: built and handled on the page's thread. receiveNotify runs on whatever thread changed a
// camera setting and only posts the title refresh to the page's thread.
class NetworkCameraSettingsWindow : public Window {
public:
    explicit NetworkCameraSettingsWindow(dvrSharedObject<dvrCamera> const& camera);
    ~NetworkCameraSettingsWindow() override;

    // The camera; empty once it is gone.
    dvrSharedObject<dvrCamera> camera() const;
    // The picture element; null for an empty handle. Owned by the element tree.
    WindowCameraPanel* cameraPanel() const { return m_panel; }

    // The mask select's choice: "nomotiondetectionarea" paints the motion mask, any other value the
    // alternative sensitivity mask.
    void onMaskTypeChanged(wxEvent& event);
    // Each asks the page to open its dialog on the camera; nothing once the camera is gone.
    void onReplaceClicked(wxEvent& event);
    void onAddAnalyzerClicked(wxEvent& event);
    void onLinkButtons(wxEvent& event);
    // Asks the page to open the confirmation "Remove camera <label>?"; removes nothing yet.
    void onRemoveClicked(wxEvent& event);
    // Removes the camera when it still exists and the login still holds "c_camsetup": on success a
    // positive notice and a close request, when the core finds nothing of the name a negative notice
    // and the window stays. Without the right or the camera nothing happens.
    void onRemoveConfirmed(wxEvent& event);

    // A change of the camera's setting "name" posts the title refresh; everything else is ignored.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    void build(dvrSharedObject<dvrCamera> const& camera);
    void addCameraButtons(WindowRow& row);
    void updateTitle();

    dvrWeakSharedObject<dvrCamera> const m_camera;
    WindowCameraPanel* m_panel = nullptr; // owned by the element tree
};
