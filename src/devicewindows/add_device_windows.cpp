// The adding dialogs: the choice of the type from the device type registry and the queued
// "adddevice" commands.
#include "devicewindows/add_device_windows.h"

#include "core/console.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "devicewindows/submitted_value.h"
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
    : Window(dvr::US("addcaptureboardcamera"), usa_(dvr::US("Add camera")), {400, 0}), m_board(board)
{
    addText(usa_(dvr::US("Cameras cannot be added here yet.")), dvr::UString());
    addOkRow();
}

AddCaptureBoardCameraDialog::~AddCaptureBoardCameraDialog() = default;

Window::AccessRights AddCaptureBoardCameraDialog::rightsRequired() const
{
    return {Window::CameraSetup};
}
