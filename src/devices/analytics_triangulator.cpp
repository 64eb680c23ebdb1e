// Ear clipping of area polygons.
#include "devices/analytics_triangulator.h"

namespace analytics {

namespace {

// A corner flatter than this is no ear.
constexpr float s_epsilon = 1e-10F;

// Whether P lies in the triangle A-B-C (which turns the positive way) or on its border.
bool isInsideOrOn(Point const& A, Point const& B, Point const& C, Point const& P)
{
    // Each value is twice the signed area of P with one edge, so P lies inside or on the border
    // when none is negative. With A (0,0), B (4,0), C (0,4) and P (1,1) they are 8, 4 and 4.
    float const bc = (C.x - B.x) * (P.y - B.y) - (C.y - B.y) * (P.x - B.x);
    float const ca = (A.x - C.x) * (P.y - C.y) - (A.y - C.y) * (P.x - C.x);
    float const ab = (B.x - A.x) * (P.y - A.y) - (B.y - A.y) * (P.x - A.x);
    return bc >= 0 && ca >= 0 && ab >= 0;
}

} // namespace

float Triangulator::area(std::vector<Point> const& contour)
{
    float sum = 0;
    std::size_t const n = contour.size();
    // Starting p at the last vertex brings in the closing edge. For an empty contour n - 1 wraps,
    // but the loop body never runs.
    for (std::size_t p = n - 1, q = 0; q < n; p = q++)
        sum += contour[p].x * contour[q].y - contour[q].x * contour[p].y;
    return sum * 0.5F;
}

bool Triangulator::isEar(std::vector<Point> const& contour, std::vector<unsigned> const& order, unsigned u, unsigned v,
                         unsigned w)
{
    Point const& A = contour[order[u]];
    Point const& B = contour[order[v]];
    Point const& C = contour[order[w]];
    // Twice the signed area of A-B-C: negative at a reflex corner, near zero at a flat one;
    // neither can be clipped.
    if ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x) < s_epsilon)
        return false;
    for (unsigned p = 0; p < order.size(); ++p) {
        if (p == u || p == v || p == w)
            continue;
        if (isInsideOrOn(A, B, C, contour[order[p]]))
            return false;
    }
    return true;
}

bool Triangulator::triangulate(std::vector<Point> const& contour, std::vector<Point>& result)
{
    auto const n = static_cast<unsigned>(contour.size());
    if (n < 3)
        return false;
    // The positions in the order that walks the polygon the positive way.
    std::vector<unsigned> order(n);
    // An area of exactly 0 takes the reversed order.
    bool const positive = area(contour) > 0;
    for (unsigned i = 0; i < n; ++i)
        order[i] = positive ? i : n - 1 - i;

    unsigned nv = n;
    int count = static_cast<int>(2 * nv);
    // Makes the first corner tried u = n - 1, v = 0, w = 1.
    unsigned v = nv - 1;
    while (nv > 2) {
        if (count-- <= 0)
            return false;
        // After a clip v already names the following vertex, or equals nv when the last position
        // was removed; the latter wraps to 0.
        unsigned const u = v >= nv ? 0 : v;
        v = u + 1 >= nv ? 0 : u + 1;
        unsigned const w = v + 1 >= nv ? 0 : v + 1;
        if (!isEar(contour, order, u, v, w))
            continue;
        result.push_back(contour[order[u]]);
        result.push_back(contour[order[v]]);
        result.push_back(contour[order[w]]);
        // Only B leaves the polygon; A and C stay as neighbours.
        order.erase(order.begin() + v);
        --nv;
        count = static_cast<int>(2 * nv);
    }
    return true;
}

} // namespace analytics
