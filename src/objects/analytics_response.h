// analytics::Response: the entity that holds the result of one analysis, shared with clients and peers.
#pragma once

#include "objects/entity.h"
#include "objects/property.h"

namespace analytics {

// The result of one analysis, an element of the entity manager's "analytics_responses" group. The
// analytics area makes it uninitialised, puts it into the group, sets its properties on the element
// the group answers and then initialises it; the group also makes it by path for rows received from
// other recorders. Lives while its group or any other holder keeps a handle to it.
class Response : public dvrEntity {
public:
    Response(dvrEntityPath const& path, bool initialized);

    dvrProperty<dvr::UString> cameraId{this, "cameraId", dvr::UString()};
    dvrProperty<dvr::UString> areaId{this, "areaId", dvr::UString()};
    dvrProperty<dvr::UString> analyticId{this, "analyticId", dvr::UString()};
    dvrProperty<bool> detected{this, "detected", false};
    dvrProperty<unsigned int> detectedint{this, "detectedint", 0U};
};

} // namespace analytics
