// The process-wide time-lookup layout switch.
#include "database/time_lookup_layout.h"

std::atomic<bool> dvrTimeLookupLayout::s_separateTimeLookupTables = false;
dvrMutex dvrTimeLookupLayout::s_separateTimeLookupTablesMutex(true);
