// analytics::MotionAnalyzer_Object: the analytics kind that weighs the amount of motion inside an area
// against a threshold over time.
#pragma once

#include "devices/analytics_object.h"
#include "image/motion_buffer.h"

namespace analytics {

// What one run of a motion analyzer found.
struct MotionAnalyzer_Result {
    bool detected = false;
};

// Type key "motionanalyzer". Created by type key and owned by the object tree; the camera's capture
// thread runs it on the camera's motion data under the camera's container mutex. Threads as for
// every analytics object.
class MotionAnalyzer_Object : public BaseObject {
public:
    explicit MotionAnalyzer_Object(dvrCore* core = nullptr);

    // The camera's motion data of this step.
    void setParams(dvrMotion const& motion);
    // One run over the motion given last, while enabled and linked to an area that has points.
    // FIXME: the amount of motion in the area, its average and the threshold with its time limit are
    // not built: a run leaves the detection as it is.
    void execute(MotionAnalyzer_Result& result);

private:
    dvrMotion m_motion; // capture thread only
};

} // namespace analytics
