// analytics::TripWire_Object: the analytics kind that counts motion crossing a drawn line ("Alert
// line").
#pragma once

#include "devices/analytics_object.h"
#include "image/motion_buffer.h"

namespace analytics {

// What one run of a trip wire found.
struct TripWire_Result {
    bool detected = false;
};

// Type key "tripwire". Created by type key and owned by the object tree; the camera's capture thread
// runs it on the camera's motion data under the camera's container mutex. Threads as for every
// analytics object.
class TripWire_Object : public BaseObject {
public:
    explicit TripWire_Object(dvrCore* core = nullptr);

    // The camera's motion data of this step; no grid when the camera has none.
    void setParams(dvrMotion const& motion);
    // One run over the motion given last, while enabled and linked to an area that has points (its
    // line).
    // FIXME: the motion history, its regions and the crossings of the line by direction are not
    // built: a run leaves the detection as it is.
    void execute(TripWire_Result& result);

private:
    dvrMotion m_motion; // capture thread only
};

} // namespace analytics
