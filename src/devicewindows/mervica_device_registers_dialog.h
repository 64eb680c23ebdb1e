// MervicaDeviceRegistersDialog: the dialog that shows the latest value of every register of one
// panel device of a fire-alarm panel, with its meaning.
#pragma once

#include "fieldio/mervica_device.h"
#include "runtime/shared_object.h"
#include "window/window.h"

#include <cstdint>
#include <utility>
#include <vector>

class WindowTextInput;
class dvrDevice_mervicacruise;

// Made by the panel's settings page for the panel device id of a clicked row and owned by the page
// that opens it; a 440 x 220 dialog "mervicadeviceregistersdialog" that requires "c_setup". One row
// per register of the panel device as the dialog was built, in configuration order: the register's
// kind and the meaning of its latest value ("No value" before one was read). It holds the panel
// device for its whole life. A panel device id the configuration does not hold gives a dialog with
// its title only, which never changes.
//
// Threads: built and refreshed on the page's thread. receiveNotify runs on whatever thread reads the
// panel and only posts the refresh to the page's thread.
class MervicaDeviceRegistersDialog : public Window {
public:
    MervicaDeviceRegistersDialog(dvrSharedObject<dvrDevice_mervicacruise> const& device, std::int32_t deviceId);
    ~MervicaDeviceRegistersDialog() override;

    AccessRights rightsRequired() const override;
    // Register values changed (flag 10 with MervicaNotify code 1): posts refreshRegisterValues. Every
    // other notification, and one without data, is ignored.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Rewrites each meaning from the latest values; the rows stay those the dialog was built with.
    // Nothing when the panel device id is no longer in the configuration.
    void refreshRegisterValues();

private:
    dvrSharedObject<dvrDevice_mervicacruise> const m_device;
    std::int32_t const m_deviceId;
    std::vector<std::pair<MervicaData, WindowTextInput*>> m_rows; // the fields are not owned
};
