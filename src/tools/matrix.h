// The 4 x 4 matrix of the picture transforms (the fisheye dewarper's view orientation and
// projection), in single precision.
#pragma once

#include "tools/vector.h"

#include <array>
#include <cmath>

namespace math
{

// A 4 x 4 matrix stored column by column: m[4·c + r] is row r of column c. Points are column
// vectors (p' = M·p), so the translation lives in m[12], m[13], m[14]. Default construction gives
// the identity. A plain value: const members never write, so several threads may read one matrix at
// once; a writer needs the caller's own exclusion. Angles are in radians.
template <typename T> class Matrix4_template
{
public:
    constexpr Matrix4_template() = default;

    // The sixteen elements, column by column.
    T* data() { return m_elements.data(); }
    T const* data() const { return m_elements.data(); }

    // This·other; neither operand changes.
    Matrix4_template operator*(Matrix4_template const& other) const
    {
        Matrix4_template result;
        T const* a = data();
        T const* b = other.data();
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                result.m_elements[4 * column + row] = a[row] * b[4 * column] + a[4 + row] * b[4 * column + 1] +
                                                      a[8 + row] * b[4 * column + 2] + a[12 + row] * b[4 * column + 3];
            }
        }
        return result;
    }

    // Adds to the translation column directly: for an affine matrix the shift applies after
    // everything the matrix already held, and later scales or rotations do not scale it.
    void Translate(T tx, T ty)
    {
        m_elements[12] += tx;
        m_elements[13] += ty;
    }

    // this := this·S, so the scale acts on points before whatever the matrix already held.
    void Scale(T sx, T sy)
    {
        Matrix4_template scale;
        scale.m_elements[0] = sx;
        scale.m_elements[5] = sy;
        *this = *this * scale;
    }

    // this := this·R(angle). Turns the y axis toward −z.
    void RotateXRad(T angle)
    {
        auto const [s, c] = sineAndCosine(angle);
        Matrix4_template rotation;
        rotation.m_elements[5] = c;
        rotation.m_elements[6] = -s;
        rotation.m_elements[9] = s;
        rotation.m_elements[10] = c;
        *this = *this * rotation;
    }

    // this := this·R(angle). Turns the x axis toward +z.
    void RotateYRad(T angle)
    {
        auto const [s, c] = sineAndCosine(angle);
        Matrix4_template rotation;
        rotation.m_elements[0] = c;
        rotation.m_elements[2] = s;
        rotation.m_elements[8] = -s;
        rotation.m_elements[10] = c;
        *this = *this * rotation;
    }

    // this := this·R(angle). Turns the x axis toward +y.
    void RotateZRad(T angle)
    {
        auto const [s, c] = sineAndCosine(angle);
        Matrix4_template rotation;
        rotation.m_elements[0] = c;
        rotation.m_elements[1] = s;
        rotation.m_elements[4] = -s;
        rotation.m_elements[5] = c;
        *this = *this * rotation;
    }

    // The point taken as (x, y, 0, 1); the first two rows of the product, without perspective
    // division.
    Vector_template<T> MultiplyPoint(Vector_template<T> const& point) const
    {
        T const* m = data();
        return {m[0] * point.x + m[4] * point.y + m[12], m[1] * point.x + m[5] * point.y + m[13]};
    }

    // MultiplyPoint with Inverse(); a singular matrix gives the point unchanged.
    Vector_template<T> MultiplyPointInverse(Vector_template<T> const& point) const
    {
        return Inverse().MultiplyPoint(point);
    }

    // The full determinant as the sum of its 24 signed products of one element per row and column.
    T Determinant() const
    {
        T sum = 0;
        for (int c0 = 0; c0 < 4; ++c0) {
            for (int c1 = 0; c1 < 4; ++c1) {
                if (c1 == c0)
                    continue;
                for (int c2 = 0; c2 < 4; ++c2) {
                    if (c2 == c0 || c2 == c1)
                        continue;
                    int const c3 = 6 - c0 - c1 - c2;
                    int const inversions = (c0 > c1) + (c0 > c2) + (c0 > c3) + (c1 > c2) + (c1 > c3) + (c2 > c3);
                    T const product = at(0, c0) * at(1, c1) * at(2, c2) * at(3, c3);
                    sum += (inversions % 2 == 0) ? product : -product;
                }
            }
        }
        return sum;
    }

    // The adjugate divided by the determinant; the identity when the determinant is exactly 0. A NaN
    // determinant is not 0 and gives NaN elements.
    Matrix4_template Inverse() const
    {
        T const determinant = Determinant();
        if (determinant == T(0))
            return {};
        T const reciprocal = T(1) / determinant;
        Matrix4_template result;
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                // The adjugate is the transposed cofactor matrix: element (row, column) is the
                // cofactor of (column, row).
                T const cofactor = ((row + column) % 2 == 0) ? minorOf(column, row) : -minorOf(column, row);
                result.m_elements[4 * column + row] = cofactor * reciprocal;
            }
        }
        return result;
    }

private:
    static std::array<T, 2> sineAndCosine(T angle)
    {
        double const radians = static_cast<double>(angle);
        return {static_cast<T>(std::sin(radians)), static_cast<T>(std::cos(radians))};
    }

    T at(int row, int column) const { return m_elements[4 * column + row]; }

    // Determinant of the 3 x 3 matrix left after removing the given row and column.
    T minorOf(int skipRow, int skipColumn) const
    {
        int rows[3];
        int columns[3];
        for (int i = 0, r = 0, c = 0; i < 4; ++i) {
            if (i != skipRow)
                rows[r++] = i;
            if (i != skipColumn)
                columns[c++] = i;
        }
        auto const e = [&](int r, int c) { return at(rows[r], columns[c]); };
        return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
               e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    }

    std::array<T, 16> m_elements{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

} // namespace math
