// The point-of-sale page: the cash registers section, its handlers and its refresh.
#include "devicewindows/device_settings_window_pos.h"

#include "devicewindows/cash_register_dialogs.h"
#include "objects/core_services.h"
#include "pos/pos_abstract_manager.h"
#include "pos/pos_abstract_server.h"
#include "pos/pos_device.h"
#include "pos/pos_events.h"
#include "window/device_settings_window_creators.h"
#include "window/window_containers.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_select.h"
#include "windows/confirm_dialog.h"

#include <algorithm>
#include <vector>

namespace {

dvr::UString const cashRegistersRight = dvr::US("c_setup");

DeviceSettingsWindowSubtypeAdder const s_posAdder(&creator_DeviceSettingsWindow_pos);

} // namespace

DeviceSettingsWindow* creator_DeviceSettingsWindow_pos(dvrSharedObject<dvrDevice> const& device)
{
    if (!device.dynamicCast<POSAbstractServer>())
        return nullptr;
    return new DeviceSettingsWindow_pos(device);
}

DeviceSettingsWindow_pos::DeviceSettingsWindow_pos(dvrSharedObject<dvrDevice> const& device)
    : DeviceSettingsWindow(device)
{
    dvrSharedObject<POSAbstractManager> const fed = manager();
    if (!fed)
        return;
    WindowContent* const section = addContent(usa_(dvr::US("Cash registers")), dvr::US("cashregisters"));
    WindowList* const list = section->addList(dvr::UString(), -1);
    list->addButton(dvr::US("addcashregister"), usa_(dvr::US("Add...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &DeviceSettingsWindow_pos::onAddPOSClicked, this);
    WindowRow* const row = list->addRow(dvr::UString());
    m_select = row->addSelect(dvr::US("posdeviceselect"));
    m_select->Bind(wxEventTypeTag<wxEvent>(KEVT_CHANGED), &DeviceSettingsWindow_pos::onSelectedPOSChanged, this);
    std::vector<dvrSharedObject<POSDevice>> const registers = fed->devices();
    for (dvrSharedObject<POSDevice> const& cashRegister : registers)
        m_select->addChoice(cashRegister->id(), cashRegister->id(), false, false);
    if (!registers.empty()) {
        m_selectedId = registers.front()->id();
        m_select->setSelected(m_selectedId);
    }
    row->addButton(dvr::US("setposdevicecameras"), usa_(dvr::US("Set cameras...")))
        ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &DeviceSettingsWindow_pos::onSetPOSCamerasClicked, this);
    if (fed->canRemoveDevice())
        row->addButton(dvr::US("removeposdevice"), usa_(dvr::US("Remove cash register...")))
            ->Bind(wxEventTypeTag<wxEvent>(KEVT_CLICKED), &DeviceSettingsWindow_pos::onRemoveCashRegisterClicked, this);
    // The manager's own bindings belong to its dispatching thread: the page listens to its news.
    fed->news.connect(m_managerNews);
}

DeviceSettingsWindow_pos::~DeviceSettingsWindow_pos()
{
    // Waits for a delivery in flight on the main thread, which may be posting a refresh.
    m_managerNews.disconnectAll(dvr::WaitMode::Wait);
}

void DeviceSettingsWindow_pos::onAddPOSClicked(wxEvent&)
{
    if (dvrSharedObject<POSAbstractManager> const fed = manager())
        requestDialog(new AddCashRegisterDialog(fed));
}

void DeviceSettingsWindow_pos::onSelectedPOSChanged(wxEvent& event)
{
    auto const* const change = dynamic_cast<KWindowElementEvent const*>(&event);
    if (change == nullptr || m_select == nullptr || !manager())
        return;
    dvr::UString const picked = change->value();
    std::vector<WindowSelect::Choice> const& offered = m_select->choices();
    if (std::none_of(offered.begin(), offered.end(),
                     [&picked](WindowSelect::Choice const& choice) { return choice.id == picked; })) {
        requestNegativeNotice(usa_(dvr::US("This choice is not offered.")));
        return;
    }
    m_selectedId = picked;
}

void DeviceSettingsWindow_pos::onSetPOSCamerasClicked(wxEvent&)
{
    dvrSharedObject<POSAbstractManager> const fed = manager();
    if (!fed)
        return;
    if (dvrSharedObject<POSDevice> const cashRegister = fed->device(m_selectedId))
        requestDialog(new EditPOSCamerasDialog(cashRegister));
}

void DeviceSettingsWindow_pos::onRemoveCashRegisterClicked(wxEvent&)
{
    dvrSharedObject<POSAbstractManager> const fed = manager();
    if (!fed || !dvr::loginHasRights(cashRegistersRight))
        return;
    dvrSharedObject<POSDevice> const cashRegister = fed->device(m_selectedId);
    if (!cashRegister)
        return;
    m_removalId = cashRegister->id();
    auto* const question =
        new ConfirmDialog(dvr::US("confirmcashregisterremove"),
                          dvr::UString::format(usa_(dvr::US("Remove cash register %s?")), m_removalId), dvr::UString());
    question->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &DeviceSettingsWindow_pos::onRemoveCashRegisterConfirmed,
                   this);
    requestDialog(question);
}

void DeviceSettingsWindow_pos::onRemoveCashRegisterConfirmed(wxEvent&)
{
    dvrSharedObject<POSAbstractManager> const fed = manager();
    if (!fed || !dvr::loginHasRights(cashRegistersRight))
        return;
    // The one the question named: the selection may have moved on while it was asked.
    if (fed->device(m_removalId))
        fed->removeDevice(m_removalId);
}

void DeviceSettingsWindow_pos::onPOSDevicesChanged(wxEvent& event)
{
    // Other pages of the same feed hear of it through their own connections; the manager's relay has
    // let the event go on to its other handlers already.
    event.Skip();
    wxEventType const type = event.GetEventType();
    if (type == dvrEVT_POS_DEVICE_ADDED || type == dvrEVT_POS_DEVICE_REMOVED || type == dvrEVT_POS_DEVICES_CHANGED)
        call([this] { refreshCashRegisters(); });
}

dvrSharedObject<POSAbstractManager> DeviceSettingsWindow_pos::manager() const
{
    dvrSharedObject<POSAbstractServer> const feed = m_device.dynamicCast<POSAbstractServer>();
    return feed ? feed->manager() : dvrSharedObject<POSAbstractManager>();
}

void DeviceSettingsWindow_pos::refreshCashRegisters()
{
    dvrSharedObject<POSAbstractManager> const fed = manager();
    if (!fed || m_select == nullptr)
        return;
    std::vector<WindowSelect::Choice> choices;
    for (dvrSharedObject<POSDevice> const& cashRegister : fed->devices())
        choices.push_back({cashRegister->id(), cashRegister->id(), false});
    // The selection first: the browser gets the new list together with it.
    if (!choices.empty()) {
        m_selectedId = choices.front().id;
        m_select->setSelected(m_selectedId);
    }
    m_select->setChoices(choices);
}
