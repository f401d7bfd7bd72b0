// vKMatrix4: construction conventions, determinant and inverse, products with points.
#include "math/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Point = vKPoint3<double>;
using Vector = vKVector3<double>;
using Unit = vKUnitVector3<double>;

// Reports each differing element without stopping the test. A tolerance of 0.0 demands equal
// values, which is stricter than the 1e-8 allowed by operator==.
void ExpectNear(const vKMatrix4& a, const vKMatrix4& b, double tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a(r, c), b(r, c), tolerance) << "element " << r << "," << c;
        }
    }
}

// The last row is not (0, 0, 0, 1), so code that assumed an affine matrix would give wrong results
// here. Tests of in-place operations copy it first.
const vKMatrix4 kGeneral(2, -1, 0.5, 1, 3, 4, -2, 0, 1, 0, 6, -3, 0.5, 2, 1, 1);

TEST(Matrix4, ConstructionConventions) {
    EXPECT_TRUE(vKMatrix4() == vKMatrix4::IDENTITY);
    EXPECT_TRUE(vKMatrix4(false) == vKMatrix4::ZERO);
    EXPECT_TRUE(vKMatrix4::ZERO.IsZero());
    EXPECT_FALSE(vKMatrix4::IDENTITY.IsZero());
    EXPECT_TRUE(vKMatrix4(true).IsIdentity());
    ExpectNear(vKMatrix4(1.0, 2.0, 3.0, 4.0),
               vKMatrix4(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4), 0.0);

    double p[16];
    for (int i = 0; i < 16; ++i) {
        p[i] = i;
    }
    const vKMatrix4 columnMajor(p, false);
    vKMatrix4 set;
    set.SetData(p, false);
    ExpectNear(columnMajor, set, 0.0);
    EXPECT_EQ(columnMajor(2, 3), 14.0);  // p[4 * 3 + 2]
    EXPECT_EQ(columnMajor(3, 0), 3.0);
    vKMatrix4 rowMajor(p, true);
    EXPECT_EQ(rowMajor(2, 3), 11.0);
    // Reading the same array in the other order is a transposition: rowMajor(2, 3) is p[4 * 2 + 3]
    // = 11, while columnMajor has 11 at (3, 2).
    ExpectNear(rowMajor.Transpose(), columnMajor, 0.0);

    double out[16];
    float outFloat[16];
    kGeneral.GetData(out);
    kGeneral.GetData(outFloat);
    for (int i = 0; i < 16; ++i) {
        // GetData writes in storage order, row by row, so out[3] is element (0, 3) = 1. The float
        // overload uses the same order and narrows each value.
        EXPECT_EQ(out[i], static_cast<const double*>(kGeneral)[i]);
        EXPECT_EQ(outFloat[i], static_cast<float>(out[i]));
    }
    EXPECT_EQ(kGeneral[2][3], -3.0);
    vKMatrix4 m;
    m[1][2] = 5.0;
    EXPECT_EQ(m(1, 2), 5.0);
    const double t[3] = {7, 8, 9};
    // The translation goes to column 3 of the first three rows, and the corner (3, 3) keeps its 1.
    m.SetTranslation(t);
    EXPECT_EQ(m(0, 3), 7.0);
    EXPECT_EQ(m(2, 3), 9.0);
    EXPECT_EQ(m(3, 3), 1.0);
    // The 5.0 at (1, 2) and the translation are still set here, so the exact comparison proves
    // that SetDiagonal clears everything off the diagonal.
    m.SetDiagonal(1, 2, 3, 4);
    ExpectNear(m, vKMatrix4(1.0, 2.0, 3.0, 4.0), 0.0);
    m.SetZero();
    EXPECT_TRUE(m.IsZero());
    m.SetIdentity();
    EXPECT_TRUE(m.IsIdentity());
}

TEST(Matrix4, FrameConstructor) {
    // The axes fill columns 0 and 1, their cross product column 2 and the origin column 3.
    const vKMatrix4 frame(Point(1, 2, 3), Unit(1, 0, 0), Unit(0, 1, 0));
    ExpectNear(frame, vKMatrix4(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1), 0.0);
    // Equal axes have a zero cross product, so column 2 is zero and the matrix is singular; the
    // constructor accepts this without normalising a zero vector into NaN.
    const vKMatrix4 degenerate(Point(1, 2, 3), Unit(1, 0, 0), Unit(1, 0, 0));
    EXPECT_EQ(degenerate(0, 2), 0.0);
    EXPECT_EQ(degenerate(1, 2), 0.0);
    EXPECT_EQ(degenerate(2, 2), 0.0);
    // A tilted frame maps the origin to o and its axes to x, y and x cross y.
    const Unit x(1, 1, 0);
    // Perpendicular to x, since -1 + 1 + 0 = 0, so the cross product of the two unit axes has
    // length 1 as well.
    const Unit y(-1, 1, 1);
    const vKMatrix4 tilted(Point(4, 5, 6), x, y);
    EXPECT_TRUE(tilted * Point(0, 0, 0) == Point(4, 5, 6));
    EXPECT_TRUE(tilted * Point(1, 0, 0) == Point(4, 5, 6) + x);
    EXPECT_TRUE(tilted * Vector(0, 0, 1) == Unit(x.Cross(y)));
}

TEST(Matrix4, SetScalingRescalesRows) {
    vKMatrix4 m;
    // A factor this small is ignored; applying it would nearly erase the rows and their
    // directions.
    m.SetScaling(1e-7);
    EXPECT_TRUE(m.IsIdentity());
    m.SetScaling(2);
    ExpectNear(m, vKMatrix4(2.0, 2.0, 2.0, 1.0), 0.0);
    vKMatrix4 rows(3, 4, 0, 9, 0, 0, 0, 9, 0, 1, 0, 9, 5, 5, 5, 5);
    // The factor is a target length, not a multiplier: row (3, 4, 0) has length 5 and is
    // multiplied by 10 / 5 = 2. The zero row has no direction and stays zero, and neither column 3
    // nor the last row is touched.
    rows.SetScaling(10);
    ExpectNear(rows, vKMatrix4(6, 8, 0, 9, 0, 0, 0, 9, 0, 10, 0, 9, 5, 5, 5, 5), 1e-14);
}

TEST(Matrix4, DeterminantsOfKnownMatrices) {
    struct Case {
        vKMatrix4 m;
        double det;
    } const cases[] = {
        {vKMatrix4::IDENTITY, 1.0},
        {vKMatrix4(1.0, 2.0, 3.0, 4.0), 24.0},
        {vKMatrix4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1.0},
        {vKMatrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), 0.0},
        {vKMatrix4(1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0), 30.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.m.Det(), c.det, 1e-12);
    }
    // Column 1 has a single nonzero element, the 1 in row 2, so the determinant is minus its 3x3
    // minor: -(-25 + 10 - 15) = 30.
    const vKMatrix4 b(1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0);
    EXPECT_NEAR((kGeneral * b).Det(), kGeneral.Det() * b.Det(), 1e-9);
}

TEST(Matrix4, InverseTimesMatrixIsIdentity) {
    vKMatrix4 inverse(kGeneral);
    ASSERT_TRUE(inverse.Inverse());
    ExpectNear(inverse * kGeneral, vKMatrix4::IDENTITY, 1e-14);
    ExpectNear(kGeneral * inverse, vKMatrix4::IDENTITY, 1e-14);
    // GetInversed leaves its object alone and returns the result, so it can be called on the const
    // kGeneral.
    ExpectNear(kGeneral.GetInversed(), inverse, 0.0);

    vKMatrix4 adjugate(kGeneral);
    adjugate.Adjoint();
    ExpectNear(adjugate, inverse * kGeneral.Det(), 1e-12);

    // Absolute singularity test: det = 1e-7 (to rounding) is singular.
    const vKMatrix4 tiny(1e-2, 1e-2, 1e-2, 1e-1);
    vKMatrix4 copy(tiny);
    EXPECT_FALSE(copy.Inverse());
    ExpectNear(copy, tiny, 0.0);
    // For a singular matrix GetInversed returns an unchanged copy, with no sign of failure. A
    // caller who must know has to use Inverse and check its result.
    ExpectNear(tiny.GetInversed(), tiny, 0.0);
}

TEST(Matrix4, Operators) {
    const vKMatrix4 b(1, 0, 2, -1, 3, 0, 0, 5, 2, 1, 4, -3, 1, 0, 5, 0);
    ExpectNear(kGeneral + b - b, kGeneral, 0.0);
    vKMatrix4 m(kGeneral);
    m += b;
    m -= kGeneral;
    ExpectNear(m, b, 1e-15);
    m *= 3.0;
    ExpectNear(m, 3.0 * b, 0.0);
    ExpectNear(b * 3.0, 3.0 * b, 0.0);
    m /= 3.0;
    // One third has no exact binary form, so a rounding error is allowed here; the halving below
    // is exact.
    ExpectNear(m, b, 1e-15);
    ExpectNear(b / 2.0, b * 0.5, 0.0);
    EXPECT_TRUE(std::signbit((-vKMatrix4::ZERO)(3, 1)));

    vKMatrix4 square(kGeneral);
    // The operand aliases the target, so the old elements must remain readable until the whole
    // product is known.
    square *= square;
    ExpectNear(square, kGeneral * kGeneral, 1e-13);
    // Row 3 of the left matrix, (0.5, 2, 1, 1), meets column 2 of b, (2, 0, 4, 5), which gives 10.
    EXPECT_NEAR((kGeneral * b)(3, 2), 0.5 * 2 + 2 * 0 + 1 * 4 + 1 * 5, 1e-15);
    ExpectNear(kGeneral ^ 0, vKMatrix4::IDENTITY, 0.0);
    ExpectNear(kGeneral ^ 3, kGeneral * kGeneral * kGeneral, 1e-12);
    // As with the 3x3 matrix, a negative exponent returns the matrix itself and does not invert.
    ExpectNear(kGeneral ^ -1, kGeneral, 0.0);
    vKMatrix4 power(kGeneral);
    power ^= 2;
    ExpectNear(power, kGeneral * kGeneral, 1e-13);

    vKMatrix4 transposed(kGeneral);
    transposed.Transpose();
    vKMatrix4 bt(b);
    bt.Transpose();
    vKMatrix4 tm(kGeneral);
    // The left operand is transposed here, the right one in MultiTrans. Explicit transposes
    // provide the expected products.
    tm.TransMulti(b);
    ExpectNear(tm, transposed * b, 1e-15);
    vKMatrix4 mt(kGeneral);
    mt.MultiTrans(b);
    ExpectNear(mt, kGeneral * bt, 1e-15);

    vKMatrix4 near(kGeneral);
    near(3, 0) += 0.999e-8;
    EXPECT_TRUE(near == kGeneral);
    near(3, 0) += 1e-8;
    EXPECT_TRUE(near != kGeneral);
    vKMatrix4 small(false);
    // IsZero shares the limit of operator== and includes it.
    small(1, 1) = 1e-8;
    EXPECT_TRUE(small.IsZero());
}

TEST(Matrix4, ProductsWithPoints) {
    EXPECT_TRUE(vKMatrix4::IDENTITY * Point(1, 2, 3) == Point(1, 2, 3));
    vKMatrix4 halving;
    // A point enters with w = 1, so the product has w = 2 and its coordinates are divided by it:
    // (1, 2, 3) becomes (0.5, 1, 1.5).
    halving(3, 3) = 2.0;
    EXPECT_TRUE(halving * Point(1, 2, 3) == Point(0.5, 1, 1.5));
    EXPECT_TRUE(Point(1, 2, 3) * halving == Point(0.5, 1, 1.5));
    vKMatrix4 flat;
    // Now w comes out as 0. The division is skipped and the coordinates are returned as they are,
    // without infinities.
    flat(3, 3) = 0.0;
    EXPECT_TRUE(flat * Point(1, 2, 3) == Point(1, 2, 3));

    // Column form uses rows, row form uses columns: p * M is M^T * p.
    const vKPoint4<double> h(1, -2, 3, 0.5);
    // A vKPoint4 result keeps its w and is not divided. Here w is 0.5 - 4 + 3 + 0.5 = 0, while x
    // is 6.
    const vKPoint4<double> column = kGeneral * h;
    EXPECT_DOUBLE_EQ(column.x, 2 + 2 + 1.5 + 0.5);
    EXPECT_DOUBLE_EQ(column.w, 0.5 - 4 + 3 + 0.5);
    vKMatrix4 transposed(kGeneral);
    transposed.Transpose();
    const vKPoint4<double> row = h * transposed;
    EXPECT_DOUBLE_EQ(row.x, column.x);
    EXPECT_DOUBLE_EQ(row.y, column.y);
    EXPECT_DOUBLE_EQ(row.z, column.z);
    EXPECT_DOUBLE_EQ(row.w, column.w);

    // A translation moves points but not free vectors.
    vKMatrix4 move;
    const double t[3] = {1, 2, 3};
    move.SetTranslation(t);
    EXPECT_TRUE(move * Point(1, 1, 1) == Point(2, 3, 4));
    EXPECT_TRUE(move * Vector(1, 1, 1) == Vector(1, 1, 1));
}

}  // namespace
