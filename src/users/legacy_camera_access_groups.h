// The legacy camera access groups that older settings files fill.
#pragma once

#include "text/ustring.h"

#include <map>
#include <set>

namespace dvr {

// Legacy camera access-group number to the names of the cameras that older settings files put in it.
// The cameras' handling of the legacy integer setting "group" fills it while the settings file is
// replayed; permission groups only read it (a missing number reads as an empty set). Used on the
// thread that replays the settings file only, so it has no lock.
extern std::map<int, std::set<UString>> legacyCameraAccessGroups;

} // namespace dvr
