// DeviceSettingsWindow: the settings page of one device, made by the creator of its kind or, when
// none accepts the device, the generic one: its label as title, the icon of its category, a Remove
// button that asks first, and the editor of the device's settings.
#pragma once

#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "window/window.h"

#include <vector>

class dvrDevice;

// Made by the settings menu on the page's thread and owned by the page that opens it; id
// "devicesettings", a page window. Holds the device by a shared handle for its whole life (so the
// object outlives its removal while the page is open); an empty handle leaves the window without
// content. States no right: "c_devsetup" (Remove, asked again when the removal is confirmed) and
// "c_devadjust" (the editor) of the login building it decide what it shows.
//
// Device-specific pages derive from it, run this constructor first and add their elements after it;
// they register their creators with a DeviceSettingsWindowSubtypeAdder (window/
// device_settings_window_creators.h).
//
// Threads: built and handled on the page's thread. receiveNotify runs on whatever thread changed a
// setting of the device and only posts the title refresh to the page's thread.
class DeviceSettingsWindow : public Window {
public:
    // The first registered device-specific window that accepts the device, else the generic one;
    // never null.
    static DeviceSettingsWindow* create(dvrSharedObject<dvrDevice> const& device);

    explicit DeviceSettingsWindow(dvrSharedObject<dvrDevice> const& device);
    ~DeviceSettingsWindow() override;

    dvrSharedObject<dvrDevice> const& device() const { return m_device; }
    // "-" and the labels of the cameras the login could see when the window was built, by label; the
    // names list holds the empty text and their object names, in the same order.
    std::vector<dvr::UString> const& cameraLabels() const { return m_cameraLabels; }
    std::vector<dvr::UString> const& cameraNames() const { return m_cameraNames; }

    // Asks the page to open the confirmation "Remove device <label>?"; removes nothing yet.
    void onRemoveClicked(wxEvent& event);
    // Removes the device when the login still holds "c_devsetup": on success a positive notice and a
    // close request, when the core finds nothing of the name a negative notice and the window stays.
    // Without the right nothing happens.
    void onRemoveConfirmed(wxEvent& event);

    // A change of the device's setting "name" posts the title refresh; everything else is ignored. A
    // subtype that overrides it passes every notification on to this one.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

protected:
    dvrSharedObject<dvrDevice> const m_device;
    std::vector<dvr::UString> m_cameraLabels;
    std::vector<dvr::UString> m_cameraNames;

private:
    void build();
    void updateTitle();
};
