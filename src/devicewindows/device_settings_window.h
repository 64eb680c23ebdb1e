// DeviceSettingsWindow: the settings window of one device, made by the creator of its kind or, when
// none accepts the device, the generic one.
//
// FIXME: least form: the generic window carries its id and title with one line saying what it is
// for; the device windows give it the device's settings.
#pragma once

#include "runtime/shared_object.h"
#include "window/window.h"

class dvrDevice;

// Made by the settings menu on the page's thread and owned by the page that opens it. Holds the
// device as a shared handle, which may be empty. States no right.
class DeviceSettingsWindow : public Window {
public:
    // The first registered device-specific window that accepts the device, else the generic one;
    // never null.
    static DeviceSettingsWindow* create(dvrSharedObject<dvrDevice> const& device);

    explicit DeviceSettingsWindow(dvrSharedObject<dvrDevice> const& device);
    ~DeviceSettingsWindow() override;

    dvrSharedObject<dvrDevice> const& device() const { return m_device; }

private:
    dvrSharedObject<dvrDevice> const m_device;
};
