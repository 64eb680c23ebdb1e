// analytics::MotionDetector_Object: the analytics kind that finds motion inside an area, picture pair
// by picture pair, and whose motion becomes the camera's motion data.
#pragma once

#include "devices/analytics_object.h"
#include "image/image.h"
#include "image/motion_buffer.h"

namespace analytics {

// What one run of a motion detector found: whether it detects, its motion grid (none when it did not
// compare) and its score. The camera merges the grids and scores of the detecting detectors.
struct MotionDetector_Result {
    bool detected = false;
    dvrMotion motion;
    int score = 0;
};

// Type key "motiondetector". Created by type key ("add motiondetector <id>") and owned by the object
// tree; the camera's capture thread runs it (setParams, then execute) under the camera's container
// mutex. Threads as for every analytics object.
class MotionDetector_Object : public BaseObject {
public:
    explicit MotionDetector_Object(dvrCore* core = nullptr);

    // The two pictures of this step: the camera's reference picture and its current one.
    void setParams(dvrImage const& reference, dvrImage const& current);
    // One run over the pictures given last, while enabled and linked to an area that has points.
    // FIXME: the comparison of the two pictures inside the area, with the detector's sensitivity and
    // noise filter, is not built: a run finds no motion and leaves the detection as it is.
    void execute(MotionDetector_Result& result);

private:
    dvrImage m_reference; // capture thread only
    dvrImage m_current;   // capture thread only
};

} // namespace analytics
