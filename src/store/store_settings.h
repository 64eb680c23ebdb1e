// dvr::StoreSettings: the global settings the recording store reads, answered by the application.
#pragma once

#include "runtime/service.h"

namespace dvr {

// Implemented by the application over its global settings and installed by start-up; tests install
// a fake or give a store its values in dvrStoreOptions. Read on every use, so that a change applies to
// a running store: "gopindex" at every frame the main store queues, "maxrecorddays" at every cycle of
// the inserter. Any thread may call it.
class StoreSettings {
public:
    static constexpr char serviceName[] = "recording store settings";
    static constexpr ServiceAbsence absence = ServiceAbsence::Fails;
    // No settings: no grouping of frames, no age limit.
    static StoreSettings& standIn();

    // "gopindex": the main store groups each camera's frames into groups of pictures itself.
    virtual bool gopIndex() = 0;
    // "maxrecorddays": days recordings are kept; 0 keeps them without age limit.
    virtual int maxRecordDays() = 0;

protected:
    ~StoreSettings() = default;
};

} // namespace dvr
