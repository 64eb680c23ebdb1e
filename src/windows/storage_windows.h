// The storage windows over a working copy of the recording spaces: the overview
// (RecordingSpaceContainerSettingsWindow), one space (RecordingSpaceSettingsWindow), the dialog that
// adds a space (AddRecordingSpaceDialog) and the confirmation that applies the copy
// (RecordingSpaceContainerConfirmDialog).
//
// FIXME: least forms: the overview, the space window and the adding dialog carry their ids, titles
// and right with one line saying what each is for; the maintenance windows give them the spaces, the
// database, the problems and their solutions. The confirmation is complete.
#pragma once

#include "runtime/shared_object.h"
#include "window/window.h"

class RecordingSpace;
class RecordingSpaceContainer;

// Each is made by the settings page or its menu on the page's thread and owned by the page that
// opens it. The container is the page's working copy: not owned, it outlives the windows.

// States "c_recspaces".
class RecordingSpaceContainerSettingsWindow : public Window {
public:
    explicit RecordingSpaceContainerSettingsWindow(RecordingSpaceContainer* container);
    ~RecordingSpaceContainerSettingsWindow() override;

    AccessRights rightsRequired() const override;
    RecordingSpaceContainer* container() const { return m_container; }

private:
    RecordingSpaceContainer* const m_container;
};

// States "c_recspaces"; the space may be empty (no space has the id asked for).
class RecordingSpaceSettingsWindow : public Window {
public:
    RecordingSpaceSettingsWindow(dvrSharedObject<RecordingSpace> const& space, RecordingSpaceContainer* container);
    ~RecordingSpaceSettingsWindow() override;

    AccessRights rightsRequired() const override;
    dvrSharedObject<RecordingSpace> const& space() const { return m_space; }

private:
    dvrSharedObject<RecordingSpace> const m_space;
    RecordingSpaceContainer* const m_container;
};

// States "c_recspaces".
class AddRecordingSpaceDialog : public Window {
public:
    explicit AddRecordingSpaceDialog(RecordingSpaceContainer* container);
    ~AddRecordingSpaceDialog() override;

    AccessRights rightsRequired() const override;

private:
    RecordingSpaceContainer* const m_container;
};

// "Apply new storage settings?": "Yes" applies the working copy to the settings, then closes; "No"
// closes; "Undo changes" raises KEVT_UNDO_CLICKED on the dialog at once (the page rebuilds its copy
// there), then closes. States no right of its own.
class RecordingSpaceContainerConfirmDialog : public Window {
public:
    explicit RecordingSpaceContainerConfirmDialog(RecordingSpaceContainer* container);
    ~RecordingSpaceContainerConfirmDialog() override;

private:
    void onYes(wxEvent& event);
    void onNo(wxEvent& event);
    void onUndo(wxEvent& event);

    RecordingSpaceContainer* const m_container;
};
