// The least adding dialogs.
#include "devicewindows/add_device_windows.h"

#include "devices/device.h"

namespace {

// A 400 wide dialog: its title, one text and an OK button.
void fillAddingDialog(Window& window, dvr::UString const& text)
{
    window.addText(text, dvr::UString());
    window.addOkRow();
}

} // namespace

AddDeviceWindow::AddDeviceWindow(Type type)
    : Window(dvr::US("adddevice"), usa_(type == Remote ? dvr::US("Add connection") : dvr::US("Add device")), {400, 0}),
      m_type(type)
{
    fillAddingDialog(*this, usa_(dvr::US("Devices cannot be added here yet.")));
}

AddDeviceWindow::~AddDeviceWindow() = default;

Window::AccessRights AddDeviceWindow::rightsRequired() const
{
    return {Window::DeviceSetup};
}

AddNetworkCameraDialog::AddNetworkCameraDialog()
    : Window(dvr::US("addnetworkcamera"), usa_(dvr::US("Add camera")), {400, 0})
{
    fillAddingDialog(*this, usa_(dvr::US("Cameras cannot be added here yet.")));
}

AddNetworkCameraDialog::~AddNetworkCameraDialog() = default;

Window::AccessRights AddNetworkCameraDialog::rightsRequired() const
{
    return {Window::CameraSetup};
}

AddCaptureBoardCameraDialog::AddCaptureBoardCameraDialog(dvrSharedObject<dvrDevice> const& board)
    : Window(dvr::US("addcaptureboardcamera"), usa_(dvr::US("Add camera")), {400, 0}), m_board(board)
{
    fillAddingDialog(*this, usa_(dvr::US("Cameras cannot be added here yet.")));
}

AddCaptureBoardCameraDialog::~AddCaptureBoardCameraDialog() = default;

Window::AccessRights AddCaptureBoardCameraDialog::rightsRequired() const
{
    return {Window::CameraSetup};
}
