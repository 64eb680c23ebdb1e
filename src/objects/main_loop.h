// dvr::MainLoop: what the lower areas ask of the application's main loop: the notifier whose
// DVR_NOTIFY_REFRESH is the main loop's tick.
#pragma once

#include "runtime/service.h"

class dvrNotifier;

namespace dvr {

// Implemented by the application (its daemon interface object) and installed by start-up; tests
// that need a tick install a fake. Main thread, where the interface object is made and deleted.
class MainLoop {
public:
    static constexpr char serviceName[] = "main loop";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // There is no main loop: no notifier.
    static MainLoop& standIn();

    // The daemon interface object, which notifies DVR_NOTIFY_REFRESH on every pass of the main loop;
    // null before start-up made it and after "quit" deleted it.
    virtual dvrNotifier* interfaceNotifier() = 0;

protected:
    ~MainLoop() = default;
};

inline MainLoop& mainLoop()
{
    return service<MainLoop>();
}

} // namespace dvr
