// Tests of the labelling of connected regions of set cells and of their boxes.
#include "devices/analytics_motion_regions.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int sc_labelSide = 30;

// A 30 x 30 grid with the cells set, and its zeroed labels.
struct LabelGrid {
    // Each pair is (x, y), stored row by row at y * 30 + x. Both must lie within 0 to 29, as
    // nothing checks them here.
    explicit LabelGrid(std::vector<std::pair<int, int>> const& set)
    {
        for (auto const& [x, y] : set)
            cells[y * sc_labelSide + x] = 1;
    }

    bool connected4(int x, int y) const
    {
        return analytics::isconnected_4(x, y, cells.data(), sc_labelSide, sc_labelSide);
    }
    bool connected8(int x, int y) const
    {
        return analytics::isconnected_8(x, y, cells.data(), sc_labelSide, sc_labelSide);
    }
    // Both arrays are passed because cells that already carry a label are skipped. On success x
    // and y receive the start cell; otherwise they keep their old values.
    bool find(int& x, int& y) const
    {
        return analytics::findConnectedCell(cells.data(), labels.data(), sc_labelSide, sc_labelSide, x, y);
    }
    // Writes value into the labels of the whole region, which is what lets the next find move on
    // to another region. The value must not be 0, since 0 marks an unlabelled cell.
    analytics::Rect label(int x, int y, std::uint8_t value)
    {
        return analytics::labelRegion(labels.data(), cells.data(), x, y, sc_labelSide, sc_labelSide, value);
    }

    std::array<std::uint8_t, sc_labelSide * sc_labelSide> cells{};
    std::array<std::uint8_t, sc_labelSide * sc_labelSide> labels{};
};

// Gives "minX,minY maxX,maxY area". The area counts cells with both borders included: 5,5 to 7,6
// is 3 * 2 = 6.
std::string boxText(analytics::Rect const& rect)
{
    return std::to_string(int(rect.min.x)) + "," + std::to_string(int(rect.min.y)) + " " +
           std::to_string(int(rect.max.x)) + "," + std::to_string(int(rect.max.y)) + " " +
           std::to_string(analytics::rectArea(rect));
}

} // namespace

SUITE(AnalyticsMotionRegions)
{
    TEST(EdgeAndDiagonalConnections)
    {
        // Cell (8, 6) touches (7, 5) only at a corner, so it is connected by the rule of eight but
        // not by that of four. The unset cells (4, 5) and (8, 5) have set neighbours and still
        // count as unconnected.
        LabelGrid const grid({{5, 5}, {6, 5}, {7, 5}, {8, 6}});
        struct Case {
            int x;
            int y;
            bool four;
            bool eight;
        };
        Case const cases[] = {{5, 5, true, true},   {6, 5, true, true},    {7, 5, true, true},  {8, 6, false, true},
                              {4, 5, false, false}, {15, 5, false, false}, {8, 5, false, false}};
        for (Case const& c : cases) {
            std::string const name = std::to_string(c.x) + "," + std::to_string(c.y);
            CHECK_CASE_EQUAL(name, c.four, grid.connected4(c.x, c.y));
            CHECK_CASE_EQUAL(name, c.eight, grid.connected8(c.x, c.y));
        }
    }

    // Regions are found column by column; a cell joins its region through a diagonal.
    TEST(RegionsAreFoundInColumnOrderWithTheirBoxes)
    {
        // The second region spans x 15 to 20 and y 5 to 6, so its area is 6 * 2 = 12. Cell (20, 6)
        // belongs to it only through the diagonal from (19, 5).
        LabelGrid grid({{5, 5}, {6, 5}, {7, 5}, {7, 6}, {15, 5}, {16, 5}, {17, 5}, {18, 5}, {18, 6}, {19, 5}, {20, 6}});
        int x = -1;
        int y = -1;
        REQUIRE CHECK(grid.find(x, y));
        CHECK_EQUAL("5,5", std::to_string(x) + "," + std::to_string(y));
        CHECK_EQUAL("5,5 7,6 6", boxText(grid.label(x, y, 1)));
        REQUIRE CHECK(grid.find(x, y));
        CHECK_EQUAL("15,5", std::to_string(x) + "," + std::to_string(y));
        CHECK_EQUAL("15,5 20,6 12", boxText(grid.label(x, y, 2)));
        CHECK_EQUAL(2, int(grid.labels[6 * sc_labelSide + 20]));
        CHECK(!grid.find(x, y));
        CHECK_EQUAL("15,5", std::to_string(x) + "," + std::to_string(y));
        // A labelled start cell labels nothing.
        analytics::Rect const nothing = grid.label(5, 5, 3);
        // With no cell to widen it, the box stays inverted, its minimum above its maximum, which
        // no real region can give.
        CHECK_EQUAL(900.0F, nothing.min.x);
        CHECK_EQUAL(-900.0F, nothing.max.y);
        CHECK_EQUAL(1, int(grid.labels[5 * sc_labelSide + 5]));
    }

    TEST(ARegionReachingUpwardsAndCellsAtTheEdges)
    {
        // The search meets (5, 6) first because its column comes first, yet the region climbs to
        // (7, 4). The box must therefore grow above its start row, giving 3 * 3 = 9.
        LabelGrid upwards({{5, 6}, {6, 6}, {7, 6}, {7, 5}, {7, 4}});
        int x = -1;
        int y = -1;
        REQUIRE CHECK(upwards.find(x, y));
        CHECK_EQUAL("5,4 7,6 9", boxText(upwards.label(x, y, 1)));

        // These pairs lie against the first and last rows, where a neighbour beyond the grid must
        // be left out without hiding the one inside.
        LabelGrid edges({{3, 0}, {3, 1}, {9, 28}, {9, 29}});
        CHECK(edges.connected4(3, 0));
        CHECK(edges.connected4(9, 29));
        CHECK(edges.connected8(9, 29));

        // A lone cell has no set neighbour, so it is not reported as a region.
        LabelGrid single({{12, 12}});
        CHECK(!single.find(x, y));

        // A grid of its own size on the heap, all set: a read past any edge is an overflow.
        std::vector<std::uint8_t> const full(3 * 2, 1);
        std::vector<std::uint8_t> labels(full.size(), 0);
        // Width 3 and height 2 differ, so swapping them would show. Each of the six cells has a
        // set neighbour within the grid.
        for (int cy = 0; cy < 2; ++cy)
            for (int cx = 0; cx < 3; ++cx) {
                CHECK(analytics::isconnected_4(cx, cy, full.data(), 3, 2));
                CHECK(analytics::isconnected_8(cx, cy, full.data(), 3, 2));
            }
        REQUIRE CHECK(analytics::findConnectedCell(full.data(), labels.data(), 3, 2, x, y));
        CHECK_EQUAL("0,0 2,1 6", boxText(analytics::labelRegion(labels.data(), full.data(), x, y, 3, 2, 1)));
    }

    TEST(CentresAndStrictInsides)
    {
        analytics::Rect rect;
        rect.min = analytics::Point(2, 4);
        rect.max = analytics::Point(5, 9);
        float x = 0;
        float y = 0;
        // The centre is the plain mean of the corners, (2 + 5) / 2 and (4 + 9) / 2, without the
        // extra cell that the area counts.
        analytics::getCenterPoint(rect, x, y);
        CHECK_EQUAL(3.5F, x);
        CHECK_EQUAL(6.5F, y);
        CHECK(analytics::isInsideRect(rect, 3, 5));
        // Points on the border are outside, on the minimum side (x = 2) as well as on the maximum
        // side (y = 9).
        CHECK(!analytics::isInsideRect(rect, 2, 5));
        CHECK(!analytics::isInsideRect(rect, 3, 9));
    }
}
