// DeviceSettingsWindow_pos: the settings page of a point-of-sale feed device, the generic device page
// with a section for the cash registers of the device's manager.
#pragma once

#include "devicewindows/device_settings_window.h"
#include "runtime/signal.h"
#include "text/ustring.h"

class POSAbstractManager;
class WindowSelect;

// Made by its creator (registered with DeviceSettingsWindow's subtypes) for a POSAbstractServer and
// owned by the page that opens it; states no right, like the generic page. The section "Cash
// registers" offers the manager's cash registers in the select "posdeviceselect", adds one through
// AddCashRegisterDialog, sets the cameras of the selected one through EditPOSCamerasDialog and, where
// the manager allows it, removes the selected one after a question. Setting cameras and removing need
// "c_setup", asked when the dialog opens and again when its answer is applied.
//
// The page keeps no handle of the manager: each handler reaches it through the device.
//
// Threads: built and handled on the page's thread. The manager tells of added, removed and replaced
// cash registers on its dispatching thread (the main thread), through its news signal;
// onPOSDevicesChanged only posts the refresh of the select to the page's thread.
class DeviceSettingsWindow_pos : public DeviceSettingsWindow {
public:
    explicit DeviceSettingsWindow_pos(dvrSharedObject<dvrDevice> const& device);
    ~DeviceSettingsWindow_pos() override;

    // Asks the page to open the add dialog for the manager.
    void onAddPOSClicked(wxEvent& event);
    // The cash register picked in the select becomes the selected one; an id the select does not offer
    // gets a negative notice and changes nothing.
    void onSelectedPOSChanged(wxEvent& event);
    // Asks the page to open the cameras dialog of the selected cash register; nothing when none has
    // the selected id.
    void onSetPOSCamerasClicked(wxEvent& event);
    // Asks "Remove cash register <id>?" about the selected cash register; nothing when none has the
    // selected id or the login lacks "c_setup".
    void onRemoveCashRegisterClicked(wxEvent& event);
    // Removes the cash register the question named (not whichever is selected now) when it is still
    // there and the login holds "c_setup"; the select follows when the manager tells of the removal.
    void onRemoveCashRegisterConfirmed(wxEvent& event);
    // A manager's news, on its dispatching thread: an added or removed cash register, or a replaced
    // list, posts the refresh of the select; other news is ignored.
    void onPOSDevicesChanged(wxEvent& event);

    dvr::UString const& selectedId() const { return m_selectedId; }

private:
    dvrSharedObject<POSAbstractManager> manager() const;
    // Offers the manager's cash registers again and selects the first of them (a list that became
    // empty keeps the old selected id, which then finds nothing).
    void refreshCashRegisters();

    WindowSelect* m_select = nullptr; // not owned
    dvr::UString m_selectedId;
    dvr::UString m_removalId; // the cash register the last removal question named
    dvr::MemberSlot<DeviceSettingsWindow_pos, wxEvent&> m_managerNews{this,
                                                                      &DeviceSettingsWindow_pos::onPOSDevicesChanged};
};

// Registered as a subtype of the device settings window: a new page for a point-of-sale feed device,
// owned by the caller; null for any other device.
DeviceSettingsWindow* creator_DeviceSettingsWindow_pos(dvrSharedObject<dvrDevice> const& device);
