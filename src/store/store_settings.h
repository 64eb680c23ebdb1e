// dvr::StoreSettings: the global settings the recording store reads, answered by the application.
#pragma once

#include "runtime/service.h"
#include "text/ustring.h"

namespace dvr {

// Implemented by the application over its global settings and installed by start-up; tests install
// a fake or give a store its values in dvrStoreOptions. Read on every use, so that a change applies to
// a running store: "gopindex" at every frame the main store queues, the age limits at every cycle of
// the inserter. Any thread may call it.
class StoreSettings {
public:
    static constexpr char serviceName[] = "recording store settings";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No settings: no grouping of frames, no age limits.
    static StoreSettings& standIn();

    // "gopindex": the main store groups each camera's frames into groups of pictures itself.
    virtual bool gopIndex() = 0;
    // "maxrecorddays": days recordings are kept; 0 keeps them without age limit.
    virtual int maxRecordDays() = 0;
    // Days plate readings and vehicle stays are kept: "anpr_maxplatedays" while the plate features are
    // shown ("showanprcontrols") and their age limit is on ("anpr_maxplatedaysenabled"); 0 keeps them
    // without age limit.
    virtual int maxPlateDays() = 0;
    // The time-lookup filler's progress: "timelookupfillerexecuting" (1 while it works) and the text of
    // "timelookuprebuildstate". Without global settings they go nowhere.
    virtual void setTimeLookupFillerExecuting(bool) {}
    virtual void setTimeLookupRebuildState(UString const&) {}

protected:
    ~StoreSettings() = default;
};

} // namespace dvr
