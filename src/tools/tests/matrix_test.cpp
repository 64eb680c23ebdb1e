// Tests of the 4 x 4 matrix: column-major storage, products, the order in which translation, scale
// and rotation apply, determinants and inverses.
#include "tools/matrix.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Matrix = math::Matrix4_template<float>;

// Fills the matrix in storage order, so each group of four values is a column, not a row. Pass
// exactly 16 values: the count is not checked, and a shorter list would leave identity elements in
// the rest.
Matrix matrixFrom(std::initializer_list<float> values)
{
    Matrix m;
    int i = 0;
    for (float e : values)
        m.data()[i++] = e;
    return m;
}

// Copies the 16 elements in storage order. Comparing the copies with == is exact, which suits
// whole numbers but not results of rotations.
std::vector<float> matrixElements(Matrix const& m)
{
    return std::vector<float>(m.data(), m.data() + 16);
}

// Comparing texts lets a failure print all the elements. The stream keeps six significant digits
// by default, enough for the small whole numbers of the product test.
std::string elementsText(std::vector<float> const& values)
{
    std::ostringstream out;
    for (float v : values)
        out << v << " ";
    return out.str();
}

// Compares element by element with an absolute tolerance; expected must hold 16 values.
bool matrixNear(std::vector<float> const& expected, Matrix const& actual, float tolerance)
{
    for (int i = 0; i < 16; ++i) {
        // Written as a negated <= so that a NaN, for which every comparison is false, counts as a
        // mismatch.
        if (!(std::fabs(expected[static_cast<std::size_t>(i)] - actual.data()[i]) <= tolerance))
            return false;
    }
    return true;
}

// The ones stand at indexes 0, 5, 10 and 15, the diagonal in either storage order.
std::vector<float> const kIdentityElements = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

SUITE(Matrix)
{
    TEST(IdentityTranslateAndScale)
    {
        Matrix m;
        CHECK(matrixElements(m) == kIdentityElements);
        CHECK(matrixElements(m * m) == kIdentityElements);

        // The shift lands at indexes 12 and 13, the top of the fourth column; row-major storage
        // would put it at 3 and 7.
        Matrix translated;
        translated.Translate(10, 10);
        CHECK(matrixElements(translated) == std::vector<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 10, 0, 1}));

        Matrix scaled;
        scaled.Scale(10, 10);
        CHECK(matrixElements(scaled) == std::vector<float>({10, 0, 0, 0, 0, 10, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

        // A later scale does not scale the earlier shift.
        Matrix both;
        // The scale is multiplied on the right and so acts on a point first: x = 1 becomes 5, then
        // 15. In the other order the stored shift would be 50.
        both.Translate(10, 10);
        both.Scale(5, 5);
        CHECK(matrixElements(both) == std::vector<float>({5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 10, 10, 0, 1}));
    }

    TEST(ProductIsRowsOfTheLeftTimesColumnsOfTheRight)
    {
        // Column-major: a has rows (1 2 0 0), (3 4 0 0), b has rows (0 1 0 0), (1 0 0 0) in the
        // upper corner; a·b swaps a's columns, b·a swaps a's rows.
        Matrix const a = matrixFrom({1, 3, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1});
        Matrix const b = matrixFrom({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
        // The first column of a·b is a times (0, 1, 0, 0), which is the second column of a: 2, 4.
        // The shift column stays 5, 6, as b has no shift.
        CHECK_EQUAL(elementsText({2, 4, 0, 0, 1, 3, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1}),
                    elementsText(matrixElements(a * b)));
        // Here b acts on the columns of a, the shift included, so 5, 6 becomes 6, 5.
        CHECK_EQUAL(elementsText({3, 1, 0, 0, 4, 2, 0, 0, 0, 0, 1, 0, 6, 5, 0, 1}),
                    elementsText(matrixElements(b * a)));
        // Neither operand changes.
        CHECK_EQUAL(1.0f, a.data()[0]);
        CHECK_EQUAL(0.0f, b.data()[0]);
    }

    // RotateXRad takes y to -z, RotateYRad takes x to +z and RotateZRad takes x to +y. The first
    // two thus turn against the right-hand rule and the third follows it; changing a sign to make
    // them uniform breaks this test.
    TEST(RotationsHaveTheirOwnSenses)
    {
        // π/2 as a float is not exact, so its cosine is a tiny number rather than 0, and the
        // checks below need a tolerance.
        float const quarter = 1.5707964f;
        struct Case {
            char const* name;
            void (Matrix::*rotate)(float);
            std::vector<float> expected;
        };
        // The image of each unit axis under R(π/2): the columns of the matrix.
        Case const cases[] = {
            {"x", &Matrix::RotateXRad, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
            {"y", &Matrix::RotateYRad, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
            {"z", &Matrix::RotateZRad, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        };
        for (auto const& c : cases) {
            Matrix m;
            (m.*c.rotate)(quarter);
            CHECK_CASE(c.name, matrixNear(c.expected, m, 1e-6f));
        }

        // Rotations multiply on the right, so they act on points before an earlier scale.
        Matrix m;
        m.Scale(2, 1);
        m.RotateZRad(quarter);
        // The point is turned to (0, 1) first, and the scale of x by 2 then leaves it alone. In
        // the other order it would go to (2, 0) and end at (0, 2).
        math::Pointf const p = m.MultiplyPoint({1, 0});
        CHECK_CLOSE(0.0f, p.x, 1e-6f);
        CHECK_CLOSE(1.0f, p.y, 1e-6f);
    }

    TEST(PointTransforms)
    {
        Matrix m;
        CHECK_EQUAL(math::Pointf(100, 12), m.MultiplyPoint({100, 12}));
        m.Translate(100, 100);
        CHECK_EQUAL(math::Pointf(200, 112), m.MultiplyPoint({100, 12}));
        // The scale applies before the shift: 100 · 2 + 100 = 300, while y stays 12 + 100.
        m.Scale(2, 1);
        CHECK_EQUAL(math::Pointf(300, 112), m.MultiplyPoint({100, 12}));

        Matrix shift;
        CHECK_EQUAL(math::Pointf(500, 500), shift.MultiplyPointInverse({500, 500}));
        shift.Translate(1000, 500);
        // Undoes the shift: 500 - 1000 = -500 and 500 - 500 = 0.
        CHECK_EQUAL(math::Pointf(-500, 0), shift.MultiplyPointInverse({500, 500}));

        // A singular matrix leaves the point as it is.
        Matrix flat;
        // A zero scale of x makes the determinant 0, so there is no inverse to apply.
        flat.Scale(0, 3);
        CHECK_EQUAL(math::Pointf(7, 9), flat.MultiplyPointInverse({7, 9}));
    }

    TEST(Determinants)
    {
        // A shift and a rotation keep the determinant, and the scale multiplies it by 3 · 4 = 12,
        // with z left at 1.
        Matrix m;
        CHECK_EQUAL(1.0f, m.Determinant());
        m.Translate(15, 15);
        CHECK_EQUAL(1.0f, m.Determinant());
        m.Scale(3, 4);
        CHECK_CLOSE(12.0f, m.Determinant(), 1e-5f);
        m.RotateZRad(1.570797f);
        CHECK_CLOSE(12.0f, m.Determinant(), 1e-4f);

        // The first two columns differ only in their third element (5 and 6), so the matrix is
        // close to having two equal columns but still has an inverse.
        Matrix const general = matrixFrom({1, 1, 5, 6, 1, 1, 6, 6, 1, 3, 1, 6, 1, 4, 8, 1});
        CHECK_CLOSE(10.0f, general.Determinant(), 1e-4f);
        // Swapping two columns changes the sign.
        Matrix const swapped = matrixFrom({1, 1, 6, 6, 1, 1, 5, 6, 1, 3, 1, 6, 1, 4, 8, 1});
        CHECK_CLOSE(-10.0f, swapped.Determinant(), 1e-4f);
    }

    TEST(Inverses)
    {
        Matrix const general = matrixFrom({1, 1, 5, 6, 1, 1, 6, 6, 1, 3, 1, 6, 1, 4, 8, 1});
        // Also column by column. The first row of the inverse is 19.9, -2.5, -1, -1.9; times the
        // first column 1, 1, 5, 6 it gives 19.9 - 2.5 - 5 - 11.4 = 1, and times the second column
        // 0.
        std::vector<float> const expected = {19.9f, -17.8f, -2.3f, 1.2f, -2.5f, 2,    0.5f, 0,
                                             -1,    1,      0,     0,    -1.9f, 1.8f, 0.3f, -0.2f};
        Matrix const inverse = general.Inverse();
        CHECK_CASE(elementsText(matrixElements(inverse)), matrixNear(expected, inverse, 0.01f));

        CHECK(matrixElements(Matrix().Inverse()) == kIdentityElements);
        // A matrix without an inverse gives the identity, in line with MultiplyPointInverse
        // leaving the point as it is.
        CHECK(matrixElements(matrixFrom({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Inverse()) ==
              kIdentityElements);

        Matrix m;
        m.Scale(2, 4);
        m.RotateZRad(0.7853985f);
        m.Translate(120, 300);
        // An inverse must work from both sides. The tolerance is wide because rounding errors are
        // multiplied by the shifts of 120 and 300.
        CHECK(matrixNear(kIdentityElements, m * m.Inverse(), 0.01f));
        CHECK(matrixNear(kIdentityElements, m.Inverse() * m, 0.01f));
    }
}

} // namespace
