// dvrDevice: the base of every device object the core lists, and createDeviceOfType.
#pragma once

#include "devices/capturing_device.h"
#include "devices/type_registry.h"
#include "objects/object.h"
#include "text/ustring.h"

// A device: a capture board, an I/O unit, a link to another recorder, a server the recorder offers,
// a network camera (whose camera object is at the same time its device). Its setting set always has
// the hidden integer "ID", the device's numeric id, -1 until the device container numbers it, and the
// type word "device" (a network camera's set takes the word "camera" from its camera base).
//
// FIXME: the device model replaces this with the full base class (capture state, driver hooks,
// camera inputs of capture hardware); until then it holds only what the core uses.
//
// dvrObject and dvr::CapturingDevice are virtual bases, so a class deriving from both dvrDevice and
// dvrCamera has one identity, one setting set and one initialised state; its constructor names
// dvrObject(core) itself. Shared through dvrSharedObject handles; any thread.
class dvrDevice : public virtual dvrObject, public virtual dvr::CapturingDevice {
public:
    // Adds the "ID" setting (-1).
    explicit dvrDevice(dvrCore* core);
    ~dvrDevice() override = default;

    // Periodic work on the main thread, once per main-loop pass; must return quickly.
    virtual void refresh() {}
    // True for the devices that serve connections; the core deletes them first at shut-down.
    virtual bool isServer() const { return false; }
    // The number of camera inputs of the device.
    virtual int numCameraInputs() const { return 1; }

    // The "ID" setting, or -1 when the set has none.
    int getID() const;
};

// A new device of the first registered device type whose key equals typeKey, made by its creator
// with the key's 8-bit text and the record's user data; the caller owns it. When no record with a
// creator matches, or the creator answers null, logs "[DEVICE] Device type %s not handled in
// createDeviceOfType()." and answers null. Main thread (it walks the type registry).
dvrDevice* createDeviceOfType(dvr::UString const& typeKey);

namespace dvr {

// createDeviceOfType over the given list of device types instead of the process-wide registry.
dvrDevice* createDeviceOfType(DeviceTypeList const& types, UString const& typeKey);

} // namespace dvr
