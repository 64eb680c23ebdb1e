// dvr::encodeWebPicture: a picture scaled to fit the size a browser asked for and compressed as JPEG.
#pragma once

#include <string>

class dvrCodec_jpeg;
class dvrImage;

namespace dvr {

// The JPEG bytes of picture reduced (or enlarged) to fit width x height with its proportions kept,
// in its own pixel format, unflipped, compressed by encoder at the encoder's quality. Empty when the
// picture is empty, when a side of the size is 0 or below (such a size never reaches the scaler:
// there is nothing to show), when the scaler cannot be set up or the encoder produced nothing. The
// caller owns the encoder and may use it for several pictures on its thread.
std::string encodeWebPicture(dvrImage const& picture, int width, int height, dvrCodec_jpeg& encoder);

} // namespace dvr
