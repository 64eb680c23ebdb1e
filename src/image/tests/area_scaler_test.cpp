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
    Plane(unsigned w, unsigned h, int stride)
        : width(w), height(h), linesize(stride), bytes(std::size_t(stride) * h, 0xEE)
    {
    }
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
    double const sx = double(source.width) / targetWidth;
    double const sy = double(source.height) / targetHeight;
    double sum = 0;
    for (unsigned row = unsigned(y * sy); row < source.height && row < (y + 1) * sy; ++row) {
        double const rowWeight = std::min<double>(row + 1, (y + 1) * sy) - std::max<double>(row, y * sy);
        for (unsigned column = unsigned(x * sx); column < source.width && column < (x + 1) * sx; ++column) {
            double const weight = std::min<double>(column + 1, (x + 1) * sx) - std::max<double>(column, x * sx);
            sum += rowWeight * weight * source.at(column, row);
        }
    }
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
            for (unsigned y = 0; y < c.sourceHeight; ++y)
                for (unsigned x = 0; x < c.sourceWidth; ++x)
                    source.at(x, y) = std::uint8_t((x * 7 + y * 13 + (x * y) % 29) * 37 % 256);
            // Target rows with padding that must stay untouched; the 128-bit form's bytes are the
            // AVX2 form's (where the processor has it).
            Plane target(c.targetWidth, c.targetHeight, int(c.targetWidth + 5));
            Plane narrow = target;
            dvrAreaScaler scaler;
            dvrAreaScaler narrowScaler(false);
            REQUIRE CHECK_CASE(c.name, scaler.set(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight));
            REQUIRE CHECK_CASE(c.name, narrowScaler.set(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight));
            scaler.scale(source.bytes.data(), source.linesize, target.bytes.data(), target.linesize);
            narrowScaler.scale(source.bytes.data(), source.linesize, narrow.bytes.data(), narrow.linesize);
            CHECK_CASE(c.name, target.bytes == narrow.bytes);
            double worst = 0;
            bool paddingKept = true;
            for (unsigned y = 0; y < c.targetHeight; ++y) {
                for (unsigned x = 0; x < c.targetWidth; ++x)
                    worst = std::max(
                        worst, std::fabs(target.at(x, y) - exactMean(source, c.targetWidth, c.targetHeight, x, y)));
                for (unsigned x = c.targetWidth; x < unsigned(target.linesize); ++x)
                    paddingKept = paddingKept && target.at(x, y) == 0xEE;
            }
            CHECK_CASE(c.name + std::string(": worst difference ") + std::to_string(worst), worst <= 1.0);
            CHECK_CASE(c.name, paddingKept);
        }
    }

    TEST(AUniformPlaneKeepsItsValueAndAnotherGeometryTakesNewTables)
    {
        dvrAreaScaler scaler;
        for (std::uint8_t const value : {std::uint8_t(0), std::uint8_t(1), std::uint8_t(128), std::uint8_t(255)}) {
            for (auto const [sw, sh, tw, th] : {std::array<unsigned, 4>{800, 600, 320, 240}, {333, 97, 100, 31}}) {
                Plane source(sw, sh, int(sw));
                std::fill(source.bytes.begin(), source.bytes.end(), value);
                Plane target(tw, th, int(tw));
                REQUIRE CHECK(scaler.set(sw, sh, tw, th));
                scaler.scale(source.bytes.data(), source.linesize, target.bytes.data(), target.linesize);
                CHECK_EQUAL(std::size_t(tw) * th,
                            std::size_t(std::count(target.bytes.begin(), target.bytes.end(), value)));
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
            REQUIRE CHECK(scaler.set(8, 8, 4, 4));
            CHECK_CASE(c.name, !scaler.set(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight));
            CHECK_CASE(c.name, !scaler.isSet());
            // A refused geometry leaves nothing to scale with: the target is not touched.
            std::uint8_t source[64] = {};
            std::uint8_t target[16] = {0xEE};
            scaler.scale(source, 8, target, 4);
            CHECK_CASE_EQUAL(c.name, 0xEE, int(target[0]));
        }
    }
}
