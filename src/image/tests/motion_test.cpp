/*
 * Checks the motion grid and the picture comparison that fills it. A grid has 44 x 36 cells, held
 * as one byte each for the working values and as one bit each in a packed form of 198 bytes; the
 * first suite covers the way between the two forms, sums, copies and search zones. The second
 * compares two flat pictures in which a test changes single pixels, so that the score of a cell
 * can be worked out by hand. Code that writes cells through getData() has to call setStale()
 * before it relies on getPacked().
 */
#include "image/image.h"
#include "image/motion_buffer.h"

#include "picture_fixture.h"
#include "testing/assert_capture.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cstring>
#include <random>
#include <vector>

using image_test::fill;
using image_test::PictureFixture;
using image_test::writable;

namespace {

// Cells are given as (index, value), with index = row * 44 + column; cells not named keep the 0 of
// a new grid. setStale() is needed because the writes go past the grid, which could otherwise hand
// out a packed form from before them.
dvrMotionBuffer gridWith(std::vector<std::pair<unsigned, unsigned char>> const& cells)
{
    dvrMotionBuffer grid;
    for (auto const& [cell, value] : cells)
        grid.getData()[cell] = value;
    grid.setStale();
    return grid;
}

// Two 352 x 288 YUV420P pictures (cells of 8 x 8 pixels) of luma 50, and the arguments of the worked
// example: every pixel sampled, differences unattenuated, a normal cell divided by 64 / 10.
struct DifferenceFixture : PictureFixture {
    DifferenceFixture()
    {
        fill(older, [](unsigned, unsigned, unsigned) { return std::uint8_t{50}; });
        fill(newer, [](unsigned, unsigned, unsigned) { return std::uint8_t{50}; });
        // A difference of 100 in one pixel scores 100 * 10 / 64 = 15 after integer division, the
        // number many of the tests below expect.
        args.decisens1 = 64;
        args.sens2 = 1;
        args.blockMaxDim = 8;
    }

    // Adds difference to the luma of pixel (x, y) of the newer picture.
    void change(unsigned x, unsigned y, int difference)
    {
        // The new value counts from the base of 50 and not from what an earlier call left:
        // change(0, 0, 2) followed by change(0, 0, 100) leaves 150. Rows are found by the line
        // size, which may be larger than the width.
        writable(newer)[y * newer.getLinesize(0) + x] = static_cast<std::uint8_t>(50 + difference);
    }

    int score() { return newer.compare(older, &noMask, &result, args); }

    // 352 x 288 with cells of 8 x 8 pixels gives 44 columns and 36 rows, which is the grid's 1584
    // cells.
    dvrImage older{352, 288, dvr::YUV420P, std::nullopt, 32};
    dvrImage newer{352, 288, dvr::YUV420P, std::nullopt, 32};
    // An empty grid masks nothing. That is not the same as passing no grid, with which no cell is
    // evaluated.
    dvrMotion noMask{new dvrMotionBuffer};
    dvrMotion result;
    CalcDiffArguments args;
};

} // namespace

SUITE(MotionGrid)
{
    TEST(CellsPackIntoTheStoredForm)
    {
        struct Case {
            unsigned cell;
            unsigned char value;
            unsigned byte;
            unsigned char bits;
        };
        // Cell n is bit n % 8 of byte n / 8, lowest bit first, and rows follow each other without
        // a gap: cell 44, the first of row 1, is bit 4 of byte 5, or 0x10. The last case shows
        // that a value of 2 also packs to a single set bit.
        Case const cases[] = {{0, 1, 0, 0x01}, {44, 1, 5, 0x10}, {1583, 1, 197, 0x80}, {9, 2, 1, 0x02}};
        for (Case const& c : cases) {
            dvrMotionBuffer const grid = gridWith({{c.cell, c.value}});
            unsigned char expected[198] = {};
            expected[c.byte] = c.bits;
            CHECK_CASE(c.cell, std::memcmp(expected, grid.getPacked(), 198) == 0);
        }
    }

    TEST(UnpackingAndPackingAgainGivesTheSameBytes)
    {
        std::mt19937 random(3);
        unsigned char packed[198];
        for (unsigned char& byte : packed)
            byte = static_cast<unsigned char>(random());
        // With true the constructor reads 198 packed bytes; with false, as in the test of the
        // sums, one byte per cell.
        dvrMotionBuffer const grid(packed, true);
        CHECK(std::memcmp(packed, grid.getPacked(), 198) == 0);
        for (unsigned cell = 0; cell < dvrMotionBuffer::s_cells; ++cell)
            CHECK_CASE_EQUAL(cell, (packed[cell / 8] >> (cell % 8)) & 1, grid.getData()[cell]);

        // A copy of a grid made from packed bytes must give the same packed bytes again.
        dvrMotionBuffer const copied(grid);
        CHECK(std::memcmp(packed, copied.getPacked(), 198) == 0);
    }

    TEST(BothSumsSaturateAlike)
    {
        std::mt19937 random(5);
        std::vector<unsigned char> a(dvrMotionBuffer::s_cells), b(dvrMotionBuffer::s_cells);
        for (unsigned i = 0; i < a.size(); ++i) {
            a[i] = static_cast<unsigned char>(random());
            b[i] = static_cast<unsigned char>(random());
        }
        // The random cells already cover many sums, but this pair makes sure of one overflow: 200
        // + 100 is 300 and has to stop at 255, not wrap to 44.
        a[0] = 200;
        b[0] = 100;
        dvrMotionBuffer plain(a.data(), false);
        dvrMotionBuffer vector(a.data(), false);
        dvrMotionBuffer const other(b.data(), false);
        // Both sums change their first argument in place, so each variant gets its own grid made
        // from the same cells.
        dvrMotionBuffer::add(plain, other);
        dvrMotionBuffer::addSSE2(vector, other);
        CHECK_EQUAL(255, plain.getData()[0]);
        CHECK(std::memcmp(plain.getData(), vector.getData(), dvrMotionBuffer::s_cells) == 0);
        // The packed form has to follow the sum as well, without a call to setStale() from
        // outside.
        CHECK(std::memcmp(plain.getPacked(), vector.getPacked(), 198) == 0);
    }

    TEST(AssignmentCopiesTheCells)
    {
        dvrMotionBuffer grid = gridWith({{3, 9}});
        // Assigning through a reference to the same grid must leave its cells intact.
        dvrMotionBuffer& self = grid;
        grid = self;
        CHECK_EQUAL(9, grid.getData()[3]);
        grid = gridWith({{7, 1}});
        CHECK_EQUAL(0, grid.getData()[3]);
        CHECK_EQUAL(1, grid.getData()[7]);
        // Cell 7 is the top bit of byte 0. Reading the packed form here also prepares the next
        // check: after an empty grid is assigned, this 0x80 must not be handed out again.
        CHECK_EQUAL(0x80, grid.getPacked()[0]);
        grid = dvrMotionBuffer();
        CHECK_EQUAL(0, grid.getPacked()[0]);
    }

    TEST(SearchZonesOverlapByACell)
    {
        struct Case {
            char const* name;
            std::vector<unsigned> cells;
            std::uint64_t area;
        };
        std::vector<unsigned> all(dvrMotionBuffer::s_cells);
        for (unsigned i = 0; i < all.size(); ++i)
            all[i] = i;
        // The area has one bit per zone, 8 zones to a row, so a zone spans 5.5 columns and 4.5
        // rows of cells. Cell 181 is row 4, column 5 and lies on both borders, so it sets bits 0,
        // 1, 8 and 9, which is 0x303. The corner cells 0 and 1583 reach only the first and the
        // last zone.
        Case const cases[] = {
            {"none", {}, 0},
            {"first", {0}, 1},
            {"last", {1583}, std::uint64_t{1} << 63},
            {"row 4 column 5", {181}, 0x303},
            {"all", all, ~std::uint64_t{0}},
        };
        for (Case const& c : cases) {
            // The bits are set by hand so that the result does not depend on the grid's own
            // packing.
            unsigned char packed[198] = {};
            for (unsigned cell : c.cells)
                packed[cell / 8] |= static_cast<unsigned char>(1 << (cell % 8));
            CHECK_CASE_EQUAL(c.name, c.area, dvrImage::getSearchArea(packed));
        }
    }
}

SUITE(Difference)
{
    TEST_FIXTURE(DifferenceFixture, OnePixelScoresItsCell)
    {
        // Pixel (43, 20) lies in column 43 / 8 = 5 and row 20 / 8 = 2, so in cell 2 * 44 + 5 = 93.
        // That cell is bit 5 of packed byte 11, hence 0x20.
        change(8 * 5 + 3, 8 * 2 + 4, 100); // cell (row 2, column 5)
        CHECK_EQUAL(15, score());
        // The result starts out without a grid; compare() has to supply one before it can be read.
        REQUIRE CHECK(result.isValid());
        CHECK_EQUAL(15, result->getData()[2 * 44 + 5]);
        CHECK_EQUAL(0x20, result->getPacked()[(2 * 44 + 5) / 8]);
    }

    TEST_FIXTURE(DifferenceFixture, AFullCellStopsSummingAt255)
    {
        // The 64 changed pixels fill cell 0. One pixel differing by 100 already scores 15, so the
        // full sum is far beyond a byte and the cell counts as 255.
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x)
                change(x, y, -100);
        CHECK_EQUAL(255, score());
    }

    TEST_FIXTURE(DifferenceFixture, SmallDifferencesScoreNothing)
    {
        // 2 * 10 / 64 is 0 in integers, so this score vanishes even without a tolerance.
        change(0, 0, 2);
        CHECK_EQUAL(0, score());
        // The tolerance decides what counts towards the returned score, not what is stored: the
        // cell still shows its 15.
        args.tol = 15;
        change(0, 0, 100);
        CHECK_EQUAL(0, score()); // 15 is not above the tolerance
        CHECK_EQUAL(15, result->getData()[0]);
    }

    TEST_FIXTURE(DifferenceFixture, NeighboursOfScoredCellsAreEmphasised)
    {
        args.emphAdjacent = 1;
        change(3, 3, 100);
        change(8 + 3, 3, 100);
        // Two plain cells would give 30. The stored byte of the emphasised cell is capped at 255,
        // but the score is not: 315 is more than 15 + 255.
        CHECK_EQUAL(315, score());
        CHECK_EQUAL(15, result->getData()[0]);
        CHECK_EQUAL(255, result->getData()[1]);
    }

    TEST_FIXTURE(DifferenceFixture, MaskedAndAlternativeCells)
    {
        change(3, 3, 100);
        change(8 + 3, 3, 100);
        dvrMotion const mask(new dvrMotionBuffer);
        // A cell set in the mask is left out of the score and stays 0 in the result, so only the
        // second cell's 15 remains.
        mask->getData()[0] = 1;
        CHECK_EQUAL(15, newer.compare(older, &mask, &result, args));
        CHECK_EQUAL(0, result->getData()[0]);

        dvrMotionBuffer alternative;
        alternative.getData()[1] = 1;
        // The arguments keep a pointer into alternative, which therefore has to live as long as
        // they are used. Cells set there use the alternative divisor: 100 * 10 / 128 = 7. The
        // first cell is no longer masked, since score() passes noMask, and adds its normal 15.
        args.altMask = alternative.getData();
        args.altDecisens1 = 128; // half the normal score
        args.altDeciedge = 0;
        CHECK_EQUAL(15 + 7, score());
        // Without a mask grid no cell is evaluated.
        CHECK_EQUAL(0, newer.compare(older, nullptr, &result, args));
    }

    TEST_FIXTURE(DifferenceFixture, MissingAndUncomparablePictures)
    {
        args.tol = 4;
        dvrMotion untouched(new dvrMotionBuffer);
        dvrMotion const before = untouched;
        // A missing older picture counts as a change just above the tolerance, 4 + 1 = 5. The
        // other cases return 0, and none of them may replace the caller's grid.
        CHECK_EQUAL(5, newer.compare(dvrImage(), &noMask, &untouched, args));
        CHECK_EQUAL(0, dvrImage().compare(older, &noMask, &untouched, args));
        CHECK_EQUAL(0, newer.compare(newer, &noMask, &untouched, args));
        dvrImage const grey(352, 288, dvr::GRAY8, std::nullopt, 32);
        CHECK_EQUAL(0, grey.compare(grey.copy(), &noMask, &untouched, args));
        CHECK(untouched == before);

        // Has to exist before the comparison, as pictures of different sizes raise an assertion,
        // which is counted here besides the score of 0.
        dvr::testing::ExpectAsserts asserts;
        dvrImage const smaller(176, 144, dvr::YUV420P, std::nullopt, 32);
        CHECK_EQUAL(0, newer.compare(smaller, &noMask, &untouched, args));
        CHECK_EQUAL(1u, asserts.count());
    }

    TEST_FIXTURE(DifferenceFixture, LumaOffsetFollowsThePackedLayout)
    {
        struct Case {
            dvr::PixelFormat format;
            unsigned comparedByte;
        };
        // The compared byte is luma in the YUV formats, at 1 in UYVY and 0 in YUY2, and red in the
        // RGB ones, at 0 in RGB24 and 2 in BGR24.
        Case const cases[] = {{dvr::UYVY, 1}, {dvr::YUY2, 0}, {dvr::RGB24, 0}, {dvr::BGR24, 2}};
        for (Case const& c : cases) {
            dvrImage const a(352, 288, c.format, std::nullopt, 32);
            dvrImage const b(352, 288, c.format, std::nullopt, 32);
            fill(a, [](unsigned, unsigned, unsigned) { return std::uint8_t{50}; });
            fill(b, [](unsigned, unsigned, unsigned) { return std::uint8_t{50}; });
            // The modulo below keeps the other byte inside pixel 0: for BGR24 it is (2 + 1) % 3 =
            // 0. Without it the change could hit the next pixel's bytes.
            int const bpp = dvr::getBpp(c.format);
            // Another byte of pixel 0 changes: nothing; the compared byte: the cell scores.
            writable(b)[(c.comparedByte + 1) % static_cast<unsigned>(bpp)] = 150;
            // The result grid is optional: with nullptr only the score is returned.
            CHECK_CASE_EQUAL(dvr::getPixelFormatStr(c.format), 0, b.compare(a, &noMask, nullptr, args));
            writable(b)[c.comparedByte] = 150;
            CHECK_CASE_EQUAL(dvr::getPixelFormatStr(c.format), 15, b.compare(a, &noMask, nullptr, args));
        }
    }
}
