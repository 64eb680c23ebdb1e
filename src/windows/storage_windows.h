// The storage windows over a working copy of the recording spaces: the overview
// (RecordingSpaceContainerSettingsWindow), one space (RecordingSpaceSettingsWindow), the dialog that
// adds a space (AddRecordingSpaceDialog) and the confirmation that applies the copy
// (RecordingSpaceContainerConfirmDialog).
#pragma once

#include "runtime/shared_object.h"
#include "window/window.h"

class RecordingSpace;
class RecordingSpaceContainer;
class Solution;
class WindowButton;
class WindowContent;
class WindowSelect;
class WindowSetting;
class WindowTextArea;

// Each is made by the settings page or its menu on the page's thread and owned by the page that
// opens it. The container is the page's working copy: not owned, it outlives the windows. Every change
// a window makes goes to the working copy only, and every handler that changes it asks the login's
// right "c_recspaces" again. Sizes show as whole gigabytes (2^30 bytes, truncated).

// The page window "recordingSpaces": the totals of the copy (reserved and used for recordings, the
// oldest recording while a store runs, reserved and used by the database), the two retention settings
// of the global settings, and the problems of the copy with their solutions, which Resolve carries
// out at once and then shows a fresh overview. Empty without a container. States "c_recspaces".
//
// It observes the global settings for the change of "maxrecorddaysenabled" on whatever thread makes
// it, and only posts the row's visibility to the page's thread.
class RecordingSpaceContainerSettingsWindow : public Window {
public:
    explicit RecordingSpaceContainerSettingsWindow(RecordingSpaceContainer* container);
    ~RecordingSpaceContainerSettingsWindow() override;

    AccessRights rightsRequired() const override;
    RecordingSpaceContainer* container() const { return m_container; }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    void onSelectedProblemChanged(wxEvent& event);
    void onSelectedSolutionChanged(wxEvent& event);
    void onResolveClicked(wxEvent& event);

    RecordingSpaceContainer* const m_container;
    WindowSetting* m_maxRecordDays = nullptr;       // owned by the tree; null without the retention rows
    WindowTextArea* m_problemDescription = nullptr; // owned by the tree; null without problems
    WindowSelect* m_solutions = nullptr;            // as above
    WindowButton* m_resolve = nullptr;              // as above
};

class RebuiltContent;

// The page window "recordingSpace" of one space of the copy: its folder and use, the reservation
// (all available space, none, or a size in whole gigabytes up to what the space could hold), its
// problems with their solutions (a destructive one asked first with a warning) and "Remove...", asked
// first; the copy tells the page of the removal. Empty for an empty handle or no container. Holds the
// space strongly, so it stays valid after it left the copy. States "c_recspaces".
class RecordingSpaceSettingsWindow : public Window {
public:
    RecordingSpaceSettingsWindow(dvrSharedObject<RecordingSpace> const& space, RecordingSpaceContainer* container);
    ~RecordingSpaceSettingsWindow() override;

    AccessRights rightsRequired() const override;
    dvrSharedObject<RecordingSpace> const& space() const { return m_space; }

    // Rebuilds the reservation section from the space's current reservation.
    void refreshReservedForRecordings();

private:
    void onUseAllRadioButtonClicked(wxEvent& event);
    void onDisableRadioButtonClicked(wxEvent& event);
    void onSetSpaceRadioButtonClicked(wxEvent& event);
    void onReservedSizeChanged(wxEvent& event);
    void onProblemChanged(wxEvent& event);
    void onResolveClicked(wxEvent& event);
    void onResolveConfirmed(wxEvent& event);
    void onRemoveClicked(wxEvent& event);
    void onRemoveConfirmed(wxEvent& event);
    // Runs the solution and shows a fresh overview in place of this window.
    void resolve(dvrSharedObject<Solution> const& solution);

    dvrSharedObject<RecordingSpace> const m_space;
    RecordingSpaceContainer* const m_container;
    RebuiltContent* m_reserved = nullptr;           // "reservedforrecordings", owned by the tree
    WindowTextArea* m_problemDescription = nullptr; // owned by the tree; null without problems
    WindowSelect* m_solutions = nullptr;            // as above
    WindowButton* m_resolve = nullptr;              // as above
    dvrSharedObject<Solution> m_confirming;         // the destructive solution waiting for "Yes"; page thread
};

// The dialog "addrecordingspacedialog" (400 x 200) offering the ids the copy lists as free
// (availableSpaces), each labelled with its capture folder; OK adds the chosen one in its capture
// folder, reserving all the space it could hold, as the database space when it is the first. A value
// the dialog did not offer adds nothing: a notice says so and the dialog stays. Without a free id it
// only explains that and closes. States "c_recspaces".
class AddRecordingSpaceDialog : public Window {
public:
    explicit AddRecordingSpaceDialog(RecordingSpaceContainer* container);
    ~AddRecordingSpaceDialog() override;

    AccessRights rightsRequired() const override;

private:
    void onAddRecordingSpace(wxEvent& event);

    RecordingSpaceContainer* const m_container;
};

// "Apply new storage settings?": "Yes" applies the working copy to the settings, then closes; "No"
// closes; "Undo changes" raises KEVT_UNDO_CLICKED on the dialog at once (the page rebuilds its copy
// there), then closes. States no right of its own.
class RecordingSpaceContainerConfirmDialog : public Window {
public:
    explicit RecordingSpaceContainerConfirmDialog(RecordingSpaceContainer* container);
    ~RecordingSpaceContainerConfirmDialog() override;

    // Applying the storage settings is the storage right's, as every other storage window is.
    AccessRights rightsRequired() const override;

private:
    void onYes(wxEvent& event);
    void onNo(wxEvent& event);
    void onUndo(wxEvent& event);

    RecordingSpaceContainer* const m_container;
};
