// Area averaging of one plane against the exact mean of each target pixel's source area.
#include "image/area_scaler.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A plane of width x height visible bytes in rows linesize apart, the padding filled with 0xEE so
// that a read of it shows in the results.
struct Plane {
    // The stride must be at least the width. The last row carries its padding too, so padding can
    // be checked in every row.
    Plane(unsigned w, unsigned h, int stride)
        : width(w), height(h), linesize(stride), bytes(std::size_t(stride) * h, 0xEE)
    {
    }
    // An x from width up to linesize - 1 reaches the row's padding, which the tests use to check
    // that it is left alone.
    std::uint8_t& at(unsigned x, unsigned y) { return bytes[std::size_t(y) * linesize + x]; }
    std::uint8_t at(unsigned x, unsigned y) const { return bytes[std::size_t(y) * linesize + x]; }
    unsigned width;
    unsigned height;
    int linesize;
    std::vector<std::uint8_t> bytes;
};

// The exact mean of the source area target pixel (x, y) covers.
double exactMean(Plane const& source, unsigned targetWidth, unsigned targetHeight, unsigned x, unsigned y)
{
    // Source columns per target pixel, usually not whole: 800 to 320 gives 2.5.
    double const sx = double(source.width) / targetWidth;
    double const sy = double(source.height) / targetHeight;
    double sum = 0;
    // Starts at the row holding the area's upper edge. The bound on source.height stops a rounding
    // error in (y + 1) * sy from reading past the last row.
    for (unsigned row = unsigned(y * sy); row < source.height && row < (y + 1) * sy; ++row) {
        // The part of this row inside the area. With sy = 2.5, target row 1 covers 2.5 to 5: row 2
        // weighs 0.5, rows 3 and 4 weigh 1 each.
        double const rowWeight = std::min<double>(row + 1, (y + 1) * sy) - std::max<double>(row, y * sy);
        for (unsigned column = unsigned(x * sx); column < source.width && column < (x + 1) * sx; ++column) {
            double const weight = std::min<double>(column + 1, (x + 1) * sx) - std::max<double>(column, x * sx);
            sum += rowWeight * weight * source.at(column, row);
        }
    }
    // The weights add up to the area sx * sy, so dividing by it gives the mean.
    return sum / (sx * sy);
}

} // namespace

SUITE(AreaScaler)
{
    TEST(EachTargetPixelIsTheMeanOfItsAreaWithinOne)
    {
        struct Case {
            char const* name;
            unsigned sourceWidth, sourceHeight;
            int linesize;
            unsigned targetWidth, targetHeight;
        } const cases[] = {
            {"the live tile's luma, 2.5 times", 800, 600, 800, 320, 240},
            {"the live tile's chroma", 400, 300, 416, 160, 120},
            {"odd sizes, padded rows", 803, 601, 832, 321, 241},
            {"the same size", 37, 19, 40, 37, 19},
            {"exactly four times", 64, 32, 64, 16, 8},
            {"just under four times, few pixels", 15, 7, 16, 4, 2},
            {"to one pixel", 4, 3, 4, 1, 1},
            {"one column", 9, 40, 9, 3, 11},
            {"rows only", 10, 33, 10, 10, 9},
            {"more rows than a band, fewer than two", 90, 70, 96, 30, 20},
        };
        for (Case const& c : cases) {
            Plane source(c.sourceWidth, c.sourceHeight, c.linesize);
            // The x * y term keeps the pattern from being a plain sum of a row part and a column
            // part, and the factor 37 spreads neighbouring values apart. Pixel (1, 1) gets 21 * 37
            // % 256 = 9.
            for (unsigned y = 0; y < c.sourceHeight; ++y)
                for (unsigned x = 0; x < c.sourceWidth; ++x)
                    source.at(x, y) = std::uint8_t((x * 7 + y * 13 + (x * y) % 29) * 37 % 256);
            // Target rows with padding that must stay untouched; the 128-bit form's bytes are the
            // AVX2 form's (where the processor has it).
            Plane target(c.targetWidth, c.targetHeight, int(c.targetWidth + 5));
            // Copied while still filled with 0xEE, so the later comparison of the two targets
            // covers their padding as well.
            Plane narrow = target;
            dvrAreaScaler scaler;
            dvrAreaScaler narrowScaler(false);
            // REQUIRE ends the test on failure, as a scaler without a geometry would leave the
            // target unwritten and the checks below would only report noise.
            REQUIRE CHECK_CASE(c.name, scaler.set(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight));
            REQUIRE CHECK_CASE(c.name, narrowScaler.set(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight));
            scaler.scale(source.bytes.data(), source.linesize, target.bytes.data(), target.linesize);
            narrowScaler.scale(source.bytes.data(), source.linesize, narrow.bytes.data(), narrow.linesize);
            CHECK_CASE(c.name, target.bytes == narrow.bytes);
            // The largest miss is gathered over all pixels, so each case makes one check whose
            // message tells how far off it was.
            double worst = 0;
            bool paddingKept = true;
            for (unsigned y = 0; y < c.targetHeight; ++y) {
                for (unsigned x = 0; x < c.targetWidth; ++x)
                    worst = std::max(
                        worst, std::fabs(target.at(x, y) - exactMean(source, c.targetWidth, c.targetHeight, x, y)));
                for (unsigned x = c.targetWidth; x < unsigned(target.linesize); ++x)
                    paddingKept = paddingKept && target.at(x, y) == 0xEE;
            }
            // Rounding to a whole byte alone can cost 0.5; the rest of the allowance is for
            // fixed-point weights.
            CHECK_CASE(c.name + std::string(": worst difference ") + std::to_string(worst), worst <= 1.0);
            CHECK_CASE(c.name, paddingKept);
        }
    }

    TEST(AUniformPlaneKeepsItsValueAndAnotherGeometryTakesNewTables)
    {
        // One scaler serves all the rounds, so set has to replace its tables each time the
        // geometry alternates; leftovers of the previous one would show in the results.
        dvrAreaScaler scaler;
        // Both ends of the range are here, and 1 would drop to 0 if the weights of an area added
        // up to slightly too little.
        for (std::uint8_t const value : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(128), std::uint8_t(255)}) {
            for (auto const [sw, sh, tw, th] : {std::array<unsigned, 4>{800, 600, 320, 240}, {333, 97, 100, 31}}) {
                Plane source(sw, sh, int(sw));
                std::fill(source.bytes.begin(), source.bytes.end(), value);
                Plane target(tw, th, int(tw));
                REQUIRE CHECK(scaler.set(sw, sh, tw, th));
                scaler.scale(source.bytes.data(), source.linesize, target.bytes.data(), target.linesize);
                // No tolerance here: every target pixel must equal the value. The rows have no
                // padding, so the count covers visible pixels only.
                CHECK_EQUAL(std::size_t(tw) * th,
                            std::size_t(std::count(target.bytes.begin(), target.bytes.end(), value)));
            }
        }
    }

    TEST(RangeStretchesMapStudioLevelsOntoTheFullRange)
    {
        // Every byte against the exact map, clamped, and the same bytes from the plane pass (mapped
        // in place).
        struct Case {
            char const* name;
            dvr::RangeStretch levels;
            // The lambdas below capture nothing, which lets them convert to this plain function
            // pointer.
            double (*exact)(double);
        } const cases[] = {
            {"none", dvr::RangeStretch::none(), [](double v) { return v; }},
            {"studio luma", dvr::RangeStretch::studioLuma(), [](double v) { return (v - 16) * 255 / 219; }},
            {"studio chroma", dvr::RangeStretch::studioChroma(), [](double v) { return (v - 128) * 255 / 224 + 128; }},
        };
        for (Case const& c : cases) {
            double worst = 0;
            for (unsigned value = 0; value < 256; ++value) {
                // The exact map leaves the byte range at the ends, for example (0 - 16) * 255 /
                // 219 = -18.6 for luma, so it is clamped as apply clamps.
                double const exact = std::clamp(c.exact(value), 0.0, 255.0);
                worst = std::max(worst, std::fabs(c.levels.applyToByte(std::uint8_t(value)) - exact));
            }
            // 259 visible bytes: sixteen vectors and a tail of three.
            Plane plane(259, 2, 263);
            // The padding is filled as well. As 7 is odd, any 256 bytes in a row take every value
            // once, so the 259 visible bytes of each row test the whole range.
            for (std::size_t i = 0; i < plane.bytes.size(); ++i)
                plane.bytes[i] = std::uint8_t(i * 7);
            // Only the identity map sends 1 to 1, so it must be exact, while the two studio maps
            // may be off by 1.
            CHECK_CASE(c.name + std::string(": worst difference ") + std::to_string(worst),
                       worst <= (c.exact(1) == 1 ? 0.0 : 1.0));
            // The plane is mapped in place, so the expected bytes have to come from a copy made
            // before.
            Plane const original = plane;
            c.levels.applyToPlane(plane.bytes.data(), plane.linesize, plane.bytes.data(), plane.linesize, 259, 2);
            // Bytes past the visible ones of each row stay as they were.
            bool same = true;
            for (unsigned y = 0; y < 2; ++y)
                for (unsigned x = 0; x < unsigned(plane.linesize); ++x)
                    same = same &&
                           plane.at(x, y) == (x < 259 ? c.levels.applyToByte(original.at(x, y)) : original.at(x, y));
            CHECK_CASE(c.name, same);
        }
        dvr::RangeStretch const luma = dvr::RangeStretch::studioLuma();
        dvr::RangeStretch const chroma = dvr::RangeStretch::studioChroma();
        // Exact, not within one. For 16, v is 2112, the luma offset itself, so the product is 0
        // and 16 >> 5 gives 0.
        CHECK_EQUAL(0, int(luma.applyToByte(16)));
        // v is 30144, the product (30144 - 2112) * 19077 >> 16 = 8159, and (8159 + 16) >> 5 = 255
        // without clamping.
        CHECK_EQUAL(255, int(luma.applyToByte(235)));
        CHECK_EQUAL(128, int(chroma.applyToByte(128)));
        // The product is 4079, and (4079 + 4112) >> 5 = 8191 >> 5 = 255, one step short of 256.
        CHECK_EQUAL(255, int(chroma.applyToByte(240)));
    }

    TEST(AStretchedScaleIsTheStretchOfTheMeansWithinOne)
    {
        // Both forms, a band and a half of rows and a tail of columns: a lane mapped with another
        // lane's or plane's values, or a result left unmapped, shows here.
        struct Case {
            char const* name;
            dvr::RangeStretch levels;
        } const cases[] = {
            {"studio luma", dvr::RangeStretch::studioLuma()},
            {"studio chroma", dvr::RangeStretch::studioChroma()},
        };
        // Going from 203 x 61 to 83 x 25 shrinks by about 2.45 each way, so areas begin inside
        // source pixels; 83 is five groups of sixteen and three more columns.
        Plane source(203, 61, 208);
        for (unsigned y = 0; y < source.height; ++y)
            for (unsigned x = 0; x < source.width; ++x)
                source.at(x, y) = std::uint8_t((x * 5 + y * 11) % 256);
        for (bool const wide : {true, false})
            for (Case const& c : cases) {
                std::string const name = c.name + std::string(wide ? ", wide" : ", narrow");
                dvrAreaScaler scaler(wide);
                REQUIRE CHECK_CASE(name, scaler.set(source.width, source.height, 83, 25));
                Plane plain(83, 25, 83);
                Plane stretched(83, 25, 83);
                // The same scaler and tables make both planes, so they differ only by the stretch.
                scaler.scale(source.bytes.data(), source.linesize, plain.bytes.data(), plain.linesize);
                scaler.scale(source.bytes.data(), source.linesize, stretched.bytes.data(), stretched.linesize,
                             c.levels);
                int worst = 0;
                // The reference stretches a mean already rounded to a byte, and the stretch widens
                // that rounding by 255 / 219 or 255 / 224, so a difference of 1 is accepted.
                for (unsigned y = 0; y < 25; ++y)
                    for (unsigned x = 0; x < 83; ++x)
                        worst = std::max(worst,
                                         std::abs(int(stretched.at(x, y)) - int(c.levels.applyToByte(plain.at(x, y)))));
                CHECK_CASE(name + ": worst difference " + std::to_string(worst), worst <= 1);
                // A uniform plane stays uniform, black and white at the ends of the full range.
                for (std::uint8_t const value : {std::uint8_t(0), std::uint8_t(16), std::uint8_t(100),
                                                 std::uint8_t(235), std::uint8_t(240), std::uint8_t(255)}) {
                    Plane flat(source.width, source.height, source.linesize);
                    std::fill(flat.bytes.begin(), flat.bytes.end(), value);
                    // The target is reused: its rows have no padding, so each pass overwrites all
                    // of it.
                    scaler.scale(flat.bytes.data(), flat.linesize, stretched.bytes.data(), stretched.linesize,
                                 c.levels);
                    std::uint8_t const first = stretched.bytes[0];
                    std::string const what = name + ", uniform " + std::to_string(value) + ": " + std::to_string(first);
                    CHECK_CASE(what, std::all_of(stretched.bytes.begin(), stretched.bytes.end(),
                                                 [first](std::uint8_t byte) { return byte == first; }));
                    // Checking the first byte is enough once all bytes are known to equal it.
                    CHECK_CASE(what, std::abs(int(first) - int(c.levels.applyToByte(value))) <= 1);
                    // The offset tells the luma case from the chroma one. Luma must reach the ends
                    // exactly, so 0 and 16 give 0, and 235, 240 and 255 give 255.
                    if (c.levels.offset == dvr::RangeStretch::studioLuma().offset && (value <= 16 || value >= 235))
                        CHECK_CASE_EQUAL(what, value <= 16 ? 0 : 255, int(first));
                }
            }
    }

    TEST(EnlargingNoSizeAndMoreThanFourTimesAreRefused)
    {
        struct Case {
            char const* name;
            unsigned sourceWidth, sourceHeight, targetWidth, targetHeight;
        } const cases[] = {
            {"wider target", 100, 100, 101, 50},
            {"taller target", 100, 100, 50, 101},
            {"no target width", 100, 100, 0, 50},
            {"no target height", 100, 100, 50, 0},
            {"empty source", 0, 0, 0, 0},
            {"more than four times across", 401, 100, 100, 100},
            {"more than four times down", 100, 401, 100, 100},
        };
        for (Case const& c : cases) {
            dvrAreaScaler scaler;
            // A valid geometry comes first, so the checks show that a refusal also clears what an
            // earlier set left behind.
            REQUIRE CHECK(scaler.set(8, 8, 4, 4));
            // 401 to 100 is 4.01 times, just past the limit, while the first test has exactly four
            // times accepted.
            CHECK_CASE(c.name, !scaler.set(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight));
            CHECK_CASE(c.name, !scaler.isSet());
            // A refused geometry leaves nothing to scale with: the target is not touched.
            std::uint8_t source[64] = {};
            // Only the first byte is 0xEE. Scaling the all-zero source would turn it into 0, and
            // both arrays fit the earlier 8 x 8 to 4 x 4 geometry, should its tables still be in
            // use.
            std::uint8_t target[16] = {0xEE};
            scaler.scale(source, 8, target, 4);
            CHECK_CASE_EQUAL(c.name, 0xEE, int(target[0]));
        }
    }
}
