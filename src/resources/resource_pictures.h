// The picture files of the built-in resources: JPEG reading and PNG writing of pictures, done by the
// codec interface's JPEG decoder and PNG encoder.
#pragma once

#include "image/image.h"

#include <cstdint>
#include <vector>

namespace dvr {

// The RGB32 picture of JPEG bytes; empty when they do not decode. Any thread.
dvrImage decodeJPEG(std::uint8_t const* data, std::size_t length);

// The picture as PNG bytes (RGBA, converted first when it has another format); false, output
// untouched, for an empty picture or when encoding fails. Any thread.
bool encodePNG(dvrImage const& picture, std::vector<std::uint8_t>& output);

} // namespace dvr
