// dvrOKThread: the watchdog thread that supervises the recorder's long-running threads and keeps the
// heartbeat file fresh for the external watchdog program; and the process-wide handle to it.
#pragma once

#include "runtime/shared_object.h"

#include <wx/thread.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

// One supervised thread in the watchdog's registry.
struct dvrOKdata {
    std::int32_t lastReport = 0; // seconds since 1970 (UTC) of the last report
    std::int32_t timeout = 0;    // s; a record is overdue once this much has passed since lastReport
    std::string name;            // UTF-8; names the thread in the log
    bool enabled = true;         // only enabled records are judged
    bool notified = false;       // the "not responding" line was logged for the current overdue period
};

// The watchdog thread. While every enabled registered thread has reported within its time-out, it
// empties the heartbeat file about every 0.9 s, so the file's modification time keeps advancing; a
// thread that falls silent is logged once and the file is left alone until it reports again. After
// an orderly stop the file holds "restart" (the core's exit kind is 2) or "die".
//
// Owned through dvrSharedObject handles (the process-wide one of startOkThread and the copies that
// supervised threads take); joinable, stopped by stopOkThread. add, remove, report and setEnabled
// may be called from any thread. Times come from dvrTime::now() (tools/clock.h).
class dvrOKThread : public wxThread {
public:
    // What the watchdog needs of the application around it.
    struct Setup {
        // The heartbeat file (the "&/__poll" path of the path table in the product).
        std::string heartbeatFile;
        // The core's exit kind at the moment of the final word; 2 means a restart was requested.
        // Left empty, the final word is "die".
        std::function<int()> exitKind;
        // One step of the wait between two scans; 18 steps make one wait. Tests shorten it.
        std::chrono::milliseconds waitStep{50};
    };

    // Empties the heartbeat file (creating it); a file that cannot be opened is ignored. The system
    // thread is neither created nor started here.
    explicit dvrOKThread(Setup setup);
    ~dvrOKThread() override;

    // Registers key (in practice the registering thread object's address) with a time-out in seconds
    // and a name, as reported now and enabled. A key already registered keeps its record unchanged.
    void add(void* key, long timeoutSeconds, char const* name);
    // Forgets key; an unknown key is ignored.
    void remove(void* key);
    // Marks key as reported now; an unknown key is ignored.
    void report(void* key);
    // Marks key as reported now and sets whether it is judged; an unknown key is ignored.
    void setEnabled(void* key, bool enabled);

    // One scan of the registry at the current time: logs each enabled record that has become
    // overdue since its last report (once per overdue period) and, when none is overdue, empties the
    // heartbeat file. Answers whether every enabled record was fresh. The supervision loop runs it
    // about every 0.9 s; any thread may call it.
    bool checkThreads();

protected:
    // The supervision loop: a scan, then a wait of 18 steps that ends early on a stop request.
    ExitCode Entry() override;
    // Writes the final word ("restart" or "die") into the heartbeat file, on this thread, after Entry.
    void OnExit() override;

private:
    // Truncates the heartbeat file and writes text into it; failures are ignored.
    void writeHeartbeat(std::string const& text) const;

    std::map<void*, dvrOKdata> m_registry; // guarded by m_registryLock
    wxMutex m_registryLock{wxMUTEX_RECURSIVE};
    Setup const m_setup;
};

// Creates the watchdog thread from setup, makes the process-wide handle its owner and starts it with
// a 2 MiB stack. A watchdog that already runs is stopped first. When the system thread cannot be
// created, logs "Failed to create dvrOKThread" at fatal level, which ends the process. Answers the
// framework's result of starting the thread. Called by the application's start-up on the main thread.
wxThreadError startOkThread(dvrOKThread::Setup setup);

// Asks the watchdog thread to stop, waits until it has written its final word and ended (at most one
// wait step after the request), then empties the process-wide handle; the thread object goes with
// the last handle to it. Does nothing when no watchdog runs. Not from the watchdog thread itself.
void stopOkThread();

// A copy of the process-wide handle; empty before startOkThread and after stopOkThread. Any thread.
dvrSharedObject<dvrOKThread> getOkThread();
