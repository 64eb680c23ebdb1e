// dvr::PixelFormat: the memory layouts of pictures, and the layout questions answered for each.
#pragma once

#include <cstdint>
#include <optional>

namespace dvr {

// The pixel layouts. The values are fixed: they index the converter table, travel between areas as
// plain integers and are stored. 5 is not assigned; PIXFMT_NONE is the format of a picture without
// pixels. RGB32 holds the bytes R, G, B, A per pixel, BGR32 B, G, R, A; Y41P is packed 4:1:1, 12
// bytes per 8 pixels: U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7.
enum PixelFormat : std::int32_t {
    GRAY8 = 0,
    YUY2 = 1,
    UYVY = 2,
    RGB24 = 3,
    RGB32 = 4,
    Y41P = 6,
    BGR24 = 7,
    BGR32 = 8,
    YUV422P = 9,
    YUV420P = 10,
    NV12 = 11,
    PIXFMT_NONE = 12,
};

// Every answer below comes from libavutil's description of the format's counterpart there (gray,
// yuyv422, uyvy422, rgb24, rgba, uyyvyy411, bgr24, bgra, yuv422p, yuv420p, nv12). Y41P's counterpart
// has the same 12 bits per pixel but another byte order; it serves for sizes and names only.
//
// Values without a counterpart (5, PIXFMT_NONE and anything above 11) go to the assertion handler and
// are then answered as YUV420P: callers ask about a picture without pixels by its missing pixels, not
// through these functions. All functions keep no state and may be called from any thread.

// The counterpart's number in libavutil (an AVPixelFormat), YUV420P's for values without one.
int toFfmpegFormat(PixelFormat format);
// The format whose counterpart is the given libavutil format, or nothing when the picture type has
// no layout for it (such frames are converted or refused, never taken as another layout).
std::optional<PixelFormat> fromFfmpegFormat(int ffmpegFormat);

// Whole bytes per pixel, truncated: 1 for the 12-bit formats, 2 for YUV422P; 0 without a descriptor.
int getBpp(PixelFormat format);
bool isPlanar(PixelFormat format);
int getPlaneCount(PixelFormat format);
// Without a plane: the bytes of a whole width x height image with unpadded rows, or libavutil's
// negative error code for a width or height of 0 or less. With a plane: the bytes of that plane
// inside one unpadded block; 0 for a plane the format lacks, an index above 3 or a bad size.
int getImageSize(PixelFormat format, int width, int height, std::optional<unsigned> plane = std::nullopt);
// The rows of a plane: height for plane 0 (any value), the chroma rows (rounded up) for planes 1 and
// 2, 0 for a plane the format lacks.
int getPlaneHeight(PixelFormat format, int height, unsigned plane);
// The bytes of one unpadded row of a plane: 0 for a plane the format lacks, libavutil's negative
// error code for a negative width.
int getLineSize(PixelFormat format, int width, unsigned plane);
// The counterpart's lower-case name ("bgra", "uyyvyy411"); a static text.
char const* getPixelFormatStr(PixelFormat format);
// Writes the starts of the getPlaneCount planes of an unpadded image lying in one block at base, one
// plane right after the other. Arrays of plane pointers have room for 4.
void fillPlanePtrs(PixelFormat format, unsigned char** planes, unsigned char* base, int width, int height);
void fillPlanePtrs(PixelFormat format, unsigned char const** planes, unsigned char const* base, int width,
                   int height);

} // namespace dvr
