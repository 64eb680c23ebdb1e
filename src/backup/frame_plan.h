// dvr::Frames and the arithmetic of a clip's frame plan: which cameras a group of frames shows and at
// which recorded moments, the grid, the time-lookup level of a time lapse and the timestamps.
#pragma once

#include "records/record_source.h"
#include "tools/camera_id.h"
#include "tools/geometry.h"
#include "tools/time.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dvr {

// One group of a clip's plan: the cameras shown together and the moments shown, in time order. Owned
// by its clip task; one thread at a time.
struct Frames {
    // One planned camera: where its recordings are, the id it is shown as and the id its frames are
    // indexed under.
    struct Camera {
        dvrRecordSource source;
        dvrCameraID id{-1, -1};
        dvrCameraID recordId{-1, -1};

        bool operator==(Camera const& other) const
        {
            return source.toString() == other.source.toString() && id.device == other.id.device &&
                   id.channel == other.id.channel && recordId.device == other.recordId.device &&
                   recordId.channel == other.recordId.channel;
        }
    };
    // Values that replace a dewarper's own for one frame.
    struct DewarpParameters {
        int pan = 0;
        int tilt = 0;
        int zoom = 0;
        math::Vector_template<int> center;
        int focal = 0;
        int radius = 0;
    };
    // One frame of the clip: the recorded moment and the part of a single camera's picture kept
    // (cropSize of its width and height, from cropX, cropY as parts of them).
    struct Timestamp {
        dvrTime time;
        double cropSize = 1.0;
        double cropX = 0.0;
        double cropY = 0.0;
        std::optional<DewarpParameters> dewarpParameters;
    };

    std::vector<Camera> cameras;
    std::list<std::unique_ptr<Timestamp>> timestamps;
    // The size of the current picture of the last camera planned; 0 x 0 when it had none.
    int width = 0;
    int height = 0;
};

// The side of the smallest square grid that holds count cameras: 1 for 0 or 1, 2 for 2 to 4, 3 for 5
// to 9.
unsigned gridSizeFor(std::size_t count);

// The time-lookup level (s) of a time lapse of length seconds over totalSeconds of recordings: the
// largest of 1, 5, 15, 60, 300, 900, 3600 not above totalSeconds / length (whole seconds), 1 when all
// are above or no length (0 or less) is given.
long lookupLevelFor(std::int64_t totalSeconds, int length);

// The moments (ms since 1970, truncated) of frames every step seconds through the recorded ranges
// [begin, end) of whole seconds, in order: the step runs on across gaps, so the part of a step left at
// the end of a range is carried into the next one, and no moment falls outside a range. A range
// shorter than the carry gets no frame and uses up its length of the carry. A step of 0 or less
// plans nothing.
std::vector<std::int64_t> planMoments(std::vector<std::pair<long, long>> const& ranges, double step);

// The summed length (s) of the ranges.
std::int64_t totalSeconds(std::vector<std::pair<long, long>> const& ranges);

} // namespace dvr
