// The composition of one exported clip frame: the stamp, the picture corrections, the single picture
// or grid with stamp and watermark, and where an audio frame goes in the clip.
#pragma once

#include "backup/frame_plan.h"
#include "image/image.h"
#include "text/ustring.h"
#include "tools/camera_id.h"
#include "tools/geometry.h"
#include "tools/time.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace dvr {

// How the frames of one clip are composed. Sizes in pixels.
struct ClipComposition {
    unsigned gridSize = 1;
    math::Size_template<int> contentSize;
    math::Size_template<int> frameSize;
    bool watermark = true;
};

// The stamp of a moment: its local date and time "%Y-%m-%d %H:%M:%S", and " - " and the label after it
// when a label is given; cut to the 100 bytes a text overlay holds (at a character's start).
UString clipStampText(dvrTime const& time, UString const& label);
// The label's line of a single picture's stamp: the label cut as clipStampText cuts.
UString clipStampLabel(UString const& label);

// The picture as the camera's settings correct it: mirrored ("rt_flipH", "rt_flipV") and turned by 90
// degrees once per started 90 of "rt_imagerotation".
dvrImage correctClipPicture(dvrImage const& picture, bool flipH, bool flipV, int rotation);

// One frame: with a grid of 1 the first picture in RGB32, cut to the timestamp's crop and scaled to the
// content size, stamped with the time and, on a second line under it, the label; with a larger grid the pictures in a
// grid of that many columns and rows (cells without a picture black), stamped with the time only. The stamp on a
// darkened box at the top left (Roboto Bold, 16 pixels; a stamp that cannot be drawn leaves the frame
// unstamped), the watermark (createWatermark) with its top-left corner at (W - w - 5, H - h - 5), and,
// when the frame size differs, the frame on a black picture of that size at (0, 0). Empty without
// pictures.
dvrImage composeClipFrame(std::vector<dvrImage> const& pictures, Frames::Timestamp const& timestamp,
                          UString const& label, ClipComposition const& composition);

// Where an audio frame starting at start goes in its audio stream, framesWritten video frames into
// the clip at frameRate, the view at now and the stream written up to writtenEnd: none when it follows
// on (its start less than 2 ms from writtenEnd), else its place in samples.
std::optional<long long> clipAudioPosition(std::int32_t framesWritten, int sampleRate, int frameRate,
                                           dvrTime const& start, dvrTime const& now, dvrTime const& writtenEnd);

// The clip's audio stream of a camera's track in the map; none when the map has no entry for them, so
// that audio the file has no stream for is left out rather than mixed into another stream.
std::optional<int> clipAudioStream(std::map<dvrCameraID, std::map<int, int>> const& streams, dvrCameraID const& camera,
                                   int track);

} // namespace dvr
