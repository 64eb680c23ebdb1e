// dvrDevice_mervicacruise: the fire-alarm panel device, which knows the panel's devices and registers,
// the latest value read from each register and the cameras linked to the panel's devices; and
// MervicaNotify, the news it raises.
#pragma once

#include "fieldio/device_modbus.h"
#include "fieldio/mervica_device.h"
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
        ConfigurationRead = 0,  // a configuration was loaded, or a camera map was applied
        RegistersChanged = 1,   // a value read from the registers was added, changed or dropped
        ConfigurationFailed = 2 // a configuration could not be read
    };

    explicit MervicaNotify(Code code) : code(code) {}

    Code code;
};

// The device of type "mervicacruise": a fire-alarm panel that shows its state as Modbus input
// registers, on the connection of the Modbus device it derives from (without digital inputs or
// outputs of its own). Its configuration ("readconfig", the panel's TAG file as base64) names the
// panel's devices, each by a device id with its zone address, device address, texts and registers,
// for the unit "unitid"; a camera is linked to a panel device by the pair (zone address, device
// address), in the hidden text setting "cameralinks" (a parameter string whose keys are "zone,device"
// in decimal and whose first value is the camera's object name), one by one or from an uploaded camera
// map ("readcameramap", base64, not saved). Once a second (while capturing) it reads the "FireUnit"
// input register of every linked panel device, and a value that changed to one whose low byte is not
// zero queues the console line "event media <camera> motion <notifycolor> <text>".
//
// Threads: the settings windows call the read operations, getDescription and linkCamera on their page
// threads; the poll runs on a scheduler worker; loadConfig and readCameraMap run on the thread that
// sets their setting. m_devicesMutex guards the panel devices and m_registerMutex the register values;
// the two are never held together, readers get copies, and notifications are raised with neither
// held. m_linksMutex makes the links' read-modify-write one step; it is held while "cameralinks" is
// written, so an observer of the device's settings must not link cameras from within its
// notification. Owned by the device container, shared through dvrSharedObject handles.
class dvrDevice_mervicacruise : public dvrDevice_modbus {
public:
    static constexpr char typeKey[] = "mervicacruise";
    // The poll's period while capturing, in ms.
    static constexpr int sc_pollPeriod = 1000;

    // Hides the Modbus device's bit settings (counts 0, so the base's poll exchanges no bits), turns on
    // the library's error recovery and adds "readconfig", "readcameramap", "notifycolor" ("ff0000")
    // and the hidden "cameralinks".
    dvrDevice_mervicacruise();
    ~dvrDevice_mervicacruise() override;

    dvr::UString getType() const override;
    // The Modbus device's handling, then a (re)load of the configuration for "readconfig" and "unitid".
    void handleCommand(dvrCommand const& command) override;
    using dvrDevice_modbus::receiveNotify;
    // A non-empty new "readconfig" loads the configuration, a non-empty new "readcameramap" applies
    // the camera map; any other notification is ignored.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Replaces the panel devices with those "readconfig" names for "unitid" and raises
    // ConfigurationRead; a text that is not base64 reads as an empty configuration. A configuration
    // the parser rejects leaves no panel device, empties "readconfig" silently and raises
    // ConfigurationFailed.
    void loadConfig();
    // Links the panel devices the camera map in "readcameramap" names ("zone;device;camera
    // name;camera label" a line, the label used only without a name and only when exactly one camera
    // has it), then empties the setting silently and raises ConfigurationRead. Lines of another field
    // count, unknown cameras and numbers that do not read are skipped; so is a map that is not base64
    // or not UTF-8.
    void readCameraMap();

    // A copy of the panel devices in the order of each device id's first appearance in the
    // configuration; empty before a configuration was read.
    std::vector<MervicaDevice> getAllDevices() const;
    // A copy of the first panel device with that device id; empty when there is none.
    std::optional<MervicaDevice> getDeviceByDeviceId(int deviceId) const;
    // Copies of every record of the panel devices at (zone address, device address), in device order
    // and then record order; empty when there are none.
    std::vector<MervicaData> getDataByZoneAndDevice(int zoneAddress, int deviceAddress) const;
    // The value last read from the input register of that number (counted from 30001); empty when it
    // has not been read, or its last read failed. Numbers below 30001 never hold a value.
    std::optional<std::uint16_t> getLatestRegisterValue(int registerNumber) const;

    // The user text for a 16-bit register value of a register kind: the texts of every describer
    // whose kind the kind begins with ("FireUnit", "DisableUnit", "FaultUnit", "FireZone",
    // "DisableZone", "FaultZone", "IOPinA", "IOPinD", "IOPinFire", "IOPinF" where "IOPinFire" does not
    // match, "IOUnit", "StatusIOUnit", "FaultIOUnit"; "ECodeGrp" ending in a group digit 1 to 8),
    // joined without separator. The empty text for any other kind (a leading blank included). Any
    // thread.
    static dvr::UString getDescription(dvr::UString const& kind, unsigned short value);

    // The links of "cameralinks" by (zone address, device address), each with the first camera name
    // stored under its key; keys that do not read as two decimal numbers, or hold no camera, are left
    // out, and of two keys that read as the same pair the later one in text order counts.
    std::map<std::pair<int, int>, dvr::UString> getCameraLinks() const;
    // The first camera name linked to (zone address, device address); empty when none is.
    std::optional<dvr::UString> getLinkedCamera(int zoneAddress, int deviceAddress) const;
    // Links the panel device at (zone address, device address) to the camera of that object name,
    // replacing its link, or removes its link when the name is empty, and writes "cameralinks" back
    // through the command path (so the settings file follows). Links that other threads set at the
    // same time are all kept. The device raises no flag 10 for it; its settings tell of the change as
    // of any setting.
    void linkCamera(int zoneAddress, int deviceAddress, dvr::UString const& cameraName);
    // Removes every link, through the command path.
    void clearCameraLinks();

protected:
    bool startCapture() override;
    // One pass over the linked panel devices' "FireUnit" input registers (function 4). The first value
    // read of a register (also after a failed read) is stored without an event; a changed value whose
    // low byte is not zero queues the "event" line; a failed read drops the stored value. Raises
    // RegistersChanged when a stored value was added, changed or dropped. Does nothing while
    // "cameralinks" does not read as a parameter string.
    void readInputRegisters() override;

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
    // Stores one read of the register at the zero-based address; true when the stored value was
    // added, changed or dropped. m_registerMutex held.
    bool storeRead(int address, std::optional<std::uint16_t> read);
    void raiseEvent(MervicaData const& data, dvr::UString const& camera, dvr::UString const& colour,
                    std::uint16_t value);
    void raise(MervicaNotify::Code code);

    mutable std::mutex m_devicesMutex;
    mutable std::mutex m_registerMutex;
    std::mutex m_linksMutex;              // held by linkCamera over its read, change and write of "cameralinks"
    std::vector<MervicaDevice> m_devices; // guarded by m_devicesMutex
    // By register number minus 30001 (the Modbus input register address); guarded by m_registerMutex.
    std::map<int, std::uint16_t> m_registerValues;
};
