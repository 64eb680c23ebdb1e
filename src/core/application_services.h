// dvr::ApplicationServices: what the core asks of the application above it: its watchdog, its
// interface object and login prompt, its logging, its handling of the global settings, its plug-in
// devices and this recorder's serial number.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

class dvrAbortChecker;
class dvrCommand;
class dvrDevice;

namespace dvr {

// Implemented by the application (app/app_services.h) and installed by start-up; tests install a
// fake. Called on the thread that runs the console command or the core's work.
class ApplicationServices {
public:
    static constexpr char serviceName[] = "application services of the core";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // A program without the application: no watchdog, no interface object, no prompt, no log file,
    // no plug-in devices; the values of "global" commands are stored silently in the global settings
    // of g_core; the serial number is the local host number.
    static ApplicationServices& standIn();

    // Stops the watchdog thread.
    virtual void stopOkThread() = 0;
    // Deletes the daemon interface object when it exists, which ends the main loop. Whether there
    // was an object to delete.
    virtual bool deleteInterface() = 0;
    // Makes standard error the log target and closes the log file.
    virtual void directLogToStderr() = 0;
    // (Re)opens the log file for appending and makes it the log target.
    virtual void setupLogging() = 0;
    // Asks the local user to log in as a user holding the right and answers whether that happened
    // (the new login is then the calling thread's). In the daemon nobody can be asked: false.
    virtual bool queryLogin(UString const& right, bool flag, dvrAbortChecker* abortChecker) = 0;
    // The handling of a "set" or "get" line of kind "global" after the core's rights checks: stores
    // the value and applies the side effects of the setting (app/global_commands.h).
    virtual void handleGlobalCommand(dvrCommand const& command) = 0;
    // The build's device of a plug-in type, given the type key and the plug-in's "devConstructor"
    // address; null when the build makes none (the daemon).
    virtual dvrDevice* createPluginDevice(char const* typeKey, void* userData) = 0;
    // This recorder's own serial number, the one it reports to its peers.
    virtual int unitSerial() = 0;

protected:
    ~ApplicationServices() = default;
};

inline ApplicationServices& applicationServices()
{
    return service<ApplicationServices>();
}

} // namespace dvr
