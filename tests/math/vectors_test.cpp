// Points, vectors, unit vectors and boxes: the tolerant members and the arithmetic users rely on.
#include "math/vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Vector = vKVector3<double>;
using Point = vKPoint3<double>;
using Unit = vKUnitVector3<double>;
using Box = vKBox3<double>;

constexpr double kPi = 3.14159265358979323846;
// The float nearest to 1e-7, widened to double. It is slightly larger than the double 1e-7, so
// using both values on either side of a comparison shows whether a cut-off is strict and which
// constant it uses.
const double kFloat1e7 = 1.0000000116860974e-7;

// With the default tolerance of 0 the components must match exactly, except that -0 and 0 count as
// equal. Callers pass a tolerance where a square root or division can round.
void ExpectVector(const Vector& v, double x, double y, double z, double tolerance = 0.0) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(Vectors, ComponentArithmetic) {
    const Vector a(1, 2, 3);
    const Vector b(-4, 5, 0.5);
    ExpectVector(a + b, -3, 7, 3.5);
    ExpectVector(a - b, 5, -3, 2.5);
    ExpectVector(a * 2.0, 2, 4, 6);
    ExpectVector(2.0 * a, 2, 4, 6);
    ExpectVector(a / 4.0, 0.25, 0.5, 0.75);
    ExpectVector(-a, -1, -2, -3);
    EXPECT_DOUBLE_EQ(a.Dot(b), -4 + 10 + 1.5);
    EXPECT_DOUBLE_EQ(a.SquaredLength(), 14.0);
    EXPECT_DOUBLE_EQ(Vector(3, 4, 12).Length(), 13.0);
    // The steps undo each other: c goes from a to a + b, then b, 2b and back to b. All the numbers
    // are short binary fractions, so the result can be compared exactly.
    Vector c = a;
    c += b;
    c -= a;
    c *= 2.0;
    c /= 2.0;
    ExpectVector(c, -4, 5, 0.5);
    EXPECT_DOUBLE_EQ(a[0] + a[1] + a[2], 6.0);
    c[1] = 9.0;
    EXPECT_EQ(c.y, 9.0);

    // The cross product is perpendicular to both factors, and |a x b|^2 + (a.b)^2 = |a|^2 |b|^2.
    const Vector n = a.Cross(b);
    EXPECT_NEAR(n.Dot(a), 0.0, 1e-12);
    EXPECT_NEAR(n.Dot(b), 0.0, 1e-12);
    // In numbers, 521.25 + 7.5 * 7.5 = 14 * 41.25 = 577.5. This fixes the length of the product
    // but not its sign, since -n would pass as well.
    EXPECT_NEAR(n.SquaredLength() + a.Dot(b) * a.Dot(b), a.SquaredLength() * b.SquaredLength(),
                1e-10);
    // This line fixes the handedness that the checks above leave open: X cross Y must be +Z.
    ExpectVector(AXIS_X.Cross(AXIS_Y), 0, 0, 1);
}

TEST(Vectors, PointArithmetic) {
    const Point p(1, 2, 3);
    const Point q(4, 6, 3);
    const Vector d = q - p;
    ExpectVector(d, 3, 4, 0);
    EXPECT_TRUE(p + d == q);
    EXPECT_TRUE(q - d == p);
    EXPECT_DOUBLE_EQ(p.DistanceTo(q), 5.0);
    EXPECT_DOUBLE_EQ(p.SquaredDistanceTo(q), 25.0);
    // The sum of two points, here (5, 8, 6), is only a step on the way to an average; halving it
    // gives the midpoint.
    const Point mid = (p + q) * 0.5;
    EXPECT_TRUE(mid == Point(2.5, 4, 3));
    Point r = p;
    r += d;
    EXPECT_TRUE(r == q);
    r -= d;
    EXPECT_TRUE(r == p);
    EXPECT_TRUE(Point(Vector(p)) == p);
    EXPECT_TRUE(ORIGIN + Vector(1, 1, 1) == Point(1, 1, 1));
}

TEST(Vectors, NormalizeCutOff) {
    struct Case {
        Vector input;
        double length;
        Vector expected;
    } const cases[] = {
        {Vector(1e-8, 0, 0), 0.0, Vector(0, 0, 0)},
        {Vector(kFloat1e7, 0, 0), 0.0, Vector(0, 0, 0)},  // the cut-off itself zeroes
        {Vector(2e-7, 0, 0), 2e-7, Vector(1, 0, 0)},
        {Vector(0, 3, 4), 5.0, Vector(0, 0.6, 0.8)},
    };
    for (const Case& c : cases) {
        Vector v = c.input;
        // Normalize works in place and returns the length from before the change. When it zeroes
        // the vector it returns 0 rather than the small true length, so a caller can detect the
        // cut-off from the result alone.
        EXPECT_DOUBLE_EQ(v.Normalize(), c.length);
        ExpectVector(v, c.expected.x, c.expected.y, c.expected.z, 1e-15);
    }
}

TEST(Vectors, UnitConstructorCutOffDiffersFromNormalize) {
    // The constructor's cut-off lies between 1e-9 and 2e-8, well below that of Normalize. Swapping
    // one for the other would change which short vectors survive as directions.
    ExpectVector(Unit(1e-9, 0, 0), 0, 0, 0);
    ExpectVector(Unit(2e-8, 0, 0), 1, 0, 0);  // Normalize would zero this one
    ExpectVector(Unit(Vector(0, -2, 0)), 0, -1, 0);
    const Unit u(1, 2, 2);
    ExpectVector(u, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1e-15);
    EXPECT_NEAR(u.Length(), 1.0, 1e-15);
    ExpectVector(-u, -1.0 / 3, -2.0 / 3, -2.0 / 3, 1e-15);
    // A default unit vector is zero, so code that takes this type cannot assume a length of 1.
    ExpectVector(Unit(), 0, 0, 0);
}

TEST(Vectors, EqualityTolerances) {
    // Points: strict below the float 1e-7; unit vectors: non-strict.
    EXPECT_TRUE(Point(0, 0, 0) == Point(1e-7, 0, 0));
    EXPECT_FALSE(Point(0, 0, 0) == Point(kFloat1e7, 0, 0));
    EXPECT_TRUE(Point(0, 0, 0) != Point(kFloat1e7, 0, 0));
    EXPECT_FALSE(Point(0, 0, 0) != Point(1e-7, 0, 0));
    Unit a = UNIT_X;
    Unit b = UNIT_X;
    // Writing a component directly skips the constructor's normalising, which is what lets this
    // test place the difference exactly on the tolerance.
    b.y = kFloat1e7;
    EXPECT_TRUE(a == b);
    b.y = 2e-7;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN coordinate makes a point unequal even to itself, so the comparison must be one that
    // fails on NaN, not one that merely looks for a difference that is too large.
    EXPECT_FALSE(Point(nan, 0, 0) == Point(nan, 0, 0));
}

TEST(Vectors, ParallelAndPerpendicular) {
    // Opposite directions count as parallel, and a zero vector is perpendicular to everything but
    // parallel to nothing. In the last row the angle is about 7e-4 radians, so the cosine is only
    // 2.5e-7 short of 1, yet the pair must not pass as parallel.
    struct Case {
        Vector a, b;
        bool parallel, perpendicular;
    } const cases[] = {
        {Vector(1, 0, 0), Vector(-3, 0, 0), true, false},
        {Vector(1, 0, 0), Vector(2, 0, 0), true, false},
        {Vector(1, 0, 0), Vector(0, 5, 0), false, true},
        {Vector(0, 0, 0), Vector(1, 2, 3), false, true},
        {Vector(1, 2, 3), Vector(0, 0, 0), false, true},
        {Vector(1e-8, 0, 0), Vector(1, 0, 0), false, true},  // zeroed by the cut-off
        {Vector(1, 1, 0), Vector(1, 1, 1e-3), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.IsParallel(c.b), c.parallel) << c.a.x << "," << c.a.y << "," << c.a.z;
        EXPECT_EQ(c.a.IsPerpendicular(c.b), c.perpendicular);
    }
}

TEST(Vectors, AngleIsExactForAnyLength) {
    struct Case {
        Vector a, b;
        double angle;
    } const cases[] = {
        {Vector(1, 0, 0), Vector(0, 2, 0), kPi / 2},
        {Vector(1, 0, 0), Vector(-1, 0, 0), kPi},
        {Vector(3, 0, 0), Vector(5, 5, 0), kPi / 4},
        {Vector(1e-9, 0, 0), Vector(0, 0, 1e-9), kPi / 2},
        {Vector(0, 0, 0), Vector(1, 0, 0), 0.0},
    };
    for (const Case& c : cases) {
        // The 1e-9 vectors are shorter than the cut-off of Normalize but still give a right angle,
        // so the angle cannot be taken from normalised copies. A zero vector gives angle 0.
        EXPECT_NEAR(c.a.AngleTo(c.b), c.angle, 1e-15);
    }
}

TEST(Vectors, PerpendicularOfUnitVector) {
    struct Case {
        Unit u;
        Vector expected;
    } const cases[] = {
        {Unit(0, 0, 1), Vector(1, 0, 0)},  // |z| not below 0.6, |y| is
        {Unit(1, 0, 0), Vector(0, 1, 0)},  // |z| below 0.6
        {Unit(0, 0.7071067811865476, 0.7071067811865476),
         Vector(0, -0.7071067811865476, 0.7071067811865476)},
        {Unit(), Vector(0, 0, 0)},
    };
    for (const Case& c : cases) {
        const Unit p = c.u.Perpendicular();
        ExpectVector(p, c.expected.x, c.expected.y, c.expected.z, 1e-15);
    }
    // Any unit vector gets a unit perpendicular.
    for (double a = 0.05; a < 6.3; a += 0.37) {
        for (double b = -1.5; b < 1.6; b += 0.29) {
            const Unit u(std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b));
            const Unit p = u.Perpendicular();
            EXPECT_NEAR(p.Length(), 1.0, 1e-15);
            EXPECT_NEAR(p.Dot(u), 0.0, 1e-15);
        }
    }
}

TEST(Vectors, BoxGrowthAndEmptiness) {
    Box box;
    EXPECT_TRUE(box.IsEmpty());
    box.AddPoint(Point(1, 2, 3));
    EXPECT_FALSE(box.empty);
    // The empty member says only that no point has been added, while IsEmpty also reports a box
    // without extent. After one point the two disagree, so they are not interchangeable.
    EXPECT_TRUE(box.IsEmpty());  // a single point
    EXPECT_EQ(box.xmin, 1);
    EXPECT_EQ(box.xmax, 1);
    box.AddPoint(Point(1, 5, 6));
    EXPECT_FALSE(box.IsEmpty());  // flat in x only
    EXPECT_EQ(box.ymin, 2);
    EXPECT_EQ(box.ymax, 5);
    EXPECT_EQ(box.zmin, 3);
    EXPECT_EQ(box.zmax, 6);
    // Each axis grows on its own: x widens to -1 and z to 7, while y = 3 already lies in [2, 5]
    // and changes nothing.
    box.AddPoint(Point(-1, 3, 7));
    EXPECT_EQ(box.xmin, -1);
    EXPECT_EQ(box.xmax, 1);
    EXPECT_EQ(box.ymin, 2);
    EXPECT_EQ(box.ymax, 5);
    EXPECT_EQ(box.zmax, 7);

    Box inverted(1, 0, 0, 1, 0, 1);
    EXPECT_TRUE(inverted.IsEmpty());
    // The two boxes differ only in their first argument, 1 against 1e-9, and that alone decides
    // whether they count as empty.
    Box nearlyInverted(1e-9, 0, 0, 1, 0, 1);
    EXPECT_FALSE(nearlyInverted.IsEmpty());
}

TEST(Vectors, ConstantsAreReadyAtCompileTime) {
    // These checks fail the build rather than the run. They hold only while the constants are
    // constant expressions, which also makes them usable from other static initialisers regardless
    // of initialisation order.
    static_assert(UNIT_X.x == 1.0 && UNIT_X.y == 0.0 && UNIT_X.z == 0.0);
    static_assert(UNIT_Y.y == 1.0 && UNIT_Z.z == 1.0);
    static_assert(AXIS_Y.y == 1.0 && ZERO_VECTOR.SquaredLength() == 0.0);
    static_assert(ORIGIN.x == 0.0);
    constexpr vKPoint4<double> h;
    static_assert(h.w == 1.0);
    // Lifting a point sets w to 1, so a 4x4 matrix applied to it includes the translation.
    const vKPoint4<double> lifted(Point(1, 2, 3));
    EXPECT_EQ(lifted.z, 3.0);
    EXPECT_EQ(lifted.w, 1.0);
}

}  // namespace
