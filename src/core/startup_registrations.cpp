// The core units' process-wide objects, constructed during static initialisation.
#include "core/startup_registrations.h"

namespace dvr {

// Defines the counters, error ids, table names and locks that other units reach through extern
// declarations. C++ sets no construction order against globals of other source files, so their
// static initialisers cannot count on these.
Statistic s_recordingsWritten("Recordings written", "B", 0);
Statistic s_freeWriteQueueBlocks("The number of free blocks in write queue", UString(), 0);
Statistic s_openPageFiles("Files open (dvrOpenFile)", UString(), 0);

UString const sc_recordingConfigurationError("recordingconf");
std::set<UString> const sc_recordingErrorTypes{"recording", "recordingdb", "recording_tooslow", "recording_toolarge"};

// Removing a name without lowering the 10 leaves an empty string at the end.
std::array<UString, 10> const s_plateTableNames{
    "PlateEvent",
    "Plate_AreaStay",
    "Plate_CameraRole",
    "Plate_DaySchedule",
    "Plate_Permit",
    "Plate_Permit_Object",
    "Plate_Permit_Object_Relation",
    "Plate_Vehicle",
    "Plate_Vehicle_Permit_Relation",
    "Plate_WeekSchedule",
};

dvrMutex s_separateTimeLookupTablesMutex(true);

ReservedUdpPorts s_reservedUdpPorts;

} // namespace dvr

dvrRecursiveCriticalSection s_dvrOpenFileCountCS;
