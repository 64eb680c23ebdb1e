// dvr::convert: the fixed-point converters between pixel formats, for code that holds raw planes.
#pragma once

#include "image/pixel_format.h"

namespace dvr {

// Converts an unpadded width x height image (planes laid out as fillPlanePtrs does) from one format
// to another with integer arithmetic, when a converter exists for the pair: true then. False, with
// the target untouched, for pairs without one: a format to itself, anything from GRAY8, to or from
// NV12 and value 5, and values outside 0 to 11.
//
// The converters check nothing: the caller gives an even width for 4:2:2 and 4:2:0 pairs, an even
// height for YUV420P pairs, w x h a multiple of 8 for Y41P, and target planes of the full target size
// (getImageSize). The YUV to RGB converters need InitConvtTbl to have run. Keeps no state; any thread.
bool convert(unsigned char const* const* from, PixelFormat fromFormat, unsigned char* const* to, PixelFormat toFormat,
             int width, int height);

} // namespace dvr
