// Two-component vectors and points of the plane, with the dot product and the normal of a segment.
#pragma once

#include <cmath>
#include <ostream>
#include <type_traits>

namespace math
{

// A two-component vector or point. A plain value: copy it freely; const members never write, so
// several threads may read one object at once. Units are whatever the caller measures in (pixels
// for images).
template <typename T> struct Vector_template {
    constexpr Vector_template() = default;
    constexpr Vector_template(T xValue, T yValue) : x(xValue), y(yValue) {}

    constexpr Vector_template operator+(Vector_template const& other) const { return {x + other.x, y + other.y}; }
    constexpr Vector_template operator-(Vector_template const& other) const { return {x - other.x, y - other.y}; }
    constexpr Vector_template operator*(T scalar) const { return {x * scalar, y * scalar}; }
    // Component-wise product (x·x, y·y), not the dot product.
    constexpr Vector_template operator*(Vector_template const& other) const { return {x * other.x, y * other.y}; }
    // For int vectors this is integer division, truncating toward zero.
    constexpr Vector_template operator/(T scalar) const { return {x / scalar, y / scalar}; }
    // Exact comparison, also for float vectors.
    constexpr bool operator==(Vector_template const& other) const = default;

    // √(x² + y²).
    float Length() const requires std::is_floating_point_v<T> { return std::sqrt(x * x + y * y); }

    // The unit vector of the same direction; the zero vector stays the zero vector.
    Vector_template Normalize() const requires std::is_floating_point_v<T>
    {
        float const length = Length();
        if (length == 0.0f)
            return {};
        return {x / length, y / length};
    }

    T x = 0;
    T y = 0;
};

using Point = Vector_template<int>;
using Vector2f = Vector_template<float>;
using Pointf = Vector_template<float>;

// a.x·b.x + a.y·b.y.
template <typename T> constexpr T DotProduct(Vector_template<T> const& a, Vector_template<T> const& b)
{
    return a.x * b.x + a.y * b.y;
}

// Unit normal of the segment from a to b: the direction (b − a) turned by (−dy, dx). A segment of
// zero length gives NaN components.
inline Vector2f GetNormalVector(Vector2f const& a, Vector2f const& b)
{
    Vector2f const d = b - a;
    Vector2f const n(-d.y, d.x);
    float const length = std::sqrt(n.x * n.x + n.y * n.y);
    return {n.x / length, n.y / length};
}

// Writes "Point(x,y)" without spaces.
inline std::ostream& operator<<(std::ostream& out, Point const& point)
{
    return out << "Point(" << point.x << "," << point.y << ")";
}

// Writes "Point(x,y)", each component as a double in the stream's current floating-point format.
inline std::ostream& operator<<(std::ostream& out, Pointf const& point)
{
    return out << "Point(" << static_cast<double>(point.x) << "," << static_cast<double>(point.y) << ")";
}

} // namespace math
