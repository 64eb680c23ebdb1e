// Scaling and compressing the pictures the web pages send.
#include "web/ui/web_picture.h"

#include "codecs/codec_jpeg.h"
#include "image/halve_buf.h"
#include "image/image.h"
#include "image/image_settings.h"
#include "image/range_stretch.h"
#include "runtime/dynamic_buffer.h"

#include <turbojpeg.h>

#include <algorithm>
#include <optional>

namespace dvr {

namespace {

// The "scalealgorithm" value of area averaging (libswscale's flag), the only one this encoder's own
// reduction stands in for.
constexpr int kAreaAveraging = 32;

// Planar 4:2:0 pictures hold studio-range levels (the decoders' full-range variants share their
// layout and carry no mark; every converter of the picture type reads them so), JPEG full range.
dvr::RangeStretch levelsOf(unsigned plane)
{
    return plane == 0 ? dvr::RangeStretch::studioLuma() : dvr::RangeStretch::studioChroma();
}

} // namespace

WebPictureEncoder::WebPictureEncoder(int quality)
    : m_quality(std::clamp(quality, 0, 100)), m_turbo(tjInitCompress()), m_codec(std::make_unique<dvrCodec_jpeg>(1))
{
    m_codec->setQuality(m_quality);
}

WebPictureEncoder::~WebPictureEncoder()
{
    tjFree(m_output);
    if (m_turbo != nullptr)
        tjDestroy(static_cast<tjhandle>(m_turbo));
}

std::string WebPictureEncoder::encode(dvrImage const& picture, int width, int height)
{
    if (!picture.isOk() || width <= 0 || height <= 0)
        return {};
    if (std::string jpeg = encodeReduced(picture, unsigned(width), unsigned(height)); !jpeg.empty())
        return jpeg;
    dvrImage const scaled =
        picture.transform(unsigned(width), unsigned(height), true, std::nullopt, false, false, true);
    if (!scaled.isOk())
        return {};
    if (scaled.getPixelFormat() == YUV420P && m_turbo != nullptr) {
        std::string jpeg =
            compressStretched(Planes{{scaled.getPlane(0), scaled.getPlane(1), scaled.getPlane(2)},
                                     {scaled.getLinesize(0), scaled.getLinesize(1), scaled.getLinesize(2)},
                                     scaled.getWidth(),
                                     scaled.getHeight()});
        if (!jpeg.empty())
            return jpeg;
    }
    dvrDynamicBuffer<unsigned char> output(1024);
    bool keyframe = false;
    if (!m_codec->encode(scaled, output, &keyframe) || output.getSize() == 0)
        return {};
    return std::string(reinterpret_cast<char const*>(output.getBuffer()), output.getSize());
}

std::string WebPictureEncoder::encodeReduced(dvrImage const& picture, unsigned width, unsigned height)
{
    if (picture.getPixelFormat() != YUV420P || m_turbo == nullptr || scaleAlgorithm() != kAreaAveraging)
        return {};
    math::Size_template<unsigned> const fitted = picture.fittedSize(width, height, YUV420P);
    unsigned const tileWidth = fitted.GetWidth();
    unsigned const tileHeight = fitted.GetHeight();
    if (tileWidth == 0 || tileHeight == 0)
        return {};
    Planes source{{picture.getPlane(0), picture.getPlane(1), picture.getPlane(2)},
                  {picture.getLinesize(0), picture.getLinesize(1), picture.getLinesize(2)},
                  picture.getWidth(),
                  picture.getHeight()};
    if (useHalfRes())
        source = halveUntil(source, tileWidth, tileHeight);
    if (source.width == tileWidth && source.height == tileHeight)
        return compressStretched(source);
    auto const half = [](unsigned side) { return (side + 1) / 2; };
    if (!m_lumaScaler.set(source.width, source.height, tileWidth, tileHeight) ||
        !m_chromaScaler.set(half(source.width), half(source.height), half(tileWidth), half(tileHeight)))
        return {};
    Tile const tile = sizeTile(tileWidth, tileHeight);
    m_lumaScaler.scale(source.planes[0], source.strides[0], tile.planes[0], tile.strides[0], levelsOf(0));
    m_chromaScaler.scale(source.planes[1], source.strides[1], tile.planes[1], tile.strides[1], levelsOf(1));
    m_chromaScaler.scale(source.planes[2], source.strides[2], tile.planes[2], tile.strides[2], levelsOf(2));
    return compressTile(tile, tileWidth, tileHeight);
}

WebPictureEncoder::Planes WebPictureEncoder::halveUntil(Planes source, unsigned width, unsigned height)
{
    for (unsigned step = 0;
         source.width >= 2 * width && source.height >= 2 * height && source.width % 4 == 0 && source.height % 4 == 0;
         ++step) {
        // Line sizes in multiples of 32, as the halving's vector form wants them, and room for the
        // bytes it writes past a row's end.
        unsigned const halfWidth = source.width / 2;
        unsigned const halfHeight = source.height / 2;
        int const lumaStride = int((halfWidth + 31) / 32 * 32);
        int const chromaStride = int((halfWidth / 2 + 31) / 32 * 32);
        std::size_t const lumaBytes = std::size_t(lumaStride) * halfHeight;
        std::size_t const chromaBytes = std::size_t(chromaStride) * (halfHeight / 2);
        std::vector<std::uint8_t>& into = m_halves[step % 2];
        into.resize(lumaBytes + 2 * chromaBytes + 32);
        Planes half{{into.data(), into.data() + lumaBytes, into.data() + lumaBytes + chromaBytes},
                    {lumaStride, chromaStride, chromaStride},
                    halfWidth,
                    halfHeight};
        for (unsigned plane = 0; plane < 3; ++plane) {
            unsigned const scale = plane == 0 ? 1 : 2;
            halveBuf(source.planes[plane], const_cast<std::uint8_t*>(half.planes[plane]), source.width / scale,
                     source.height / scale, source.strides[plane], half.strides[plane], 1, 1);
        }
        source = half;
    }
    return source;
}

std::string WebPictureEncoder::compressStretched(Planes source)
{
    Tile const tile = sizeTile(source.width, source.height);
    unsigned const chromaWidth = (source.width + 1) / 2;
    unsigned const chromaHeight = (source.height + 1) / 2;
    for (unsigned plane = 0; plane < 3; ++plane)
        levelsOf(plane).applyToPlane(source.planes[plane], source.strides[plane], tile.planes[plane],
                                     tile.strides[plane], plane == 0 ? source.width : chromaWidth,
                                     plane == 0 ? source.height : chromaHeight);
    return compressTile(tile, source.width, source.height);
}

WebPictureEncoder::Tile WebPictureEncoder::sizeTile(unsigned width, unsigned height)
{
    unsigned const chromaWidth = (width + 1) / 2;
    int const lumaStride = int(width + width % 2);
    std::size_t const lumaBytes = std::size_t(lumaStride) * height;
    std::size_t const chromaBytes = std::size_t{chromaWidth} * ((height + 1) / 2);
    m_tile.resize(lumaBytes + 2 * chromaBytes);
    return Tile{{m_tile.data(), m_tile.data() + lumaBytes, m_tile.data() + lumaBytes + chromaBytes},
                {lumaStride, int(chromaWidth), int(chromaWidth)}};
}

std::string WebPictureEncoder::compressTile(Tile const& tile, unsigned width, unsigned height)
{
    // libjpeg-turbo reads luma rows of an odd width one byte further, to the chroma's pairs of
    // columns: that byte repeats the row's last, as it would be without the odd column.
    if (width % 2 == 1)
        for (unsigned y = 0; y < height; ++y) {
            std::uint8_t* const row = tile.planes[0] + std::ptrdiff_t{tile.strides[0]} * y;
            row[width] = row[width - 1];
        }
    unsigned char const* const from[3] = {tile.planes[0], tile.planes[1], tile.planes[2]};
    return compressPlanes(from, tile.strides, width, height);
}

std::string WebPictureEncoder::compressPlanes(unsigned char const* const planes[3], int const strides[3],
                                              unsigned width, unsigned height)
{
    unsigned long const worst = tjBufSize(int(width), int(height), TJSAMP_420);
    if (worst == static_cast<unsigned long>(-1))
        return {};
    if (worst > m_outputCapacity) {
        tjFree(m_output);
        m_outputCapacity = 0;
        m_output = tjAlloc(int(worst));
        if (m_output == nullptr)
            return {};
        m_outputCapacity = worst;
    }
    unsigned char* out = m_output;
    unsigned long size = m_outputCapacity;
    unsigned char const* from[3] = {planes[0], planes[1], planes[2]};
    if (tjCompressFromYUVPlanes(static_cast<tjhandle>(m_turbo), from, int(width), strides, int(height), TJSAMP_420,
                                &out, &size, m_quality, TJFLAG_NOREALLOC) != 0)
        return {};
    return std::string(reinterpret_cast<char const*>(out), size);
}

} // namespace dvr
