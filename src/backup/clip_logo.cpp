// The watermark of exported clips.
#include "backup/clip_logo.h"

#include "image/logo_picture.h"
#include "image/pixel_format.h"

#include <cstdint>

namespace dvr {

dvrImage blackPicture(unsigned width, unsigned height)
{
    dvrImage picture(width, height, PixelFormat::RGB32, std::nullopt, 1);
    // Only this function holds the new picture, so its pixels may still be written.
    auto* const pixels = const_cast<std::uint8_t*>(picture.getPlane(0));
    for (unsigned y = 0; y < height; ++y) {
        // Rows are stepped by the picture's line size, not by 4 * width, because a row may carry
        // padding after its pixels.
        std::uint8_t* const row = pixels + y * static_cast<unsigned>(picture.getLinesize(0));
        for (unsigned x = 0; x < width; ++x) {
            row[4 * x] = 0;
            row[4 * x + 1] = 0;
            row[4 * x + 2] = 0;
            row[4 * x + 3] = 255;
        }
    }
    return picture;
}

dvrImage makeWatermark(dvrImage const& logo)
{
    dvrImage scaled;
    if (logo.isOk())
        scaled = logo.transform(64, 32, true, PixelFormat::RGB32, false, false, false);
    // A 200 x 50 logo scales to 64 x 16 and so gets a 68 x 20 black picture; pasting it at (2, 2)
    // leaves the same border on all sides.
    unsigned const width = scaled.isOk() ? scaled.getWidth() + 4 : 4;
    unsigned const height = scaled.isOk() ? scaled.getHeight() + 4 : 4;
    dvrImage framed = blackPicture(width, height);
    if (scaled.isOk())
        framed = framed.add(2, 2, scaled);
    return framed.addAlpha(150);
}

dvrImage const& createWatermark()
{
    // The static is initialised once, even when threads call together. The logo is therefore read
    // only then: one that is not ok at that moment leaves the 4 x 4 square in use until the
    // process ends.
    static dvrImage const watermark = makeWatermark(service<LogoPicture>().logo());
    return watermark;
}

} // namespace dvr
