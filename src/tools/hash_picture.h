// Hash pictures: a SHA-1 fingerprint text drawn as a small picture of coloured shapes, so that
// people can compare two fingerprints at a glance. The same text always gives the same picture.
//
// Nothing here keeps state between calls; any thread may call any function.
#pragma once

#include "tools/geometry.h"

#include <cstdint>
#include <deque>
#include <string>

namespace dvr
{
class Bitmap;
struct RgbPixel;
} // namespace dvr

// The picture of a fingerprint text ("3B:06:…", 20 two-digit hexadecimal bytes joined by ":", 59
// bytes): 128 × 128 RGB pixels, row by row from the top, three bytes per pixel (red, green, blue).
// Any text of another length gives the empty picture; a 59-byte text of another form still gives a
// picture, from whatever bytes its pieces yield. size is always set to (128, 128). The buffer comes
// from malloc and the caller releases it with free; null only when memory runs out.
unsigned char* visualizeHash_raw(std::string const& hash, math::Size& size);

// The empty picture of the given size (a grey 16-pixel checkerboard on the background when both
// sides exceed 16 pixels, the plain background otherwise), in the format and with the ownership of
// visualizeHash_raw. A negative side counts as 0.
unsigned char* visualizeEmpty_raw(math::Size const& size);

// Appends the 8 bits of value at the back, most significant bit first.
void feedBits(std::deque<bool>& bits, unsigned char value);

// Takes up to n bits (at most 64) from the front; the k-th bit taken becomes bit k of the result.
// Stops early when the queue runs empty, the missing high bits staying 0; n ≤ 0 takes nothing and
// gives 0.
std::uint64_t eatBits(std::deque<bool>& bits, int n);

// Copies the non-white pixels of src inside rect (and inside limit) to dst, moved by (−rect.x,
// −rect.y); white is the transparent colour of a layer, and dst keeps its pixels under it. Parts of
// rect outside src or outside dst are skipped.
void blitAndCrop(dvr::Bitmap& dst, dvr::Bitmap const& src, math::Size const& limit, math::Rect const& rect);

// Recolours the four-connected region of pixels having exactly the colour of (x, y), starting there.
// A start outside the image, or on a pixel that already has the fill colour, changes nothing.
void floodFill(dvr::Bitmap& image, int x, int y, dvr::RgbPixel colour);
