// vKMathPlane: the two forms, sides, mirroring, projection and the segment intersection.
#include "math/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Point = vKPoint3<double>;
using Vector = vKVector3<double>;

// Compares the stored coefficients of a x + b y + c z + d = 0, scale included: (0, 0, 2, -2) and
// (0, 0, 1, -1) describe the same plane but do not match here.
void ExpectCoefficients(const vKMathPlane& plane, double a, double b, double c, double d) {
    double k[4];
    plane.GetCoefArray(k);
    EXPECT_NEAR(k[0], a, 1e-15);
    EXPECT_NEAR(k[1], b, 1e-15);
    EXPECT_NEAR(k[2], c, 1e-15);
    EXPECT_NEAR(k[3], d, 1e-15);
}

TEST(MathPlane, Construction) {
    const vKMathPlane standard;
    EXPECT_EQ(standard.WhichSide(Point(0, 0, 1)), vKMathPlane::Positive);
    EXPECT_TRUE(standard.GetNormal() == Vector(0, 0, 1));
    ExpectCoefficients(standard, 0, 0, 1, 0);

    // The normal is parallel to (1, 0, 0), so the cross product used for the X axis of the tilted
    // plane below would vanish. Another direction has to supply the axis.
    const vKMathPlane x(Point(0, 0, 0), Vector(2, 0, 0));
    EXPECT_TRUE(x.GetNormal() == Vector(1, 0, 0));
    EXPECT_TRUE(x.GetXAxis() == Vector(0, 0, 1));
    ExpectCoefficients(x, 1, 0, 0, 0);

    // The normal has length 5 and becomes (0, 0.6, 0.8). The constant is minus its dot product
    // with the origin: -(0.6 * 2 + 0.8 * 3) = -3.6.
    const vKMathPlane tilted(Point(1, 2, 3), Vector(0, 3, 4));
    EXPECT_TRUE(tilted.GetNormal() == Vector(0, 0.6, 0.8));
    EXPECT_TRUE(tilted.GetXAxis() == Vector(0, 0.8, -0.6));  // n x (1, 0, 0), normalised
    ExpectCoefficients(tilted, 0, 0.6, 0.8, -(1.2 + 2.4));
    EXPECT_EQ(tilted.WhichSide(Point(1, 2, 3)), vKMathPlane::OnPlane);

    // A given X axis keeps its length of 2, while the normal is reduced from 3 to 1.
    const vKMathPlane withAxis(Point(0, 0, 1), Vector(0, 0, 3), Vector(2, 0, 0));
    EXPECT_TRUE(withAxis.GetXAxis() == Vector(2, 0, 0));
    ExpectCoefficients(withAxis, 0, 0, 1, -1);

    // Coefficients are stored with their scale, while the normal kept beside them has unit length.
    // The origin stays at (0, 0, 0) although the plane is z = 1, so it must not be taken for a
    // point of the plane.
    const vKMathPlane raw(0, 0, 2, -2);
    ExpectCoefficients(raw, 0, 0, 2, -2);
    EXPECT_TRUE(raw.GetNormal() == Vector(0, 0, 1));
    EXPECT_TRUE(raw.GetOrigin() == Point(0, 0, 0));
    const double k[4] = {1, 2, 3, 4};
    ExpectCoefficients(vKMathPlane(k), 1, 2, 3, 4);

    // The order of the points decides the positive side: (p2 - p1) x (p3 - p1) = (-1, 1, 0) x (-1,
    // 0, 1) = (1, 1, 1). The X axis is p2 - p1, not normalised.
    const vKMathPlane three(Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1));
    const double r = 1 / std::sqrt(3.0);
    EXPECT_TRUE(three.GetNormal() == Vector(r, r, r));
    EXPECT_TRUE(three.GetXAxis() == Vector(-1, 1, 0));
    EXPECT_TRUE(three.GetOrigin() == Point(1, 0, 0));
    EXPECT_EQ(three.WhichSide(Point(0, 0, 1)), vKMathPlane::OnPlane);
    EXPECT_EQ(three.WhichSide(Point(1, 1, 1)), vKMathPlane::Positive);
}

TEST(MathPlane, SettersChangeOneFormOnly) {
    vKMathPlane plane(Point(0, 0, 1), Vector(0, 0, 1));
    // The plane keeps an origin with a normal and, separately, four coefficients. This setter
    // changes the first form alone, so the constant is still -1 with the origin at z = 5.
    plane.SetOrigin(Point(0, 0, 5));
    ExpectCoefficients(plane, 0, 0, 1, -1);
    plane.SetNormal(Vector(0, 2, 0));
    EXPECT_TRUE(plane.GetNormal() == Vector(0, 1, 0));
    ExpectCoefficients(plane, 0, 0, 1, -1);
    plane.SetOrigin(Point(0, 3, 0));
    // Brings the coefficients in line with the origin and normal; this must follow the setters
    // before the coefficients are used. Normal (0, 1, 0) and origin (0, 3, 0) give -3.
    plane.CalculateCoefs();
    ExpectCoefficients(plane, 0, 1, 0, -3);
    // The setter normalises the X axis, unlike the constructor that accepts one.
    plane.SetXAxis(Vector(4, 0, 0));
    EXPECT_TRUE(plane.GetXAxis() == Vector(1, 0, 0));
    const double k[4] = {0, 0, 3, 6};
    plane.SetCoefArray(k);
    EXPECT_TRUE(plane.GetNormal() == Vector(0, 0, 3));  // copied without normalising
    ExpectCoefficients(plane, 0, 0, 3, 6);
}

TEST(MathPlane, SideBand) {
    // For the default plane the signed value of a point is just its z, so each case feeds the side
    // test directly. The band includes values slightly above 1e-7 and ends before 2e-7. NaN is
    // neither inside the band nor positive, so it falls through to Negative.
    const vKMathPlane plane;
    struct Case {
        double z;
        vKMathPlane::Side side;
    } const cases[] = {
        {1e-7, vKMathPlane::OnPlane},
        {1.0000000116860974e-7, vKMathPlane::OnPlane},
        {-1.0000000116860974e-7, vKMathPlane::OnPlane},
        {2e-7, vKMathPlane::Positive},
        {-2e-7, vKMathPlane::Negative},
        {std::numeric_limits<double>::quiet_NaN(), vKMathPlane::Negative},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plane.WhichSide(Point(0, 0, c.z)), c.side) << c.z;
    }
    EXPECT_TRUE(plane.IsLieInSameSide(Point(0, 0, 1), Point(5, 5, 2)));
    EXPECT_TRUE(plane.IsLieInSameSide(Point(0, 0, -1), Point(5, 5, -2)));
    EXPECT_FALSE(plane.IsLieInSameSide(Point(0, 0, 1), Point(5, 5, -2)));
    // Points within the band belong to no side, so even two identical ones do not share one.
    EXPECT_FALSE(plane.IsLieInSameSide(Point(0, 0, 1e-7), Point(0, 0, 1e-7)));
    EXPECT_FALSE(plane.IsLieInSameSide(Point(0, 0, 1e-7), Point(0, 0, 1)));
}

TEST(MathPlane, Parallel) {
    const vKMathPlane a(Point(0, 0, 0), Vector(1, 1, 0));
    // Opposite normals count as parallel, and the distance between the planes plays no part.
    EXPECT_TRUE(a.IsParallelWithPlane(vKMathPlane(Point(5, 5, 5), Vector(-2, -2, 0))));
    EXPECT_TRUE(a.IsParallelWithPlane(vKMathPlane(1, 1, 0, 7)));
    // The sine of the angle between these normals is about 7e-4, which is already too much.
    EXPECT_FALSE(a.IsParallelWithPlane(vKMathPlane(Point(5, 5, 5), Vector(1, 1, 1e-3))));
}

TEST(MathPlane, MirrorDividesByTheSquaredNormal) {
    // Unnormalised coefficients: 2z - 2 = 0 is the plane z = 1.
    const vKMathPlane raw(0, 0, 2, -2);
    Point m;
    // The mirror is p - 2 f n / |n|^2 with f the value at p. Here f = 2 and |n|^2 = 4, so z = 2 -
    // (2 * 2 / 4) * 2 = 0. Leaving out the division would give -6.
    ASSERT_TRUE(raw.MirrorPoint(Point(0, 0, 2), m));
    EXPECT_TRUE(m == Point(0, 0, 0));
    ASSERT_TRUE(raw.MirrorPoint(Point(3, -1, -4), m));
    EXPECT_TRUE(m == Point(3, -1, 6));

    // A unit normal: the mirror is at the same distance on the other side.
    const vKMathPlane tilted(Point(1, 2, 3), Vector(1, -2, 2));
    const Point p(4, 0, -1);
    ASSERT_TRUE(tilted.MirrorPoint(p, m));
    // The midpoint between a point and its mirror must lie on the plane, and the line joining them
    // must follow the normal; together these fix the mirror completely.
    EXPECT_EQ(tilted.WhichSide(p + (m - p) * 0.5), vKMathPlane::OnPlane);
    EXPECT_TRUE((m - p).IsParallel(tilted.GetNormal()));
    Point back;
    ASSERT_TRUE(tilted.MirrorPoint(m, back));
    EXPECT_TRUE(back == p);

    // Points on the plane, and a plane without a normal, are not mirrored.
    EXPECT_FALSE(raw.MirrorPoint(Point(7, 7, 1 + 1e-9), m));
    // Despite the false result the output is written, with the input point itself.
    EXPECT_TRUE(m == Point(7, 7, 1 + 1e-9));
    EXPECT_FALSE(vKMathPlane(0, 0, 0, 1).MirrorPoint(Point(1, 2, 3), m));
    EXPECT_TRUE(m == Point(1, 2, 3));
}

TEST(MathPlane, ArbitraryPointLiesOnThePlane) {
    EXPECT_TRUE(vKMathPlane(0, 0, 1, -5).CalculateOneArbitraryPoint(false) == Point(0, 0, 5));
    // The constant is divided by the coefficient, so z = 2 / 2 = 1; a version that assumed a unit
    // normal would return 2.
    EXPECT_TRUE(vKMathPlane(0, 0, 2, -2).CalculateOneArbitraryPoint(false) == Point(0, 0, 1));
    const vKMathPlane planes[] = {vKMathPlane(Point(1, 2, 3), Vector(1, -2, 2)),
                                  vKMathPlane(3, 0, 4, -10), vKMathPlane(0, 0, 1, 0)};
    for (const vKMathPlane& plane : planes) {
        // False asks for a repeatable point, true for a random one. The random one has large
        // coordinates that magnify rounding, so it is checked with its own tolerance.
        EXPECT_EQ(plane.WhichSide(plane.CalculateOneArbitraryPoint(false)), vKMathPlane::OnPlane);
        double k[4];
        plane.GetCoefArray(k);
        const Point p = plane.CalculateOneArbitraryPoint(true);
        // Relative to the size of the drawn point (up to 32767 in each coordinate).
        EXPECT_NEAR(k[0] * p.x + k[1] * p.y + k[2] * p.z + k[3], 0.0, 1e-10);
    }
    // No point satisfies 3 = 0, so the origin is returned as a fallback without dividing by zero.
    EXPECT_TRUE(vKMathPlane(0, 0, 0, 3).CalculateOneArbitraryPoint(false) == Point(0, 0, 0));
}

TEST(MathPlane, IntersectWithSegment) {
    const vKMathPlane plane;
    Point x;
    ASSERT_TRUE(plane.IntersectWithLine(Point(0, 0, -1), Point(0, 0, 1), x));
    EXPECT_TRUE(x == Point(0, 0, 0));
    // The two points bound a segment: the endless line through them would meet z = 0, but both
    // ends are on the positive side.
    EXPECT_FALSE(plane.IntersectWithLine(Point(0, 0, 1), Point(0, 0, 2), x));

    // An end on the plane: the halving closes in on it.
    ASSERT_TRUE(plane.IntersectWithLine(Point(1, 1, 0), Point(3, 2, 5), x));
    EXPECT_NEAR(x.x, 1.0, 1e-15);
    EXPECT_NEAR(x.z, 0.0, 1e-16);

    // A tilted plane and segment: the crossing lies on both.
    const vKMathPlane tilted(Point(1, 2, 3), Vector(1, -2, 2));
    const Point p1(-5, 1, 0), p2(7, 3, 9);
    ASSERT_TRUE(tilted.IntersectWithLine(p1, p2, x));
    EXPECT_EQ(tilted.WhichSide(x), vKMathPlane::OnPlane);
    // Being on the plane is not enough; this checks that the result also lies on the line through
    // p1 and p2.
    EXPECT_TRUE((x - p1).IsParallel(p2 - p1));
}

TEST(MathPlane, IntersectEndsOnEveryInput) {
    // Coordinates so large that |f| can never reach 1e-16 near the crossing.
    const vKMathPlane far(Point(1e12, 0, 0), Vector(1, 1, 1));
    Point x;
    ASSERT_TRUE(far.IntersectWithLine(Point(-1e15, 3e14, 0), Point(2e15, 1e14, 7e13), x));
    EXPECT_TRUE(
        (x - Point(-1e15, 3e14, 0)).IsParallel(Point(2e15, 1e14, 7e13) - Point(-1e15, 3e14, 0)));
    double k[4];
    far.GetCoefArray(k);
    EXPECT_LT(std::fabs(k[0] * x.x + k[1] * x.y + k[2] * x.z + k[3]), 1.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The side test calls a NaN point Negative and the other end is Positive, so comparing sides
    // alone would report a crossing that does not exist.
    EXPECT_FALSE(vKMathPlane().IntersectWithLine(Point(0, 0, nan), Point(0, 0, 1), x));
    EXPECT_FALSE(vKMathPlane(0, 0, nan, 0).IntersectWithLine(Point(0, 0, -1), Point(0, 0, 1), x));
    const double huge = std::numeric_limits<double>::max();
    // The difference between the ends overflows to infinity, but their sum does not, so a midpoint
    // taken from the sum stays finite. Narrowing such a range to 1e-16 takes over a thousand
    // halvings, which a small step limit would cut short.
    EXPECT_TRUE(vKMathPlane().IntersectWithLine(Point(0, 0, -huge), Point(0, 0, huge / 3), x));
    EXPECT_NEAR(x.z, 0.0, 1e-16);
}

}  // namespace
