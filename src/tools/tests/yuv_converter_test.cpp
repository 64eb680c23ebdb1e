// YUV to RGB converters: known pixel values, and every converter's layout on one small picture.
#include "tools/yuv_converter.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Rgb = std::array<int, 3>;

// Held as int so the tables can list 0 to 255 plainly; each value is narrowed to unsigned char
// only when a picture is built. The order is y, u, v, while Block lists its chroma first.
struct Sample {
    int y, u, v;
};

// Reads three bytes in memory order, without a bounds check: offset + 2 must lie inside `out`.
// Widening to int lets the values print as numbers rather than characters.
Rgb rgbAt(Bytes const& out, std::size_t offset)
{
    return {out[offset], out[offset + 1], out[offset + 2]};
}

// Checks compare these texts because std::array has no stream output, so a failure shows the whole
// triple, such as "(254, 0, 0)".
std::string describe(Rgb const& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

TEST(Yuv_KnownPixelValues)
{
    // Each test calls this before its first conversion, so none depends on another test having run
    // earlier.
    InitConvtTbl();
    struct Case {
        char const* name;
        Sample in;
        Rgb out;
    };
    // Inputs are y, u, v and results are red, green, blue. The neighbours 235 and 236 pin the
    // rounding at the top: the first must give 254, the second 255.
    Case const cases[] = {
        {"black", {16, 128, 128}, {0, 0, 0}},
        {"below black clamps", {0, 128, 128}, {0, 0, 0}},
        {"grey", {126, 128, 128}, {128, 128, 128}},
        {"studio white rounds down", {235, 128, 128}, {254, 254, 254}},
        {"white", {236, 128, 128}, {255, 255, 255}},
        {"above white clamps", {255, 128, 128}, {255, 255, 255}},
        {"red", {81, 90, 240}, {254, 0, 0}},
        {"green", {145, 54, 34}, {0, 255, 0}},
        {"blue", {41, 240, 110}, {0, 0, 255}},
        {"lowest samples", {0, 0, 0}, {0, 135, 0}},
        {"highest samples", {255, 255, 255}, {255, 125, 255}},
    };
    for (Case const& c : cases) {
        // One UYVY pair with the same luma in both places, so both output pixels must equal the
        // expected colour.
        unsigned char const pair[4] = {static_cast<unsigned char>(c.in.u), static_cast<unsigned char>(c.in.y),
                                       static_cast<unsigned char>(c.in.v), static_cast<unsigned char>(c.in.y)};
        // Two pixels of three bytes. The fill 0xEE (238) occurs in no expected result, so a byte
        // left unwritten fails the comparison.
        Bytes out(6, 0xEE);
        UYVY2RGB24(pair, out.data(), 2, 1);
        CHECK_CASE_EQUAL(c.name, describe(c.out), describe(rgbAt(out, 0)));
        CHECK_CASE_EQUAL(c.name, describe(c.out), describe(rgbAt(out, 3)));
    }
}

TEST(Yuv_BothPixelsOfAPairUseTheirOwnLuma)
{
    InitConvtTbl();
    // In UYVY order this is u = 0, v = 2 and the lumas 1 and 3. Green must therefore differ, 135
    // then 137; using one luma twice or swapping the two would fail.
    unsigned char const pair[4] = {0, 1, 2, 3};
    Bytes out(6);
    UYVY2RGB24(pair, out.data(), 2, 1);
    CHECK_EQUAL(describe({0, 135, 0}), describe(rgbAt(out, 0)));
    CHECK_EQUAL(describe({0, 137, 0}), describe(rgbAt(out, 3)));
}

// A 4 x 4 picture whose 2 x 2 blocks each share one chroma pair, so that the same picture can be
// given in every source form: a neutral block (grey, white, below-black, studio white), and
// blocks of red, green and blue.
constexpr int width = 4;
constexpr int height = 4;

// One chroma pair with the four lumas it covers and the colour expected for each of them.
struct Block {
    int u, v;
    int y[2][2]; // [row][column]
    Rgb rgb[2][2];
};

// Indexed [block row][block column]: neutral and red above, green and blue below. The differing
// blocks reveal swapped rows, columns or colour channels, and the neutral block's four lumas
// reveal mix-ups within a block.
Block const blocks[2][2] = {
    {{128, 128, {{126, 236}, {0, 235}}, {{{128, 128, 128}, {255, 255, 255}}, {{0, 0, 0}, {254, 254, 254}}}},
     {90, 240, {{81, 81}, {81, 81}}, {{{254, 0, 0}, {254, 0, 0}}, {{254, 0, 0}, {254, 0, 0}}}}},
    {{54, 34, {{145, 145}, {145, 145}}, {{{0, 255, 0}, {0, 255, 0}}, {{0, 255, 0}, {0, 255, 0}}}},
     {240, 110, {{41, 41}, {41, 41}}, {{{0, 0, 255}, {0, 0, 255}}, {{0, 0, 255}, {0, 0, 255}}}}},
};

// Integer division picks the block and the remainder picks the pixel in it: row 2, column 1 is in
// blocks[1][0], the green one, at [0][1].
Block const& blockAt(int row, int column)
{
    return blocks[row / 2][column / 2];
}

Sample sampleAt(int row, int column)
{
    Block const& b = blockAt(row, column);
    return {b.y[row % 2][column % 2], b.u, b.v};
}

// Rows follow each other without padding, two bytes per pixel, 32 bytes in all. The first pair is
// 128, 126, 128, 236 as UYVY and 126, 128, 236, 128 as YUYV.
Bytes packedPicture(bool uyvy)
{
    Bytes picture;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; column += 2) {
            // Chroma comes from the left pixel alone; nothing is lost, since columns 0 and 1, or 2
            // and 3, share a block.
            Sample const a = sampleAt(row, column);
            Sample const b = sampleAt(row, column + 1);
            Bytes const pair = uyvy ? Bytes{static_cast<unsigned char>(a.u), static_cast<unsigned char>(a.y),
                                            static_cast<unsigned char>(a.v), static_cast<unsigned char>(b.y)}
                                    : Bytes{static_cast<unsigned char>(a.y), static_cast<unsigned char>(a.u),
                                            static_cast<unsigned char>(b.y), static_cast<unsigned char>(a.v)};
            picture.insert(picture.end(), pair.begin(), pair.end());
        }
    }
    return picture;
}

// The Y, U and V planes; `verticalChroma` is 1 for 4:2:2 and 2 for 4:2:0.
std::array<Bytes, 3> planarPicture(int verticalChroma)
{
    std::array<Bytes, 3> planes;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            Sample const s = sampleAt(row, column);
            planes[0].push_back(static_cast<unsigned char>(s.y));
            // Chroma is kept for even columns only, and for 4:2:0 for even rows only: 16 luma
            // bytes go with 8 bytes per chroma plane in 4:2:2 and 4 in 4:2:0.
            if (column % 2 == 0 && row % verticalChroma == 0) {
                planes[1].push_back(static_cast<unsigned char>(s.u));
                planes[2].push_back(static_cast<unsigned char>(s.v));
            }
        }
    }
    return planes;
}

enum class Source { Uyvy, Yuyv, Planar422, Planar420 };

using Packed = void (*)(unsigned char const*, unsigned char*, int, int);
using Planar = void (*)(unsigned char const* const*, unsigned char* const*, int, int);

// Exactly one of `packed` and `planar` is set in each table entry, matching `source`; convert()
// chooses the call by testing `packed` for null.
struct Converter {
    char const* name;
    Source source;
    Packed packed;
    Planar planar;
    // This follows the bytes, not the name: the AVI entries are the reverse of theirs, so
    // UYVY2RGB24AVI is expected to write blue first.
    bool redFirst;  // byte order of the written pixels
    int pixelBytes; // 3 or 4
    // When set, the first output row holds the last picture row.
    bool bottomUp;
};

// clang-format off
Converter const converters[] = {
    {"UYVY2RGB24", Source::Uyvy, UYVY2RGB24, nullptr, true, 3, false},
    {"UYVY2BGR24", Source::Uyvy, UYVY2BGR24, nullptr, false, 3, false},
    {"UYVY2RGB32", Source::Uyvy, UYVY2RGB32, nullptr, true, 4, false},
    {"UYVY2BGR32", Source::Uyvy, UYVY2BGR32, nullptr, false, 4, false},
    {"UYVY2RGB24AVI", Source::Uyvy, UYVY2RGB24AVI, nullptr, false, 3, true},
    {"UYVY2BGR24AVI", Source::Uyvy, UYVY2BGR24AVI, nullptr, true, 3, true},
    {"UYVY2RGB32AVI", Source::Uyvy, UYVY2RGB32AVI, nullptr, false, 4, true},
    {"UYVY2BGR32AVI", Source::Uyvy, UYVY2BGR32AVI, nullptr, true, 4, true},
    {"YUYV2RGB24", Source::Yuyv, YUYV2RGB24, nullptr, true, 3, false},
    {"YUYV2BGR24", Source::Yuyv, YUYV2BGR24, nullptr, false, 3, false},
    {"YUYV2RGB32", Source::Yuyv, YUYV2RGB32, nullptr, true, 4, false},
    {"YUYV2BGR32", Source::Yuyv, YUYV2BGR32, nullptr, false, 4, false},
    {"YUYV2RGB24AVI", Source::Yuyv, YUYV2RGB24AVI, nullptr, false, 3, true},
    {"YUYV2BGR24AVI", Source::Yuyv, YUYV2BGR24AVI, nullptr, true, 3, true},
    {"YUYV2RGB32AVI", Source::Yuyv, YUYV2RGB32AVI, nullptr, false, 4, true},
    {"YUYV2BGR32AVI", Source::Yuyv, YUYV2BGR32AVI, nullptr, true, 4, true},
    {"Y422P2RGB24", Source::Planar422, nullptr, Y422P2RGB24, true, 3, false},
    {"Y422P2BGR24", Source::Planar422, nullptr, Y422P2BGR24, false, 3, false},
    {"Y422P2RGB32", Source::Planar422, nullptr, Y422P2RGB32, true, 4, false},
    {"Y422P2BGR32", Source::Planar422, nullptr, Y422P2BGR32, false, 4, false},
    {"Y420P2RGB24", Source::Planar420, nullptr, Y420P2RGB24, true, 3, false},
    {"Y420P2BGR24", Source::Planar420, nullptr, Y420P2BGR24, false, 3, false},
    {"Y420P2RGB32", Source::Planar420, nullptr, Y420P2RGB32, true, 4, false},
    {"Y420P2BGR32", Source::Planar420, nullptr, Y420P2BGR32, false, 4, false},
};
// clang-format on

// Runs a converter on the picture at the given size into an output with a guard behind it.
Bytes convert(Converter const& c, int w, int h, std::size_t outputSize)
{
    // The caller must make the output large enough for w * h pixels. The source is always the full
    // 4 x 4 picture, whatever w and h say.
    Bytes out(outputSize, 0xEE);
    if (c.packed != nullptr) {
        Bytes const picture = packedPicture(c.source == Source::Uyvy);
        c.packed(picture.data(), out.data(), w, h);
    } else {
        std::array<Bytes, 3> const planes = planarPicture(c.source == Source::Planar420 ? 2 : 1);
        // These pointers borrow from `planes`, which has to outlive the call.
        unsigned char const* const in[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        // Only the first output pointer has memory behind it; the RGB pixels are interleaved
        // there.
        unsigned char* const outPlanes[3] = {out.data(), nullptr, nullptr};
        c.planar(in, outPlanes, w, h);
    }
    return out;
}

TEST(Yuv_EveryConverterLaysOutThePicture)
{
    InitConvtTbl();
    for (Converter const& c : converters) {
        // 48 bytes for three-byte pixels and 64 for four-byte ones; the 8 extra bytes passed to
        // convert() are the guard.
        std::size_t const size = static_cast<std::size_t>(width * height * c.pixelBytes);
        Bytes const out = convert(c, width, height, size + 8);
        for (int k = 0; k < height; ++k) {
            // For a bottom-up converter, output row 0 is checked against picture row 3, and row 3
            // against picture row 0.
            int const sourceRow = c.bottomUp ? height - 1 - k : k;
            for (int column = 0; column < width; ++column) {
                std::string const where =
                    std::string(c.name) + " row " + std::to_string(k) + " column " + std::to_string(column);
                // Output rows are tightly packed: row 1, column 2 at three bytes per pixel starts
                // at (4 + 2) * 3 = 18.
                std::size_t const offset = static_cast<std::size_t>((k * width + column) * c.pixelBytes);
                Rgb const expected = blockAt(sourceRow, column).rgb[sourceRow % 2][column % 2];
                // Brought to red-first order before comparing, so one table of expected colours
                // serves both byte orders.
                Rgb written = rgbAt(out, offset);
                if (!c.redFirst)
                    std::swap(written[0], written[2]);
                CHECK_CASE_EQUAL(where, describe(expected), describe(written));
                // The fourth byte must be written as 255; a skipped one would still hold the fill
                // value 238.
                if (c.pixelBytes == 4)
                    CHECK_CASE_EQUAL(where, 255, static_cast<int>(out[offset + 3]));
            }
        }
        // Gathered into one flag, so an overrun reports once per converter instead of once per
        // byte.
        bool guardIntact = true;
        for (std::size_t i = size; i < out.size(); ++i)
            guardIntact = guardIntact && out[i] == 0xEE;
        CHECK_CASE(c.name, guardIntact);
    }
}

TEST(Yuv_PicturesTooSmallWriteNothing)
{
    InitConvtTbl();
    struct Size {
        char const* name;
        int w, h;
        bool planar420Only; // sizes that only the two-row converters refuse
    };
    // Every converter must leave the output alone for the first four sizes, negative height
    // included. A single row is refused only by the 4:2:0 converters, which take rows in twos.
    Size const sizes[] = {
        {"single pixel", 1, 1, false},
        {"no rows", 4, 0, false},
        {"no columns", 0, 4, false},
        {"negative height", 4, -2, false},
        {"one row", 4, 1, true},
    };
    for (Converter const& c : converters) {
        for (Size const& s : sizes) {
            // The other converters may write a single row, so the untouched check would not hold
            // for them.
            if (s.planar420Only && c.source != Source::Planar420)
                continue;
            // 16 bytes hold the largest row in the table, four pixels of four bytes, so a
            // converter that wrongly writes one row stays within the buffer and is noticed.
            Bytes const out = convert(c, s.w, s.h, 16);
            bool untouched = true;
            for (unsigned char b : out)
                untouched = untouched && b == 0xEE;
            CHECK_CASE(std::string(c.name) + " " + s.name, untouched);
        }
    }
}

} // namespace
