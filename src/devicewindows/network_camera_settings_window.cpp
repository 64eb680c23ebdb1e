// NetworkCameraSettingsWindow: built once from the camera's device category and the login's rights.
#include "devicewindows/network_camera_settings_window.h"

#include "core/device_commands.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/motion_mask.h"
#include "devices/type_registry.h"
#include "devicewindows/camera_action_dialogs.h"
#include "editors/editor_factories.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "window/window_camera_panel.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_select.h"
#include "windows/confirm_dialog.h"

namespace {

dvr::UString const adjustRight = dvr::US("c_camadjust");
dvr::UString const setupRight = dvr::US("c_camsetup");
dvr::UString const motionMaskChoice = dvr::US("nomotiondetectionarea");

// The category of the registration record of the camera's device type; a camera without device, or
// of a type no record has, counts as a capture board (neither an IP camera nor a remote one).
dvr::DeviceCategory deviceCategory(dvrCamera const& camera)
{
    dvrDevice const* const device = camera.getDevice();
    if (device == nullptr)
        return dvr::DeviceCategory::CaptureBoard;
    PeripheralFactory<dvrDevice> const* const type = getDeviceType(device->getType());
    return type != nullptr ? type->category : dvr::DeviceCategory::CaptureBoard;
}

} // namespace

NetworkCameraSettingsWindow::NetworkCameraSettingsWindow(dvrSharedObject<dvrCamera> const& camera)
    : Window(dvr::US("networkcamerasettings")), m_camera(camera)
{
    if (camera)
        build(camera);
}

NetworkCameraSettingsWindow::~NetworkCameraSettingsWindow()
{
    // No delivery of the camera's settings may reach the window while its elements go.
    detachNotifiers();
}

dvrSharedObject<dvrCamera> NetworkCameraSettingsWindow::camera() const
{
    return m_camera.get();
}

void NetworkCameraSettingsWindow::build(dvrSharedObject<dvrCamera> const& camera)
{
    bool const mayAdjust = dvr::loginHasRights(adjustRight);
    bool const maySetUp = dvr::loginHasRights(setupRight);
    dvr::DeviceCategory const category = deviceCategory(*camera);
    bool const ipCamera = category == dvr::DeviceCategory::IPCamera;

    WindowContent* const area = addContent(camera->getLabel(), dvr::UString());
    area->setIcon(camera->ptz().ptzEnabled() ? dvr::US("/images/ptz.png") : dvr::US("/images/camera.png"));
    WindowList* const list = area->addList(dvr::UString(), -1);
    m_panel = list->addCameraPanel(dvr::US("camerapanel"), camera);
    m_panel->setShowMotion(true);
    if (mayAdjust)
        m_panel->setMode(WindowCameraPanel::Brush);

    if (mayAdjust && ipCamera) {
        WindowRow* const maskRow = list->addRow(dvr::US("motionmaskrow"));
        WindowSelect* const maskType = maskRow->addSelect(dvr::US("cameramasktype"));
        maskType->setChoices({
            {motionMaskChoice, dvr::maskModeToString(MaskMode::Motion)},
            {dvr::US("highsensmotiondetectionarea"), dvr::maskModeToString(MaskMode::AlternativeSensitivity)},
        });
        maskType->Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), &NetworkCameraSettingsWindow::onMaskTypeChanged, this);
    }

    WindowRow* const buttons = list->addRow(dvr::US("buttonrow"));
    if (mayAdjust && ipCamera)
        addCameraButtons(*buttons);
    if (maySetUp && category != dvr::DeviceCategory::Remote)
        buttons->addButton(dvr::US("remove"), usa_(dvr::US("Remove...")))
            ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &NetworkCameraSettingsWindow::onRemoveClicked, this);

    if (mayAdjust) {
        WindowContent* const settingsArea = addContent(dvr::UString(), dvr::UString());
        settingsArea->borderless = true;
        addSettingSet(*settingsArea, camera->getSettingSet(), dvr::UString());
    }

    // Whatever the rights: the title follows a rename.
    camera->getSettingSet()->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
}

void NetworkCameraSettingsWindow::addCameraButtons(WindowRow& row)
{
    row.addButton(dvr::US("replace"), usa_(dvr::US("R&eplace...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &NetworkCameraSettingsWindow::onReplaceClicked, this);
    row.addButton(dvr::US("addanalyzerbutton"), usa_(dvr::US("Add analyzer...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &NetworkCameraSettingsWindow::onAddAnalyzerClicked, this);
    row.addButton(dvr::US("linkinternalbuttonsbutton"), usa_(dvr::US("Link buttons...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &NetworkCameraSettingsWindow::onLinkButtons, this);
}

void NetworkCameraSettingsWindow::onMaskTypeChanged(wxEvent& event)
{
    auto const* const changed = dynamic_cast<KWindowElementEvent const*>(&event);
    if (changed == nullptr || m_panel == nullptr)
        return;
    m_panel->setMaskMode(changed->value() == motionMaskChoice ? MaskMode::Motion : MaskMode::AlternativeSensitivity);
}

void NetworkCameraSettingsWindow::onReplaceClicked(wxEvent&)
{
    if (dvrSharedObject<dvrCamera> const camera = m_camera.get())
        requestDialog(new ReplaceCameraDialog(camera));
}

void NetworkCameraSettingsWindow::onAddAnalyzerClicked(wxEvent&)
{
    if (dvrSharedObject<dvrCamera> const camera = m_camera.get())
        requestDialog(new AddAnalyzerDialog(camera));
}

void NetworkCameraSettingsWindow::onLinkButtons(wxEvent&)
{
    if (dvrSharedObject<dvrCamera> const camera = m_camera.get())
        requestDialog(new KSelectButtonsDialog(camera));
}

void NetworkCameraSettingsWindow::onRemoveClicked(wxEvent&)
{
    dvrSharedObject<dvrCamera> const camera = m_camera.get();
    if (!camera)
        return;
    auto* const dialog =
        new ConfirmDialog(dvr::US("confirmcameraremove"),
                          dvr::UString::format(usa_(dvr::US("Remove camera %s?")), camera->getLabel()), dvr::UString());
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &NetworkCameraSettingsWindow::onRemoveConfirmed, this);
    requestDialog(dialog);
}

void NetworkCameraSettingsWindow::onRemoveConfirmed(wxEvent&)
{
    dvrSharedObject<dvrCamera> const camera = m_camera.get();
    // The button was offered for the rights the login had when the window was built.
    if (!camera || !dvr::loginHasRights(setupRight))
        return;
    dvr::UString const label = camera->getLabel();
    if (!removeCameraOrDevice(camera->getName())) {
        requestNegativeNotice(dvr::UString::format(usa_(dvr::US("Failed to remove %s.")), label));
        return;
    }
    requestPositiveNotice(dvr::UString::format(usa_(dvr::US("Camera %s removed successfully.")), label));
    requestClose();
}

void NetworkCameraSettingsWindow::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (isChangeOfSetting(flag, data, dvr::US("name")))
        call([this] { updateTitle(); });
}

void NetworkCameraSettingsWindow::updateTitle()
{
    dvrSharedObject<dvrCamera> const camera = m_camera.get();
    WindowContent* const area = content();
    if (camera && area != nullptr)
        area->setTitle(camera->getLabel());
}
