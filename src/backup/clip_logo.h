// The watermark the clip export puts on every frame, made from the recorder's logo.
#pragma once

#include "image/image.h"

namespace dvr {

// The watermark of exported clips: the logo scaled to fit 64 x 32 with its aspect kept, on a black
// picture 4 pixels wider and higher (a 2-pixel frame around it; 4 x 4 without a logo), every pixel at
// alpha 150, RGB32. Made on the first call, kept until the process ends; any thread.
dvrImage const& createWatermark();
// A width x height RGB32 picture, black and opaque.
dvrImage blackPicture(unsigned width, unsigned height);
// The same from the given logo, made anew on every call.
dvrImage makeWatermark(dvrImage const& logo);

} // namespace dvr
