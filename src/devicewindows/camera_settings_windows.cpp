// The multi-camera window: its selection, grid and removal.
#include "devicewindows/camera_settings_windows.h"

#include "core/core.h"
#include "core/device_commands.h"
#include "devices/camera.h"
#include "editors/editor_texts.h"
#include "objects/core_services.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_inputs.h"
#include "windows/confirm_dialog.h"

#include <utility>
#include <vector>

namespace {

dvr::UString const removeCamerasRight = dvr::US("c_camsetup");
// The type key of the cameras of remote recorders, which a select-all leaves out.
dvr::UString const remoteCameraType = dvr::US("clientcam");

} // namespace

MultiCameraWindow::MultiCameraWindow() : Window(dvr::US("multicamerasettings"))
{
    WindowContent* const area = addContent(usa_(dvr::US("Selected cameras")), dvr::UString());
    area->setIcon(dvr::US("/images/camera.png"));
    WindowList* const list = area->addList(dvr::UString(), -1);
    m_grid = list->addGrid(dvr::US("selectedCameras"), true, 200, -1, false);
    m_grid->addColumn(dvr::US("title"), usa_(dvr::US("Name")), 300, false, false, {});
    m_grid->addColumn(dvr::US("uuid"), usa_(dvr::US("ID")), 300, false, false, {});

    WindowRow* const selectRow = list->addRow(dvr::UString());
    selectRow->addButton(dvr::US("addall"), usa_(dvr::US("Select all cameras")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &MultiCameraWindow::onAddAllClicked, this);
    selectRow->addButton(dvr::US("clearall"), usa_(dvr::US("Clear camera selection")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &MultiCameraWindow::onClearAllClicked, this);

    WindowRow* const removeRow = list->addRow(dvr::UString());
    m_removeButton = removeRow->addButton(dvr::US("removecameras"), usa_(dvr::US("Remove all listed cameras")));
    m_removeButton->setControlType(WindowButton::Submit);
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &MultiCameraWindow::onRemoveClicked, this);
}

MultiCameraWindow::~MultiCameraWindow()
{
    detachNotifiers();
    m_selection.clear();
}

void MultiCameraWindow::toggle(dvrSharedObject<dvrCamera> const& camera)
{
    if (!camera)
        return;
    dvr::UString const name = camera->getName();
    if (m_selection.erase(name) == 0)
        m_selection.emplace(name, dvrWeakSharedObject<dvrCamera>(camera));
    refreshGrid();
}

std::set<dvr::UString> MultiCameraWindow::cameraNames() const
{
    std::set<dvr::UString> names;
    for (auto const& [name, held] : m_selection)
        names.insert(name);
    return names;
}

std::map<dvr::UString, dvrSharedObject<dvrCamera>> MultiCameraWindow::listedCameras() const
{
    std::map<dvr::UString, dvrSharedObject<dvrCamera>> listed;
    for (auto const& [name, held] : m_selection)
        if (dvrSharedObject<dvrCamera> const camera = held.get(); camera && dvr::loginHasCamRights(name))
            listed.emplace(name, camera);
    return listed;
}

void MultiCameraWindow::refreshGrid()
{
    std::vector<WindowGrid::Row> rows;
    for (auto const& [name, camera] : listedCameras()) {
        WindowGrid::Row row;
        row.values[dvr::US("title")] = camera->getLabel();
        row.values[dvr::US("uuid")] = name;
        rows.push_back(std::move(row));
    }
    m_grid->setRows(rows);
    m_removeButton->setDisabled(rows.empty());
    requestMenuUpdate();
}

void MultiCameraWindow::onAddAllClicked(wxEvent&)
{
    m_selection.clear();
    if (dvrCore const* const core = g_core)
        if (dvrSharedObject<dvrCore::CameraList const> const cameras = core->devices().getCameras())
            for (dvrSharedObject<dvrCamera> const& camera : *cameras)
                if (camera && camera->getType() != remoteCameraType && dvr::loginHasCamRights(camera->getName()))
                    m_selection.emplace(camera->getName(), dvrWeakSharedObject<dvrCamera>(camera));
    refreshGrid();
}

void MultiCameraWindow::onClearAllClicked(wxEvent&)
{
    m_selection.clear();
    refreshGrid();
}

void MultiCameraWindow::onRemoveClicked(wxEvent&)
{
    if (!dvr::loginHasRights(removeCamerasRight))
        return;
    std::size_t const count = listedCameras().size();
    if (count == 0)
        return;
    dvr::UString const question = dvr::UString::format(
        editors::plural("Remove %d listed camera?", "Remove %d listed cameras?", count), static_cast<int>(count));
    auto* const dialog = new ConfirmDialog(dvr::US("confirmcamerasremove"), question, dvr::UString());
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &MultiCameraWindow::onRemoveConfirmed, this);
    requestDialog(dialog);
}

void MultiCameraWindow::onRemoveConfirmed(wxEvent&)
{
    // The question was asked for the rights the login had at the click.
    if (!dvr::loginHasRights(removeCamerasRight))
        return;
    int removed = 0;
    for (auto const& [name, camera] : listedCameras())
        if (removeCameraOrDevice(name)) {
            m_selection.erase(name);
            ++removed;
        }
    if (removed == 0)
        return;
    requestPositiveNotice(dvr::UString::format(usa_(dvr::US("%i cameras removed successfully.")), removed));
    refreshGrid();
}
