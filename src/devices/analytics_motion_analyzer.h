// analytics::MotionAnalyzer_Object: the analytics kind that weighs the amount of motion inside an area
// against a threshold over time.
#pragma once

#include "devices/analytics_object.h"
#include "image/motion_buffer.h"
#include "tools/time.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace analytics {

// What one run of a motion analyzer found: whether it detects (a run never clears it; the caller
// makes it false), and the sum of the motion levels of the area's cells in the evaluated picture
// (written only by a run that evaluates).
struct MotionAnalyzer_Result {
    bool detected = false;
    std::int32_t motionSum = 0;
};

// Type key "motionanalyzer". Created by type key and owned by the object tree; the camera's capture
// thread runs it on the camera's motion data under the camera's container mutex, while resets come
// from the command thread (the window and the deadline are guarded by the object's own lock).
//
// The motion amount is measured in moving cells of the area (cells whose level is not 0, whatever
// the level), averaged over the last "analyzer_samples" pictures; the analyzer detects while the
// amount stays above ("analyzer_mode" "upper") or below ("lower") "analyzer_threshold" for
// "analyzer_timelimit" seconds. The amount is published as text in the read-only setting
// "analyzer_motionamount".
class MotionAnalyzer_Object : public BaseObject {
public:
    explicit MotionAnalyzer_Object(dvrCore* core = nullptr);

    // The camera's motion data of this step.
    void setParams(dvrMotion const& motion);
    // One run over the motion given last, while enabled and linked to an area that has points (else
    // nothing changes). The count of moving cells joins the window; while the window holds no more
    // than n counts nothing is published. Then the amount is the floor of the mean of the last n
    // counts, the threshold's limits become 0 to the area's cell count, the amount is published and
    // the detection follows the condition and its time limit. A sample count below 1 counts as 1
    // and one above the setting's limit as that limit, so the mean stays defined and the window
    // bounded. Motion data without a grid counts as no motion.
    void execute(MotionAnalyzer_Result& result);

    // The last published amount (0 before the first), and the threshold.
    std::int32_t getMotionAmount() const;
    std::int32_t getMotionLimit() const;

protected:
    // Forgets the deadline and the counts: the next n pictures only collect.
    void onReset() override;

private:
    // The amount of this run, or nothing while the window is still filling.
    std::optional<std::int32_t> addCount(std::int32_t movingCells, int samples);
    // Whether the condition has held for the time limit, given whether it holds now.
    bool holdsLongEnough(bool holds, int timeLimit);

    dvrMotion m_motion; // capture thread only
    std::mutex m_lock;  // guards the two below
    std::optional<dvrTime> m_deadline;
    std::deque<std::int32_t> m_sampleWindow; // oldest first
};

} // namespace analytics
