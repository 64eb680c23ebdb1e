// Tests of the areas of interest: editing, the point text read and written, the cap on points, the
// distance to an outline and the two pickers, the motion masks on the 44 x 36 grid, and the area
// commands as a camera applies and stores them.
#include "devices/analytics_roi.h"
#include "devices/analytics_roi_commands.h"

#include "devices/tests/analytics_fixture.h"
#include "image/motion_buffer.h"
#include "objects/setting_set.h"
#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using analytics::Point;
using analytics::ROI;
using analytics::RoiType;
using analytics_fixture::AnalyticsFixture;
using dvr::US;

// The points go in one by one through addPoint, so the cap on points holds here too. An empty list
// gives an area that has its id and type but is not valid.
ROI makeArea(int id, std::vector<Point> const& points, RoiType type = RoiType::Closed)
{
    ROI made(id);
    for (Point const& point : points)
        made.addPoint(point.x, point.y);
    made.setType(type);
    return made;
}

// Writes the points as text so that two lists can be compared with CHECK_EQUAL and a failure shows
// both. The stream prints six significant digits, so floats that differ only beyond that count as
// equal.
std::string areaPointsText(std::vector<Point> const& points)
{
    std::ostringstream out;
    for (Point const& point : points)
        out << "(" << point.x << ", " << point.y << ")";
    return out.str();
}

// The mask's cells as one character per cell: "I" inside, "o" outside, "?" anything else.
std::string maskCells(dvrMotion const& mask, unsigned char inside, unsigned char outside)
{
    std::string out;
    for (unsigned k = 0; k < dvrMotionBuffer::s_cells; ++k) {
        // Cells are stored row by row, so cell k is column k % 44 of row k / 44. A stray value
        // becomes "?", which no expected text contains, and so fails the comparison.
        unsigned char const cell = mask->getData()[k];
        out += cell == inside ? 'I' : cell == outside ? 'o' : '?';
    }
    return out;
}

// Each parameter is preceded by one blank, so an empty last parameter shows up as a trailing blank
// in the expected text.
std::string commandWords(dvrCommand const& command)
{
    std::string out = command.command.getUTF8();
    for (unsigned i = 0; i < command.params; ++i)
        out += " " + command.param[i].getUTF8();
    return out;
}

} // namespace

SUITE(AnalyticsAreas)
{
    TEST(AnAreaAndItsEdits)
    {
        ROI fresh;
        CHECK(fresh.getId() == -1 && !fresh.isValid() && fresh.getTitle().empty() &&
              fresh.getType() == RoiType::Closed);
        fresh.addPoint(0.1F, 0.2F);
        CHECK(fresh.isValid());

        ROI edited = makeArea(3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, RoiType::Line);
        edited.setTitle(US("Gate"));
        // The index counts the points that stay in front: 1 puts the new point between (0, 0) and
        // (1, 0), and pointCount() appends (9, 9). Removing point 0 then makes the inserted point
        // the first one, which setPoint overwrites with (2, 2).
        edited.addPointAfter(1, {0.5F, -0.5F});
        edited.addPointAfter(edited.pointCount(), {9, 9});
        edited.removePoint(0);
        edited.setPoint(0, 2, 2);
        CHECK_EQUAL(areaPointsText({{2, 2}, {1, 0}, {1, 1}, {0, 1}, {9, 9}}), areaPointsText(edited.getPoints()));
        float distance = 0;
        // The nearest point is (1, 0) at index 1, which lies 0.1 below the probe.
        CHECK_EQUAL(1u, edited.getClosestPoint({1, 0.1F}, distance));
        CHECK_CLOSE(0.1F, distance, 1e-6F);
        // Clearing drops the points and the title but keeps the id and the type.
        edited.clear();
        CHECK(edited.getId() == 3 && edited.getType() == RoiType::Line && !edited.isValid() &&
              edited.getTitle().empty());
        // Removing from an empty area changes nothing. The search then returns index 0 although
        // there is no such point, so a caller has to tell this case by the distance 999999.
        edited.removeLastPoint();
        CHECK_EQUAL(0u, edited.getClosestPoint({0, 0}, distance));
        CHECK_EQUAL(999999.0F, distance);

        // Moving one point clamps it into the bounds, the lower bound first.
        ROI moved = makeArea(1, {{0.9F, 0.2F}});
        // x becomes 0.9 + 0.3 = 1.2 and is cut to 1; y becomes 0.2 - 0.4 = -0.2 and is raised to
        // 0.
        moved.translatepoint(0, 0.3F, -0.4F, {0, 0}, {1, 1});
        CHECK(moved.getPoint(0) == Point(1, 0));
        moved = makeArea(1, {{0.5F, 0.5F}});
        // Here the bounds differ per axis: y falls to 0 and is raised to its own lower bound 0.2,
        // while x stays at 0.5.
        moved.translatepoint(0, 0, -0.5F, {0.1F, 0.2F}, {0.9F, 0.8F});
        CHECK(moved.getPoint(0) == Point(0.5F, 0.2F));

        // Thinning out a triangle does not leave a smaller outline: the area is no longer valid.
        ROI triangle = makeArea(2, {{0, 0}, {1, 0}, {0, 1}});
        triangle.decreaseNodes();
        CHECK(!triangle.isValid());
    }

    // Pieces that are no whole number are skipped without disturbing the alternation of x and y; an
    // x without its y is dropped; id, title and type stay.
    TEST(PointTextsAreReadPieceByPiece)
    {
        struct Case {
            char const* text;
            std::vector<Point> points;
        } const cases[] = {
            {"", {}},
            {"0.00,0.50,0.50,0.50,0.50,0.00,0.00,1.00", {{0, 0.5F}, {0.5F, 0.5F}, {0.5F, 0}, {0, 1}}},
            {"0.00,2.,", {{0, 2}}},
            {"0.5,abc,0.1.2.3,0.4,.7,,xyz", {{0.5F, 0.4F}}},
            {"0.5, 0.4", {{0.5F, 0.4F}}},
            {"0.5 ,0.4", {}},
            {"-1e-1,+2E+0,3e,4", {{-0.1F, 2}}},
            {"1e999,0,1", {{0, 1}}},
            {"inf,nan,0x1p1,1,2", {{1, 2}}},
            {"-.5,\t7", {{-0.5F, 7}}},
        };
        for (Case const& c : cases) {
            // The area starts with a point, a title and a type other than the default, so the
            // checks show that reading replaces the old points, even for an empty text, and leaves
            // the rest alone.
            ROI read = makeArea(4, {{9, 9}}, RoiType::Line);
            read.setTitle(US("kept"));
            read.readPointsFromString(dvr::UString::fromUTF8(c.text));
            CHECK_CASE_EQUAL(c.text, areaPointsText(c.points), areaPointsText(read.getPoints()));
            CHECK_CASE(c.text, read.getId() == 4 && read.getTitle() == "kept" && read.getType() == RoiType::Line);
        }
    }

    TEST(PointTextsAreWrittenWithTwoDecimals)
    {
        // 0.125 and 0.375 are exact in binary and thus real ties: they give 0.12 and 0.38. A small
        // negative value keeps its sign as "-0.00".
        struct Case {
            std::vector<Point> points;
            char const* text;
        } const cases[] = {
            {{}, ""},
            {{{0, 0.5F}, {0.5F, 0.5F}}, "0.00,0.50,0.50,0.50"},
            {{{0, 0.5F}, {0.5F, 0.5F}, {0.5F, 0}, {0, 0}}, "0.00,0.50,0.50,0.50,0.50,0.00,0.00,0.00"},
            {{{0.125F, 0.375F}}, "0.12,0.38"}, // exact ties go to the even digit
            {{{-0.001F, 1234.5678F}}, "-0.00,1234.57"},
            {{{1, 1}, {2, 2}, {3, 3}}, "1.00,1.00,2.00,2.00,3.00,3.00"},
        };
        for (Case const& c : cases) {
            CHECK_CASE_EQUAL(c.text, c.text, makeArea(0, c.points).serializePoints().getUTF8());
            // Decimals beyond the second are lost on the first writing, but the text itself
            // survives being read and written again.
            ROI again;
            again.readPointsFromString(dvr::UString::fromUTF8(c.text));
            CHECK_CASE_EQUAL(c.text, c.text, again.serializePoints().getUTF8());
        }
    }

    // However long the text or the edits, an area keeps at most 1,000 points.
    TEST(AnAreaHoldsAtMostAThousandPoints)
    {
        std::string longText;
        // The text holds 1,200 points with x counting up from 0. Reading keeps the first 1,000 and
        // drops the rest, so the last one kept has x = 999.
        for (int i = 0; i < 1200; ++i)
            longText += (i == 0 ? "" : ",") + std::to_string(i) + ",0.5";
        ROI read;
        read.readPointsFromString(dvr::UString::fromUTF8(longText));
        REQUIRE CHECK_EQUAL(ROI::maxPoints, read.getPoints().size());
        CHECK(read.getPoints().back() == Point(999, 0.5F));
        read.addPoint(1, 1);
        read.addPointAfter(0, {1, 1});
        CHECK_EQUAL(ROI::maxPoints, read.getPoints().size());

        ROI doubling;
        // Doubling 500 points lands exactly on the cap, which is still allowed.
        for (int i = 0; i < 500; ++i)
            doubling.addPoint(static_cast<float>(i), 0);
        doubling.increaseNodes();
        CHECK_EQUAL(1000u, doubling.pointCount());
        doubling.decreaseNodes();
        doubling.addPoint(0, 0);
        std::vector<Point> const before = doubling.getPoints();
        // More than 500 points are needed here, as a doubling that fits under the cap would prove
        // nothing about the refusal. It is all or nothing: the area is not filled up to 1,000.
        REQUIRE CHECK(before.size() > 500u);
        doubling.increaseNodes(); // would pass the cap: unchanged
        CHECK(before == doubling.getPoints());
    }

    TEST(DistancesToOutlinesAndThePickers)
    {
        ROI const square = makeArea(0, {{0, 0.5F}, {0.5F, 0.5F}, {0.5F, 0}, {0, 0}});
        // 7 is no index of the square, so it shows whether the function wrote to the variable.
        unsigned first = 7;
        unsigned second = 7;
        CHECK_EQUAL(0.5F, analytics::getShortestDistanceToEdge(square, {-0.5F, 0.25F}, &first, &second));
        CHECK(first == 3 && second == 0); // the closing edge
        // With only one of the two index pointers given, neither index is reported.
        unsigned untouched = 7;
        analytics::getShortestDistanceToEdge(square, {-0.5F, 0.25F}, &untouched);
        CHECK_EQUAL(7u, untouched);
        // A line of one point has no segment, hence the 99999. A closed area of one point still
        // has its closing edge, from the point to itself, so the distance to that point is
        // returned.
        CHECK_EQUAL(99999.0F, analytics::getShortestDistanceToEdge(makeArea(0, {{0.5F, 0.5F}}, RoiType::Line), {0, 0}));
        CHECK_CLOSE(0.5F, analytics::getShortestDistanceToEdge(makeArea(0, {{0.5F, 0}}), {0, 0}), 1e-6F);

        std::vector<ROI> const nearby = {square, makeArea(1, {{1, 1.5F}, {1.5F, 1.5F}, {1.5F, 1}, {1, 1}}), ROI(2)};
        // The probe lies 0.05 outside the edge on y = 0, so a distance equal to the limit still
        // counts. The third area has no points and must not be picked.
        CHECK_EQUAL(0, analytics::getNearestAreaFromEdge(nearby, {0.25F, -0.05F}, 0.05F));
        CHECK_EQUAL(1, analytics::getNearestAreaFromEdge(nearby, {1.5F, 1.25F}, 0.05F));
        CHECK_EQUAL(-1, analytics::getNearestAreaFromEdge(nearby, {12.5F, 12.25F}, 0.05F));

        std::vector<ROI> const apart = {makeArea(11, {{1, 0}, {3, 0}, {2, 3}}),
                                        makeArea(12, {{10, 0}, {20, 0}, {15, 10}})};
        CHECK_EQUAL(-1, analytics::getAreaUnderPoint(apart, {0, 0}));
        // The result is the area's id, not its place in the list. This probe lies exactly on the
        // left edge, which runs from (1, 0) to (2, 3), and counts as inside.
        CHECK_EQUAL(11, analytics::getAreaUnderPoint(apart, {1.5F, 1.5F}));
        CHECK_EQUAL(12, analytics::getAreaUnderPoint(apart, {13, 2}));
        // Where areas overlap, the first in the list wins.
        std::vector<ROI> const twins = {makeArea(5, {{0, 0}, {1, 0}, {1, 1}}), makeArea(6, {{0, 0}, {1, 0}, {1, 1}})};
        CHECK_EQUAL(5, analytics::getAreaUnderPoint(twins, {0.9F, 0.1F}));
        // A line holds the points within 0.02 of it.
        std::vector<ROI> const line = {makeArea(7, {{0, 0.5F}, {1, 0.5F}}, RoiType::Line)};
        CHECK_EQUAL(7, analytics::getAreaUnderPoint(line, {0.3F, 0.51F}));
        CHECK_EQUAL(-1, analytics::getAreaUnderPoint(line, {0.3F, 0.53F}));
    }

    // A cell is inside when its centre is: the upper half of the picture is rows 0 to 17; a line is
    // the band of cells whose centre lies closer than 0.02 to it.
    TEST(AreasBecomeMasksOnTheMotionGrid)
    {
        // 18 rows of 44 cells make 792, half of the 1,584 cells. The centre of row 17 is at 17.5 /
        // 36 = 0.486, just above the middle of the picture.
        std::string const upperHalf = std::string(792, 'I') + std::string(792, 'o');
        std::string const nothing(1584, 'o');
        std::string band = nothing;
        for (unsigned c = 0; c < 44; ++c) {
            band[17 * 44 + c] = 'I'; // the centres of rows 17 and 18 lie 0.0139 from 0.5
            band[18 * 44 + c] = 'I';
        }
        struct Case {
            char const* name;
            ROI area;
            std::string cells;
        } const cases[] = {
            {"upper half", makeArea(0, {{0, 0}, {1, 0}, {1, 0.5F}, {0, 0.5F}}), upperHalf},
            {"no points", ROI(1), nothing},
            {"line of one point", makeArea(2, {{0.5F, 0.5F}}, RoiType::Line), nothing},
            {"horizontal line", makeArea(3, {{0, 0.5F}, {1, 0.5F}}, RoiType::Line), band},
        };
        for (Case const& c : cases) {
            // Neither value is 0 or 1, so a cell left at such a value would show up as "?".
            dvrMotion const mask = analytics::convertROIToMotionMask(c.area, 100, 33);
            REQUIRE CHECK_CASE(c.name, bool(mask));
            CHECK_CASE_EQUAL(c.name, c.cells, maskCells(mask, 100, 33));
        }
        // The masks the analytics apply: 0 inside, 1 outside.
        dvrMotion const mask = analytics::convertROIToMotionMask(cases[0].area, 0, 1);
        CHECK(mask->getData()[0] == 0 && mask->getData()[1583] == 1);
    }

    TEST(TheAreaCommandsAreBuiltAsSetLines)
    {
        // The area's own id is 9, yet the command says area1: the number comes from the argument,
        // not from the area.
        ROI const points = makeArea(9, {{1, 1}, {2, 2}, {3, 3}});
        CHECK_EQUAL("set camera target_camera area1 string 1.00,1.00,2.00,2.00,3.00,3.00",
                    commandWords(analytics::generateRoiDataSetCommand(US("target_camera"), 1, points)));
        CHECK_EQUAL("set camera target_camera area1_name string new_name",
                    commandWords(analytics::generateRoiNameSetCommand(US("target_camera"), 1, US("new_name"))));
        CHECK_EQUAL("set camera c area1_drawtype string closed",
                    commandWords(analytics::generateRoiTypeSetCommand(US("c"), 1, RoiType::Closed)));
        CHECK_EQUAL("set camera c area1_drawtype string line",
                    commandWords(analytics::generateRoiTypeSetCommand(US("c"), 1, RoiType::Line)));
        CHECK_EQUAL("set camera c area-1 string ",
                    commandWords(analytics::generateRoiDataSetCommand(US("c"), -1, ROI())));
    }

    // The commands set the camera's area; the camera keeps their values as its settings, which the
    // settings file writes back. A name sent before any point is not applied.
    TEST_FIXTURE(AnalyticsFixture, ACameraAppliesAndKeepsTheAreaCommands)
    {
        dvr::UString const name = camera.getName();
        camera.handleCommand(analytics::generateRoiNameSetCommand(name, 4, US("Early")));
        CHECK(api.getArea(4).getTitle().empty());
        // The points have to come first, since they make the area that the name and the type are
        // then applied to.
        camera.handleCommand(analytics::generateRoiDataSetCommand(name, 4, makeArea(4, {{0.1F, 0.2F}, {0.5F, 0.25F}})));
        camera.handleCommand(analytics::generateRoiNameSetCommand(name, 4, US("Gate")));
        camera.handleCommand(analytics::generateRoiTypeSetCommand(name, 4, RoiType::Line));
        ROI const set = api.getArea(4);
        CHECK_EQUAL(areaPointsText({{0.1F, 0.2F}, {0.5F, 0.25F}}), areaPointsText(set.getPoints()));
        CHECK(set.getId() == 4 && set.getTitle() == "Gate" && set.getType() == RoiType::Line);

        std::vector<std::string> written;
        // Parameter 2 is the setting's name and parameter 4 its value; rfind from position 0 tests
        // for the prefix.
        for (dvrCommand const& line : camera.getSettingSet()->collectSettings())
            if (line.param[2].getUTF8().rfind("area4", 0) == 0)
                written.push_back(line.param[2].getUTF8() + "=" + line.param[4].getUTF8());
        // The order matters as well: the points are written before the name, because a name read
        // back ahead of them would not be applied.
        CHECK((std::vector<std::string>{"area4=0.10,0.20,0.50,0.25", "area4_name=Gate", "area4_drawtype=line"}) ==
              written);

        // Sending an area without points removes it together with its title.
        camera.handleCommand(analytics::generateRoiDataSetCommand(name, 4, ROI(4)));
        CHECK(!api.getArea(4).isValid() && api.getArea(4).getTitle().empty());
    }
}
