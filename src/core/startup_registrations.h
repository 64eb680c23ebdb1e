// The process-wide objects that the core units construct before main runs: statistics counters,
// the system-error ids of the recording store, the names of the licence-plate tables and the locks
// that the recording store and the stream readers share. They live until the process ends.
#pragma once

#include "runtime/mutex.h"
#include "runtime/recursive_critical_section.h"
#include "runtime/statistic.h"
#include "text/ustring.h"

#include <array>
#include <set>

namespace dvr {

// Bytes of frame records the recording writer has written (unit "B"): "Recordings written".
extern Statistic s_recordingsWritten;
// Free blocks of the recording store's write queue, set whenever a frame is queued: "The number of
// free blocks in write queue".
extern Statistic s_freeWriteQueueBlocks;
// Shared open page files: "Files open (dvrOpenFile)", changed under s_dvrOpenFileCountCS.
extern Statistic s_openPageFiles;

// The system error raised while something is to be recorded or stored but no recording store
// exists: "recordingconf".
extern UString const sc_recordingConfigurationError;
// The system-error ids that count as recording errors for the rules: "recording", "recordingdb",
// "recording_tooslow" and "recording_toolarge" ("recordingconf" is none of them).
extern std::set<UString> const sc_recordingErrorTypes;

// The licence-plate tables of the recording database, in the order in which their schema is brought
// up to date.
extern std::array<UString, 10> const s_plateTableNames;

// Serialises work on the separate time-lookup tables of the recording database (re-entrant).
extern dvrMutex s_separateTimeLookupTablesMutex;

// The UDP ports handed out to stream readers, with the lock that guards the set.
struct ReservedUdpPorts {
    std::set<int> ports;
    dvrRecursiveCriticalSection lock;
};
extern ReservedUdpPorts s_reservedUdpPorts;

} // namespace dvr

// Taken while a shared open page file updates dvr::s_openPageFiles.
extern dvrRecursiveCriticalSection s_dvrOpenFileCountCS;
