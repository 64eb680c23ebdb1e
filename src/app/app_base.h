// DVR_base: the part of the recorder's start-up and shut-down that does not depend on the build: the
// command line, the self-checks and timing runs, the refusal of the superuser, folders, locale, log
// file, single-instance lock, the watchdog thread and the external watchdog program, then the ordered
// start of all globals.
#pragma once

#include <ctime>
#include <sys/types.h>

class SplashHelper;
class wxCmdLineParser;
class wxString;

// Base of the application class. Everything here runs on the main thread, before the main loop or
// after it, except OnUnhandledException_impl.
class DVR_base {
public:
    virtual ~DVR_base() = default;

    // The start-up sequence: installs and checks the services (installServices; one missing makes
    // the initialisation fail), reads the command line (its first use may end the process: help or a
    // parse error with status 1), verifies the built-in resources, answers "version" (status 0), runs
    // the timing runs and self-checks asked for ("utdata" failures, and a "utdata" folder that cannot
    // be read, end with 1, "tonly" with 0), sets the locale, refuses the superuser, creates the
    // folders and checks them and the settings files (prepareFolders, checkSettingsFiles), opens the
    // log file, takes the single-instance lock, starts the watchdog thread and the external watchdog
    // program and runs initGlobals. False (superuser, a folder that cannot be written, a settings
    // file that cannot be read or trusted, no log file, another instance) makes the initialisation
    // fail; nothing taken stays taken then.
    bool OnInit_impl(SplashHelper& splash);
    // Shut-down: destroyGlobals, releases the lock, sends logging back to standard error, destroys
    // the locale object. Answers 1.
    int OnExit_impl();
    // Starts the plug-in folder watcher when the framework enters its event loop.
    void OnEventLoopEnter_impl();
    // Logs "The VMS encountered an unhandled exception, and was forced to quit. :(", sends logging
    // back to standard error and aborts.
    [[noreturn]] void OnUnhandledException_impl();

    // The running application object; set by DVR::OnInit, never cleared.
    static DVR_base* getInstance() { return s_instance; }
    // The process-wide parser: built from the application object's arguments and parsed on the first
    // call (thread-safe); a parse error, an argument main noted as not UTF-8 (dvr::noteRawArguments)
    // or the help switch ends the process with status 1 after the framework's usage text. Later calls
    // return the same parser.
    static wxCmdLineParser& getCmdLineParser();

    // Build hook called before the options are read; does nothing in the daemon.
    void onBeginParsingArguments() {}

protected:
    static DVR_base* s_instance;
};

// The wall-clock time (seconds since 1970) taken before main ran; never changes.
std::time_t getStartTimestamp();

// Starts the external watchdog program "<program folder>/<product>-wd" (else
// "<program folder>/../sbin/<product>-wd") with the arguments: its own path, startPath, the heartbeat
// file and the executable's file name. The parent does not wait; a child that cannot start the
// program prints "execl failed: <path>: <reason>" and ends with status 255. Returns the child's
// process id (0 or less when none could be made); the caller reaps it once the child-exit signal is
// ignored.
pid_t startWatchdog(wxString const& startPath);
