// Reused libswscale contexts: one small cache per thread, so that a stream of equal pictures does not
// build a scaler per picture.
#pragma once

#include "image/pixel_format.h"

struct SwsContext;

namespace dvr {

// A scaler from sourceWidth x sourceHeight in sourceFormat to the target size and format with the
// given libswscale algorithm flags, or null when libswscale cannot make one. It belongs to the
// calling thread's cache: the caller uses it at once and never frees it. The cache keeps the four
// scalers used last and frees them when the thread ends.
SwsContext* cachedScaleContext(unsigned sourceWidth, unsigned sourceHeight, PixelFormat sourceFormat,
                               unsigned targetWidth, unsigned targetHeight, PixelFormat targetFormat, int flags);

} // namespace dvr
