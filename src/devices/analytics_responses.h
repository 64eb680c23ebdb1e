// Publishing the result of each analytics run as a live entity under "analytics_responses".
#pragma once

#include "text/ustring.h"

namespace analytics {

// Publishes one run of an analytics object: the response entity "analytics_responses/<analytic>@<this
// recorder's host id>" (made and announced at its first run, kept for the rest of the process) takes
// camera (the camera's object name), analytic (the object's name), area (the text of its
// "analytic_area") and detected; a detecting run also advances its "detectedint" counter 1, 2, ...,
// 1337, 1, ... Each property notifies only when its value changes, in the order detected,
// analyticId, areaId, cameraId, detectedint; a new response is announced once, after all of them.
//
// Holds the entity manager's mutex shared for the whole call; does nothing while there is no entity
// manager (before start-up made it, after shut-down). Any thread: the capture thread of each camera
// publishes the runs of its own objects, so no response has two writers.
void createAnalyticsResponse(dvr::UString const& camera, dvr::UString const& analytic, dvr::UString const& area,
                             bool detected);

} // namespace analytics
