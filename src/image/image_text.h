// The pieces of the text overlays that their tests reach directly: the font file names and the
// blending of one colour byte under a glyph's coverage.
#pragma once

#include "image/image.h"

#include <cstdint>

namespace dvr {

// The file name of font in the fonts folder of the installation's resources ("Roboto-Bold.ttf");
// empty for a value outside the enumeration.
char const* fontFileName(dvrImage::Font font);

// The colour byte d under text colour t (0-255) at opacity alpha (0-255) and glyph coverage v
// (0-255), blended in linear light with gamma 2.2 and truncated: with k = alpha / 255 x v / 255,
// trunc(255 x ((d / 255)^2.2 x (1 - k) + (t / 255)^2.2 x k)^(1 / 2.2)).
std::uint8_t blendTextByte(std::uint8_t d, unsigned t, unsigned alpha, unsigned v);

} // namespace dvr
