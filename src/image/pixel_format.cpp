// The layout questions of the pixel formats, answered by libavutil for each format's counterpart.
#include "image/pixel_format.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <wx/debug.h>

#include <cstddef>

namespace dvr {

namespace {

// Answers layout questions about pixel formats by turning each format into its libavutil
// counterpart and asking libavutil about that. The queries pass through counterpart, so a new
// format needs a case there before sizes, planes or names work for it. fromFfmpegFormat is a
// separate table for the way back and has to be kept in step by hand. fillPlanePtrs builds on
// getPlaneCount and getImageSize.
AVPixelFormat counterpart(PixelFormat format)
{
    switch (format) {
    case GRAY8:
        return AV_PIX_FMT_GRAY8;
    case YUY2:
        return AV_PIX_FMT_YUYV422;
    case UYVY:
        return AV_PIX_FMT_UYVY422;
    case RGB24:
        return AV_PIX_FMT_RGB24;
    case RGB32:
        return AV_PIX_FMT_RGBA;
    case Y41P:
        return AV_PIX_FMT_UYYVYY411;
    case BGR24:
        return AV_PIX_FMT_BGR24;
    case BGR32:
        return AV_PIX_FMT_BGRA;
    case YUV422P:
        return AV_PIX_FMT_YUV422P;
    case YUV420P:
        return AV_PIX_FMT_YUV420P;
    case NV12:
        return AV_PIX_FMT_NV12;
    default:
        break;
    }
    wxFAIL_MSG("pixel format without a layout");
    return AV_PIX_FMT_YUV420P;
}

// The unpadded line sizes of the four planes; false when libavutil rejects the width.
bool naturalLinesizes(AVPixelFormat format, int width, int (&linesizes)[4])
{
    return av_image_fill_linesizes(linesizes, format, width) >= 0;
}

} // namespace

int toFfmpegFormat(PixelFormat format)
{
    return counterpart(format);
}

std::optional<PixelFormat> fromFfmpegFormat(int ffmpegFormat)
{
    // Not a full inverse of counterpart: Y41P goes out as uyyvyy411, but uyyvyy411 comes back as
    // nothing.
    switch (static_cast<AVPixelFormat>(ffmpegFormat)) {
    case AV_PIX_FMT_GRAY8:
        return GRAY8;
    case AV_PIX_FMT_YUYV422:
        return YUY2;
    case AV_PIX_FMT_UYVY422:
        return UYVY;
    case AV_PIX_FMT_RGB24:
        return RGB24;
    case AV_PIX_FMT_RGBA:
        return RGB32;
    case AV_PIX_FMT_BGR24:
        return BGR24;
    case AV_PIX_FMT_BGRA:
        return BGR32;
    case AV_PIX_FMT_YUV422P:
        return YUV422P;
    case AV_PIX_FMT_YUV420P:
        return YUV420P;
    case AV_PIX_FMT_NV12:
        return NV12;
    default:
        // uyyvyy411 is not Y41P's byte order, and every other layout has no format here.
        return std::nullopt;
    }
}

int getBpp(PixelFormat format)
{
    AVPixFmtDescriptor const* descriptor = av_pix_fmt_desc_get(counterpart(format));
    // YUV420P gives 12 / 8 = 1, the same as GRAY8, so the result cannot size a buffer for the
    // 12-bit formats.
    return descriptor == nullptr ? 0 : av_get_bits_per_pixel(descriptor) / 8;
}

bool isPlanar(PixelFormat format)
{
    AVPixFmtDescriptor const* descriptor = av_pix_fmt_desc_get(counterpart(format));
    // NV12 counts as planar too, because its chroma lies outside the first plane.
    return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) != 0;
}

int getPlaneCount(PixelFormat format)
{
    return av_pix_fmt_count_planes(counterpart(format));
}

int getImageSize(PixelFormat format, int width, int height, std::optional<unsigned> plane)
{
    AVPixelFormat const ffmpegFormat = counterpart(format);
    // Alignment 1 means no row padding: YUV420P at 640 x 480 gives 307200 + 2 * 76800 = 460800.
    if (!plane)
        return av_image_get_buffer_size(ffmpegFormat, width, height, 1);
    // The index is checked here because it subscripts the four-element sizes array below.
    if (*plane > 3 || width <= 0 || height <= 0)
        return 0;
    int linesizes[4] = {};
    if (!naturalLinesizes(ffmpegFormat, width, linesizes))
        return 0;
    // libavutil fills line sizes as int but takes them as ptrdiff_t for the plane sizes, hence the
    // copy.
    ptrdiff_t const strides[4] = {linesizes[0], linesizes[1], linesizes[2], linesizes[3]};
    size_t sizes[4] = {};
    if (av_image_fill_plane_sizes(sizes, ffmpegFormat, height, strides) < 0)
        return 0;
    return static_cast<int>(sizes[*plane]);
}

int getPlaneHeight(PixelFormat format, int height, unsigned plane)
{
    if (plane == 0)
        return height;
    AVPixFmtDescriptor const* descriptor = av_pix_fmt_desc_get(counterpart(format));
    if (descriptor == nullptr || plane > 3)
        return 0;
    bool named[4] = {};
    // Unused component entries are zero and mark plane 0, which does no harm as plane 0 was
    // answered above.
    for (AVComponentDescriptor const& component : descriptor->comp)
        named[component.plane] = true;
    if (!named[plane])
        return 0;
    if (plane == 3)
        return height;
    // Negating around the arithmetic shift rounds up: height 5 with a shift of 1 gives -5 >> 1 =
    // -3, so 3 rows.
    return -((-height) >> descriptor->log2_chroma_h);
}

int getLineSize(PixelFormat format, int width, unsigned plane)
{
    if (plane > 3)
        return 0;
    // NV12's second plane holds U and V interleaved: width 5 gives 3 pairs, so 6 bytes.
    return av_image_get_linesize(counterpart(format), width, static_cast<int>(plane));
}

char const* getPixelFormatStr(PixelFormat format)
{
    return av_get_pix_fmt_name(counterpart(format));
}

void fillPlanePtrs(PixelFormat format, unsigned char** planes, unsigned char* base, int width, int height)
{
    int const count = getPlaneCount(format);
    std::size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        planes[i] = base + offset;
        // A 4 x 4 YUV420P image puts its planes at offsets 0, 16 and 20.
        offset += static_cast<std::size_t>(getImageSize(format, width, height, static_cast<unsigned>(i)));
    }
}

void fillPlanePtrs(PixelFormat format, unsigned char const** planes, unsigned char const* base, int width, int height)
{
    // Casting const away is harmless here: the other overload only computes addresses and writes
    // nothing through base.
    fillPlanePtrs(format, const_cast<unsigned char**>(planes), const_cast<unsigned char*>(base), width, height);
}

} // namespace dvr
