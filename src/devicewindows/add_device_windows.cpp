// The adding dialogs: the choice of the type from the device type registry and the queued
// "adddevice" commands.
#include "devicewindows/add_device_windows.h"

#include "core/console.h"
#include "core/core.h"
#include "core/device_commands.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "devicewindows/submitted_value.h"
#include "editors/editor_texts.h"
#include "objects/core_services.h"
#include "tools/command.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_select.h"
#include "window/window_text.h"

#include <algorithm>
#include <cstdlib>

namespace {

dvr::UString const addDeviceRight = dvr::US("c_devsetup");
dvr::UString const addCameraRight = dvr::US("c_camsetup");

bool belongsToFamily(dvr::DeviceCategory category, AddDeviceWindow::Type family)
{
    if (family == AddDeviceWindow::Devices)
        return category == dvr::DeviceCategory::CaptureBoard || category == dvr::DeviceCategory::IODevice;
    return category == dvr::DeviceCategory::Remote;
}

// Adds the type's choice to the drop-down and remembers its key as offered.
void offer(WindowSelect& select, std::set<dvr::UString>& offered, PeripheralFactory<dvrDevice> const& type)
{
    select.addChoice(type.typeKey, dvr::UString::fromWX(type.getName()), false, false);
    offered.insert(type.typeKey);
}

// The record of an offered key; null for an empty key. A key that was not offered (a crafted
// submission) gets the negative notice and null.
PeripheralFactory<dvrDevice> const* offeredType(Window& window, std::set<dvr::UString> const& offered,
                                                dvr::UString const& key)
{
    if (key.empty())
        return nullptr;
    if (offered.count(key) == 0) {
        window.requestNegativeNotice(WindowElement::usa_(dvr::US("This device type cannot be added here.")));
        return nullptr;
    }
    return getDeviceType(key);
}

// Whether the board is still one of the core's devices (not removed while the dialog was open).
bool isConfigured(dvrSharedObject<dvrDevice> const& board)
{
    dvrCore const* const core = g_core;
    return board && core != nullptr && core->devices().getDevice(board->getName()) == board;
}

// The cameras of the core on the board.
int camerasOf(dvrDevice const& board)
{
    int count = 0;
    if (dvrCore const* const core = g_core)
        if (dvrSharedObject<dvrCore::CameraList const> const cameras = core->devices().getCameras())
            for (dvrSharedObject<dvrCamera> const& camera : *cameras)
                if (camera && camera->getDevice() == &board)
                    ++count;
    return count;
}

} // namespace

AddDeviceWindow::AddDeviceWindow(Type type)
    : Window(dvr::US("adddevicedialog"), usa_(dvr::US("Select device type")), {400, 140})
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("adddevice"));
    addOkCancelRow();
    WindowSelect* const select = area->addSelect(dvr::US("deviceType"));
    for (PeripheralFactory<dvrDevice> const& record : getSupportedDevicesAvailableToUser())
        if (belongsToFamily(record.category, type))
            offer(*select, m_offered, record);
    m_errorText = area->addErrorText(dvr::US("errorText"), dvr::UString());
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddDeviceWindow::onSubmitted, this);
}

AddDeviceWindow::~AddDeviceWindow() = default;

bool AddDeviceWindow::addDevice(dvr::UString& message, PeripheralFactory<dvrDevice> const* type, int count)
{
    message = dvr::UString();
    int const n = std::clamp(count, 1, maxDevicesPerAdd);
    for (int i = 0; i < n; ++i) {
        dvrCommand command(dvr::US("adddevice"));
        command << type->typeKey << dvr::UString();
        enqueueCommand(command);
    }
    return true;
}

void AddDeviceWindow::onSubmitted(wxEvent& event)
{
    PeripheralFactory<dvrDevice> const* const type =
        offeredType(*this, m_offered, devicewindows::submittedValue(event, dvr::US("deviceType")));
    if (type != nullptr && !type->isCamera && dvr::loginHasRights(addDeviceRight)) {
        dvr::UString message;
        addDevice(message, type, 1);
    }
    requestClose();
}

Window::AccessRights AddDeviceWindow::rightsRequired() const
{
    return {Window::DeviceSetup};
}

AddNetworkCameraDialog::AddNetworkCameraDialog()
    : Window(dvr::US("addnetworkcameradialog"), usa_(dvr::US("Add cameras")), {400, 250})
{
    WindowContent* const area = addContent(dvr::UString(), dvr::US("addnetworkcamera"));
    WindowList* const list = area->addList(dvr::UString(), -1);
    WindowSelect* const select = list->addSelect(dvr::US("cameratype"));
    for (PeripheralFactory<dvrDevice> const& record : getSupportedDevices())
        if (record.isCamera)
            offer(*select, m_offered, record);
    if (!select->choices().empty())
        select->setSelected(select->choices().front().id);
    m_cameraCount =
        list->addNumber(dvr::US("cameraCount"), usa_(dvr::US("Camera count")), {0, AddDeviceWindow::maxDevicesPerAdd});
    m_cameraCount->setValue(1);
    addOkCancelRow();
    m_errorText = area->addErrorText(dvr::US("errorText"), dvr::UString());
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddNetworkCameraDialog::onSubmitted, this);
}

AddNetworkCameraDialog::~AddNetworkCameraDialog() = default;

void AddNetworkCameraDialog::onSubmitted(wxEvent& event)
{
    int const count = atoi(devicewindows::submittedValue(event, dvr::US("cameraCount")));
    PeripheralFactory<dvrDevice> const* const type =
        offeredType(*this, m_offered, devicewindows::submittedValue(event, dvr::US("cameratype")));
    if (type != nullptr && type->isCamera && dvr::loginHasRights(addCameraRight)) {
        dvr::UString message;
        AddDeviceWindow::addDevice(message, type, count);
    }
    requestClose();
}

Window::AccessRights AddNetworkCameraDialog::rightsRequired() const
{
    return {Window::CameraSetup};
}

AddCaptureBoardCameraDialog::AddCaptureBoardCameraDialog(dvrSharedObject<dvrDevice> const& board)
    : Window(dvr::US("addcaptureboardcamdialog"), usa_(dvr::US("Add cameras")), {400, 200}), m_board(board)
{
    if (!m_board)
        return;
    WindowContent* const area = addContent(dvr::UString(), dvr::US("addcaptureboardcam"));
    int const freeInputs = getMaxCamerasToAdd(*m_board);
    dvr::UString const label =
        dvr::UString::format(usa_(dvr::US("Enter the number of cameras to add (max %d).")), freeInputs);
    WindowNumber* const count = area->addNumber(dvr::US("cameraCount"), label, {0, freeInputs});
    count->setMin(1);
    count->setMax(freeInputs);
    count->setValue(1);
    addOkCancelRow();
    area->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &AddCaptureBoardCameraDialog::onSubmitted, this);
}

AddCaptureBoardCameraDialog::~AddCaptureBoardCameraDialog() = default;

void AddCaptureBoardCameraDialog::onSubmitted(wxEvent& event)
{
    if (!dvr::loginHasRights(addCameraRight)) {
        requestClose();
        return;
    }
    int const count = atoi(devicewindows::submittedValue(event, dvr::US("cameraCount")));
    int made = 0;
    if (count > 0 && count <= AddDeviceWindow::maxDevicesPerAdd && isConfigured(m_board) &&
        getMaxCamerasToAdd(*m_board) >= count) {
        int const before = camerasOf(*m_board);
        g_core->addCamerasToDevice(m_board, static_cast<unsigned>(count));
        made = camerasOf(*m_board) - before;
    }
    if (made > 0) {
        dvr::UString const text =
            editors::plural("%d camera added to device %s successfully.", "%d cameras added to device %s successfully.",
                            static_cast<unsigned long>(made));
        requestPositiveNotice(dvr::UString::format(text, made, m_board->getLabel()));
    } else {
        requestNegativeNotice(usa_(dvr::US("Error")));
    }
    requestClose();
}

Window::AccessRights AddCaptureBoardCameraDialog::rightsRequired() const
{
    return {Window::CameraSetup};
}
