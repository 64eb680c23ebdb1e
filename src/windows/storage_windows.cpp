// The storage windows: the least overview, space and adding windows, and the confirmation.
#include "windows/storage_windows.h"

#include "store/spaces/recording_space.h"
#include "store/spaces/recording_space_container.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_request_events.h"

namespace {

wxEventTypeTag<wxEvent> clicked()
{
    return wxEventTypeTag<wxEvent>(KEVT_CLICKED);
}

} // namespace

RecordingSpaceContainerSettingsWindow::RecordingSpaceContainerSettingsWindow(RecordingSpaceContainer* container)
    : Window(dvr::US("recordingspaces")), m_container(container)
{
    addContent(usa_(dvr::US("Storage")), dvr::US("recordingspaces"));
    addText(usa_(dvr::US("The storage units cannot be shown here yet.")), dvr::UString());
}

RecordingSpaceContainerSettingsWindow::~RecordingSpaceContainerSettingsWindow() = default;

Window::AccessRights RecordingSpaceContainerSettingsWindow::rightsRequired() const
{
    return {Window::RecordingSpaces};
}

RecordingSpaceSettingsWindow::RecordingSpaceSettingsWindow(dvrSharedObject<RecordingSpace> const& space,
                                                           RecordingSpaceContainer* container)
    : Window(dvr::US("recordingspace")), m_space(space), m_container(container)
{
    addContent(space ? space->path() : usa_(dvr::US("Storage")), dvr::US("recordingspace"));
    addText(usa_(dvr::US("The settings of this storage unit cannot be edited here yet.")), dvr::UString());
}

RecordingSpaceSettingsWindow::~RecordingSpaceSettingsWindow() = default;

Window::AccessRights RecordingSpaceSettingsWindow::rightsRequired() const
{
    return {Window::RecordingSpaces};
}

AddRecordingSpaceDialog::AddRecordingSpaceDialog(RecordingSpaceContainer* container)
    : Window(dvr::US("addrecordingspace"), usa_(dvr::US("Add storage unit")), {400, 0}), m_container(container)
{
    addText(usa_(dvr::US("Storage units cannot be added here yet.")), dvr::UString());
    addOkRow();
}

AddRecordingSpaceDialog::~AddRecordingSpaceDialog() = default;

Window::AccessRights AddRecordingSpaceDialog::rightsRequired() const
{
    return {Window::RecordingSpaces};
}

RecordingSpaceContainerConfirmDialog::RecordingSpaceContainerConfirmDialog(RecordingSpaceContainer* container)
    : Window(dvr::US("recordingspaceconfirm"), usa_(dvr::US("Apply new storage settings?")), {400, 0}),
      m_container(container)
{
    addContent(dvr::UString(), dvr::US("confirmcontent"));
    addText(usa_(dvr::US("Storage settings were modified. Apply the new settings now?")), dvr::UString());
    WindowRow* const buttons = content()->addRow(dvr::UString());
    buttons->buttonRow = true;
    buttons->addButton(dvr::US("yes"), usa_(dvr::US("Yes")))
        ->Bind(clicked(), &RecordingSpaceContainerConfirmDialog::onYes, this);
    buttons->addButton(dvr::US("no"), usa_(dvr::US("No")))
        ->Bind(clicked(), &RecordingSpaceContainerConfirmDialog::onNo, this);
    buttons->addButton(dvr::US("undo"), usa_(dvr::US("Undo changes")))
        ->Bind(clicked(), &RecordingSpaceContainerConfirmDialog::onUndo, this);
}

RecordingSpaceContainerConfirmDialog::~RecordingSpaceContainerConfirmDialog() = default;

void RecordingSpaceContainerConfirmDialog::onYes(wxEvent&)
{
    if (m_container != nullptr)
        m_container->applyToSettings();
    requestClose();
}

void RecordingSpaceContainerConfirmDialog::onNo(wxEvent&)
{
    requestClose();
}

void RecordingSpaceContainerConfirmDialog::onUndo(wxEvent&)
{
    KWindowEvent undo(KEVT_UNDO_CLICKED, this);
    undo.SetEventObject(this);
    ProcessEvent(undo);
    requestClose();
}
