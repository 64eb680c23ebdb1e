// dvr::DeviceServices: what devices and cameras ask of the core that lists them, which lies above
// this area, and how the core's implementation is installed.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <vector>

class dvrCommand;
class dvrCore;
class dvrDevice;
class dvrObject;
class dvrObserver;
class dvrRecordSource;

namespace dvr {

// The core's part in the life of a device: the core that devices and cameras made by a type's
// creator belong to, and the record sources and the camera list of the core a device names as its
// own (dvrObject::getCore). The core implements it (dvr::CoreDeviceServices); start-up installs that
// before the settings file makes the first devices, and tests install their own.
//
// Threads: devices call in on any thread, so an implementation must allow that. Install on the main
// thread while no device calls in.
class DeviceServices {
public:
    static constexpr char serviceName[] = "device services of the core";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Services that do nothing: no core, and false for the rest.
    static DeviceServices& standIn();

    DeviceServices() = default;
    virtual ~DeviceServices() = default;
    DeviceServices(DeviceServices const&) = delete;
    DeviceServices& operator=(DeviceServices const&) = delete;

    // The core that devices, cameras and proxies made by a type's creator belong to; null when there
    // is none.
    virtual dvrCore* core() = 0;
    // Adds the source to the core's record sources; false when the core has that source already.
    virtual bool addRecordSource(dvrCore& core, dvrRecordSource const& source) = 0;
    // Removes the source from the core's record sources; false when the core did not have it.
    virtual bool removeRecordSource(dvrCore& core, dvrRecordSource const& source) = 0;
    // Deletes the core's cameras whose device is this one; false when there were none.
    virtual bool delCameras(dvrCore& core, dvrDevice const* device) = 0;
    // Takes the listed object (with its listed descendants) out of the core's object list later, on
    // the main thread, and tells the core's observers; nothing when it is no longer listed by then.
    // How a proxy of a remote object goes when its link drops: by its handle, never by a console
    // line made of a name the peer chose.
    virtual void deleteObjectLater(dvrCore& core, dvrSharedObject<dvrObject> const& object) = 0;
    // The object the core lists under the name (UUID text or legacy name); empty when none does.
    virtual dvrSharedObject<dvrObject> object(dvrCore& core, UString const& name) = 0;
    // Appends the command to the console queue, which the main loop runs later under a copy of the
    // calling thread's login as it is now: how a capture thread hands work to the main thread.
    virtual void queueCommand(dvrCommand const& command) = 0;
    // Every object the process's core lists, in the core's order (how cameras find the analytics
    // objects that belong to them). Services that list no objects, as most tests' are, answer none.
    virtual std::vector<dvrSharedObject<dvrObject>> objects();
    // Every device the process's core lists, in the device list's order (how a recorder link finds
    // whether it links to a recorder already). Services without a core list none.
    virtual std::vector<dvrSharedObject<dvrDevice>> devices();
    // Adds the object to the process's core, which tells its observers: a device goes to the device
    // list. False when there is no core or it lists the object already. Services without a core add
    // nothing.
    virtual bool addObject(dvrSharedObject<dvrObject> const& object);
    // The camera of the process's core with that name on the named device (cameras are not among
    // objects()); empty when there is none or no core.
    virtual dvrSharedObject<dvrObject> camera(UString const& device, UString const& name);
    // The camera of the process's core with the device number and channel; empty when there is none
    // or no core.
    virtual dvrSharedObject<dvrObject> cameraById(int device, int channel);
    // Registers the observer with the core's notifier for DVR_NOTIFY_LOGIN, the change of the local
    // login: how a recorder link follows the user logged in here. The observer's destruction ends
    // the registration. Services without a core register nothing.
    virtual void observeLogins(dvrCore&, dvrObserver&) {}
};

// Installs the services (null: none) and answers the ones installed until now.
DeviceServices* installDeviceServices(DeviceServices* services);

// The installed services. When none are installed, reports that to the assertion handler (which
// fails tests and sanitizer builds) and answers services that do nothing: no core, and false for the
// rest.
DeviceServices& deviceServices();

// Installs the services for its lifetime, then puts back the ones it found (dvr::ScopedService).
// Scopes must end in the reverse order of their start.
class ScopedDeviceServices {
public:
    explicit ScopedDeviceServices(DeviceServices& services);
    ~ScopedDeviceServices();
    ScopedDeviceServices(ScopedDeviceServices const&) = delete;
    ScopedDeviceServices& operator=(ScopedDeviceServices const&) = delete;

private:
    DeviceServices* const m_previous;
};

} // namespace dvr
