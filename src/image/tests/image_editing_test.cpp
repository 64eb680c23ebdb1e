#include "image/icon.h"
#include "image/image.h"

#include "picture_fixture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using image_test::fill;
using image_test::PictureFixture;
using image_test::solidRGB32;
using image_test::writable;

namespace {

std::string pixelAt(dvrImage const& picture, unsigned x, unsigned y)
{
    char text[16];
    std::uint8_t const* p = picture.getPlane(0) + y * static_cast<unsigned>(picture.getLinesize(0)) + x * 4;
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    return text;
}

// Counts the pixels of an RGB32 picture that hold the colour.
unsigned countColour(dvrImage const& picture, std::string const& colour)
{
    unsigned count = 0;
    for (unsigned y = 0; y < picture.getHeight(); ++y)
        for (unsigned x = 0; x < picture.getWidth(); ++x)
            count += pixelAt(picture, x, y) == colour ? 1 : 0;
    return count;
}

// A picture of smooth colour ramps in the format, the shift moving them.
dvrImage ramps(unsigned width, unsigned height, dvr::PixelFormat format, unsigned shift)
{
    dvrImage const picture(width, height, dvr::RGB32, std::nullopt, 1);
    fill(picture, [&](unsigned, unsigned row, unsigned i) {
        unsigned const column = i / 4;
        unsigned const values[4] = {column * 255 / width + shift, row * 255 / height, (column + row) * 127 / (width + height) + 64, 255};
        return static_cast<std::uint8_t>(values[i % 4] % 256);
    });
    return picture.convert(format);
}

// The grid as scaling each picture into its own tile and copying the tiles into a black RGB32 grid
// gives it, converted to the format.
dvrImage gridOfTiles(std::vector<dvrImage> const& images, unsigned width, unsigned height, unsigned cells,
                     dvr::PixelFormat format)
{
    dvrImage const grid(width, height, dvr::RGB32, std::nullopt, 1);
    fill(grid, [](unsigned, unsigned, unsigned) { return std::uint8_t{0}; });
    unsigned const cellWidth = width / cells;
    unsigned const cellHeight = height / cells;
    for (unsigned k = 0; k < images.size(); ++k) {
        dvrImage const tile = images[k].transform(cellWidth, cellHeight, true, dvr::RGB32, false, false, true);
        unsigned const left = k % cells * cellWidth + (cellWidth - tile.getWidth()) / 2;
        unsigned const top = k / cells * cellHeight + (cellHeight - tile.getHeight()) / 2;
        for (unsigned y = 0; y < tile.getHeight(); ++y)
            std::memcpy(writable(grid) + (top + y) * static_cast<unsigned>(grid.getLinesize(0)) + left * 4,
                        tile.getPlane(0) + y * static_cast<unsigned>(tile.getLinesize(0)), tile.getWidth() * 4);
    }
    return grid.convert(format);
}

} // namespace

SUITE(Editing)
{
    TEST(IconsAreTintedByStyle)
    {
        // Rows: white, grey 127, black; columns: alpha 0, 127, 255.
        dvrImage const picture(3, 3, dvr::RGB32, std::nullopt, 1);
        fill(picture, [](unsigned, unsigned row, unsigned i) {
            std::uint8_t const grey[3] = {255, 127, 0};
            std::uint8_t const alpha[3] = {0, 127, 255};
            return i % 4 == 3 ? alpha[i / 4] : grey[row];
        });
        struct Case {
            char const* name;
            dvr::Icon::Style style;
            unsigned char colourAlpha;
            std::string rows[3][3];
        };
        Case const cases[] = {
            {"coloured, opaque", dvr::Icon::Style::Sheet, 255,
             {{"abcdef00", "abcdef7f", "abcdefff"}, {"55667700", "5566777f", "556677ff"}, {"00000000", "0000007f", "000000ff"}}},
            {"coloured, half", dvr::Icon::Style::Sheet, 127,
             {{"abcdef00", "abcdef3f", "abcdef7f"}, {"55667700", "5566773f", "5566777f"}, {"00000000", "0000003f", "0000007f"}}},
            {"single, opaque", dvr::Icon::Style::Single, 255,
             {{"abcdef00", "abcdef7f", "abcdefff"}, {"abcdef00", "abcdef7f", "abcdefff"}, {"abcdef00", "abcdef7f", "abcdefff"}}},
            {"single, half", dvr::Icon::Style::Single, 127,
             {{"abcdef00", "abcdef3f", "abcdef7f"}, {"abcdef00", "abcdef3f", "abcdef7f"}, {"abcdef00", "abcdef3f", "abcdef7f"}}},
        };
        for (Case const& c : cases) {
            dvrImage const tinted = dvr::Icon(picture, c.style).colorize(dvr::Color(0xab, 0xcd, 0xef, c.colourAlpha));
            REQUIRE CHECK_CASE(c.name, tinted.getPixelFormat() == dvr::RGB32);
            CHECK_CASE(c.name, !tinted.getTime().has_value());
            for (unsigned y = 0; y < 3; ++y)
                for (unsigned x = 0; x < 3; ++x)
                    CHECK_CASE_EQUAL(c.name, c.rows[y][x], pixelAt(tinted, x, y));
        }
        CHECK(!dvr::Icon(dvrImage(), dvr::Icon::Style::Sheet).colorize(dvr::Color(1, 2, 3, 4)).isOk());
    }

    TEST_FIXTURE(PictureFixture, CropsStayInside)
    {
        dvrImage const picture(6, 4, dvr::RGB24, std::nullopt, 16);
        fill(picture, [](unsigned, unsigned row, unsigned i) { return static_cast<std::uint8_t>(row * 20 + i); });
        CHECK(picture.crop(0, 0, 6, 4) == picture);
        CHECK(!picture.crop(1, 0, 6, 4).isOk());
        CHECK(!picture.crop(0, 1, 6, 4).isOk());
        dvrImage const part = picture.crop(2, 1, 3, 2);
        REQUIRE CHECK(part.isOk());
        CHECK_EQUAL(dvr::RGB32, part.getPixelFormat());
        CHECK_EQUAL(3u, part.getWidth());
        CHECK_EQUAL("1a1b1cff", pixelAt(part, 0, 0)); // row 1, bytes 6..8 of the source
    }

    TEST_FIXTURE(PictureFixture, PastingBlendsByAlpha)
    {
        struct Case {
            unsigned char alpha;
            std::string pixel;
        };
        Case const cases[] = {{0, "00000000"}, {255, "ffffffff"}, {128, "80808040"}}; // the alpha byte is blended too
        for (Case const& c : cases) {
            dvrImage const base = solidRGB32(4, 4, 0, 0, 0, 0);
            dvrImage const pasted = base.add(1, 1, solidRGB32(2, 2, 255, 255, 255, c.alpha));
            CHECK_CASE_EQUAL(c.alpha, c.pixel, pixelAt(pasted, 1, 1));
            CHECK_CASE_EQUAL(c.alpha, c.pixel, pixelAt(pasted, 2, 2));
            CHECK_CASE_EQUAL(c.alpha, "00000000", pixelAt(pasted, 3, 3));
            CHECK_CASE_EQUAL(c.alpha, "00000000", pixelAt(base, 1, 1));
        }
        // Clipped at the right and bottom edges.
        dvrImage const clipped = solidRGB32(4, 4, 0, 0, 0, 255).add(3, 3, solidRGB32(3, 3, 9, 9, 9, 255));
        CHECK_EQUAL(1u, countColour(clipped, "090909ff"));

        dvrImage const yuv = solidRGB32(8, 8, 0, 0, 0, 255).convert(dvr::YUV420P);
        CHECK_EQUAL(dvr::YUV420P, yuv.add(0, 0, solidRGB32(2, 2, 255, 255, 255, 255)).getPixelFormat());
        CHECK(!solidRGB32(8, 8, 0, 0, 0, 255).add(0, 0, yuv).isOk());
    }

    TEST_FIXTURE(PictureFixture, RectanglesIncludeBothEnds)
    {
        dvrImage const picture = solidRGB32(10, 10, 0, 0, 0, 255);
        CHECK_EQUAL(1u, countColour(picture.drawRectangle(0, 0, 0, 0, 1, 2, 3), "010203ff"));
        CHECK_EQUAL(2u * 3u, countColour(picture.drawRectangle(2, 2, 1, 2, 1, 2, 3), "010203ff"));
        CHECK_EQUAL(4u, countColour(picture.drawRectangle(8, 8, 5, 5, 1, 2, 3), "010203ff"));
        CHECK_EQUAL(0u, countColour(picture.drawRectangle(11, 0, 5, 5, 1, 2, 3), "010203ff"));
        CHECK_EQUAL(0u, countColour(picture, "010203ff"));
    }

    TEST_FIXTURE(PictureFixture, CirclesAreClippedDiscs)
    {
        dvrImage const picture = solidRGB32(10, 10, 0, 0, 0, 255);
        dvrImage const dot = picture.drawCircle(4, 4, 0, 0x101, 2, 3);
        CHECK_EQUAL(1u, countColour(dot, "010203ff"));
        CHECK_EQUAL("010203ff", pixelAt(dot, 4, 4));
        // Radius 1: the centre and its four neighbours; on the last column only three remain.
        CHECK_EQUAL(5u, countColour(picture.drawCircle(4, 4, 1, 1, 2, 3), "010203ff"));
        CHECK_EQUAL(4u, countColour(picture.drawCircle(9, 4, 1, 1, 2, 3), "010203ff"));
        CHECK_EQUAL(dvr::RGB32, picture.convert(dvr::RGB24).drawCircle(1, 1, 1, 1, 2, 3).getPixelFormat());
    }

    TEST_FIXTURE(PictureFixture, TurningMovesTheTopLeftToTheTopRight)
    {
        dvrImage const picture = solidRGB32(4, 2, 0, 0, 0, 255);
        writable(picture)[0] = 200;
        dvrTime const before = dvrTime::now();
        dvrImage const turned = picture.rotate90();
        CHECK_EQUAL(2u, turned.getWidth());
        CHECK_EQUAL(4u, turned.getHeight());
        CHECK_EQUAL(dvr::RGB24, turned.getPixelFormat());
        CHECK_EQUAL(200, turned.getPlane(0)[3]);
        CHECK(!(*turned.getTime() < before));
        dvrImage full = picture;
        for (int i = 0; i < 4; ++i)
            full = full.rotate90();
        CHECK_EQUAL(200, full.getPlane(0)[0]);
        CHECK_EQUAL(4u, full.getWidth());
    }

    TEST_FIXTURE(PictureFixture, AlphaIsAdded)
    {
        dvrImage const picture = solidRGB32(2, 2, 5, 6, 7, 255).convert(dvr::RGB24);
        CHECK_EQUAL("05060709", pixelAt(picture.addAlpha(0x109), 1, 1));
    }

    TEST_FIXTURE(PictureFixture, GridsPlaceTilesAndLeaveGapsBlack)
    {
        std::vector<dvrImage> const images(3, solidRGB32(640, 480, 255, 255, 255, 255));
        dvrImage const grid = dvrImage::getMultiplexed(images, 640, 480, 2, 2, dvr::RGB32, dvrTime(7, 0));
        REQUIRE CHECK(grid.isOk());
        CHECK_EQUAL(3u * 320u * 240u, countColour(grid, "ffffffff"));
        CHECK_EQUAL("00000000", pixelAt(grid, 400, 300));
        CHECK(grid.getTime() == dvrTime(7, 0));
        CHECK_EQUAL(dvr::YUV420P,
                    dvrImage::getMultiplexed({}, 64, 48, 0, 0, dvr::YUV420P).getPixelFormat());
    }

    // RGB24 and RGB32 grids scale each picture straight into its place: the same size, placement
    // and colours (within the scaler's rounding) as scaled tiles copied into a grid, halved pictures
    // and pictures of another aspect included.
    TEST_FIXTURE(PictureFixture, PackedGridsMatchGridsOfScaledTiles)
    {
        struct Case {
            char const* name;
            std::vector<dvrImage> images;
            unsigned width;
            unsigned height;
            unsigned cells;
            dvr::PixelFormat format;
        } const cases[] = {
            {"four 1080p cameras", {ramps(1920, 1080, dvr::YUV420P, 0), ramps(1920, 1080, dvr::YUV420P, 40),
                                    ramps(1920, 1080, dvr::YUV420P, 80), ramps(1920, 1080, dvr::YUV420P, 120)},
             1280, 720, 2, dvr::RGB24},
            {"portrait and gaps", {ramps(300, 400, dvr::YUV420P, 0), ramps(640, 480, dvr::RGB24, 9)}, 640, 480, 3,
             dvr::RGB32},
            {"odd sizes", {ramps(642, 362, dvr::RGB32, 3), ramps(100, 100, dvr::YUV422P, 5)}, 641, 363, 2, dvr::RGB24},
        };
        for (Case const& c : cases) {
            dvrImage const grid = dvrImage::getMultiplexed(c.images, c.width, c.height, c.cells, c.cells, c.format,
                                                           dvrTime(9, 0));
            REQUIRE CHECK_CASE(c.name, grid.isOk());
            CHECK_CASE_EQUAL(c.name, c.format, grid.getPixelFormat());
            CHECK_CASE_EQUAL(c.name, c.width, grid.getWidth());
            CHECK_CASE_EQUAL(c.name, c.height, grid.getHeight());
            CHECK_CASE(c.name, grid.getTime() == dvrTime(9, 0));
            std::vector<std::uint8_t> const got = image_test::visibleBytes(grid, 0);
            std::vector<std::uint8_t> const expected =
                image_test::visibleBytes(gridOfTiles(c.images, c.width, c.height, c.cells, c.format), 0);
            REQUIRE CHECK_CASE_EQUAL(c.name, expected.size(), got.size());
            int largest = 0;
            double total = 0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                int const difference = std::abs(int(got[i]) - int(expected[i]));
                largest = std::max(largest, difference);
                total += difference;
            }
            // Pictures that are not RGB already reach RGB24 through libswscale's vector code, whose
            // rounding differs from its plain code's by a few levels.
            CHECK_CASE(c.name, largest <= 6);
            CHECK_CASE(c.name, total / double(got.size()) <= 1.5);
        }
    }
}
