// The dialogs the camera settings window opens on its camera: ReplaceCameraDialog (another driver type
// for the camera), AddAnalyzerDialog (a video analyser bound to the camera) and KSelectButtonsDialog
// (the internal buttons linked to the camera).
//
// FIXME: least forms: each dialog carries its id, title, size and camera with one line saying what it
// is for and an OK button; the camera action dialogs give them the choice of driver type, the
// analyser kinds and the list of internal buttons, and the changes themselves.
#pragma once

#include "devices/camera.h"
#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "window/window.h"

// Each is made by the camera settings window on the page's thread and handed to its page, which owns
// it; none states a right (the settings window offers them to a login holding "c_camadjust").

// Keeps the camera alive while the dialog is open. 400 x 150.
class ReplaceCameraDialog : public Window {
public:
    explicit ReplaceCameraDialog(dvrSharedObject<dvrCamera> camera);
    ~ReplaceCameraDialog() override;

    dvrSharedObject<dvrCamera> const& camera() const { return m_camera; }

private:
    dvrSharedObject<dvrCamera> const m_camera;
};

// Keeps the camera alive while the dialog is open. 400 x 150.
class AddAnalyzerDialog : public Window {
public:
    explicit AddAnalyzerDialog(dvrSharedObject<dvrCamera> camera);
    ~AddAnalyzerDialog() override;

    dvrSharedObject<dvrCamera> const& camera() const { return m_camera; }

private:
    dvrSharedObject<dvrCamera> const m_camera;
};

// Holds the camera weakly. 400 x 350.
class KSelectButtonsDialog : public Window {
public:
    explicit KSelectButtonsDialog(dvrSharedObject<dvrCamera> const& camera);
    ~KSelectButtonsDialog() override;

    // The camera; empty once it is gone.
    dvrSharedObject<dvrCamera> camera() const { return m_camera.get(); }

private:
    dvrWeakSharedObject<dvrCamera> const m_camera;
};
