// Tests of the plane geometry: vector arithmetic, rectangles with closed edges in a y-down plane,
// bounding rectangles, polygon containment, circle points, the next power of two and text output.
#include "tools/geometry.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace
{

template <typename T> std::string printed(T const& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

SUITE(Geometry)
{
    TEST(VectorArithmetic)
    {
        math::Vector2f const a(15, 12);
        math::Vector2f const b(10, 10);
        CHECK_EQUAL(math::Vector2f(5, 2), a - b);
        CHECK_EQUAL(math::Vector2f(25, 22), a + b);
        CHECK_EQUAL(math::Vector2f(45, 36), a * 3.0f);
        CHECK_EQUAL(math::Vector2f(150, 120), a * b);
        CHECK(a == a);
        CHECK(!(a != a));
        CHECK(a != b);
        CHECK_EQUAL(15.0f, math::Vector2f(9, 12).Length());
        CHECK_EQUAL(math::Vector2f(1, 0), math::Vector2f(5, 0).Normalize());
        CHECK_EQUAL(math::Vector2f(0, 0), math::Vector2f(0, 0).Normalize());

        math::Point const p(63, 30);
        CHECK_EQUAL(math::Point(121, 44), p + math::Point(58, 14));
        CHECK_EQUAL(math::Point(23, -70), p + math::Point(-40, -100));
        CHECK_EQUAL(math::Point(5, 16), p - math::Point(58, 14));
        CHECK_EQUAL(math::Point(103, 130), p - math::Point(-40, -100));
        // Integer division truncates toward zero.
        CHECK_EQUAL(math::Point(21, 10), p / 3);
        CHECK_EQUAL(math::Point(-2, 2), math::Point(-7, 7) / 3);
    }

    TEST(DotProductAndSegmentNormals)
    {
        struct Case {
            math::Vector2f a, b;
            float dot;
            math::Vector2f normal; // of the segment from a to b
        };
        Case const cases[] = {
            {{1, 0}, {0, 1}, 0, {-0.70710677f, -0.70710677f}},
            {{0, 1}, {1, 0}, 0, {0.70710677f, 0.70710677f}},
            {{-1, 0}, {1, 0}, -1, {0, 1}},
            {{1, 0}, {1, 0}, 1, {NAN, NAN}},
            {{0, 0}, {10, 0}, 0, {0, 1}},
            {{10, 0}, {0, 0}, 0, {0, -1}},
            {{0, 0}, {0, 10}, 0, {-1, 0}},
            {{0, 10}, {0, 0}, 0, {1, 0}},
        };
        for (auto const& c : cases) {
            std::string const name = printed(c.a) + "," + printed(c.b);
            CHECK_CASE_EQUAL(name, c.dot, math::DotProduct(c.a, c.b));
            math::Vector2f const normal = math::GetNormalVector(c.a, c.b);
            if (std::isnan(c.normal.x)) {
                CHECK_CASE(name, std::isnan(normal.x) && std::isnan(normal.y));
            } else {
                CHECK_CASE(name, std::fabs(c.normal.x - normal.x) < 1e-6f && std::fabs(c.normal.y - normal.y) < 1e-6f);
            }
        }
        CHECK_EQUAL(-11, math::DotProduct(math::Point(3, -4), math::Point(-1, 2)));
    }

    TEST(SizesCompareByBothFields)
    {
        math::Size const empty;
        CHECK_EQUAL(0, empty.GetWidth());
        CHECK_EQUAL(0, empty.GetHeight());
        math::Size const size(-10, 50);
        math::Size const copy = size;
        CHECK(copy == size);
        CHECK(!(math::Size(50, -10) == size));
        CHECK_EQUAL(-10, copy.GetWidth());
        CHECK_EQUAL(50, copy.GetHeight());
    }

    TEST(RectanglesAreClosedOnAllFourEdges)
    {
        math::Rect const corners(10, 10, 20, 20);
        CHECK_EQUAL(math::Point(10, 10), corners.GetTopLeft());
        CHECK_EQUAL(math::Point(30, 30), corners.GetBottomRight());

        math::Rect const rect(0, 0, 20, 20);
        struct PointCase {
            math::Point point;
            bool inside;
        };
        PointCase const points[] = {
            {{10, 10}, true},  {{1, 11}, true},   {{19, 19}, true},  {{20, 20}, true},  {{0, 0}, true},
            {{20, 0}, true},   {{0, 20}, true},   {{-1, -1}, false}, {{15, 22}, false}, {{21, 10}, false},
            {{10, -1}, false}, {{-1, 10}, false}, {{10, 21}, false},
        };
        for (auto const& c : points)
            CHECK_CASE_EQUAL(printed(c.point), c.inside, rect.IsPointInside(c.point));

        struct RectCase {
            math::Rect inner;
            bool inside;
        };
        RectCase const rects[] = {
            {{10, 10, 5, 5}, true},    {{0, 0, 4, 4}, true},        {{18, 15, 1, 4}, true},  {{0, 0, 20, 20}, true},
            {{-1, -1, 20, 20}, false}, {{90, 90, 100, 100}, false}, {{5, 5, 16, 10}, false},
        };
        for (auto const& c : rects) {
            std::string const name =
                printed(c.inner.GetTopLeft()) + "+" + printed(math::Size(c.inner.GetWidth(), c.inner.GetHeight()));
            CHECK_CASE_EQUAL(name, c.inside, rect.IsRectInside(c.inner));
        }

        // Float rectangles follow the same rule, edges included.
        math::Rectf const unit(0.5f, 0.5f, 1.0f, 1.0f);
        CHECK(unit.IsPointInside({1.5f, 1.5f}));
        CHECK(!unit.IsPointInside({1.5f, 1.5001f}));
    }

    TEST(BoundingRectangles)
    {
        std::vector<math::Point> const points = {{10, 10}, {100, 10}, {-45, 10}, {1000, 10}, {10, -450}, {780, 120}};
        math::Rect const box = math::Rect::FindBoundingRect(points);
        CHECK(box == math::Rect(-45, -450, 1045, 570));
        CHECK_EQUAL(math::Point(-45, -450), box.GetTopLeft());
        CHECK_EQUAL(math::Point(1000, 120), box.GetBottomRight());

        // Both points lie left of x = 0: the running maximum must not start at 0.
        math::Rectf const left = math::Rectf::FindBoundingRect({{-5, 1}, {-3, 2}});
        CHECK(left == math::Rectf(-5, 1, 2, 1));

        CHECK(math::Rect::FindBoundingRect({}) == math::Rect());
        CHECK(math::Rect::FindBoundingRect({{7, -3}}) == math::Rect(7, -3, 0, 0));
    }

    TEST(PolygonContainmentAndBoundingRectangle)
    {
        math::Polygonf polygon;
        CHECK(polygon.Empty());
        CHECK(!polygon.IsPointInside({0, 0}));
        for (math::Pointf const& point : std::vector<math::Pointf>{{0, 0}, {0, 10}, {0, 20}, {50, 20}, {85, 10}})
            polygon.AddPoint(point);

        CHECK_EQUAL(5u, polygon.GetPoints().size());
        CHECK_EQUAL(math::Pointf(0, 0), polygon.GetBoundingRect().GetTopLeft());
        CHECK_EQUAL(math::Pointf(85, 20), polygon.GetBoundingRect().GetBottomRight());
        CHECK_EQUAL(math::Pointf(85, 20), polygon.GetSize());

        struct Case {
            math::Pointf point;
            bool inside;
        };
        Case const cases[] = {
            {{5, 5}, true}, {{60, 15}, true}, {{-15, 5}, false}, {{20, 55}, false}, {{84, 5}, false}, {{70, 19}, false},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(printed(c.point), c.inside, polygon.IsPointInside(c.point));

        polygon.ClearPoints();
        CHECK(polygon.Empty());
        CHECK(polygon.GetBoundingRect() == math::Rectf());
        CHECK(!polygon.IsPointInside({5, 5}));
    }

    TEST(PolygonEvenOddRuleOnAConcaveOutline)
    {
        // A "U": the notch between the arms is outside.
        math::Polygonf u;
        for (math::Pointf const& point :
             std::vector<math::Pointf>{{0, 0}, {10, 0}, {10, 30}, {20, 30}, {20, 0}, {30, 0}, {30, 40}, {0, 40}})
            u.AddPoint(point);
        CHECK(u.IsPointInside({5, 10}));
        CHECK(!u.IsPointInside({15, 10}));
        CHECK(u.IsPointInside({25, 10}));
        CHECK(u.IsPointInside({15, 35}));
        CHECK(u.GetBoundingRect() == math::Rectf(0, 0, 30, 40));
    }

    TEST(CirclePointsStartAtTheTopAndRunClockwise)
    {
        std::vector<math::Vector2f> points = {{7, 7}};
        math::calculateCirclePoints(points, 4, 10.0f, 2.0f * std::numbers::pi_v<float>);
        std::vector<math::Vector2f> const expected = {{7, 7}, {0, -10}, {10, 0}, {0, 10}, {-10, 0}};
        CHECK_EQUAL(expected.size(), points.size());
        for (std::size_t i = 0; i < expected.size() && i < points.size(); ++i) {
            CHECK_CASE(i, std::fabs(expected[i].x - points[i].x) < 1e-4f);
            CHECK_CASE(i, std::fabs(expected[i].y - points[i].y) < 1e-4f);
        }

        math::calculateCirclePoints(points, 0, 10.0f, 1.0f);
        CHECK_EQUAL(expected.size(), points.size());
    }

    TEST(NextPowerOfTwo)
    {
        struct Case {
            int a;
            int expected;
        };
        Case const cases[] = {
            {0, 1},
            {1, 1},
            {2, 2},
            {3, 4},
            {4, 4},
            {77, 128},
            {127, 128},
            {128, 128},
            {129, 256},
            {123662, 131072},
            {-1, 1},
            {1 << 30, 1 << 30},
            {(1 << 30) + 1, 0},
            {2147483647, 0},
        };
        for (auto const& c : cases)
            CHECK_CASE_EQUAL(c.a, c.expected, next_p2(c.a));
    }

    TEST(TextOutputHasNoSpaces)
    {
        CHECK_EQUAL("Size(-10,50)", printed(math::Size(-10, 50)));
        CHECK_EQUAL("Point(100,-52)", printed(math::Point(100, -52)));
        CHECK_EQUAL("Point(85,20)", printed(math::Pointf(85.0f, 20.0f)));
        CHECK_EQUAL("Point(0.5,-1.25)", printed(math::Pointf(0.5f, -1.25f)));
    }
}

} // namespace
