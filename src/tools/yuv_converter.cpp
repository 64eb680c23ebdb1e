// The BT.601 lookup tables and the 24 YUV to RGB converters built from a few templates.
#include "tools/yuv_converter.h"

#include <cstddef>
#include <cstdint>

namespace {

// Each entry is a BT.601 coefficient in units of 1/65536 times (sample - offset). The chroma
// multipliers 1.402, 0.714136, 0.344136 and 1.772 and the luma multiplier 1 are each scaled by the
// studio-to-full-range factor (255/224 for chroma, 255/219 for luma) and rounded.
std::int32_t luma[256];
std::int32_t redFromCr[256];
// Both green tables hold positive multiples of the chroma offset; putPixel subtracts their sum,
// whereas red and blue are added. A change of sign here has to be matched there.
std::int32_t greenFromCr[256];
std::int32_t greenFromCb[256];
std::int32_t blueFromCb[256];

// Clamping by lookup for the indexes -384 to 639. Any three samples give a shifted sum between -277
// and 534, so every byte value is covered, even outside the studio range.
constexpr int clampOffset = 384;
// Entry i stands for the value i - clampOffset, so entry 384 is 0, entry 639 is 255 and the
// entries on either side repeat those two limits.
std::uint8_t clampTable[1024];

// The colour part of a pixel in units of 1/65536, looked up once and reused for the pixels that
// share one U and one V sample.
struct Chroma {
    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
};

inline Chroma chromaOf(unsigned u, unsigned v)
{
    // A sample of 128 adds nothing, so u = v = 128 gives three zeros and the pixel comes out grey.
    return {redFromCr[v], greenFromCb[u] + greenFromCr[v], blueFromCb[u]};
}

// Writes one pixel and returns the place of the next. The shifts are arithmetic, so the results
// round toward minus infinity; no rounding term is added.
template <bool RedFirst, bool Alpha>
inline unsigned char* putPixel(unsigned char* out, unsigned y, Chroma const& c)
{
    // Pointing into the middle of the table makes negative sums usable as indexes: clamp[-1] reads
    // clampTable[383], which holds 0.
    std::uint8_t const* const clamp = clampTable + clampOffset;
    std::int32_t const l = luma[y];
    // The shift comes after the addition, so the fractions of both terms count. With neutral
    // chroma, y = 16 gives 0, and y = 235 gives 76309 * 219 = 16711671, which shifts down to 254.
    std::uint8_t const r = clamp[(l + c.red) >> 16];
    std::uint8_t const g = clamp[(l - c.green) >> 16];
    std::uint8_t const b = clamp[(l + c.blue) >> 16];
    out[0] = RedFirst ? r : b;
    out[1] = g;
    out[2] = RedFirst ? b : r;
    // Without Alpha, out[3] already belongs to the next pixel, or lies past the buffer after the
    // last one, so it must stay untouched.
    if constexpr (Alpha) {
        out[3] = 255;
        return out + 4;
    } else {
        return out + 3;
    }
}

template <bool Alpha>
constexpr std::ptrdiff_t bytesPerPixel = Alpha ? 4 : 3;

// Byte offsets of the samples within a packed pair of pixels.
struct Uyvy {
    static constexpr int y0 = 1, u = 0, y1 = 3, v = 2;
};
struct Yuyv {
    static constexpr int y0 = 0, u = 1, y1 = 2, v = 3;
};

// Converts one unbroken run of pairs and knows nothing of rows; the callers decide whether a run
// is a whole picture or a single row. A count of zero or less writes nothing.
template <class Layout, bool RedFirst, bool Alpha>
void convertPairs(unsigned char const* src, unsigned char* out, long long pairs)
{
    for (long long i = 0; i < pairs; ++i, src += 4) {
        Chroma const c = chromaOf(src[Layout::u], src[Layout::v]);
        out = putPixel<RedFirst, Alpha>(out, src[Layout::y0], c);
        out = putPixel<RedFirst, Alpha>(out, src[Layout::y1], c);
    }
}

template <class Layout, bool RedFirst, bool Alpha>
void packedTopDown(unsigned char const* src, unsigned char* dst, int width, int height)
{
    // Rows have no gaps, so the whole picture is one run: 640 x 480 is 153600 pairs. Widening
    // before the multiplication keeps the product from overflowing int.
    convertPairs<Layout, RedFirst, Alpha>(src, dst, static_cast<long long>(width) * height / 2);
}

template <class Layout, bool RedFirst, bool Alpha>
void packedBottomUp(unsigned char const* src, unsigned char* dst, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    std::ptrdiff_t const sourceRow = std::ptrdiff_t{2} * width;
    std::ptrdiff_t const outputRow = bytesPerPixel<Alpha> * width;
    // Each row is its own run because source and output move in opposite directions: with a height
    // of 480, k = 0 reads row 479 and writes the first output row. Pixels within a row keep their
    // left-to-right order.
    for (int k = 0; k < height; ++k)
        convertPairs<Layout, RedFirst, Alpha>(src + (height - 1 - k) * sourceRow, dst + k * outputRow, width / 2);
}

template <bool RedFirst, bool Alpha>
void planar422(unsigned char const* const* src, unsigned char* const* dst, int width, int height)
{
    long long const pairs = static_cast<long long>(width) * height / 2;
    unsigned char const* y = src[0];
    unsigned char const* u = src[1];
    unsigned char const* v = src[2];
    unsigned char* out = dst[0];
    // Y advances two samples per pair while U and V advance one, and i carries on across row ends
    // because the chroma planes have no gaps either.
    for (long long i = 0; i < pairs; ++i, y += 2) {
        Chroma const c = chromaOf(u[i], v[i]);
        out = putPixel<RedFirst, Alpha>(out, y[0], c);
        out = putPixel<RedFirst, Alpha>(out, y[1], c);
    }
}

template <bool RedFirst, bool Alpha>
void planar420(unsigned char const* const* src, unsigned char* const* dst, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    unsigned char const* u = src[1];
    unsigned char const* v = src[2];
    std::ptrdiff_t const outputRow = bytesPerPixel<Alpha> * width;
    // Testing row + 1 keeps y1 inside the Y plane, since each pass reads two full rows; the column
    // loop does the same for its pairs.
    for (int row = 0; row + 1 < height; row += 2) {
        unsigned char const* y0 = src[0] + std::ptrdiff_t{row} * width;
        unsigned char const* y1 = y0 + width;
        unsigned char* out0 = dst[0] + row * outputRow;
        unsigned char* out1 = out0 + outputRow;
        for (int column = 0; column + 1 < width; column += 2) {
            // The chroma pointers are not reset between passes: each pass uses up width / 2
            // samples, exactly one chroma row. In a 4 x 4 picture, rows 0 and 1 use samples 0 and
            // 1, rows 2 and 3 use samples 2 and 3.
            Chroma const c = chromaOf(*u++, *v++);
            out0 = putPixel<RedFirst, Alpha>(out0, y0[column], c);
            out0 = putPixel<RedFirst, Alpha>(out0, y0[column + 1], c);
            out1 = putPixel<RedFirst, Alpha>(out1, y1[column], c);
            out1 = putPixel<RedFirst, Alpha>(out1, y1[column + 1], c);
        }
    }
}

} // namespace

// The tables are plain globals filled without a lock, so this must have returned before another
// thread starts converting.
void InitConvtTbl()
{
    for (int v = 0; v < 256; ++v) {
        // 255 / 219 * 65536 rounds to 76309. The offset 16 is studio black, so darker samples give
        // negative entries that the clamp table later brings to 0.
        luma[v] = 76309 * (v - 16);
        redFromCr[v] = 104597 * (v - 128);
        greenFromCr[v] = 53279 * (v - 128);
        greenFromCb[v] = 25675 * (v - 128);
        blueFromCb[v] = 132201 * (v - 128);
    }
    for (int i = 0; i < 1024; ++i) {
        int const value = i - clampOffset;
        clampTable[i] = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
}

// clang-format off
void UYVY2RGB24(unsigned char const* s, unsigned char* d, int w, int h) { packedTopDown<Uyvy, true, false>(s, d, w, h); }
void UYVY2BGR24(unsigned char const* s, unsigned char* d, int w, int h) { packedTopDown<Uyvy, false, false>(s, d, w, h); }
void UYVY2RGB32(unsigned char const* s, unsigned char* d, int w, int h) { packedTopDown<Uyvy, true, true>(s, d, w, h); }
void UYVY2BGR32(unsigned char const* s, unsigned char* d, int w, int h) { packedTopDown<Uyvy, false, true>(s, d, w, h); }

// RedFirst is the opposite of what the name says in the bottom-up groups: false for RGB, true for
// BGR. Aligning it with the names would swap red and blue for callers.
void UYVY2RGB24AVI(unsigned char const* s, unsigned char* d, int w, int h) { packedBottomUp<Uyvy, false, false>(s, d, w, h); }
void UYVY2BGR24AVI(unsigned char const* s, unsigned char* d, int w, int h) { packedBottomUp<Uyvy, true, false>(s, d, w, h); }
void UYVY2RGB32AVI(unsigned char const* s, unsigned char* d, int w, int h) { packedBottomUp<Uyvy, false, true>(s, d, w, h); }
void UYVY2BGR32AVI(unsigned char const* s, unsigned char* d, int w, int h) { packedBottomUp<Uyvy, true, true>(s, d, w, h); }

void YUYV2RGB24(unsigned char const* s, unsigned char* d, int w, int h) { packedTopDown<Yuyv, true, false>(s, d, w, h); }
void YUYV2BGR24(unsigned char const* s, unsigned char* d, int w, int h) { packedTopDown<Yuyv, false, false>(s, d, w, h); }
void YUYV2RGB32(unsigned char const* s, unsigned char* d, int w, int h) { packedTopDown<Yuyv, true, true>(s, d, w, h); }
void YUYV2BGR32(unsigned char const* s, unsigned char* d, int w, int h) { packedTopDown<Yuyv, false, true>(s, d, w, h); }

void YUYV2RGB24AVI(unsigned char const* s, unsigned char* d, int w, int h) { packedBottomUp<Yuyv, false, false>(s, d, w, h); }
void YUYV2BGR24AVI(unsigned char const* s, unsigned char* d, int w, int h) { packedBottomUp<Yuyv, true, false>(s, d, w, h); }
void YUYV2RGB32AVI(unsigned char const* s, unsigned char* d, int w, int h) { packedBottomUp<Yuyv, false, true>(s, d, w, h); }
void YUYV2BGR32AVI(unsigned char const* s, unsigned char* d, int w, int h) { packedBottomUp<Yuyv, true, true>(s, d, w, h); }

// No layout argument is needed here, since Y, U and V each come through their own plane pointer.
void Y422P2RGB24(unsigned char const* const* s, unsigned char* const* d, int w, int h) { planar422<true, false>(s, d, w, h); }
void Y422P2BGR24(unsigned char const* const* s, unsigned char* const* d, int w, int h) { planar422<false, false>(s, d, w, h); }
void Y422P2RGB32(unsigned char const* const* s, unsigned char* const* d, int w, int h) { planar422<true, true>(s, d, w, h); }
void Y422P2BGR32(unsigned char const* const* s, unsigned char* const* d, int w, int h) { planar422<false, true>(s, d, w, h); }

void Y420P2RGB24(unsigned char const* const* s, unsigned char* const* d, int w, int h) { planar420<true, false>(s, d, w, h); }
void Y420P2BGR24(unsigned char const* const* s, unsigned char* const* d, int w, int h) { planar420<false, false>(s, d, w, h); }
void Y420P2RGB32(unsigned char const* const* s, unsigned char* const* d, int w, int h) { planar420<true, true>(s, d, w, h); }
void Y420P2BGR32(unsigned char const* const* s, unsigned char* const* d, int w, int h) { planar420<false, true>(s, d, w, h); }
// clang-format on
