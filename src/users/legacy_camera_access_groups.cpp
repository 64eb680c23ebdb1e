// The legacy camera access groups.
#include "users/legacy_camera_access_groups.h"

namespace dvr {

std::map<int, std::set<UString>> legacyCameraAccessGroups;

} // namespace dvr
