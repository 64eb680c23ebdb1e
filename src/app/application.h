// DVR: the recorder's console application object, its main loop of 100 ms cycles and the exit
// status, and the build hooks that only the desktop edition fills.
#pragma once

#include "app/app_base.h"

#include <wx/app.h>

class dvrCommand;
class dvrDevice;
class dvrSettingSet;

// The one application object, created by the framework (wxCreateApp) before anything else of the
// recorder runs; its hooks run on the main thread. It has no data of its own.
class DVR : public DVR_base, public wxAppConsole {
public:
    ~DVR() override = default;
    // Initialises the built-in resources (which parses the command line), runs the start-up sequence
    // and adds a web server device when the core has none. False ends the program with status 255.
    bool OnInit() override;
    // Shut-down of DVR_base; the framework ignores the result.
    int OnExit() override;
    // The main loop: while the interface object exists, each cycle refreshes it, sleeps 100 ms, wakes
    // idle processing, processes pending events, logs the signals the handler only noted, flushes
    // the log and runs "refresh" with system rights. Answers the exit status of the core's exit kind (exitStatusOfKind).
    int OnRun() override;
    void OnEventLoopEnter(wxEventLoopBase* loop) override;
    void OnFatalException() override {}
    void OnUnhandledException() override;
    bool OnExceptionInMainLoop() override;
};

wxDECLARE_APP(DVR);

// The exit status of an exit kind: 0 for 0, 1 for 1, 72 for 2, 1 for any other kind.
int exitStatusOfKind(int kind);

// One cycle of the main loop after the sleep and the framework's work: runs "refresh" at once with the
// calling thread's forceAdminMode set, restoring it afterwards (also when the command throws).
void runMainLoopRefresh();

// The build's extra command-line entries: in the daemon the switch "D" (the daemonising switch that
// main acts on), without long name or help text.
void addAdditionalGUIorDaemonArguments(wxCmdLineParser& parser);
// Whether the external watchdog program starts unless the command line says otherwise: true.
bool shouldStartWatchdog();

// Hooks of the desktop edition, with their fixed daemon behaviour.
dvrDevice* constructPluginDev(char const* type, void* userData); // no device: null
void enableIdleEvents();                                         // nothing
void postLoadSettings();                                         // nothing
void postInit();                                                 // nothing
void addUISettings(dvrSettingSet* settings);                     // nothing
void addLoginSettings(dvrSettingSet* settings);                  // nothing
void handleGlobalGUICommand(dvrCommand const& command);          // nothing

// The start-up splash screen: there is none in the daemon.
class SplashHelper {
public:
    void help() {}
    void destroy() {}
};
