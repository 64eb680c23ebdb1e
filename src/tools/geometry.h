// Plane geometry: sizes, rectangles in a y-down plane, a float polygon, circle points and the next
// power of two.
#pragma once

#include "tools/vector.h"

#include <limits>
#include <ostream>
#include <vector>

namespace math
{

// An extent: width and height. Negative values are stored as given. `math::Size` is the picture
// resolution of the whole system (pixels). A plain value.
template <typename T> class Size_template
{
public:
    constexpr Size_template() = default;
    constexpr Size_template(T width, T height) : m_width(width), m_height(height) {}

    constexpr T GetWidth() const { return m_width; }
    constexpr T GetHeight() const { return m_height; }
    constexpr bool operator==(Size_template const& other) const = default;

private:
    T m_width = 0;
    T m_height = 0;
};

using Size = Size_template<int>;

// An axis-aligned rectangle in a y-down plane: (x, y) is the top-left corner. The rectangle is
// closed: points on any of its four edges belong to it. A plain value.
template <typename T> class Rect_template
{
public:
    constexpr Rect_template() = default;
    constexpr Rect_template(T x, T y, T width, T height) : m_x(x), m_y(y), m_width(width), m_height(height) {}

    // Smallest rectangle holding every point; (0, 0, 0, 0) for no points, (px, py, 0, 0) for one.
    static Rect_template FindBoundingRect(std::vector<Vector_template<T>> const& points)
    {
        if (points.empty())
            return {};
        T minX = std::numeric_limits<T>::max();
        T minY = std::numeric_limits<T>::max();
        T maxX = std::numeric_limits<T>::lowest();
        T maxY = std::numeric_limits<T>::lowest();
        for (auto const& point : points) {
            if (point.x < minX)
                minX = point.x;
            if (point.y < minY)
                minY = point.y;
            if (point.x > maxX)
                maxX = point.x;
            if (point.y > maxY)
                maxY = point.y;
        }
        return {minX, minY, maxX - minX, maxY - minY};
    }

    constexpr T GetX() const { return m_x; }
    constexpr T GetY() const { return m_y; }
    constexpr T GetWidth() const { return m_width; }
    constexpr T GetHeight() const { return m_height; }
    constexpr Vector_template<T> GetTopLeft() const { return {m_x, m_y}; }
    constexpr Vector_template<T> GetBottomRight() const { return {m_x + m_width, m_y + m_height}; }

    // All four edges count as inside.
    constexpr bool IsPointInside(Vector_template<T> const& point) const
    {
        return m_x <= point.x && point.x <= m_x + m_width && m_y <= point.y && point.y <= m_y + m_height;
    }

    // True when both the top-left and the bottom-right corner of the other rectangle are inside.
    constexpr bool IsRectInside(Rect_template const& other) const
    {
        return IsPointInside(other.GetTopLeft()) && IsPointInside(other.GetBottomRight());
    }

    constexpr bool operator==(Rect_template const& other) const = default;

private:
    T m_x = 0;
    T m_y = 0;
    T m_width = 0;
    T m_height = 0;
};

using Rect = Rect_template<int>;
using Rectf = Rect_template<float>;

// A closed outline of float points (the last point joins the first) with its bounding rectangle,
// which every change of the points recomputes over the whole list. A plain value; one writer at a
// time.
class Polygonf
{
public:
    Polygonf() = default;

    void AddPoint(Pointf const& point);
    void ClearPoints();
    void UpdateBoundingRect();

    std::vector<Pointf> GetPoints() const { return m_points; }
    bool Empty() const { return m_points.empty(); }
    Rectf GetBoundingRect() const { return m_boundingRect; }
    // The bounding rectangle's (width, height).
    Pointf GetSize() const { return {m_boundingRect.GetWidth(), m_boundingRect.GetHeight()}; }

    // Even-odd crossing rule with strict comparisons, so points on the outline fall on either side;
    // false for an empty polygon.
    bool IsPointInside(Pointf const& point) const;

private:
    std::vector<Pointf> m_points;
    Rectf m_boundingRect;
};

// Appends count points on a circle of the given radius around the origin, starting at
// (0, −radius) and turning by angle / count each step (clockwise in a y-down plane). The points are
// rotated one from the other, so rounding accumulates. Angle in radians; count 0 appends nothing.
void calculateCirclePoints(std::vector<Vector2f>& points, unsigned count, float radius, float angle);

// Writes "Size(width,height)" without spaces.
inline std::ostream& operator<<(std::ostream& out, Size const& size)
{
    return out << "Size(" << size.GetWidth() << "," << size.GetHeight() << ")";
}

} // namespace math

// The smallest power of two not below a; 1 for every a ≤ 1. No int power of two lies above 2^30, so
// every a above 2^30 gives 0.
int next_p2(int a);
