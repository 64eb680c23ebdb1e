// dvrDevice: the base of every peripheral device the core lists, and createDeviceOfType.
#pragma once

#include "devices/capturing_device.h"
#include "devices/type_registry.h"
#include "objects/object.h"
#include "text/ustring.h"

#include <atomic>
#include <cstdint>
#include <memory>

class dvrSetting;

// A device: a capture board, an I/O unit, a link to another recorder, a server the recorder offers,
// a network camera (whose camera object is at the same time its device), a simulated device.
//
// Its setting set has the type word "device" (a network camera's set takes the word "camera" from
// its camera base), so its settings are addressed as "set device <id> ..." lines, and opens with the
// group "grp_device" ("Device settings") holding the hidden, advanced integer "ID": the device
// number, -1 until the device container numbers it. Settings a concrete device adds come after the
// group's end.
//
// The console's "set device" lines reach handleCommand, which besides storing settings carries out
// the device-level actions "DIO_on"/"DIO_off" <output> (digital outputs, counted from 0), "TV0" to
// "TV3" <input> (camera input shown on an analog monitor output), keeps a camera's identity in step
// with "ID", and holds "password" only scrambled. The actions are not stored or written anywhere.
//
// dvrObject and dvr::CapturingDevice are virtual bases, so a class deriving from both dvrDevice and
// dvrCamera has one identity, one setting set and one capture state; its constructor names
// dvrObject(core) itself. A concrete device calls deinit() first thing in its destructor. Shared
// through dvrSharedObject handles; any thread.
class dvrDevice : public virtual dvrObject, public virtual dvr::CapturingDevice {
public:
    // Sets the type word "device" and adds the group "grp_device" with "ID" (-1, set silently).
    explicit dvrDevice(dvrCore* core);
    ~dvrDevice() override;

    // Stores the setting as every object does (a plain "password" only in scrambled form), then for
    // "int" lines carries out "DIO_on", "DIO_off", "TV0" to "TV3" and "ID" (see the class comment).
    // The value is read as atoi reads it. Checks no rights: the console has checked "c_devadjust".
    void handleCommand(dvrCommand const& command) override;

    // Periodic work on the main thread, once per main-loop pass; must return quickly.
    virtual void refresh() {}
    // True for the devices that serve connections; the core deletes them first at shut-down.
    virtual bool isServer() const { return false; }
    // True for a link to another recorder: its cameras are that recorder's, known here by the
    // names they have there.
    virtual bool isRecorderLink() const { return false; }
    // The number of analog monitor outputs.
    virtual unsigned getTVCount() const { return 0; }
    // The number of camera inputs of the device.
    virtual int numCameraInputs() const { return 1; }
    // Shows camera input `input` on monitor output `output`; true when done. The base has no outputs.
    virtual bool setTVOUT(unsigned output, unsigned input);
    virtual bool hasWatchDog() const { return false; }
    // Arms the hardware watchdog with a time-out in seconds; true when done. The base has none.
    virtual bool enableWatchDog(int seconds);
    virtual bool disableWatchDog();

    // The "ID" setting, or -1 when the set no longer has it. Any thread.
    int getID() const;

    // Adds "watchdog" (check box, off) and "watchdogtime" (30 to 180 s, 60) for a device that
    // overrides the watchdog hooks.
    void addWatchDog();
    // At most once per wall-clock second: arms the watchdog with "watchdogtime" when "watchdog" is 1,
    // else disarms it. Without the settings they read 0, which disarms.
    void checkWatchDog();

private:
    // The second (since 1970) of the last watchdog check.
    std::atomic<std::int32_t> lastWatchDogCheck = 0;
    // The "ID" setting of the device's own set, without keeping it alive.
    std::weak_ptr<dvrSetting> idSetting;
};

// A new device of the first registered device type whose key equals typeKey, made by its creator
// with the key's 8-bit text and the record's user data; the caller owns it. When no record with a
// creator matches, or the creator answers null, logs "[DEVICE] Device type %s not handled in
// createDeviceOfType()." with the key in quotation marks and answers null. Main thread (it walks the
// type registry).
dvrDevice* createDeviceOfType(dvr::UString const& typeKey);

namespace dvr {

// createDeviceOfType over the given list of device types instead of the process-wide registry.
dvrDevice* createDeviceOfType(DeviceTypeList const& types, UString const& typeKey);

} // namespace dvr
