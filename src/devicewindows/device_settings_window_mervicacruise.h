// DeviceSettingsWindow_mervicacruise: the settings page of a fire-alarm panel device, the generic
// device page with a section listing the panel's devices, the camera linked to each and a way to their
// registers.
#pragma once

#include "devicewindows/device_settings_window.h"

#include <cstdint>
#include <vector>

class WindowGrid;
class dvrDevice_mervicacruise;

// Made by its creator (registered with DeviceSettingsWindow's subtypes) for a dvrDevice_mervicacruise
// and owned by the page that opens it; states no right, like the generic page. The section "Devices"
// holds the grid "mervicacruisedevicegrid", one row per panel device: zone and device address, the
// device's texts, the linked camera (an edit value among the generic page's camera labels) and a
// "Show" button. A click on a row opens the registers dialog of that panel device; a camera chosen
// in a row is linked when the login holds "c_devadjust" (asked when the choice is applied).
//
// Threads: built, filled (onReady) and handled on the page's thread. receiveNotify runs on whatever
// thread reads the panel and only posts the refresh to the page's thread.
class DeviceSettingsWindow_mervicacruise : public DeviceSettingsWindow {
public:
    explicit DeviceSettingsWindow_mervicacruise(dvrSharedObject<dvrDevice> const& device);
    ~DeviceSettingsWindow_mervicacruise() override;

    // Fills the grid for the first time.
    void onReady() override;
    // Passes every notification to the generic page; any flag 10 of the panel device (configuration
    // read or failed, register values changed) posts a refresh of the grid.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Rebuilds every row and the device id of each row from the panel device's copies; nothing for a
    // device that is not a panel.
    void refreshMervicaDevicesGrid();

    // The click on a row (its index in decimal, read as strtol reads it, so a text without digits is
    // row 0): asks the page to open the registers dialog of the row's panel device. An index outside
    // the rows does nothing.
    void onMervicaDeviceSelected(wxEvent& event);
    // A camera chosen in a row's "cameralink" cell (the index among the camera choices in decimal; 0
    // removes the link): links it to the row's panel device by the zone and device address of the
    // device's first register. Edits of other columns are ignored; a row or a camera index outside
    // the lists, or a value that is not a whole number, gets a negative notice and links nothing. A
    // panel device gone from the configuration since the last refresh is left alone. Without
    // "c_devadjust" nothing happens.
    void onCellChanged(wxEvent& event);

    std::vector<std::int32_t> const& rowDeviceIds() const { return m_rowDeviceIds; }

private:
    dvrSharedObject<dvrDevice_mervicacruise> panel() const;

    WindowGrid* m_grid = nullptr; // not owned
    std::vector<std::int32_t> m_rowDeviceIds;
};

// Registered as a subtype of the device settings window: a new page for a fire-alarm panel device,
// owned by the caller; null for any other device.
DeviceSettingsWindow* creator_DeviceSettingsWindow_mervicacruise(dvrSharedObject<dvrDevice> const& device);
