// The kept scaling context of a stream of pictures.
#include "image/image_scaler.h"

#include "image/image_settings.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>

// Scales a stream of pictures through one libswscale context that is kept between calls. set must
// come first: it fixes the sizes and formats and makes the context, and scale then uses it for
// each picture that matches. The object owns the context, which is freed here and whenever set
// replaces it.
dvrImageScaler::~dvrImageScaler()
{
    sws_freeContext(m_context);
}

void dvrImageScaler::set(unsigned sourceWidth, unsigned sourceHeight, dvr::PixelFormat sourceFormat,
                         unsigned targetWidth, unsigned targetHeight, dvr::PixelFormat targetFormat, bool keepAspect)
{
    // The smaller ratio makes both sides fit. A 1280 x 720 source in 180 x 180 has scale 0.140625,
    // giving 180 x 101, and clearing the lowest bit makes that 180 x 100. A source side of 0 skips
    // this, as it would divide by zero.
    if (keepAspect && sourceWidth != 0 && sourceHeight != 0) {
        float const s = std::min(static_cast<float>(targetWidth) / static_cast<float>(sourceWidth),
                                 static_cast<float>(targetHeight) / static_cast<float>(sourceHeight));
        targetWidth = static_cast<unsigned>(static_cast<float>(sourceWidth) * s) & ~1u;
        targetHeight = static_cast<unsigned>(static_cast<float>(sourceHeight) * s) & ~1u;
    }
    // Compared after the shrinking, because the members hold the reduced target size. Without a
    // context the test fails, so a refused setting is tried again at the next call.
    if (m_context != nullptr && sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight &&
        sourceFormat == m_sourceFormat && targetWidth == m_targetWidth && targetHeight == m_targetHeight &&
        targetFormat == m_targetFormat)
        return;
    sws_freeContext(m_context);
    // Must be cleared at once, since the return for unsupported input below would otherwise leave
    // a freed pointer for scale and the destructor.
    m_context = nullptr;
    m_keepAspect = keepAspect;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_sourceFormat = sourceFormat;
    m_targetWidth = targetWidth;
    m_targetHeight = targetHeight;
    m_targetFormat = targetFormat;
    // Libswscale reads and writes libavutil's 4:1:1 byte order, which is not Y41P's.
    if (sourceFormat == dvr::Y41P || targetFormat == dvr::Y41P || sourceWidth > INT_MAX || sourceHeight > INT_MAX ||
        targetWidth > INT_MAX || targetHeight > INT_MAX)
        return;
    m_context = sws_getContext(static_cast<int>(sourceWidth), static_cast<int>(sourceHeight),
                               static_cast<AVPixelFormat>(dvr::toFfmpegFormat(sourceFormat)),
                               static_cast<int>(targetWidth), static_cast<int>(targetHeight),
                               static_cast<AVPixelFormat>(dvr::toFfmpegFormat(targetFormat)), dvr::scaleAlgorithm(),
                               nullptr, nullptr, nullptr);
}

dvrImage dvrImageScaler::scale(dvrImage const& picture) const
{
    if (m_context == nullptr || !picture.isOk())
        return dvrImage();
    // Tested before the source check, so a picture that already fits the target passes even if it
    // differs from the source given to set.
    if (picture.getWidth() == m_targetWidth && picture.getHeight() == m_targetHeight &&
        picture.getPixelFormat() == m_targetFormat)
        return picture;
    if (picture.getWidth() != m_sourceWidth || picture.getHeight() != m_sourceHeight ||
        picture.getPixelFormat() != m_sourceFormat)
        return dvrImage();
    dvrImage result(m_targetWidth, m_targetHeight, m_targetFormat, picture.getTime(), 16);
    if (!result.isOk())
        return dvrImage();
    std::uint8_t const* from[4] = {picture.getPlane(0), picture.getPlane(1), picture.getPlane(2), picture.getPlane(3)};
    int const fromLinesizes[4] = {picture.getLinesize(0), picture.getLinesize(1), picture.getLinesize(2),
                                  picture.getLinesize(3)};
    std::uint8_t* to[4] = {};
    int linesizes[4] = {};
    for (unsigned i = 0; i < 4; ++i) {
        // Writing through the cast is fine because result was just made and nobody else holds it
        // yet.
        to[i] = const_cast<std::uint8_t*>(result.getPlane(i));
        linesizes[i] = result.getLinesize(i);
    }
    sws_scale(m_context, from, fromLinesizes, 0, static_cast<int>(picture.getHeight()), to, linesizes);
    return result;
}
