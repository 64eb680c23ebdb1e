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
    // One run over the pictures given last, while enabled and linked to an area that has points:
    // the current picture is compared with the reference inside the area only, with the detector's
    // "motiondetector_sensitivity" (smaller finds smaller changes) and "motiondetector_noisefilter"
    // (larger ignores larger pixel differences). The score is the sum of the area's cell levels
    // divided by 8 and counts only above 7 (levels adding up to 64 or more); the record gets the
    // grid, the score and whether it is not 0, and so does the detection. Disabled or without an
    // area, the record and the detection stay as they are. A reference without pixels scores 8
    // without a grid; a current picture without pixels, of a format the comparison cannot read or
    // sharing the reference's pixels scores 0.
    void execute(MotionDetector_Result& result);

private:
    dvrImage m_reference; // capture thread only
    dvrImage m_current;   // capture thread only
};

} // namespace analytics
