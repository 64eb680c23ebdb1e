// Distances, the crossing rule and vertex operations on normalised picture coordinates.
#include "devices/analytics_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace analytics {

namespace {

// Below this the squared length of a segment counts as a point (a segment shorter than 0.01).
constexpr float s_pointSegment = 0.0001F;
// Below this the width of a segment counts as vertical.
constexpr float s_verticalSegment = 0.0001F;

Point midpoint(Point const& a, Point const& b)
{
    return {(a.x + b.x) * 0.5F, (a.y + b.y) * 0.5F};
}

} // namespace

float pointDistance(Point const& a, Point const& b)
{
    float const dx = b.x - a.x;
    float const dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

void translateLine(std::vector<Point>& points, float dx, float dy)
{
    for (Point& point : points) {
        point.x += dx;
        point.y += dy;
    }
}

bool isPointInside(std::vector<Point> const& polygon, Point const& p)
{
    bool inside = false;
    std::size_t const n = polygon.size();
    // j trails i by one vertex and starts at the last, so the closing edge is tested first. For an
    // empty list n - 1 wraps around, but the loop body does not run and j is not used.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        Point const& vi = polygon[i];
        Point const& vj = polygon[j];
        // Horizontal edges have both ends on the same side and are skipped here, which keeps the
        // divisor below from being zero.
        if ((vi.y > p.y) == (vj.y > p.y))
            continue;
        // The x at which the edge meets the horizontal through p. For the square from (0, 0) to
        // (1, 1) and p (0.5, 0.5), the left edge gives 0 and the right edge 1; only the right one
        // toggles, so p is inside.
        float const crossing = vi.x + (vj.x - vi.x) * (p.y - vi.y) / (vj.y - vi.y);
        if (crossing > p.x)
            inside = !inside;
    }
    return inside;
}

Point getCenterOfMass(std::vector<Point> const& points)
{
    float sumX = 0;
    float sumY = 0;
    for (Point const& point : points) {
        sumX += point.x;
        sumY += point.y;
    }
    auto const count = static_cast<float>(points.size());
    return {sumX / count, sumY / count};
}

bool lineRectIntersection(Point const& a, Point const& b, Rect const& r)
{
    // The stretch of x that segment and box share. The segment's heights at its two ends then
    // decide: from (0, 0) to (1, 1) against a box from (0.2, 0.5) to (0.4, 0.9), x runs from 0.2
    // to 0.4, the heights do too, and the box starts at 0.5, so they miss.
    float const lo = std::max(r.min.x, std::min(a.x, b.x));
    float const hi = std::min(r.max.x, std::max(a.x, b.x));
    if (lo > hi)
        return false;
    // A vertical segment keeps its full height range, since its slope would need a division by
    // nearly zero.
    float y1 = a.y;
    float y2 = b.y;
    if (std::fabs(b.x - a.x) > s_verticalSegment) {
        float const slope = (b.y - a.y) / (b.x - a.x);
        float const offset = a.y - a.x * slope;
        y1 = lo * slope + offset;
        y2 = hi * slope + offset;
    }
    if (y1 > y2)
        std::swap(y1, y2);
    return std::max(r.min.y, y1) <= std::min(r.max.y, y2);
}

Point calcNormal(Point const& a, Point const& b)
{
    return {-(b.y - a.y), b.x - a.x};
}

Point normalize(Point const& v)
{
    float const length = std::sqrt(v.x * v.x + v.y * v.y);
    return {v.x / length, v.y / length};
}

std::vector<Point> increaseLineSegments(std::vector<Point> const& points)
{
    std::vector<Point> doubled;
    std::size_t const n = points.size();
    if (n < 3)
        return doubled;
    doubled.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        doubled.push_back(points[i]);
        // The modulo joins the last vertex to the first: A, B, C become A, AB, B, BC, C, CA.
        doubled.push_back(midpoint(points[i], points[(i + 1) % n]));
    }
    return doubled;
}

std::vector<Point> decreaseLineSegments(std::vector<Point> const& points)
{
    std::vector<Point> halved;
    std::size_t const n = points.size();
    if (n < 4)
        return halved;
    // The bound stops before the last vertex, which is added separately, so it never appears
    // twice: 5 points keep 0, 2 and 4, and 6 points keep 0, 2, 4 and 5.
    for (std::size_t k = 0; k <= (n - 2) / 2; ++k)
        halved.push_back(points[2 * k]);
    halved.push_back(points[n - 1]);
    return halved;
}

float distanceFromLine(Point const& a, Point const& b, Point const& p, Point* closest)
{
    float const dx = b.x - a.x;
    float const dy = b.y - a.y;
    float const squared = dx * dx + dy * dy;
    Point nearest = a;
    if (squared >= s_pointSegment) {
        // t is the position of p's projection along the segment, 0 at a and 1 at b. Below 0 the
        // nearest point stays a. For a (0, 0), b (1, 0) and p (0.25, 0.5), t is 0.25, the nearest
        // point (0.25, 0) and the distance 0.5.
        float const t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared;
        if (t > 1)
            nearest = b;
        else if (t >= 0)
            nearest = {a.x + t * dx, a.y + t * dy};
    }
    if (closest != nullptr)
        *closest = nearest;
    return pointDistance(nearest, p);
}

Point closestPointOnLine(Point const& a, Point const& b, Point const& p)
{
    Point nearest;
    distanceFromLine(a, b, p, &nearest);
    return nearest;
}

} // namespace analytics
