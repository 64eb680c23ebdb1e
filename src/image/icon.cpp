// Tinting of icons.
#include "image/icon.h"

namespace dvr {

dvrImage Icon::colorize(Color const& color) const
{
    if (!m_image.isOk())
        return dvrImage();
    // Only an RGB32 picture keeps an alpha channel; for the others color.alpha has no effect.
    bool const alpha = m_image.getPixelFormat() == RGB32;
    PixelFormat const format = alpha ? RGB32 : RGB24;
    unsigned const bytes = alpha ? 4 : 3;
    dvrImage const source = m_image.convert(format);
    if (!source.isOk())
        return dvrImage();
    unsigned const width = source.getWidth();
    unsigned const height = source.getHeight();
    dvrImage::Buffer buffer(width * height * bytes, dvrImage::Buffer::s_recycler);
    unsigned const tint[3] = {color.red, color.green, color.blue};
    unsigned char* out = buffer.getBuffer();
    for (unsigned row = 0; row < height; ++row) {
        // Source rows may be padded, so each starts from the line size. The output pointer runs on
        // without gaps, as the picture built below has unpadded rows.
        std::uint8_t const* in = source.getPlane(0) + static_cast<std::ptrdiff_t>(row) * source.getLinesize(0);
        for (unsigned column = 0; column < width; ++column, in += bytes, out += bytes) {
            // Adding 127 rounds to the nearest value: 200 tinted by 128 is (25600 + 127) / 255 =
            // 100. A tint of 255 leaves the byte unchanged.
            for (unsigned c = 0; c < 3; ++c)
                out[c] = m_style != Style::Single ? static_cast<unsigned char>((in[c] * tint[c] + 127) / 255)
                                                  : static_cast<unsigned char>(tint[c]);
            if (alpha)
                out[3] = static_cast<unsigned char>((in[3] * unsigned{color.alpha} + 127) / 255);
        }
    }
    return dvrImage(buffer, width, height, format, std::nullopt);
}

} // namespace dvr
