// The converter table of the fixed-point pixel-format converters and the converters that are not YUV
// to RGB (those are the tools' YUV converters).
#include "image/convert.h"

#include "tools/yuv_converter.h"

#include <array>
#include <cstring>

namespace dvr {

namespace {

using Converter = void (*)(unsigned char const* const* from, unsigned char* const* to, int width, int height);

using Byte = unsigned char;

// Fixed point with 15 fraction bits; >> on negative sums rounds towards minus infinity.
inline int fullLuma(int p, int q, int r)
{
    return (9798 * p + 19235 * q + 3736 * r) >> 15;
}
inline int studioLuma(int p, int q, int r)
{
    return ((8421 * p + 16515 * q + 3211 * r) >> 15) + 16;
}
// Chroma of a pair of pixels from the sums of their bytes.
inline int chromaU(int p, int q, int r, int p2, int q2, int r2)
{
    return ((10109 * (p + p2) - 8470 * (q + q2) - 1639 * (r + r2)) >> 15) + 128;
}
inline int chromaV(int p, int q, int r, int p2, int q2, int r2)
{
    return ((-2392 * (p + p2) - 4719 * (q + q2) + 7111 * (r + r2)) >> 15) + 128;
}
// The low byte: chroma outside 0 to 255 wraps.
inline Byte low(int value)
{
    return static_cast<Byte>(value & 0xff);
}

std::size_t pixels(int width, int height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// A: Y41P to UYVY; the chroma of pixels 0-3 and of pixels 4-7 each serve four pixels.
void y41pToUyvy(Byte const* const* from, Byte* const* to, int width, int height)
{
    Byte const* s = from[0];
    Byte* d = to[0];
    for (std::size_t group = 0; group < pixels(width, height) / 8; ++group, s += 12, d += 16) {
        Byte const out[16] = {s[0], s[1], s[2], s[3], s[0], s[5], s[2], s[7],
                              s[4], s[8], s[6], s[9], s[4], s[10], s[6], s[11]};
        std::memcpy(d, out, 16);
    }
}

// B: YUY2 to UYVY.
void yuy2ToUyvy(Byte const* const* from, Byte* const* to, int width, int height)
{
    Byte const* s = from[0];
    Byte* d = to[0];
    for (std::size_t group = 0; group < pixels(width, height) / 2; ++group, s += 4, d += 4) {
        d[0] = s[1];
        d[1] = s[0];
        d[2] = s[3];
        d[3] = s[2];
    }
}

// Byte positions of Y0, Y1, U and V in a packed 4:2:2 group.
struct PackedOrder {
    int y0, y1, u, v;
};
constexpr PackedOrder kYuy2{0, 2, 1, 3};
constexpr PackedOrder kUyvy{1, 3, 0, 2};

// C: packed 4:2:2 to YUV422P.
template <PackedOrder const& O> void packedTo422p(Byte const* const* from, Byte* const* to, int width, int height)
{
    Byte const* s = from[0];
    for (std::size_t i = 0; i < pixels(width, height) / 2; ++i, s += 4) {
        to[0][2 * i] = s[O.y0];
        to[0][2 * i + 1] = s[O.y1];
        to[1][i] = s[O.u];
        to[2][i] = s[O.v];
    }
}

// D: packed 4:2:2 to YUV420P; the lower row of each pair gives only its luma.
template <PackedOrder const& O> void packedTo420p(Byte const* const* from, Byte* const* to, int width, int height)
{
    std::size_t const w = static_cast<std::size_t>(width);
    for (int row = 0; row + 1 < height; row += 2) {
        Byte const* upper = from[0] + static_cast<std::size_t>(row) * 2 * w;
        Byte const* lower = upper + 2 * w;
        Byte* yUpper = to[0] + static_cast<std::size_t>(row) * w;
        Byte* yLower = yUpper + w;
        Byte* u = to[1] + static_cast<std::size_t>(row / 2) * (w / 2);
        Byte* v = to[2] + static_cast<std::size_t>(row / 2) * (w / 2);
        for (std::size_t i = 0; i < w / 2; ++i) {
            yUpper[2 * i] = upper[4 * i + O.y0];
            yUpper[2 * i + 1] = upper[4 * i + O.y1];
            u[i] = upper[4 * i + O.u];
            v[i] = upper[4 * i + O.v];
            yLower[2 * i] = lower[4 * i + O.y0];
            yLower[2 * i + 1] = lower[4 * i + O.y1];
        }
    }
}

// E: packed 4:2:2 to GRAY8.
template <PackedOrder const& O> void packedToGray(Byte const* const* from, Byte* const* to, int width, int height)
{
    Byte const* s = from[0] + O.y0;
    for (std::size_t i = 0; i < pixels(width, height); ++i)
        to[0][i] = s[2 * i];
}

// F: planar 4:2:2 or 4:2:0 to UYVY; a 4:2:0 chroma row serves two target rows.
template <bool Subsampled> void planarToUyvy(Byte const* const* from, Byte* const* to, int width, int height)
{
    std::size_t const half = static_cast<std::size_t>(width) / 2;
    for (int row = 0; row < height; ++row) {
        std::size_t const chromaRow = Subsampled ? static_cast<std::size_t>(row / 2) : static_cast<std::size_t>(row);
        Byte const* y = from[0] + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        Byte const* u = from[1] + chromaRow * half;
        Byte const* v = from[2] + chromaRow * half;
        Byte* d = to[0] + static_cast<std::size_t>(row) * 2 * static_cast<std::size_t>(width);
        for (std::size_t i = 0; i < half; ++i, d += 4) {
            d[0] = u[i];
            d[1] = y[2 * i];
            d[2] = v[i];
            d[3] = y[2 * i + 1];
        }
    }
}

// G: planar to GRAY8.
void planarToGray(Byte const* const* from, Byte* const* to, int width, int height)
{
    std::memcpy(to[0], from[0], pixels(width, height));
}

// H: YUV422P to YUV420P, chroma rows averaged (truncated) in pairs.
void yuv422pTo420p(Byte const* const* from, Byte* const* to, int width, int height)
{
    std::memcpy(to[0], from[0], pixels(width, height));
    std::size_t const half = static_cast<std::size_t>(width) / 2;
    for (int plane = 1; plane <= 2; ++plane)
        for (int k = 0; k < height / 2; ++k) {
            Byte const* upper = from[plane] + static_cast<std::size_t>(2 * k) * half;
            Byte const* lower = upper + half;
            Byte* d = to[plane] + static_cast<std::size_t>(k) * half;
            for (std::size_t i = 0; i < half; ++i)
                d[i] = static_cast<Byte>((upper[i] + lower[i]) >> 1);
        }
}

// H: YUV420P to YUV422P, each chroma row doubled.
void yuv420pTo422p(Byte const* const* from, Byte* const* to, int width, int height)
{
    std::memcpy(to[0], from[0], pixels(width, height));
    std::size_t const half = static_cast<std::size_t>(width) / 2;
    for (int plane = 1; plane <= 2; ++plane)
        for (int k = 0; k < height / 2; ++k) {
            Byte const* row = from[plane] + static_cast<std::size_t>(k) * half;
            std::memcpy(to[plane] + static_cast<std::size_t>(2 * k) * half, row, half);
            std::memcpy(to[plane] + static_cast<std::size_t>(2 * k + 1) * half, row, half);
        }
}

// J: reordering between the 24- and 32-bit RGB and BGR layouts; a 32-bit target gets 0 as its
// fourth byte.
template <int FromBytes, int ToBytes, bool Reverse>
void reorder(Byte const* const* from, Byte* const* to, int width, int height)
{
    Byte const* s = from[0];
    Byte* d = to[0];
    for (std::size_t i = 0; i < pixels(width, height); ++i, s += FromBytes, d += ToBytes) {
        d[0] = Reverse ? s[2] : s[0];
        d[1] = s[1];
        d[2] = Reverse ? s[0] : s[2];
        if constexpr (ToBytes == 4)
            d[3] = 0;
    }
}

// K: RGB24 to GRAY8.
void rgb24ToGray(Byte const* const* from, Byte* const* to, int width, int height)
{
    Byte const* s = from[0];
    for (std::size_t i = 0; i < pixels(width, height); ++i, s += 3)
        to[0][i] = static_cast<Byte>((39 * s[0] + 75 * s[1] + 14 * s[2]) >> 7);
}

// L: RGB24 to UYVY; the weights act on the bytes in the order 2, 1, 0.
void rgb24ToUyvy(Byte const* const* from, Byte* const* to, int width, int height)
{
    Byte const* s = from[0];
    Byte* d = to[0];
    for (std::size_t pair = 0; pair < pixels(width, height) / 2; ++pair, s += 6, d += 4) {
        Byte const* a = s;
        Byte const* c = s + 3;
        d[0] = low(chromaU(a[2], a[1], a[0], c[2], c[1], c[0]));
        d[1] = static_cast<Byte>(fullLuma(a[2], a[1], a[0]));
        d[2] = low(chromaV(a[2], a[1], a[0], c[2], c[1], c[0]));
        d[3] = static_cast<Byte>(fullLuma(c[2], c[1], c[0]));
    }
}

// M: RGB24 (bytes taken 2, 1, 0) or BGR24 (bytes taken 0, 1, 2) to YUV422P.
template <bool FromRGB> void rgbTo422p(Byte const* const* from, Byte* const* to, int width, int height)
{
    int const first = FromRGB ? 2 : 0;
    int const last = FromRGB ? 0 : 2;
    Byte const* s = from[0];
    for (std::size_t i = 0; i < pixels(width, height) / 2; ++i, s += 6) {
        Byte const* a = s;
        Byte const* c = s + 3;
        to[0][2 * i] = static_cast<Byte>(fullLuma(a[first], a[1], a[last]));
        to[0][2 * i + 1] = static_cast<Byte>(fullLuma(c[first], c[1], c[last]));
        to[1][i] = low(chromaU(a[first], a[1], a[last], c[first], c[1], c[last]));
        to[2][i] = low(chromaV(a[first], a[1], a[last], c[first], c[1], c[last]));
    }
}

// N: RGB24 or BGR24 to YUV420P. Every pixel gives its luma (studio range from RGB24, full range from
// BGR24); each 2 x 2 block takes its chroma from the pair in its upper row, bytes in the order 2, 1,
// 0 from both sources. From RGB24 U is limited to 16..240.
template <bool FromRGB> void rgbTo420p(Byte const* const* from, Byte* const* to, int width, int height)
{
    std::size_t const w = static_cast<std::size_t>(width);
    for (int row = 0; row + 1 < height; row += 2) {
        Byte const* upper = from[0] + static_cast<std::size_t>(row) * 3 * w;
        Byte* yRow = to[0] + static_cast<std::size_t>(row) * w;
        for (std::size_t i = 0; i < 2 * w; ++i) {
            Byte const* b = upper + 3 * i;
            yRow[i] = static_cast<Byte>(FromRGB ? studioLuma(b[0], b[1], b[2]) : fullLuma(b[0], b[1], b[2]));
        }
        Byte* u = to[1] + static_cast<std::size_t>(row / 2) * (w / 2);
        Byte* v = to[2] + static_cast<std::size_t>(row / 2) * (w / 2);
        for (std::size_t i = 0; i < w / 2; ++i) {
            Byte const* a = upper + 6 * i;
            Byte const* c = a + 3;
            int const chroma = chromaU(a[2], a[1], a[0], c[2], c[1], c[0]);
            u[i] = FromRGB ? static_cast<Byte>(chroma <= 15 ? 16 : chroma > 240 ? 240 : chroma) : low(chroma);
            v[i] = low(chromaV(a[2], a[1], a[0], c[2], c[1], c[0]));
        }
    }
}

// The YUV to RGB converters of the tools, over the first planes for packed sources.
template <void (*F)(Byte const*, Byte*, int, int)> void packedYuv(Byte const* const* from, Byte* const* to, int w, int h)
{
    F(from[0], to[0], w, h);
}

using Table = std::array<Converter, 144>;

constexpr void put(Table& table, PixelFormat from, PixelFormat to, Converter converter)
{
    table[static_cast<std::size_t>(from) * 12 + static_cast<std::size_t>(to)] = converter;
}

Table makeTable()
{
    Table t{};
    put(t, YUY2, GRAY8, packedToGray<kYuy2>);
    put(t, YUY2, UYVY, yuy2ToUyvy);
    put(t, YUY2, RGB24, packedYuv<YUYV2RGB24>);
    put(t, YUY2, RGB32, packedYuv<YUYV2RGB32>);
    put(t, YUY2, BGR24, packedYuv<YUYV2BGR24>);
    put(t, YUY2, BGR32, packedYuv<YUYV2BGR32>);
    put(t, YUY2, YUV422P, packedTo422p<kYuy2>);
    put(t, YUY2, YUV420P, packedTo420p<kYuy2>);

    put(t, UYVY, GRAY8, packedToGray<kUyvy>);
    put(t, UYVY, RGB24, packedYuv<UYVY2RGB24>);
    put(t, UYVY, RGB32, packedYuv<UYVY2RGB32>);
    put(t, UYVY, BGR24, packedYuv<UYVY2BGR24>);
    put(t, UYVY, BGR32, packedYuv<UYVY2BGR32>);
    put(t, UYVY, YUV422P, packedTo422p<kUyvy>);
    put(t, UYVY, YUV420P, packedTo420p<kUyvy>);

    put(t, RGB24, GRAY8, rgb24ToGray);
    put(t, RGB24, UYVY, rgb24ToUyvy);
    put(t, RGB24, RGB32, reorder<3, 4, false>);
    put(t, RGB24, BGR24, reorder<3, 3, true>);
    put(t, RGB24, BGR32, reorder<3, 4, true>);
    put(t, RGB24, YUV422P, rgbTo422p<true>);
    put(t, RGB24, YUV420P, rgbTo420p<true>);

    put(t, RGB32, RGB24, reorder<4, 3, false>);
    put(t, RGB32, BGR24, reorder<4, 3, true>);
    put(t, RGB32, BGR32, reorder<4, 4, true>);

    put(t, Y41P, UYVY, y41pToUyvy);

    put(t, BGR24, RGB24, reorder<3, 3, true>);
    put(t, BGR24, RGB32, reorder<3, 4, true>);
    put(t, BGR24, BGR32, reorder<3, 4, false>);
    put(t, BGR24, YUV422P, rgbTo422p<false>);
    put(t, BGR24, YUV420P, rgbTo420p<false>);

    put(t, BGR32, RGB24, reorder<4, 3, true>);
    put(t, BGR32, RGB32, reorder<4, 4, true>);
    put(t, BGR32, BGR24, reorder<4, 3, false>);

    put(t, YUV422P, GRAY8, planarToGray);
    put(t, YUV422P, UYVY, planarToUyvy<false>);
    put(t, YUV422P, RGB24, Y422P2RGB24);
    put(t, YUV422P, RGB32, Y422P2RGB32);
    put(t, YUV422P, BGR24, Y422P2BGR24);
    put(t, YUV422P, BGR32, Y422P2BGR32);
    put(t, YUV422P, YUV420P, yuv422pTo420p);

    put(t, YUV420P, GRAY8, planarToGray);
    put(t, YUV420P, UYVY, planarToUyvy<true>);
    put(t, YUV420P, RGB24, Y420P2RGB24);
    put(t, YUV420P, RGB32, Y420P2RGB32);
    put(t, YUV420P, BGR24, Y420P2BGR24);
    put(t, YUV420P, BGR32, Y420P2BGR32);
    put(t, YUV420P, YUV422P, yuv420pTo422p);
    return t;
}

Table const s_table = makeTable();

} // namespace

bool convert(unsigned char const* const* from, PixelFormat fromFormat, unsigned char* const* to, PixelFormat toFormat,
             int width, int height)
{
    if (fromFormat < 0 || fromFormat > 11 || toFormat < 0 || toFormat > 11)
        return false;
    Converter const converter = s_table[static_cast<std::size_t>(fromFormat) * 12 + static_cast<std::size_t>(toFormat)];
    if (converter == nullptr)
        return false;
    converter(from, to, width, height);
    return true;
}

} // namespace dvr
