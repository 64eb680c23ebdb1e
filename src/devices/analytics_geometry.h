// The plane geometry of the video analytics: points and boxes in normalised picture coordinates, and
// the distances, tests and vertex operations that areas, trip wires and triangulation are built on.
#pragma once

#include <vector>

namespace analytics {

// A position in normalised picture coordinates: x from 0 at the left edge to 1 at the right edge, y
// from 0 at the first picture row to 1 at the last. Single precision, never clamped; the trip wire
// uses the same type in motion-grid cells. A plain value.
struct Point {
    Point() = default;
    Point(float px, float py) : x(px), y(py) {}
    bool operator==(Point const&) const = default;

    float x = 0;
    float y = 0;
};

// An axis-aligned box: its corners min (the smaller coordinates) and max, and center, its middle,
// which only those who need it fill in. The operations here read min and max only.
struct Rect {
    Point min;
    Point max;
    Point center;
};

// Everything below is single precision and keeps no state. Tolerances are absolute, in the caller's
// unit.

// The Euclidean distance; never negative.
float pointDistance(Point const& a, Point const& b);
// Moves every point by (dx, dy).
void translateLine(std::vector<Point>& points, float dx, float dy);
// The crossing rule: walks every edge (the closing one included) whose ends lie on different sides
// of the horizontal through p, with a strict "greater than" on both tests, and toggles on each
// crossing right of p. Boundary points thus fall on one side by the rule alone; an empty list gives
// false; self-intersecting outlines follow the even-odd rule.
bool isPointInside(std::vector<Point> const& polygon, Point const& p);
// The mean of the vertices (not the area centroid); not a number for an empty list.
Point getCenterOfMass(std::vector<Point> const& points);
// Whether the segment a-b meets the box r; touching counts. A segment within 0.0001 of vertical is
// taken as vertical.
bool lineRectIntersection(Point const& a, Point const& b, Rect const& r);
// The direction b - a turned a quarter turn, (-(b.y - a.y), b.x - a.x); as long as the segment.
Point calcNormal(Point const& a, Point const& b);
// v divided by its length; not a number for the zero vector.
Point normalize(Point const& v);
// The list taken as closed, with the midpoint of each edge inserted after its first vertex: 2n
// points. Fewer than 3 points give an empty list.
std::vector<Point> increaseLineSegments(std::vector<Point> const& points);
// The vertices at even positions and the last one: floor(n / 2) + 1 points, the first and the last
// always among them. Fewer than 4 points give an empty list.
std::vector<Point> decreaseLineSegments(std::vector<Point> const& points);
// The distance from p to the segment a-b, and in closest (when given) the segment's point nearest
// to p. A segment shorter than 0.01 counts as its end a.
float distanceFromLine(Point const& a, Point const& b, Point const& p, Point* closest = nullptr);
// The point of the segment a-b nearest to p, as distanceFromLine finds it.
Point closestPointOnLine(Point const& a, Point const& b, Point const& p);

} // namespace analytics
