// analytics::Triangulator: splits an area's polygon into triangles by ear clipping.
#pragma once

#include "devices/analytics_geometry.h"

#include <vector>

namespace analytics {

// Ear clipping of a simple polygon. No state; any thread.
class Triangulator {
public:
    // Appends the triangles of contour (the polygon's vertices in order, the first not repeated at the
    // end) to result as consecutive triples of points, each triple turning the positive way whatever
    // the contour's own direction; result is not emptied first. n vertices give n - 2 triangles.
    // False for fewer than 3 points (result untouched), and when no ear is found among 2 * n
    // consecutive corners: collinear or repeated points, a self-intersecting outline. The triangles
    // found until then stay in result.
    static bool triangulate(std::vector<Point> const& contour, std::vector<Point>& result);

private:
    // The signed area of the closed polygon, positive when it turns the positive way.
    static float area(std::vector<Point> const& contour);
    // Whether the corner B of A-B-C turns the positive way and no other of the remaining vertices
    // (positions of contour in order) lies in the triangle or on its border.
    static bool isEar(std::vector<Point> const& contour, std::vector<unsigned> const& order, unsigned u, unsigned v,
                      unsigned w);
};

} // namespace analytics
