// The process-wide list of device settings window creators: the units of particular device windows
// append theirs while the program starts, and the device settings window asks them in order.
#pragma once

#include <vector>

class DeviceSettingsWindow;
class dvrDevice;
template <typename T> class dvrSharedObject;

// A creator returns a new window for a device of its kind, owned by the caller, or null for any
// other device.
using DeviceSettingsWindowCreator = DeviceSettingsWindow* (*)(dvrSharedObject<dvrDevice> const& device);

// The creators in the order they were appended. The list is made on its first use, so an adder in
// any unit, whatever order the units start in, finds it; it is only read after start-up.
std::vector<DeviceSettingsWindowCreator>& deviceSettingsWindowCreators();

// The first window that a creator of the list returns for the device, asked in list order; null when
// none accepts it (the device settings window then makes its generic window). Any thread, after
// start-up.
DeviceSettingsWindow* createDeviceSettingsWindowOfKind(dvrSharedObject<dvrDevice> const& device);

// A static object of the unit that defines a creator: constructing it appends the creator to the end
// of the list. It keeps nothing. Null is ignored.
class DeviceSettingsWindowSubtypeAdder {
public:
    explicit DeviceSettingsWindowSubtypeAdder(DeviceSettingsWindowCreator creator);
};
