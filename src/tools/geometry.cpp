// Plane geometry: the float polygon, circle points and the next power of two.
#include "tools/geometry.h"

#include <cmath>

namespace math
{

void Polygonf::AddPoint(Pointf const& point)
{
    m_points.push_back(point);
    UpdateBoundingRect();
}

void Polygonf::ClearPoints()
{
    m_points.clear();
    UpdateBoundingRect();
}

void Polygonf::UpdateBoundingRect()
{
    m_boundingRect = Rectf::FindBoundingRect(m_points);
}

bool Polygonf::IsPointInside(Pointf const& point) const
{
    std::size_t const count = m_points.size();
    if (count == 0)
        return false;
    bool inside = false;
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        Pointf const& a = m_points[i];
        Pointf const& b = m_points[j];
        if ((a.y > point.y) != (b.y > point.y)) {
            float const crossing = a.x + (b.x - a.x) * (point.y - a.y) / (b.y - a.y);
            if (crossing > point.x)
                inside = !inside;
        }
    }
    return inside;
}

void calculateCirclePoints(std::vector<Vector2f>& points, unsigned count, float radius, float angle)
{
    if (count == 0)
        return;
    float const step = angle / static_cast<float>(count);
    float const sine = std::sin(step);
    float const cosine = std::cos(step);
    Vector2f current(0.0f, -radius);
    points.reserve(points.size() + count);
    for (unsigned k = 0; k < count; ++k) {
        points.push_back(current);
        current = Vector2f(current.x * cosine - current.y * sine, current.x * sine + current.y * cosine);
    }
}

} // namespace math

int next_p2(int a)
{
    constexpr int largest = 1 << 30;
    if (a > largest)
        return 0;
    int result = 1;
    while (result < a)
        result *= 2;
    return result;
}
