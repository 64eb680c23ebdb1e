// The device settings window: the choice of the window by kind and the least generic window.
#include "devicewindows/device_settings_window.h"

#include "devices/device.h"
#include "window/device_settings_window_creators.h"

DeviceSettingsWindow* DeviceSettingsWindow::create(dvrSharedObject<dvrDevice> const& device)
{
    if (DeviceSettingsWindow* const ofKind = createDeviceSettingsWindowOfKind(device))
        return ofKind;
    return new DeviceSettingsWindow(device);
}

DeviceSettingsWindow::DeviceSettingsWindow(dvrSharedObject<dvrDevice> const& device)
    : Window(dvr::US("devicesettings")), m_device(device)
{
    addContent(device ? device->getLabel() : usa_(dvr::US("Devices")), dvr::US("devicesettings"));
    addText(usa_(dvr::US("The settings of this device cannot be edited here yet.")), dvr::UString());
}

DeviceSettingsWindow::~DeviceSettingsWindow() = default;
