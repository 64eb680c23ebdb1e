// dvr::StoreWatchdog: the watchdog that the recording store's writer reports to, answered by the
// application.
#pragma once

#include "runtime/service.h"

namespace dvr {

// The application's watchdog as the store's threads see it: a thread registers with a time-out and a
// name, reports while it works and unregisters when it ends; one that stays silent longer than its
// time-out is named in the log and the heartbeat stops. Implemented by the application over its
// watchdog thread and installed by start-up. Programs that run stores without a watchdog (the crash
// harness, the benchmarks, the tests) may leave it out: then nobody watches. Any thread may call it;
// calls for a watchdog that does not run (disabled, stopped) do nothing.
class StoreWatchdog {
public:
    static constexpr char serviceName[] = "recording store watchdog";
    static constexpr ServiceAbsence absence = ServiceAbsence::Allowed;
    // Watches nothing.
    static StoreWatchdog& standIn();

    // The writer's time-out (s) and name.
    static constexpr int writerTimeoutSeconds = 200;
    static constexpr char writerName[] = "file system";

    // Registers key (the supervised thread's object) as reported now; a key already registered keeps
    // its record.
    virtual void add(void* key, int timeoutSeconds, char const* name) = 0;
    // Marks key as reported now; an unknown key is ignored.
    virtual void report(void* key) = 0;
    // Forgets key; an unknown key is ignored.
    virtual void remove(void* key) = 0;

protected:
    ~StoreWatchdog() = default;
};

} // namespace dvr
