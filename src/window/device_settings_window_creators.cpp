// The device settings window creators: the list made on first use, the adder and the lookup.
#include "window/device_settings_window_creators.h"

std::vector<DeviceSettingsWindowCreator>& deviceSettingsWindowCreators()
{
    static std::vector<DeviceSettingsWindowCreator> creators;
    return creators;
}

DeviceSettingsWindow* createDeviceSettingsWindowOfKind(dvrSharedObject<dvrDevice> const& device)
{
    for (DeviceSettingsWindowCreator const creator : deviceSettingsWindowCreators()) {
        if (DeviceSettingsWindow* const window = creator(device))
            return window;
    }
    return nullptr;
}

DeviceSettingsWindowSubtypeAdder::DeviceSettingsWindowSubtypeAdder(DeviceSettingsWindowCreator creator)
{
    if (creator != nullptr)
        deviceSettingsWindowCreators().push_back(creator);
}
