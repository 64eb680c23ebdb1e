// dvr::GlobalState: what users, groups and the core ask of the application's start-up: the global
// settings and whether the settings file is being replayed.
#pragma once

#include "runtime/service.h"

class dvrSettingSet;

namespace dvr {

// Implemented by the application and installed by start-up; tests install a fake. Any thread may
// call it.
class GlobalState {
public:
    static constexpr char serviceName[] = "global settings and start-up state";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No global settings, not initialising.
    static GlobalState& standIn();

    // The process-wide global settings; null before start-up made them and after shut-down.
    virtual dvrSettingSet* globalSettings() = 0;
    // Whether the system is initialising: true from program load until start-up has replayed the
    // settings file and started everything, false afterwards.
    virtual bool isInitializing() = 0;

protected:
    ~GlobalState() = default;
};

inline GlobalState& globalState()
{
    return service<GlobalState>();
}

} // namespace dvr
