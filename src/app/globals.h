// The ordered start and shut-down of the process-wide objects: the services the lower areas ask
// for, rule set, global settings, core, entity manager and its file, interface object, user log,
// bookmarks; the replay of the settings file with the one-off conversions of older settings
// (app/settings_migrations.h). (The settings-save request is the core's: core/save_request.h.)
#pragma once

#include "text/ustring.h"

#include <atomic>
#include <memory>

class wxDateTime;
class wxStopWatch;

class dvrSettingSet;

namespace dvr {
class ServiceInstallation;
}

// The global settings; null before initGlobals made them and after destroyGlobals.
extern dvrSettingSet* g_settings;
// True from program load until the end of initGlobals (the settings file is being replayed). Written
// on the main thread, read on any thread.
extern std::atomic<bool> g_initializing;

// Start-up's first step, before anything else runs: installs every service the lower areas ask of
// the core, the users area and the application into installation (a dvr::ServiceInstallation, made
// when installation is empty; start-up keeps it until the process ends), then checks them with
// checkServices. Main thread.
bool installServices(std::unique_ptr<dvr::ServiceInstallation>& installation);
// Whether every service a call may not go without is installed; for each one that is not, logs the
// error "Start-up stopped: the service "<name>" is not installed." and answers false.
bool checkServices();

// The ordered start of every process-wide object, once, on the main thread, after the application
// has taken the lock and started the watchdog. Runs the settings file's commands in file order with
// the system flag set (a failing command does not stop the replay). An exception from a step passes
// to the caller; what was made stays for destroyGlobals, and the thread's system flag and the capture
// hold are restored or released on the way out.
void initGlobals();
// Destroys the process-wide objects in reverse order of their start: entity file and manager,
// bookmarks, core (which saves a pending settings change), rule set, global settings, and last the
// framework's socket layer when initGlobals set it up. Every step tests its object, so it is safe
// after a start that stopped part way. Main thread.
void destroyGlobals();

// Started when the program is loaded: the time since start (ms, µs) that playback reads.
extern wxStopWatch g_sw;

// The display label of the calling thread's current user; the translated "Not logged in" when nobody
// is logged in on it; the empty text without a core. Any thread.
dvr::UString getCurrentUserName();
// The first and the last moment the timeline seeks to: 1 January 2000 and 31 December 2037, both at
// 00:00:00.000 local time.
wxDateTime getFirstSupportedDate();
wxDateTime getLastSupportedDate();
