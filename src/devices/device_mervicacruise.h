// dvrDevice_mervicacruise: the fire-alarm panel device, which knows the panel's devices and registers,
// the latest value read from each register and the cameras linked to the panel's devices; and
// MervicaNotify, the news it raises.
#pragma once

#include "devices/device.h"
#include "devices/mervica_device.h"
#include "runtime/notifier.h"
#include "text/ustring.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The data of the panel device's DVR_NOTIFY_CHANGED (flag 10). It belongs to the raiser and lives for
// the delivery only.
class MervicaNotify : public dvrNotifyData {
public:
    enum Code : int {
        ConfigurationRead = 0,  // a configuration was loaded, or the camera links were read
        RegistersChanged = 1,   // a value read from the registers was added, changed or dropped
        ConfigurationFailed = 2 // a configuration could not be read
    };

    explicit MervicaNotify(Code code) : code(code) {}

    Code code;
};

// The device of type "mervicacruise": a fire-alarm panel that shows its state as Modbus input
// registers. Its configuration names the panel's devices, each by a device id with its zone address,
// device address, texts and registers; a camera is linked to a panel device by the pair (zone
// address, device address), in the hidden text setting "cameralinks" (a parameter string whose keys
// are "zone,device" in decimal and whose first value is the camera's object name).
//
// Threads: the settings windows call the read operations, getDescription and linkCamera on their page
// threads while the configuration and the register values change on the threads that read the panel.
// m_devicesMutex guards the panel devices and m_registerMutex the register values; the two are never
// held together, readers get copies, and notifications are raised with neither held. m_linksMutex
// makes the links' read-modify-write one step; it is held while "cameralinks" is written, so an
// observer of the device's settings must not link cameras from within its notification. Shared
// through dvrSharedObject handles.
//
// FIXME: the panel driver is missing: the Modbus connection and its settings, reading the
// configuration file ("readconfig") and the camera map file ("readcameramap"), the polling of the fire
// status registers with their events, and the device type's creator. Until it comes, the device
// type stays without a creator (so that the settings of configured panels are kept as they stand)
// and only the stores below fill the device.
class dvrDevice_mervicacruise : public dvrDevice {
public:
    static constexpr char typeKey[] = "mervicacruise";

    // Adds the hidden text setting "cameralinks" (empty).
    explicit dvrDevice_mervicacruise(dvrCore* core);
    ~dvrDevice_mervicacruise() override;

    dvr::UString getType() const override;

    // A copy of the panel devices in the order of each device id's first appearance in the
    // configuration; empty before a configuration was read.
    std::vector<MervicaDevice> getAllDevices() const;
    // A copy of the first panel device with that device id; empty when there is none.
    std::optional<MervicaDevice> getDeviceByDeviceId(int deviceId) const;
    // The value last read from the input register of that number (counted from 30001); empty when it
    // has not been read, or its last read failed. Numbers below 30001 never hold a value.
    std::optional<std::uint16_t> getLatestRegisterValue(int registerNumber) const;

    // The English text for a 16-bit register value of a register kind: kinds begin with "FireUnit",
    // "DisableUnit", "FaultUnit", "FireZone", "DisableZone", "FaultZone", "IOPinA", "IOPinD",
    // "IOPinFire", "IOPinF", "IOUnit", "StatusIOUnit", "FaultIOUnit", or are "ECodeGrp" ending in a
    // group digit 1 to 8. The empty text for any other kind (a leading blank included). Any thread.
    //
    // FIXME: the panel's status texts per kind; until they come a known kind reads as its value in
    // hexadecimal ("0x0002").
    static dvr::UString getDescription(dvr::UString const& kind, unsigned short value);

    // The links of "cameralinks" by (zone address, device address), each with the first camera name
    // stored under its key; keys that do not read as two decimal numbers are left out, and of two keys
    // that read as the same pair the later one in text order counts.
    std::map<std::pair<int, int>, dvr::UString> getCameraLinks() const;
    // Links the panel device at (zone address, device address) to the camera of that object name,
    // replacing its link, or removes its link when the name is empty, and writes "cameralinks" back
    // through the command path (so the settings file follows). Links that other threads set at the
    // same time are all kept. The device raises no flag 10 for it; its settings tell of the change as
    // of any setting.
    void linkCamera(int zoneAddress, int deviceAddress, dvr::UString const& cameraName);

protected:
    // What reading the panel feeds the device with. Each replaces its part and then raises flag 10
    // with its code, holding no lock.
    //
    // A configuration that was read: its panel devices replace the device's (ConfigurationRead).
    void storeConfiguration(std::vector<MervicaDevice> devices);
    // A configuration that could not be read: the device keeps no panel device (ConfigurationFailed).
    void storeConfigurationFailure();
    // One pass over the registers: for each register number (counted from 30001) the value read, or
    // none for a read that failed, which drops the register's stored value. Raises RegistersChanged
    // only when a stored value was added, changed or dropped.
    void storeRegisterValues(std::map<int, std::optional<std::uint16_t>> const& reads);

private:
    void raise(MervicaNotify::Code code);

    mutable std::mutex m_devicesMutex;
    mutable std::mutex m_registerMutex;
    std::mutex m_linksMutex;              // held by linkCamera over its read, change and write of "cameralinks"
    std::vector<MervicaDevice> m_devices; // guarded by m_devicesMutex
    // By register number minus 30001 (the Modbus input register address); guarded by m_registerMutex.
    std::map<int, std::uint16_t> m_registerValues;
};
