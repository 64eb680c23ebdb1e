// The console "set" commands that change a camera's areas: their points, names and draw types.
#pragma once

#include "devices/analytics_roi.h"
#include "text/ustring.h"
#include "tools/command.h"

namespace analytics {

// Each builds "set camera <camera> <setting> string <value>" for area N of the camera with that
// object name, without checking N, the name or the value and without running it (the caller hands
// it to the console): so that areas change the one way the settings file replays them. The camera
// applies a name only to an area with points, so the points go first.

// Setting "area" + N, value the area's point text (empty for an area without points, which frees it).
dvrCommand generateRoiDataSetCommand(dvr::UString const& camera, int N, ROI const& area);
// Setting "area" + N + "_name", value the title as it is.
dvrCommand generateRoiNameSetCommand(dvr::UString const& camera, int N, dvr::UString const& title);
// Setting "area" + N + "_drawtype", value "closed" for Closed and "line" for any other type.
dvrCommand generateRoiTypeSetCommand(dvr::UString const& camera, int N, RoiType type);

} // namespace analytics
