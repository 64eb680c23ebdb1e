// Tests of the analytics geometry: distances, the crossing rule at the boundary, segments against
// boxes, the closest point of a segment, doubling and halving vertex lists, and ear clipping.
#include "devices/analytics_geometry.h"
#include "devices/analytics_triangulator.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using analytics::Point;
using analytics::Rect;

// "(x, y)" for every point, so that failures show the list.
std::string pointsText(std::vector<Point> const& points)
{
    // Tests compare these texts instead of the lists, so order and length count as well as the
    // values. The stream prints six significant digits by default, and a negative zero comes out
    // as "-0", which differs from "0" as text although the two floats compare equal.
    std::ostringstream out;
    for (Point const& point : points)
        out << "(" << point.x << ", " << point.y << ")";
    return out.str();
}

// The vertices turn the positive way, and the edge from (0, 10) back to (0, 0) is implied rather
// than stored. Several tests share this list, so changing it changes their expected values.
std::vector<Point> const square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

} // namespace

SUITE(AnalyticsGeometry)
{
    TEST(DistancesAndNormals)
    {
        CHECK_EQUAL(0.5F, analytics::pointDistance({0, 0}, {0.5F, 0}));
        CHECK_EQUAL(0.5F, analytics::pointDistance({0, 0}, {-0.5F, 0}));
        CHECK_EQUAL(9.0F, analytics::pointDistance({12, 5}, {3, 5}));
        // The normal is the segment turned by a quarter and keeps its length: (15, 0) becomes (-0,
        // 15), not a unit vector. Comparing floats cannot tell -0 from 0, so the sign of x is
        // checked separately.
        Point const up = analytics::calcNormal({0, 0}, {15, 0});
        CHECK(up == Point(0, 15) && std::signbit(up.x));
        CHECK(analytics::calcNormal({0, 0}, {-15, 0}) == Point(0, -15));
        CHECK(analytics::normalize({15, 0}) == Point(1, 0));
    }

    // Boundary points fall on one side by the strict comparisons alone.
    TEST(TheCrossingRuleDecidesTheBoundaryByItsComparisons)
    {
        // The left and lower edges, as in (0, 5) and (5, 0), belong to the square, while the right
        // and upper ones, as in (10, 5) and (5, 10), do not.
        struct Case {
            Point p;
            bool inside;
        } const cases[] = {
            {{5, 5}, true},   {{8, 9}, true},   {{0, 5}, true},   {{5, 0}, true},   {{10, 5}, false},
            {{5, 10}, false}, {{-5, 5}, false}, {{15, 5}, false}, {{5, -5}, false},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(pointsText({c.p}), c.inside, analytics::isPointInside(square, c.p));
        // An outline without vertices contains no point and must not be indexed.
        CHECK(!analytics::isPointInside({}, {0, 0}));
        CHECK(analytics::getCenterOfMass(square) == Point(5, 5));
    }

    TEST(SegmentsAgainstBoxes)
    {
        Rect const wide{{0, 0}, {100, 100}, {}};
        // This box and the next share the edge y = 75. The vertical segment at x = 50 runs from y
        // = 50, inside the low box, to y = 100, inside the high one, so it must meet both.
        Rect const low{{25, 0}, {75, 75}, {}};
        Rect const high{{25, 75}, {75, 200}, {}};
        // Fractional corners show that coordinates below 1 are not rounded: x = 0.01 lies left of
        // 0.1 and must stay outside.
        Rect const unit{{0.1F, 0.1F}, {0.9F, 0.9F}, {}};
        struct Case {
            char const* name;
            Point a;
            Point b;
            Rect box;
            bool meets;
        } const cases[] = {
            {"diagonal through", {-10, -10}, {110, 110}, wide, true},
            {"diagonal away", {-10, -10}, {-110, -110}, wide, false},
            {"vertical into the low box", {50, 50}, {50, 100}, low, true},
            {"vertical into the high box", {50, 50}, {50, 100}, high, true},
            {"small diagonal", {0.01F, 0.01F}, {0.95F, 0.95F}, unit, true},
            {"vertical left of it", {0.01F, 0.01F}, {0.01F, 0.95F}, unit, false},
        };
        // In "diagonal away" the endless line through a and b would cross the box, but the segment
        // itself runs from (-10, -10) away from it, so the ends have to limit the result.
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, c.meets, analytics::lineRectIntersection(c.a, c.b, c.box));
    }

    TEST(TheClosestPointOfASegment)
    {
        // The closest point is the projection of p, held between a and b. For (2, 8) above (0, 0)
        // to (5, 0) the fraction is 2 * 5 / 25 = 0.4, giving (2, 0). For (-3, 4) it would be
        // negative, so a is taken and the distance is the root of 9 + 16, which is 5.
        struct Case {
            char const* name;
            Point a;
            Point b;
            Point p;
            float distance;
            Point closest;
        } const cases[] = {
            {"above the middle", {0, 0}, {5, 0}, {2, 8}, 8, {2, 0}},
            {"zero length", {0, 0}, {0, 0}, {0, 8}, 8, {0, 0}},
            {"before the start", {0, 0}, {10, 0}, {-3, 4}, 5, {0, 0}},
            {"after the end", {0, 0}, {10, 0}, {12, 0}, 2, {10, 0}},
            // Shorter than 0.01: measured to a, although p lies beyond b.
            {"too short", {0, 0}, {0.005F, 0}, {1, 0}, 1, {0, 0}},
        };
        for (Case const& c : cases) {
            // No case expects (-1, -1), so a call that fails to write the closest point shows up.
            Point closest{-1, -1};
            CHECK_CASE_EQUAL(c.name, c.distance, analytics::distanceFromLine(c.a, c.b, c.p, &closest));
            CHECK_CASE_EQUAL(c.name, pointsText({c.closest}), pointsText({closest}));
            // The separate function must agree with the point written through the pointer,
            // including for segments too short to project onto.
            CHECK_CASE_EQUAL(c.name, pointsText({c.closest}),
                             pointsText({analytics::closestPointOnLine(c.a, c.b, c.p)}));
        }
    }

    TEST(DoublingAndHalvingVertices)
    {
        // A midpoint follows each vertex, and the last one, (0, 5), belongs to the closing edge
        // from (0, 10) to (0, 0).
        CHECK_EQUAL(pointsText({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}),
                    pointsText(analytics::increaseLineSegments(square)));
        std::vector<Point> const triangle = {{0, 0}, {10, 0}, {5, 10}};
        std::vector<Point> const doubled = analytics::increaseLineSegments(triangle);
        // Stops the test on a wrong size, since the next check reads an element by index.
        REQUIRE CHECK_EQUAL(6u, doubled.size());
        CHECK(doubled[1] == Point(5, 0));
        // Halving keeps the even positions and the last one, so the doubled triangle keeps the
        // midpoint of its closing edge.
        CHECK_EQUAL(pointsText({{0, 0}, {10, 0}, {5, 10}, {2.5F, 5}}),
                    pointsText(analytics::decreaseLineSegments(doubled)));
        // With five points the last position, 4, is itself even, so it is kept once and not
        // repeated. With the four of the square, positions 0 and 2 are joined by the last, 3.
        std::vector<Point> const five = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
        CHECK_EQUAL(pointsText({{0, 0}, {2, 0}, {4, 0}}), pointsText(analytics::decreaseLineSegments(five)));
        CHECK_EQUAL(pointsText({{0, 0}, {10, 10}, {0, 10}}), pointsText(analytics::decreaseLineSegments(square)));
        // Too few points give an empty list, not a copy of the input: two are not enough for
        // doubling, and three are not enough for halving.
        CHECK(analytics::increaseLineSegments({{0, 0}, {1, 1}}).empty());
        CHECK(analytics::decreaseLineSegments(triangle).empty());

        std::vector<Point> moved = triangle;
        analytics::translateLine(moved, 1, -2);
        CHECK_EQUAL(pointsText({{1, -2}, {11, -2}, {6, 8}}), pointsText(moved));
    }

    // Each triangle turns the positive way whatever the outline's direction; a flat outline has no
    // ear and gives up after 2 n attempts, appending nothing.
    TEST(EarClippingOfSquaresTrianglesAndFlatOutlines)
    {
        // The triangles form a flat list, three points each, in the order previous vertex, ear,
        // next vertex. The square's first ear is (0, 0), hence (0, 1), (0, 0), (1, 0). The
        // clockwise square is walked from its end, so its first ear is (1, 0).
        struct Case {
            char const* name;
            std::vector<Point> contour;
            bool ok;
            std::vector<Point> triangles;
        } const cases[] = {
            {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, {{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}},
            {"clockwise square",
             {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
             true,
             {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}}},
            {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true, {{0, 1}, {0, 0}, {1, 0}}},
            {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, true, {{0, 0}, {1, 0}, {0, 1}}},
            {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false, {}},
            {"two points", {{0, 0}, {1, 0}}, false, {}},
            {"nothing", {}, false, {}},
        };
        for (Case const& c : cases) {
            std::vector<Point> result = {{7, 7}}; // appended after, never emptied
            CHECK_CASE_EQUAL(c.name, c.ok, analytics::Triangulator::triangulate(c.contour, result));
            // The same leading point is expected here, so a failed outline must leave exactly (7,
            // 7) behind.
            std::vector<Point> expected = {{7, 7}};
            expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
            CHECK_CASE_EQUAL(c.name, pointsText(expected), pointsText(result));
        }

        // A concave outline: n - 2 triangles, none of them reaching outside it.
        std::vector<Point> const arrow = {{0, 0}, {4, 0}, {2, 1}, {4, 4}, {0, 4}};
        std::vector<Point> triangles;
        REQUIRE CHECK(analytics::Triangulator::triangulate(arrow, triangles));
        // Five vertices give three triangles of three points. The loop below reads three elements
        // at a time and relies on this count.
        REQUIRE CHECK_EQUAL(9u, triangles.size());
        // The centre of a triangle lies off its edges, so the boundary rule plays no part. A
        // triangle wrongly laid across the notch, (4, 0), (4, 4), (2, 1), would have its centre
        // near (3.33, 1.67), outside the arrow.
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            Point const centre((triangles[t].x + triangles[t + 1].x + triangles[t + 2].x) / 3,
                               (triangles[t].y + triangles[t + 1].y + triangles[t + 2].y) / 3);
            CHECK_CASE(pointsText({centre}), analytics::isPointInside(arrow, centre));
        }
    }
}
