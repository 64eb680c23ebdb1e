// The device settings window: the choice of the window by kind, the generic page and the removal.
#include "devicewindows/device_settings_window.h"

#include "core/core.h"
#include "core/device_commands.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/type_registry.h"
#include "editors/editor_factories.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "window/device_settings_window_creators.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "windows/confirm_dialog.h"

namespace {

dvr::UString const removeDeviceRight = dvr::US("c_devsetup");
dvr::UString const editDeviceRight = dvr::US("c_devadjust");

// The content icon of the device's category: a capture board or an I/O device, a connection to
// another system; empty for the other categories and for a type no record has.
dvr::UString categoryIcon(dvrDevice const& device)
{
    PeripheralFactory<dvrDevice> const* const type = getDeviceType(device.getType());
    if (type == nullptr)
        return {};
    switch (type->category) {
    case dvr::DeviceCategory::CaptureBoard:
    case dvr::DeviceCategory::IODevice:
        return dvr::US("images/device.png");
    case dvr::DeviceCategory::Remote:
        return dvr::US("images/server.png");
    default:
        return {};
    }
}

} // namespace

DeviceSettingsWindow* DeviceSettingsWindow::create(dvrSharedObject<dvrDevice> const& device)
{
    if (DeviceSettingsWindow* const ofKind = createDeviceSettingsWindowOfKind(device))
        return ofKind;
    return new DeviceSettingsWindow(device);
}

DeviceSettingsWindow::DeviceSettingsWindow(dvrSharedObject<dvrDevice> const& device)
    : Window(dvr::US("devicesettings")), m_device(device)
{
    if (m_device)
        build();
}

DeviceSettingsWindow::~DeviceSettingsWindow()
{
    // No delivery of the device's settings may reach the window while its elements go.
    detachNotifiers();
}

void DeviceSettingsWindow::build()
{
    WindowContent* const area = addContent(m_device->getLabel(), dvr::UString());
    if (dvr::loginHasRights(removeDeviceRight))
        area->addButton(dvr::US("remove"), usa_(dvr::US("Remove...")))
            ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &DeviceSettingsWindow::onRemoveClicked, this);
    dvr::UString const icon = categoryIcon(*m_device);
    if (!icon.empty())
        area->setIcon(icon);
    area->addLineBreak();
    if (dvr::loginHasRights(editDeviceRight))
        addSettingSet(*area, m_device->getSettingSet(), dvr::UString());

    // The choices of the camera selections of device-specific pages; a camera the login may not see
    // is not offered.
    m_cameraLabels.push_back(dvr::US("-"));
    m_cameraNames.emplace_back();
    if (g_core != nullptr)
        for (dvrSharedObject<dvrCamera> const& camera : g_core->devices().getCamerasAlphabetically())
            if (camera && dvr::loginHasCamRights(camera->getName())) {
                m_cameraLabels.push_back(camera->getLabel());
                m_cameraNames.push_back(camera->getName());
            }

    m_device->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

void DeviceSettingsWindow::onRemoveClicked(wxEvent&)
{
    if (!m_device)
        return;
    auto* const dialog = new ConfirmDialog(
        dvr::US("confirmdeviceremove"), dvr::UString::format(usa_(dvr::US("Remove device %s?")), m_device->getLabel()),
        dvr::UString());
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &DeviceSettingsWindow::onRemoveConfirmed, this);
    requestDialog(dialog);
}

void DeviceSettingsWindow::onRemoveConfirmed(wxEvent&)
{
    // The button was offered for the rights the login had when the window was built.
    if (!m_device || !dvr::loginHasRights(removeDeviceRight))
        return;
    bool const removed = removeCameraOrDevice(m_device->getName());
    // After the removal: the held handle keeps the object readable.
    dvr::UString const label = m_device->getLabel();
    if (!removed) {
        requestNegativeNotice(dvr::UString::format(usa_(dvr::US("Failed to remove %s.")), label));
        return;
    }
    requestPositiveNotice(dvr::UString::format(usa_(dvr::US("Device %s removed successfully.")), label));
    requestClose();
}

void DeviceSettingsWindow::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (isChangeOfSetting(flag, data, dvr::US("name")))
        call([this] { updateTitle(); });
}

void DeviceSettingsWindow::updateTitle()
{
    WindowContent* const area = content();
    if (m_device && area != nullptr)
        area->setTitle(m_device->getLabel());
}
