// Tests of the small RGB picture and its pen: which pixels lines and circles set, clipping at the
// edges, and the checkerboard's carried column flag.
#include "tools/bitmap.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using dvr::Bitmap;
using dvr::BitmapPen;
using dvr::RgbPixel;
using Points = std::set<std::pair<int, int>>;

RgbPixel const kPenBlack{0, 0, 0};
// This is the colour that counts as "not drawn on". New pictures are black, so a test has to fill
// its picture with it before drawing, or inkedPointsOf would list every point.
RgbPixel const kPaperWhite{255, 255, 255};
RgbPixel const kPenRed{255, 0, 0};

// The points of the image that are not white, as "(x,y)" texts in row order.
std::string inkedPointsOf(Bitmap const& image)
{
    // Comparing texts and not sets makes a failed check print the very points that differ.
    std::ostringstream out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kPaperWhite)
                out << "(" << x << "," << y << ")";
        }
    }
    return out.str();
}

std::string pointsText(Points const& points)
{
    // Row order, to match inkedPointsOf.
    std::set<std::pair<int, int>> byRow;
    // Pairs sort by their first member, so swapping x and y gives row order: {(5,2), (0,0), (1,0)}
    // becomes "(0,0)(1,0)(5,2)". The order in which a case lists its points therefore does not
    // matter.
    for (auto const& [x, y] : points)
        byRow.insert({y, x});
    std::ostringstream out;
    for (auto const& [y, x] : byRow)
        out << "(" << x << "," << y << ")";
    return out.str();
}

SUITE(Bitmap)
{
    TEST(NewPicturesAreBlackAndBytesAreRgbRows)
    {
        Bitmap image(3, 2);
        // Three bytes for each of 3 * 2 pixels, with no padding at the end of a row.
        CHECK_EQUAL(18u, image.bytes().size());
        for (auto byte : image.bytes())
            CHECK_EQUAL(0, int(byte));
        // Pixel (2,1) is number 1 * 3 + 2 = 5 in row order, so its red, green and blue are bytes
        // 15, 16 and 17, the last of the picture. The two writes after it lie just outside the
        // picture and must leave these bytes alone.
        image.setPixel(2, 1, {1, 2, 3});
        image.setPixel(3, 1, kPenRed);
        image.setPixel(-1, 0, kPenRed);
        CHECK_EQUAL(1, int(image.bytes()[15]));
        CHECK_EQUAL(2, int(image.bytes()[16]));
        CHECK_EQUAL(3, int(image.bytes()[17]));
        // Reading outside the picture is allowed and gives black.
        CHECK(image.pixel(5, 5) == kPenBlack);

        Bitmap filled(4, 4);
        filled.fill({239, 236, 228});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                CHECK(filled.pixel(x, y) == RgbPixel({239, 236, 228}));

        // A negative width counts as 0, so no storage is asked for and there are no bytes.
        Bitmap negative(-3, 5);
        CHECK_EQUAL(0, negative.width());
        CHECK(negative.bytes().empty());
    }

    TEST(LinesSetTheirIntegerPointsAndBothEnds)
    {
        struct Case {
            char const* name;
            int x1, y1, x2, y2;
            Points expected;
        };
        // The points are the nearest whole ones along the longer axis. For "shallow", y grows by
        // 0.4 a step: 0, 0.4, 0.8, 1.2, 1.6, 2 rounds to 0, 0, 1, 1, 2, 2. "reversed" must set the
        // same points from the other end, and "steep" is the same line with x and y exchanged.
        // Clipping drops points outside the picture without moving the others.
        Case const cases[] = {
            {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
            {"reversed", 5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
            {"steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
            {"upward", 0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
            {"single point", 4, 4, 4, 4, {{4, 4}}},
            {"clipped at the left", -2, 1, 3, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
            {"wholly outside", -5, -5, -1, -9, {}},
        };
        for (auto const& c : cases) {
            // A fresh 8 by 8 picture per case, so valid coordinates are 0 to 7 and no points are
            // left from the case before.
            Bitmap image(8, 8);
            image.fill(kPaperWhite);
            BitmapPen pen(image);
            pen.line(c.x1, c.y1, c.x2, c.y2);
            CHECK_CASE_EQUAL(c.name, pointsText(c.expected), inkedPointsOf(image));
        }
    }

    TEST(RectanglesTrianglesAndCircles)
    {
        Bitmap image(7, 7);
        image.fill(kPaperWhite);
        BitmapPen pen(image);
        // The colour stays with the pen: filling the picture white between the shapes does not
        // reset it.
        pen.setColour(kPenRed);
        pen.rectangle(1, 1, 3, 2);
        CHECK_EQUAL(pointsText({{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}), inkedPointsOf(image));
        CHECK(image.pixel(1, 1) == kPenRed);

        image.fill(kPaperWhite);
        // The slanting side from (2,0) to (0,2) passes through (1,1), which is why that point is
        // expected too.
        pen.triangle(0, 0, 2, 0, 0, 2);
        CHECK_EQUAL(pointsText({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}}), inkedPointsOf(image));

        image.fill(kPaperWhite);
        pen.circle(3, 3, 2);
        // Around the centre (3,3) these are the offsets (0,±2), (±1,±2), (±2,±1) and (±2,0), 12
        // points. The ring is an outline: the centre and the points next to it stay white.
        Points const ring = {{3, 5}, {3, 1}, {4, 5}, {4, 1}, {2, 5}, {2, 1},
                             {5, 4}, {5, 2}, {1, 4}, {1, 2}, {5, 3}, {1, 3}};
        CHECK_EQUAL(pointsText(ring), inkedPointsOf(image));

        image.fill(kPaperWhite);
        // Radius 0 is a valid circle of one point, whereas the negative radius further down draws
        // nothing.
        pen.circle(2, 2, 0);
        CHECK_EQUAL(pointsText({{2, 2}}), inkedPointsOf(image));

        image.fill(kPaperWhite);
        pen.circle(2, 2, -1);
        CHECK_EQUAL("", inkedPointsOf(image));

        // A circle reaching past the corner keeps its visible part.
        image.fill(kPaperWhite);
        pen.circle(0, 0, 2);
        CHECK_EQUAL(pointsText({{0, 2}, {1, 2}, {2, 1}, {2, 0}}), inkedPointsOf(image));
    }

    TEST(CheckerboardCarriesTheColumnFlagFromRowToRow)
    {
        RgbPixel const grey{208, 208, 208};
        struct Case {
            int width;
            int x, y;
            bool grey;
        };
        // With width 17 the columns 0 and 16 are multiples of the cell size 16. Two flips cancel
        // out, so each row starts like the one above it and the result looks like a usual
        // checkerboard, up to row 16 where the colours change over. Width 40 also has column 32,
        // an odd number of flips, and column 0 then alternates from one row to the next.
        Case const cases[] = {
            {17, 0, 0, true},
            {17, 15, 15, true},
            {17, 16, 0, false},
            {17, 0, 16, false},
            {17, 16, 16, true},
            // Three column flips per row: the next row starts with the flag the other way round.
            {40, 0, 0, true},
            {40, 0, 1, false},
            {40, 0, 2, true},
            {40, 16, 1, true},
        };
        for (auto const& c : cases) {
            // The height of 20 reaches past one cell of 16 rows, so that the cases in row 16
            // exist.
            Bitmap image(c.width, 20);
            image.fill(kPaperWhite);
            image.drawCheckerboard(16, grey);
            // The name carries width and point, such as "40:0,1", because the cases have no names
            // of their own.
            std::ostringstream name;
            name << c.width << ":" << c.x << "," << c.y;
            CHECK_CASE_EQUAL(name.str(), c.grey, image.pixel(c.x, c.y) == grey);
        }
    }
}

} // namespace
