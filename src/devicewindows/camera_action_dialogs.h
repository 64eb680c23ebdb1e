// The dialogs the camera settings window opens on its camera: ReplaceCameraDialog (another driver type
// for the camera), AddAnalyzerDialog (a video analyser bound to the camera) and KSelectButtonsDialog
// (the internal buttons linked to the camera).
#pragma once

#include "devices/camera.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "text/ustring.h"
#include "window/window.h"

#include <set>

class WindowMultiChoice;

// Each is made by the camera settings window on the page's thread, handled there, and handed to its
// page, which owns it. None states a right: the settings window offers them to a login holding
// "c_camadjust", and every handler that changes the system asks that right again when it runs.

// "replacecameradialog", 400 x 150: the IP-camera driver types, the first of the registry
// preselected. Keeps the camera alive while the dialog is open. Only an offered key replaces the
// camera's driver; another key leaves the dialog open and changes nothing.
class ReplaceCameraDialog : public Window {
public:
    explicit ReplaceCameraDialog(dvrSharedObject<dvrCamera> camera);
    ~ReplaceCameraDialog() override;

    dvrSharedObject<dvrCamera> const& camera() const { return m_camera; }

    // KEVT_SUBMITTED: replaces the camera's device by one of the chosen type under the same name when
    // the type differs from the camera's, then closes (also when it is the same type). Without the
    // right it only closes.
    void onSubmitted(wxEvent& event);

private:
    dvrSharedObject<dvrCamera> const m_camera;
    std::set<dvr::UString> m_offered; // the type keys of the drop-down
};

// "addanalyzerdialog", 400 x 150: the four analytics kinds, the first preselected. Keeps the camera
// alive while the dialog is open.
class AddAnalyzerDialog : public Window {
public:
    explicit AddAnalyzerDialog(dvrSharedObject<dvrCamera> camera);
    ~AddAnalyzerDialog() override;

    dvrSharedObject<dvrCamera> const& camera() const { return m_camera; }

    // KEVT_SUBMITTED: creates an analytics object of the chosen kind under a new UUID, binds it to the
    // camera, names it after its kind and closes. A text that names no analytics kind creates
    // nothing and leaves the dialog open; so does a creation the console refused. Without the right
    // it only closes.
    void onSubmitted(wxEvent& event);

private:
    dvrSharedObject<dvrCamera> const m_camera;
};

// "linkbuttonsdialog", 400 x 350: every internal button, those the camera's "linkedinternalbuttons"
// names selected. Holds the camera weakly.
class KSelectButtonsDialog : public Window {
public:
    explicit KSelectButtonsDialog(dvrSharedObject<dvrCamera> const& camera);
    ~KSelectButtonsDialog() override;

    // The camera; empty once it is gone.
    dvrSharedObject<dvrCamera> camera() const { return m_camera.get(); }

    // Writes the selected buttons to the camera's "linkedinternalbuttons" when the camera still lives
    // and the login still holds the right, then closes.
    void onOk(wxEvent& event);
    // Closes, changing nothing.
    void onCancel(wxEvent& event);

private:
    dvrWeakSharedObject<dvrCamera> const m_camera;
    WindowMultiChoice* m_buttons = nullptr; // owned by the element tree
};
