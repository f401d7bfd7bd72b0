// vKMatrix3: construction conventions, linear algebra against known values, rotations.
#include "math/matrix3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Vector = vKVector3<double>;
using Point = vKPoint3<double>;
constexpr double kPi = 3.14159265358979323846;

// A tolerance of 0.0 asks for equal values, where operator== would forgive differences up to 1e-8.
// EXPECT_NEAR does not stop the test, so one run reports each differing element with its row and
// column.
void ExpectNear(const vKMatrix3& a, const vKMatrix3& b, double tolerance) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << "," << c;
        }
    }
}

// Not symmetric, so swapped rows and columns change the results, and invertible with determinant
// 48 + 20 - 2 = 66. It is shared and const, so tests of in-place operations work on a copy.
const vKMatrix3 kGeneral(2, -1, 0.5, 3, 4, -2, 1, 0, 6);

TEST(Matrix3, ConstructionConventions) {
    EXPECT_TRUE(vKMatrix3(false) == vKMatrix3::ZERO);
    EXPECT_TRUE(vKMatrix3() == vKMatrix3::IDENTITY);
    EXPECT_TRUE(vKMatrix3(true).IsIdentity());

    const double p[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // With false the array is read column by column, so element (r, c) is p[3 * c + r]; (0, 1) is
    // p[3] = 3 and the first row reads 0, 3, 6.
    const vKMatrix3 columnMajor(p, false);
    const vKMatrix3 rows(0, 3, 6, 1, 4, 7, 2, 5, 8);
    ExpectNear(columnMajor, rows, 0.0);
    ExpectNear(vKMatrix3(p, true), vKMatrix3(0, 1, 2, 3, 4, 5, 6, 7, 8), 0.0);
    vKMatrix3 set;
    set.SetData(p, false);
    ExpectNear(set, rows, 0.0);

    // For vectors true means columns.
    const Vector a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    const Vector array[3] = {a, b, c};
    // The flag is about where each vector goes: as columns, the first row collects the x values 1,
    // 4, 7. For a plain array, true means row-major instead.
    ExpectNear(vKMatrix3(a, b, c, true), vKMatrix3(1, 4, 7, 2, 5, 8, 3, 6, 9), 0.0);
    ExpectNear(vKMatrix3(a, b, c, false), vKMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), 0.0);
    ExpectNear(vKMatrix3(array, true), vKMatrix3(a, b, c, true), 0.0);

    ExpectNear(vKMatrix3(2.0, 3.0, 4.0), vKMatrix3(2, 0, 0, 0, 3, 0, 0, 0, 4), 0.0);
    const vKMatrix3 turn(kPi / 6);
    ExpectNear(turn, vKMatrix3(std::cos(kPi / 6), -0.5, 0, 0.5, std::cos(kPi / 6), 0, 0, 0, 1),
               1e-15);
    // SetFromAngle writes just the upper-left 2x2 block. Starting from kGeneral shows that the
    // third column (0.5, -2) and the third row (1, 0, 6) survive.
    vKMatrix3 partial(kGeneral);
    partial.SetFromAngle(kPi / 2);
    ExpectNear(partial, vKMatrix3(0, -1, 0.5, 1, 0, -2, 1, 0, 6), 1e-15);

    double raw[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    vKMatrix3 fromRaw;
    fromRaw.Set(raw);
    double back[3][3];
    fromRaw.Get(back);
    EXPECT_EQ(back[2][1], 8.0);
    EXPECT_EQ(fromRaw[1][2], 6.0);
    // The conversion to a pointer exposes row-major storage: index 7 is 3 * 2 + 1, the same
    // element as back[2][1].
    EXPECT_EQ(static_cast<const double*>(fromRaw)[7], 8.0);
    // SetDiagonal also clears the rest: element (0, 1) held 2 before this call.
    fromRaw.SetDiagonal(1, 2, 3);
    EXPECT_EQ(fromRaw(0, 1), 0.0);
    EXPECT_EQ(fromRaw(2, 2), 3.0);
}

TEST(Matrix3, RowsAreAxesAndColumnsInverseAxes) {
    Vector axis;
    kGeneral.GetXAxis(axis);
    EXPECT_TRUE(axis == Vector(2, -1, 0.5));
    kGeneral.GetZAxis(axis);
    EXPECT_TRUE(axis == Vector(1, 0, 6));
    // The inverse axes are columns because the inverse of a rotation is its transpose; column 1 of
    // kGeneral is (-1, 4, 0).
    kGeneral.GetInvYAxis(axis);
    EXPECT_TRUE(axis == Vector(-1, 4, 0));
    kGeneral.GetYAxis(axis);
    EXPECT_TRUE(axis == kGeneral.GetRow(1));
    kGeneral.GetInvXAxis(axis);
    EXPECT_TRUE(axis == kGeneral.GetColumn(0));
    kGeneral.GetInvZAxis(axis);
    EXPECT_TRUE(axis == Vector(0.5, -2, 6));
    vKMatrix3 m;
    m.SetRow(2, Vector(7, 8, 9));
    // Row 2 and column 0 share element (2, 0), so the later call wins and leaves -3 there, not 7.
    m.SetColumn(0, Vector(-1, -2, -3));
    ExpectNear(m, vKMatrix3(-1, 0, 0, -2, 1, 0, -3, 8, 9), 0.0);
}

TEST(Matrix3, DeterminantsOfKnownMatrices) {
    struct Case {
        vKMatrix3 m;
        double det;
    } const cases[] = {
        {vKMatrix3::IDENTITY, 1.0},
        {vKMatrix3(2.0, 3.0, 4.0), 24.0},
        {vKMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9), 0.0},
        {vKMatrix3(0, 1, 0, 1, 0, 0, 0, 0, 1), -1.0},  // a swap of two axes
        {kGeneral, 2 * (24 - 0) + 1 * (18 + 2) + 0.5 * (0 - 4)},
        {vKMatrix3(kPi / 3), 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.m.Det(), c.det, 1e-12);
    }
    // det(AB) = det(A) det(B).
    const vKMatrix3 b(1, 2, 0, 0, 1, 3, 4, 0, 1);
    // Here 66 * 25 = 1650, and the larger magnitude needs a looser tolerance than the small
    // determinants above.
    EXPECT_NEAR((kGeneral * b).Det(), kGeneral.Det() * b.Det(), 1e-10);
}

TEST(Matrix3, InverseTimesMatrixIsIdentity) {
    vKMatrix3 inverse(kGeneral);
    // Inverse works in place and reports success. The assertion stops the test on failure, since
    // the products below would then say nothing about an inverse.
    ASSERT_TRUE(inverse.Inverse());
    ExpectNear(inverse * kGeneral, vKMatrix3::IDENTITY, 1e-14);
    ExpectNear(kGeneral * inverse, vKMatrix3::IDENTITY, 1e-14);

    vKMatrix3 two(2.0, 2.0, 2.0);
    ASSERT_TRUE(two.Inverse());
    ExpectNear(two, vKMatrix3(0.5, 0.5, 0.5), 0.0);

    // Absolute singularity test: a determinant of (about) 1e-7 counts as singular.
    vKMatrix3 tiny(1e-3, 1e-3, 1e-1);
    // The determinant is 1e-3 * 1e-3 * 1e-1. The copy shows that a refused inversion leaves the
    // matrix as it was, with no half-written elements.
    const vKMatrix3 before(tiny);
    EXPECT_FALSE(tiny.Inverse());
    ExpectNear(tiny, before, 0.0);
    // A NaN determinant compares false with any limit, so a plain "too small" comparison would let
    // it through; it must still end in refusal.
    vKMatrix3 nan(std::nan(""), 1.0, 1.0);
    EXPECT_FALSE(nan.Inverse());

    // The adjugate is det times the inverse.
    vKMatrix3 adjugate(kGeneral);
    adjugate.Adjoint();
    // The variable inverse still holds the inverse of kGeneral, so each expected element is 66
    // times its counterpart there.
    ExpectNear(adjugate, inverse * kGeneral.Det(), 1e-12);
}

TEST(Matrix3, TransposedProducts) {
    const vKMatrix3 b(1, 2, 0, 0, 1, 3, 4, 0, 1);
    vKMatrix3 at(kGeneral);
    at.Transpose();
    vKMatrix3 bt(b);
    bt.Transpose();
    EXPECT_EQ(at(0, 1), kGeneral(1, 0));
    vKMatrix3 m(kGeneral);
    // TransMulti transposes the left operand and MultiTrans the right one. Both overwrite m, which
    // is why it is reloaded from kGeneral between them.
    m.TransMulti(b);
    ExpectNear(m, at * b, 1e-15);
    m = kGeneral;
    m.MultiTrans(b);
    ExpectNear(m, kGeneral * bt, 1e-15);
}

TEST(Matrix3, Operators) {
    const vKMatrix3 b(1, 2, 0, 0, 1, 3, 4, 0, 1);
    ExpectNear(kGeneral + b - b, kGeneral, 0.0);
    vKMatrix3 m(kGeneral);
    m += b;
    m -= kGeneral;
    ExpectNear(m, b, 1e-15);
    m *= 2.0;
    ExpectNear(m, 2.0 * b, 0.0);
    ExpectNear(b * 2.0, 2.0 * b, 0.0);
    m /= 2.0;
    ExpectNear(m, b, 0.0);
    ExpectNear(b / 4.0, b * 0.25, 0.0);
    // Negation must flip the sign bit: 0.0 - 0.0 would give +0.0. Only signbit can tell, as -0.0
    // and 0.0 compare equal.
    const vKMatrix3 negated = -vKMatrix3::ZERO;
    EXPECT_TRUE(std::signbit(negated(0, 0)));

    // a *= a squares a.
    vKMatrix3 square(kGeneral);
    // Both operands are the same object, so the product must be complete before elements are
    // replaced. Element (0, 0) becomes 4 - 3 + 0.5 = 1.5, and storing it early would spoil (0, 1),
    // which still needs the old 2.
    square *= square;
    ExpectNear(square, kGeneral * kGeneral, 1e-13);
    EXPECT_NEAR((kGeneral * b)(1, 2), 3 * 0 + 4 * 3 + -2 * 1, 1e-15);

    ExpectNear(kGeneral ^ 0, vKMatrix3::IDENTITY, 0.0);
    ExpectNear(kGeneral ^ 1, kGeneral, 0.0);
    ExpectNear(kGeneral ^ 3, kGeneral * kGeneral * kGeneral, 1e-12);
    // A negative exponent returns the matrix unchanged, not a power of its inverse.
    ExpectNear(kGeneral ^ -2, kGeneral, 0.0);
    vKMatrix3 power(kGeneral);
    power ^= 2;
    ExpectNear(power, kGeneral * kGeneral, 1e-13);

    // Equality within 1e-8, non-strict.
    vKMatrix3 near(kGeneral);
    near(2, 2) += 1e-8 * 0.999;
    EXPECT_TRUE(near == kGeneral);
    // The increments add up to 1.999e-8, beyond the limit. The exact limit is tried on a zero
    // element below, because 6 + 1e-8 is rounded.
    near(2, 2) += 1e-8;
    EXPECT_FALSE(near == kGeneral);
    EXPECT_TRUE(near != kGeneral);
    vKMatrix3 exact(vKMatrix3::ZERO);
    exact(0, 0) = 1e-8;
    EXPECT_TRUE(exact == vKMatrix3::ZERO);
}

TEST(Matrix3, ProductsWithPointsAndVectors) {
    const Vector v(1, -2, 3);
    const Vector column = kGeneral * v;
    EXPECT_DOUBLE_EQ(column.x, 2 + 2 + 1.5);
    EXPECT_DOUBLE_EQ(column.y, 3 - 8 - 6);
    EXPECT_DOUBLE_EQ(column.z, 1 + 0 + 18);
    // With the vector on the left, each result is a dot product with a column: x uses (2, 3, 1),
    // giving 2 - 6 + 3 = -1.
    const Vector row = v * kGeneral;
    EXPECT_DOUBLE_EQ(row.x, 2 - 6 + 3);
    EXPECT_DOUBLE_EQ(row.y, -1 - 8 + 0);
    EXPECT_DOUBLE_EQ(row.z, 0.5 + 4 + 18);
    const Point p = kGeneral * Point(1, -2, 3);
    EXPECT_TRUE(p == Point(column));
    EXPECT_TRUE(Point(1, -2, 3) * kGeneral == Point(row));
    // v * M is M^T * v.
    vKMatrix3 transposed(kGeneral);
    transposed.Transpose();
    EXPECT_TRUE(transposed * v == row);
}

TEST(Matrix3, RotationMatrixConvention) {
    // The axis of length 5 is normalised first. The positive sine lands at (0, 1), the opposite of
    // the constructor that takes one angle, so the right-handed turn X to Y appears in v * M and
    // the reverse in M * v.
    const vKMatrix3 m = vKMatrix3::s_GetRotationMatrix(kPi / 2, Vector(0, 0, 5));
    EXPECT_NEAR(m(0, 1), 1.0, 1e-15);
    EXPECT_NEAR(m(1, 0), -1.0, 1e-15);
    EXPECT_TRUE(m * Vector(1, 0, 0) == Vector(0, -1, 0));
    EXPECT_TRUE(Vector(1, 0, 0) * m == Vector(0, 1, 0));
    vKUnitVector3<double> axis;
    double angle = 0;
    // Extraction follows the same row-vector convention; the column convention would report -Z for
    // this matrix.
    ASSERT_TRUE(m.GetRotationAxisAngle(axis, angle));
    EXPECT_TRUE(axis == vKUnitVector3<double>(0, 0, 1));
    EXPECT_NEAR(angle, kPi / 2, 1e-15);

    // An axis this short has no usable direction, so the result is the identity whatever the
    // angle.
    EXPECT_TRUE(vKMatrix3::s_GetRotationMatrix(1.0, Vector(0, 0, 1e-8)).IsIdentity());

    // Row-vector form by 120 degrees about (1, 1, 1) cycles the axes X -> Y -> Z.
    const vKMatrix3 cycle = vKMatrix3::s_GetRotationMatrix(2 * kPi / 3, Vector(1, 1, 1));
    EXPECT_TRUE(AXIS_X * cycle == AXIS_Y);
    EXPECT_TRUE(AXIS_Y * cycle == AXIS_Z);
    EXPECT_NEAR(cycle.Det(), 1.0, 1e-15);
    vKMatrix3 orthogonal(cycle);
    orthogonal.TransMulti(cycle);
    EXPECT_TRUE(orthogonal.IsIdentity());
}

TEST(Matrix3, AxisAngleRoundTrip) {
    const Vector axes[] = {Vector(1, 2, 3), Vector(-1, 0.5, 0), Vector(0, 0, -1),
                           Vector(0.3, -0.4, 0.866)};
    for (const Vector& a : axes) {
        // The angles stay between 0 and pi, where axis and angle are unique. A turn by 4 about a
        // equals one by 2 pi - 4, about 2.28, about -a, so it could not be expected to come back
        // unchanged.
        for (double angle : {0.1, 1.0, 2.0, 3.0}) {
            vKUnitVector3<double> axis;
            double found = 0;
            ASSERT_TRUE(vKMatrix3::s_GetRotationMatrix(angle, a).GetRotationAxisAngle(axis, found));
            EXPECT_NEAR(found, angle, 1e-12);
            EXPECT_TRUE(axis == vKUnitVector3<double>(a));
        }
    }
}

TEST(Matrix3, AxisAngleSpecialCases) {
    // The starting values differ from the expected results, so an output left unwritten would be
    // noticed.
    vKUnitVector3<double> axis(0, 1, 0);
    double angle = 7;
    EXPECT_TRUE(vKMatrix3::IDENTITY.GetRotationAxisAngle(axis, angle));
    EXPECT_TRUE(axis == UNIT_X);
    EXPECT_EQ(angle, 0.0);

    // The trace is -1, so the cosine is (-1 - 1) / 2 = -1. The matrix is symmetric, so its
    // off-diagonal differences give no axis; M + I = diag(2, 0, 0) does.
    EXPECT_TRUE(vKMatrix3(1.0, -1.0, -1.0).GetRotationAxisAngle(axis, angle));
    EXPECT_TRUE(axis == UNIT_X);
    EXPECT_NEAR(angle, kPi, 1e-15);
    // Half turn about unit(1, 1, 0): M + I = 2 u u^T has rows along the axis.
    const vKMatrix3 half = vKMatrix3::s_GetRotationMatrix(kPi, Vector(1, 1, 0));
    EXPECT_TRUE(half.GetRotationAxisAngle(axis, angle));
    EXPECT_TRUE(axis == vKUnitVector3<double>(1, 1, 0));
    // A trace of -1 with M + I zero: no axis.
    EXPECT_FALSE((-vKMatrix3::IDENTITY).GetRotationAxisAngle(axis, angle));
    // The axis held unit(1, 1, 0) before the call, so this shows that a failure still writes
    // UNIT_X.
    EXPECT_TRUE(axis == UNIT_X);
    vKMatrix3 broken(vKMatrix3::IDENTITY);
    broken(1, 1) = std::nan("");
    EXPECT_FALSE(broken.GetRotationAxisAngle(axis, angle));
    EXPECT_TRUE(axis == UNIT_X);
}

}  // namespace
