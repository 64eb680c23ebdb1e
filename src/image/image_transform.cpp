// Scaling, conversion and halving of pictures: the general transform through libswscale, the exact
// and cached halving, and the repeated halving towards a size.
#include "image/image.h"

#include "image/convert.h"
#include "image/halve_buf.h"
#include "image/image_settings.h"
#include "image/internal_image_buffer.h"
#include "image/scale_context.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <mutex>

namespace {

// Scales, converts, flips and halves pictures through libswscale and halveBuf. Both transform and
// scaleTo take one path: optional halving shrinks the source towards the wanted size, Y41P is
// rearranged into UYVY, and a cached scaling context writes a new picture or the caller's memory.
// Halving stores its result in the picture's shared buffer under that buffer's lock, so later
// requests reuse it. Failure comes back as an empty picture or false, except that a valid picture
// which cannot be halved is returned as it is.
bool isPackedRGB(dvr::PixelFormat format)
{
    return format == dvr::GRAY8 || format == dvr::RGB24 || format == dvr::RGB32 || format == dvr::BGR24 ||
           format == dvr::BGR32;
}

// Y41P's bytes are not in the order of libswscale's 4:1:1 layout: such a picture is first
// rearranged into UYVY by the fixed converter (which needs w x h to be a multiple of 8); empty when
// it cannot be.
dvrImage scalableSource(dvrImage const& picture)
{
    if (picture.getPixelFormat() != dvr::Y41P)
        return picture;
    unsigned const width = picture.getWidth();
    unsigned const height = picture.getHeight();
    // The product is formed in 64 bits because 32 bits could wrap: 65536 x 65536 would become 0
    // and pass. UYVY stores pixels in pairs, hence the even width.
    if ((std::uint64_t{width} * height) % 8 != 0 || width % 2 != 0)
        return dvrImage();
    // The converter is given no line sizes, so neither buffer may have gaps: padding is removed
    // here and the result is made with alignment 1.
    dvrImage const packed = picture.removePadding();
    dvrImage result(width, height, dvr::UYVY, picture.getTime(), 1);
    unsigned char const* from[4] = {packed.getPlane(0), nullptr, nullptr, nullptr};
    unsigned char* to[4] = {const_cast<std::uint8_t*>(result.getPlane(0)), nullptr, nullptr, nullptr};
    if (from[0] == nullptr || to[0] == nullptr ||
        !dvr::convert(from, dvr::Y41P, to, dvr::UYVY, static_cast<int>(width), static_cast<int>(height)))
        return dvrImage();
    return result;
}

// All of source's rows through the scaler into the given planes.
void scaleRows(SwsContext* context, dvrImage const& source, std::uint8_t* const planes[4], int const linesizes[4])
{
    std::uint8_t const* from[4] = {source.getPlane(0), source.getPlane(1), source.getPlane(2), source.getPlane(3)};
    int const fromLinesizes[4] = {source.getLinesize(0), source.getLinesize(1), source.getLinesize(2),
                                  source.getLinesize(3)};
    sws_scale(context, from, fromLinesizes, 0, static_cast<int>(source.getHeight()), planes, linesizes);
}

// source scaled into a new width x height picture of format (rows bottom-up with flipV) carrying
// time and the given serial (0: a new one); empty when libswscale cannot do it. Libswscale cannot
// write Y41P's layout: refused.
dvrImage scaleInto(dvrImage const& picture, unsigned width, unsigned height, dvr::PixelFormat format, bool flipV,
                   std::optional<dvrTime> time, int alignment, std::uint64_t serial = 0)
{
    if (format == dvr::Y41P || width == 0 || height == 0)
        return dvrImage();
    dvrImage const source = scalableSource(picture);
    if (!source.isOk())
        return dvrImage();
    // Described by source, not picture: a Y41P picture has become UYVY by now, and the context
    // must match the planes passed to scaleRows.
    SwsContext* context = dvr::cachedScaleContext(source.getWidth(), source.getHeight(), source.getPixelFormat(),
                                                  width, height, format, dvr::scaleAlgorithm());
    if (context == nullptr)
        return dvrImage();
    dvrImage result(dvrSharedObject<dvrInternalImageBuffer const>(new dvrInternalImageBuffer(
        format, width, height, serial != 0 ? serial : dvrInternalImageBuffer::nextSerial(), time,
        dvrImage::Buffer::s_recycler, alignment)));
    if (!result.isOk())
        return dvrImage();
    std::uint8_t* planes[4] = {};
    int linesizes[4] = {};
    for (unsigned i = 0; i < 4; ++i) {
        planes[i] = const_cast<std::uint8_t*>(result.getPlane(i));
        linesizes[i] = result.getLinesize(i);
        // A flipped plane starts at its last row and steps backwards: 4 rows of 64 bytes begin at
        // offset 192 with line size -64, so the scaler's first row lands at the bottom. The row
        // count is taken per plane because chroma planes can be shorter.
        if (flipV && planes[i] != nullptr) {
            int const rows = dvr::getPlaneHeight(format, static_cast<int>(height), i);
            planes[i] += static_cast<std::ptrdiff_t>(rows - 1) * linesizes[i];
            linesizes[i] = -linesizes[i];
        }
    }
    scaleRows(context, source, planes, linesizes);
    return result;
}

// The picture mirrored left to right, pixel by pixel of the format's largest pixel step.
dvrImage mirror(dvrImage const& picture, dvrSharedObject<dvrBufferRecycler> const& recycler)
{
    dvr::PixelFormat const format = picture.getPixelFormat();
    dvrImage result(picture.getWidth(), picture.getHeight(), format, picture.getTime(), recycler);
    int steps[4] = {};
    // Steps are in bytes; a plane the format does not have gets 0 and is skipped below, which also
    // avoids dividing by 0.
    av_image_fill_max_pixsteps(steps, nullptr, av_pix_fmt_desc_get(static_cast<AVPixelFormat>(dvr::toFfmpegFormat(format))));
    for (unsigned plane = 0; plane < 4; ++plane) {
        if (picture.getPlane(plane) == nullptr || result.getPlane(plane) == nullptr || steps[plane] == 0)
            continue;
        int const step = steps[plane];
        int const pixels = dvr::getLineSize(format, static_cast<int>(picture.getWidth()), plane) / step;
        for (int row = 0; row < picture.getPlaneHeight(plane); ++row) {
            std::uint8_t const* from = picture.getPlane(plane) + static_cast<std::ptrdiff_t>(row) * picture.getLinesize(plane);
            auto* to = const_cast<std::uint8_t*>(result.getPlane(plane)) +
                       static_cast<std::ptrdiff_t>(row) * result.getLinesize(plane);
            // Pixel x goes to pixels - 1 - x: in a row of 6, pixel 0 lands at 5 and pixel 5 at 0.
            for (int x = 0; x < pixels; ++x)
                std::memcpy(to + static_cast<std::ptrdiff_t>(pixels - 1 - x) * step, from + static_cast<std::ptrdiff_t>(x) * step,
                            static_cast<std::size_t>(step));
        }
    }
    return result;
}

// One halveBuf pass over a plane. Packed YUV needs three passes, with step the distance between
// samples of one kind and component the byte of the first: in YUY2 luma lies at bytes 0 and 2 of
// each 4, chroma at 1 and 3. Where a single pass covers the whole plane, component equals step, as
// with 2 and 2 for NV12's chroma pairs.
struct HalveCall {
    unsigned plane;
    bool halfWidth;
    bool halfHeight;
    unsigned step;
    unsigned component;
};

} // namespace

dvrImage dvrImage::transform(unsigned width, unsigned height, bool keepAspect, std::optional<dvr::PixelFormat> format,
                             bool flipH, bool flipV, bool allowPadding) const
{
    if (!isOk())
        return dvrImage();
    dvr::PixelFormat const target = format.value_or(getPixelFormat());
    unsigned const sw = getWidth();
    unsigned const sh = getHeight();
    if (keepAspect) {
        math::Size_template<unsigned> const fitted = fittedSize(width, height, target);
        width = fitted.GetWidth();
        height = fitted.GetHeight();
    }
    // Returning the same handle shares the pixels and keeps the serial. With allowPadding false, a
    // padded or discontinuous picture goes through the scaler even at equal size and format, to be
    // rewritten with alignment 1.
    if (sw == width && sh == height && target == getPixelFormat() && !flipH && !flipV &&
        (allowPadding || (!hasPadding() && continuousPlanes())))
        return *this;

    dvrImage working = dvr::useHalfRes() ? halveUntilMin(width, height) : *this;
    // For other targets the flips are made first, on a full-size RGB32 picture. The inner call has
    // RGB32 as its target and so cannot enter this branch again, and mirror therefore only ever
    // receives RGB32, where every pixel is a separate unit. Clearing the flags keeps the final
    // scaling from flipping the picture back.
    if ((flipH || flipV) && target != dvr::RGB32) {
        working = transform(sw, sh, false, dvr::RGB32, flipH, flipV, true);
        flipH = false;
        flipV = false;
    }
    dvrImage result = scaleInto(working, width, height, target, flipV, getTime(), allowPadding ? 16 : 1);
    // The vertical flip is already done by scaleInto's row order; only the left-right one remains.
    if (flipH && result.isOk())
        return mirror(result, data()->memory().getRecycler());
    return result;
}

math::Size_template<unsigned> dvrImage::fittedSize(unsigned width, unsigned height, dvr::PixelFormat format) const
{
    unsigned const sw = getWidth();
    unsigned const sh = getHeight();
    if (sw == 0 || sh == 0)
        return {0, 0};
    // The smaller ratio wins, so both sides fit: 1920 x 1080 into 240 x 240 gives min(0.125,
    // 0.222) = 0.125 and thus 240 x 135. The products are truncated, so a very flat picture can
    // reach a height of 0, which scaleInto refuses.
    float const s = std::min(static_cast<float>(width) / static_cast<float>(sw),
                             static_cast<float>(height) / static_cast<float>(sh));
    unsigned const fittedWidth = static_cast<unsigned>(static_cast<float>(sw) * s);
    unsigned fittedHeight = static_cast<unsigned>(static_cast<float>(sh) * s);
    // Formats other than packed RGB and GRAY8 get an even height: the 135 rows above become 136
    // for YUV420P and stay 135 for RGB24.
    if (!isPackedRGB(format) && fittedHeight % 2 != 0)
        ++fittedHeight;
    return {fittedWidth, fittedHeight};
}

bool dvrImage::scaleTo(std::uint8_t* target, int linesize, unsigned width, unsigned height,
                       dvr::PixelFormat format) const
{
    // Only plane 0 is passed on, so formats with more planes are refused. The target must hold
    // height rows at the given linesize; nothing here can check that.
    if (!isOk() || target == nullptr || !isPackedRGB(format) || width == 0 || height == 0)
        return false;
    dvrImage const working = dvr::useHalfRes() ? halveUntilMin(width, height) : *this;
    dvrImage const source = scalableSource(working);
    if (!source.isOk())
        return false;
    std::uint8_t* const planes[4] = {target, nullptr, nullptr, nullptr};
    int const linesizes[4] = {linesize, 0, 0, 0};
    if (format == dvr::RGB24 && !isPackedRGB(source.getPixelFormat())) {
        // libswscale scales into BGR24 with its vector code but into RGB24 with its plain code, at
        // twice the time: the picture is scaled into BGR24 and its bytes put in order in the rows.
        dvrImage const swapped = scaleInto(source, width, height, dvr::BGR24, false, std::nullopt, 16);
        // Both sides have the same size, so this second pass only reorders the bytes, directly
        // into the caller's rows.
        SwsContext* reorder =
            swapped.isOk() ? dvr::cachedScaleContext(width, height, dvr::BGR24, width, height, dvr::RGB24, dvr::scaleAlgorithm())
                           : nullptr;
        if (reorder == nullptr)
            return false;
        scaleRows(reorder, swapped, planes, linesizes);
        return true;
    }
    SwsContext* context = dvr::cachedScaleContext(source.getWidth(), source.getHeight(), source.getPixelFormat(),
                                                  width, height, format, dvr::scaleAlgorithm());
    if (context == nullptr)
        return false;
    scaleRows(context, source, planes, linesizes);
    return true;
}

dvrImage dvrImage::convert(dvr::PixelFormat format) const
{
    if (format == getPixelFormat())
        return *this;
    return transform(getWidth(), getHeight(), false, format, false, false, true);
}

dvrImage dvrImage::halfRes() const
{
    if (!isOk())
        return dvrImage();
    // Held until the half is stored, so a second thread asking for the same picture waits and then
    // finds the cache filled instead of computing it again.
    std::lock_guard guard(data()->lock());
    dvrImage& cache = data()->halfResCache();
    if (cache.isValid())
        return cache;
    unsigned const w = getWidth();
    unsigned const h = getHeight();
    // A multiple of 4 leaves even sides after halving, so 4:2:0 chroma stays whole: 8 becomes 4
    // with 2 chroma samples, while 6 would become 3. Callers recognise the refusal by the
    // unchanged size.
    if (w % 4 != 0 || h % 4 != 0)
        return *this;

    dvr::PixelFormat const format = getPixelFormat();
    std::vector<HalveCall> calls;
    switch (format) {
    case dvr::YUY2:
        calls = {{0, false, false, 2, 0}, {0, true, false, 4, 1}, {0, true, false, 4, 3}};
        break;
    case dvr::UYVY:
        calls = {{0, false, false, 2, 1}, {0, true, false, 4, 0}, {0, true, false, 4, 2}};
        break;
    case dvr::RGB24:
    case dvr::RGB32:
    case dvr::BGR24:
    case dvr::BGR32: {
        unsigned const b = static_cast<unsigned>(dvr::getBpp(format));
        calls = {{0, false, false, b, b}};
        break;
    }
    case dvr::YUV422P:
        calls = {{0, false, false, 1, 1}, {1, true, false, 1, 1}, {2, true, false, 1, 1}};
        break;
    case dvr::YUV420P:
        calls = {{0, false, false, 1, 1}, {1, true, true, 1, 1}, {2, true, true, 1, 1}};
        break;
    case dvr::NV12:
        calls = {{0, false, false, 1, 1}, {1, true, true, 2, 2}};
        break;
    default:
        break;
    }

    dvrImage half;
    if (calls.empty()) {
        // Scaled without halving, so that no halving of this picture starts while its lock is held.
        half = scaleInto(*this, w / 2, h / 2, format, false, getTime(), 16, getSerial());
        if (!half.isOk())
            return *this;
    } else {
        // The half keeps this picture's serial, whereas transform's scaled results get a new one.
        // The handle made next owns the buffer; the raw pointer serves only to fill the planes
        // before anyone else can see them.
        auto* buffer = new dvrInternalImageBuffer(format, w / 2, h / 2, getSerial(), getTime(),
                                                  data()->memory().getRecycler(), 16);
        half = dvrImage(dvrSharedObject<dvrInternalImageBuffer const>(buffer));
        if (!half.isOk())
            return *this;
        // The sizes passed are those of the source plane, not of the result: for YUV420P at 1920 x
        // 1080, luma is passed as 1920 x 1080 and each chroma plane as 960 x 540.
        for (HalveCall const& call : calls)
            halveBuf(getPlane(call.plane), buffer->planes[call.plane], call.halfWidth ? w / 2 : w,
                     call.halfHeight ? h / 2 : h, getLinesize(call.plane), buffer->linesizes[call.plane], call.step,
                     call.component);
    }
    cache = half;
    return half;
}

dvrImage dvrImage::halveUntil(unsigned width, unsigned height, bool toMaximum) const
{
    dvrImage picture = *this;
    for (;;) {
        if (!picture.isOk())
            return picture;
        // With toMaximum it halves until both sides fit; otherwise it stops before either side
        // would fall below the wanted size. For a minimum of 400 x 200, 1920 x 1080 goes to 960 x
        // 540 and 480 x 270, and stops there because 480 is less than 800.
        if (toMaximum ? (picture.getWidth() <= width && picture.getHeight() <= height)
                      : (picture.getWidth() < 2 * width || picture.getHeight() < 2 * height))
            return picture;
        dvrImage const half = picture.halfRes();
        // An unchanged width means halfRes could not halve; without this test the loop would not
        // end. A maximum of 400 x 200 also stops at 480 x 270, since 270 is no multiple of 4.
        if (half.getWidth() == picture.getWidth())
            return picture;
        picture = half;
    }
}
