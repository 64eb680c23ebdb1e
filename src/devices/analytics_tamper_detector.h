// analytics::TamperDetector_Object: the analytics kind that notices a covered, blurred or turned
// camera ("Tampering detector"); at most one per camera.
#pragma once

#include "devices/analytics_object.h"
#include "image/image.h"

namespace analytics {

// What one run of a tamper detector found.
struct TamperDetector_Result {
    bool detected = false;
};

// Type key "tamperdetector". Created by type key and owned by the object tree; the camera's capture
// thread runs it on the whole current picture (no area) under the camera's container mutex. Threads
// as for every analytics object.
class TamperDetector_Object : public BaseObject {
public:
    explicit TamperDetector_Object(dvrCore* core = nullptr);

    // The camera's current picture of this step.
    void setParams(dvrImage const& current);
    // One run over the picture given last, while enabled.
    // FIXME: the picture's variance and block entropies against their history, and the minimum
    // duration, are not built: a run leaves the detection as it is.
    void execute(TamperDetector_Result& result);

private:
    dvrImage m_current; // capture thread only
};

} // namespace analytics
