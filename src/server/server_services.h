// dvr::ServerServices: what the recorder protocol server asks of the core and the application above
// it: the console queue, the device and camera lists, and the watchdog.
#pragma once

#include "runtime/service.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <vector>

class dvrCamera;
class dvrDevice;

namespace dvr {

// Implemented by the application over the core (g_core, the console) and its watchdog thread, and
// installed by start-up; the server tests install a fake. Any thread may call it.
class ServerServices {
public:
    static constexpr char serviceName[] = "recorder protocol server services";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // Queues nothing, finds and adds nothing, watches nothing.
    static ServerServices& standIn();

    // Splits the console line into one command and queues it with a detached copy of the calling
    // thread's login, so that it runs later on the main loop with that login's rights. A command the
    // login has no right to is dropped there, silently.
    virtual void parseAndQueue(UString const& line) = 0;
    // The device or camera the core lists under the name (UUID text or legacy name); empty when none.
    virtual dvrSharedObject<dvrDevice> getDevice(UString const& name) = 0;
    virtual dvrSharedObject<dvrCamera> getCamera(UString const& name) = 0;
    // Lists the new device in the core (which announces it); false when the core has it already or
    // there is no core.
    virtual bool addDevice(dvrSharedObject<dvrDevice> const& device) = 0;
    // The devices the core lists of the type, in the core's order; none while no device type is
    // registered under the key, and none from services that list no devices.
    virtual std::vector<dvrSharedObject<dvrDevice>> getDevicesOfType(UString const& typeKey);

    // The watchdog: a thread registers (key: its own object) with a time-out in s and a name, reports
    // while it works and unregisters when it ends. Calls while no watchdog runs do nothing.
    virtual void watchdogAdd(void* key, int timeoutSeconds, char const* name) = 0;
    virtual void watchdogReport(void* key) = 0;
    virtual void watchdogRemove(void* key) = 0;

protected:
    ~ServerServices() = default;
};

inline ServerServices& serverServices()
{
    return service<ServerServices>();
}

} // namespace dvr
