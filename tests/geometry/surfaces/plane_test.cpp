// The plane: construction from frames, points, normals and coefficients, evaluation and
// projection, comparison, distances, reflections, offset, copies, the sheet size and the dump;
// and the mirror image of a frame in a plane.
#include "geometry/surfaces/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <typeinfo>

#include "tests/support/test_surfaces.h"
#include "tests/support/vector_expect.h"

namespace {

using vk::test::ExpectNear;

using Point = vKPoint3<double>;
using Vector = vKVector3<double>;
using Unit = vKUnitVector3<double>;

// dynamic_cast gives null for a surface of another class, so a non-null result proves the class as
// well as the copy. The wrapper keeps the surface, and the caller only borrows the pointer.
vKgmPlane* AsPlane(const vKPtrWrapper<vKgmSurface*>& surface) {
    return dynamic_cast<vKgmPlane*>(surface.Get());
}

TEST(Plane, DefaultSurfaceQueries) {
    // A default plane is the z = 0 plane with X and Y along the world axes, so parameters can be
    // read straight off as coordinates: (3, -4) lands on (3, -4, 0).
    const vKgmPlane plane;
    Point p;
    EXPECT_EQ(plane.Evaluate(vKgmParamUV(3, -4), p), Ok);
    EXPECT_TRUE(p == Point(3, -4, 0));
    Unit n;
    EXPECT_EQ(plane.Normal(vKgmParamUV(100, 7), n), Ok);
    EXPECT_TRUE(n == Unit(0, 0, 1));
    EXPECT_TRUE(plane.Direction() == Unit(0, 0, 1));
    EXPECT_TRUE(plane.IsAnalytic());
    // 42 is a marker. A plane has no period, so both queries must leave the output alone, and a
    // null pointer is accepted too.
    double period = 42;
    EXPECT_FALSE(plane.IsUPeriodic(&period));
    EXPECT_FALSE(plane.IsVPeriodic(&period));
    EXPECT_FALSE(plane.IsUPeriodic(nullptr));
    EXPECT_EQ(period, 42);
    EXPECT_FALSE(plane.IsUClosed());
    EXPECT_FALSE(plane.IsVClosed());
    const vKgmBoxUV bounds = plane.UVBounds();
    // The unbounded plane reports finite limits near the largest double, about 1.798e308, instead
    // of infinities. Code that subtracts start from end still overflows, since 3.4e308 does not
    // fit a double.
    EXPECT_EQ(bounds.IntervalU().Start(), -1.7e308);
    EXPECT_EQ(bounds.IntervalV().End(), 1.7e308);
    EXPECT_EQ(bounds.IntervalU().Tolerance(), 1e-8);

    EXPECT_EQ(plane.GetType(), Plane);
    EXPECT_EQ(vKgmPlane::ClassType(), 2);
    // The loop runs from -1 to 11 so that a negative code and one above OffsetSurface's 10 are
    // refused too. Only the chain surface 0, algebraic surface 1 and plane 2 is accepted.
    for (int type = -1; type <= 11; ++type) {
        EXPECT_EQ(plane.IsKindOf(static_cast<vKgmSurfaceType_e>(type)), type >= 0 && type <= 2)
            << type;
    }
    EXPECT_TRUE(plane.Frame() == vKgmFrame());
    const vKgmAxis axis = plane.Axis();
    EXPECT_TRUE(axis.Origin() == Point(0, 0, 0));
    EXPECT_TRUE(axis.Direction() == Unit(0, 0, 1));
}

TEST(Plane, ThroughThreePoints) {
    // X runs from the first point to the second, and the third decides the side: the normal
    // follows (p2 - p1) x (p3 - p1). Here (1,0,0) x (1,1,0) gives +Z. Swapping the last two
    // points, as in b, gives -Z.
    const vKgmPlane a(Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0));
    EXPECT_TRUE(a.DirX() == Unit(1, 0, 0));
    EXPECT_TRUE(a.DirY() == Unit(0, 1, 0));
    EXPECT_TRUE(a.Direction() == Unit(0, 0, 1));
    const vKgmPlane b(Point(0, 0, 0), Point(1, 1, 0), Point(1, 0, 0));
    EXPECT_TRUE(b.Direction() == Unit(0, 0, -1));

    // This is x + y + z = 1, with normal (r, r, r). The world origin lies r away from it, so its
    // mirror image is 2r along the normal, which is 2 * r * r = 2/3 in each coordinate.
    const vKgmPlane c(Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1));
    const double r = 1 / std::sqrt(3.0);
    ExpectNear(c.Direction(), Vector(r, r, r));
    EXPECT_TRUE(c.Origin() == Point(1, 0, 0));
    ExpectNear(c.MirrorPoint(Point(0, 0, 0)), Point(2.0 / 3, 2.0 / 3, 2.0 / 3));
    for (const Point& p : {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)}) {
        EXPECT_TRUE(c.Contains(p));
    }

    // Points on one line have a zero cross product. Construction does not report this: normal and
    // Y come out as zero vectors, so a caller with unchecked points has to test their length.
    const vKgmPlane collinear(Point(0, 0, 0), Point(1, 1, 1), Point(2, 2, 2));
    EXPECT_EQ(collinear.Direction().SquaredLength(), 0);
    EXPECT_EQ(collinear.DirY().SquaredLength(), 0);
}

TEST(Plane, FromCoefficients) {
    struct Case {
        double a, b, c, d;
        Point origin;
        Vector x;  // before normalising
    };
    // The coefficient of smallest magnitude is set aside, and the origin goes on the axis of the
    // larger of the other two. For 3, 1, 2, -6 that is x = 6 / 3 = 2, and X is (-c, 0, a) = (-2,
    // 0, 3), perpendicular to the normal since -6 + 6 = 0. The first two rows are ties, which pick
    // the |b| smallest branch and then its |a| <= |c| side.
    const Case cases[] = {
        {0, 0, 2, -4, Point(0, 0, 2), Vector(2, 0, 0)},
        {1, 1, 1, -3, Point(0, 0, 3), Vector(1, 0, -1)},
        {3, 1, 2, -6, Point(2, 0, 0), Vector(-2, 0, 3)},  // |b| smallest, |a| > |c|
        {2, 1, 3, -6, Point(0, 0, 2), Vector(3, 0, -2)},  // |b| smallest, |a| <= |c|
        {1, 3, 2, -6, Point(0, 2, 0), Vector(0, -2, 3)},  // |a| smallest, |b| > |c|
        {1, 2, 3, -6, Point(0, 0, 2), Vector(0, 3, -2)},  // |a| smallest, |b| <= |c|
        {3, 2, 1, -6, Point(2, 0, 0), Vector(-2, 3, 0)},  // |c| smallest, |a| > |b|
        {2, 3, 1, -6, Point(0, 2, 0), Vector(3, -2, 0)},  // |c| smallest, |a| <= |b|
    };
    for (const Case& c : cases) {
        const vKgmPlane plane(c.a, c.b, c.c, c.d);
        // Every row runs the same assertions, so the dump in the trace is what tells a failing row
        // from the others.
        SCOPED_TRACE(plane.Dump());
        ExpectNear(plane.Origin(), c.origin, 1e-15);
        ExpectNear(plane.DirX(), Unit(c.x), 1e-15);
        ExpectNear(plane.Direction(), Unit(c.a, c.b, c.c), 1e-15);
        // Y has to complete a right-handed frame in every branch. A wrong sign in one branch's X
        // would show in the DirX check, a wrong handedness here.
        ExpectNear(plane.DirY(), plane.Direction().Cross(plane.DirX()), 1e-15);
        double a, b, cc, d;
        plane.Coefficients(a, b, cc, d);
        // The coefficients come back for a unit normal, not as passed in, and d is divided by the
        // same length as the rest: 0, 0, 2, -4 returns as 0, 0, 1, -2.
        const double scale = 1 / Vector(c.a, c.b, c.c).Length();
        EXPECT_NEAR(a, c.a * scale, 1e-15);
        EXPECT_NEAR(b, c.b * scale, 1e-15);
        EXPECT_NEAR(cc, c.c * scale, 1e-15);
        EXPECT_NEAR(d, c.d * scale, 1e-15);
    }
}

TEST(Plane, OtherConstructorsAndSetters) {
    // With only a normal given, the constructor picks X itself. Changing that choice would leave
    // the plane in place but alter the parameters of its points.
    const vKgmPlane byNormal(Point(1, 2, 3), Unit(1, 0, 0));
    EXPECT_TRUE(byNormal.DirX() == Unit(0, 1, 0));
    EXPECT_TRUE(byNormal.Direction() == Unit(1, 0, 0));
    // The second axis is not perpendicular to the first. X is kept as given and the part of (0, 1,
    // 1) along it is dropped, which leaves Y = (0, 0, 1).
    const vKgmPlane byAxes(Point(1, 2, 3), Unit(0, 1, 0), Unit(0, 1, 1));
    EXPECT_TRUE(byAxes.DirY() == Unit(0, 0, 1));
    EXPECT_TRUE(byAxes.Frame().RightHand());
    // X cross Y is +Z here, but in a left-handed frame the normal is the opposite, so the plane
    // faces -Z. Copies must carry this flag along with the axes.
    const vKgmFrame left(Point(0, 0, 5), Unit(1, 0, 0), Unit(0, 1, 0), false);
    vKgmPlane plane(left);
    EXPECT_TRUE(plane.Direction() == Unit(0, 0, -1));
    vKgmPlane copy(plane);
    EXPECT_TRUE(copy.Frame() == left);
    copy.SetOrigin(Point(1, 1, 1));
    EXPECT_TRUE(copy.Origin() == Point(1, 1, 1));
    copy.SetFrame(vKgmFrame());
    EXPECT_TRUE(copy.Frame() == vKgmFrame());
    copy = plane;
    EXPECT_TRUE(copy.Frame() == left);
    // Self-assignment must leave the frame as it was.
    copy = copy;
    EXPECT_TRUE(copy.Frame() == left);
}

TEST(Plane, ProjectionInvertsEvaluation) {
    // The two directions are already perpendicular, -2 + 2 + 0 = 0, so the frame is oblique to the
    // world axes without the constructor having to adjust Y.
    const vKgmPlane plane(Point(1, -2, 0.5), Unit(1, 2, 2), Unit(-2, 1, 0));
    // A fixed seed repeats the same points on each run of one build. The standard fixes the
    // engine's sequence but not the distribution's, so another library may draw other points.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    for (int trial = 0; trial < 100; ++trial) {
        const vKgmParamUV uv(coordinate(random), coordinate(random));
        Point p;
        plane.Evaluate(uv, p);
        EXPECT_TRUE(plane.Contains(p));
        vKgmParamUV back;
        // The point is lifted 3 along the normal first. Projection drops that height, so the
        // original parameters must still come back.
        EXPECT_EQ(plane.ProjectPoint(p + plane.Direction() * 3.0, back), Ok);
        EXPECT_NEAR(back.u, uv.u, 1e-12);
        EXPECT_NEAR(back.v, uv.v, 1e-12);
    }
}

TEST(Plane, Comparison) {
    const vKgmPlane plane(Point(1, 2, 3), Unit(0, 0, 1));
    struct Case {
        vKgmPlane other;
        vKgmGeometry::ComparisonType expected;
    };
    const vKgmFrame f = plane.Frame();
    // Equal needs the same frame, Equivalent the same plane facing the same way with another
    // origin or other axes, and Opposite the same plane facing the other way. A shift of 1e-6 is
    // already Different. The Coincident checks below pick rows by index, so keep the order when
    // adding cases.
    const Case cases[] = {
        {vKgmPlane(plane), vKgmGeometry::Equal},
        {vKgmPlane(Point(5, -7, 3), Unit(0, 0, 1)), vKgmGeometry::Equivalent},
        {vKgmPlane(Point(1, 2, 3), Unit(1, 1, 0), Unit(-1, 1, 0)), vKgmGeometry::Equivalent},
        {vKgmPlane(f.GetReversed()), vKgmGeometry::Opposite},
        {vKgmPlane(Point(1, 2, 3 + 1e-6), Unit(0, 0, 1)), vKgmGeometry::Different},
        {vKgmPlane(Point(1, 2, 3), Unit(0, 1, 1)), vKgmGeometry::Different},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plane.CompareTo(&c.other), c.expected) << c.other.Dump();
    }
    EXPECT_EQ(plane.CompareTo(&plane), vKgmGeometry::Equal);
    // Null and a surface of another class give NotComparable, which keeps them apart from planes
    // that merely differ.
    EXPECT_EQ(plane.CompareTo(nullptr), vKgmGeometry::NotComparable);
    const vk::test::TestAlgebraicSurface other;
    EXPECT_EQ(plane.CompareTo(&other), vKgmGeometry::NotComparable);
    EXPECT_FALSE(vKgmGeometry::CoincidentForms(&plane, &other));

    // Coincident takes null on either side: two nulls count as coincident, a null and a plane do
    // not. It ignores facing, so the Opposite row 3 passes along with the Equivalent row 1.
    EXPECT_TRUE(vKgmPlane::Coincident(&plane, &plane));
    EXPECT_TRUE(vKgmPlane::Coincident(nullptr, nullptr));
    EXPECT_FALSE(vKgmPlane::Coincident(&plane, nullptr));
    EXPECT_FALSE(vKgmPlane::Coincident(nullptr, &plane));
    EXPECT_TRUE(vKgmPlane::Coincident(&plane, &cases[3].other));
    EXPECT_TRUE(vKgmPlane::Coincident(&plane, &cases[1].other));
    EXPECT_FALSE(vKgmPlane::Coincident(&plane, &cases[4].other));
    EXPECT_FALSE(vKgmPlane::Coincident(&plane, &cases[5].other));
}

TEST(Plane, DistancesAndContainment) {
    const vKgmPlane plane(Point(0, 0, 1), Unit(0, 0, 1));
    // The distance is unsigned: the point lies below the plane, and 1 - (-2) gives 3, not -3.
    EXPECT_EQ(plane.DistanceToPoint(Point(4, 5, -2)), 3);
    EXPECT_EQ(plane.SquareDistanceToPoint(Point(4, 5, -2)), 9);
    // Bounds included; the plane through the origin keeps the offsets exact.
    const vKgmPlane ground;
    // The tolerance is 1e-8 on either side. With the plane at z = 1, the sum 1 + 1e-8 would round,
    // and the height found could fall on the wrong side of the limit.
    for (const double z : {1e-8, -1e-8}) {
        EXPECT_TRUE(ground.Contains(Point(7, 7, z)));
        EXPECT_TRUE(ground.ContainsPoint(Point(7, 7, z)));
        EXPECT_FALSE(ground.Contains(Point(7, 7, 1.1 * z)));
        EXPECT_FALSE(ground.ContainsPoint(Point(7, 7, 1.1 * z)));
    }

    // An axis is contained when its origin lies on the plane and its direction is perpendicular to
    // the normal. The second axis fails on direction, the third on height, 0.5 above.
    EXPECT_TRUE(plane.Contains(vKgmAxis(Point(3, 3, 1), Unit(1, 1, 0))));
    EXPECT_FALSE(plane.Contains(vKgmAxis(Point(3, 3, 1), Unit(1, 1, 1))));
    EXPECT_FALSE(plane.Contains(vKgmAxis(Point(3, 3, 1.5), Unit(1, 1, 0))));

    const vKgmAxis parallel(Point(3, 3, 3), Unit(1, 0, 0));
    EXPECT_EQ(plane.DistanceToLine(parallel), 2);
    EXPECT_EQ(plane.SquareDistanceLine(parallel), 4);
    // A line that is not parallel meets the plane somewhere, so its distance is 0 even though its
    // origin is 2 above.
    EXPECT_EQ(plane.DistanceToLine(vKgmAxis(Point(3, 3, 3), Unit(1, 0, 1))), 0);
    // Opposite normals are still parallel, so the gap is 4 - 1 = 3. The tilted plane at the end
    // meets this one, which makes the distance 0.
    const vKgmPlane above(Point(9, 9, 4), Unit(0, 0, -1));
    EXPECT_EQ(plane.DistanceToPlane(above), 3);
    EXPECT_EQ(plane.SquareDistanceToPlane(above), 9);
    EXPECT_EQ(plane.DistanceToPlane(vKgmPlane(Point(9, 9, 4), Unit(0, 1, 1))), 0);
}

TEST(Plane, Reflections) {
    const vKgmPlane plane(Point(1, 1, 1), Unit(1, 2, 2));
    const Unit n = plane.Direction();
    ExpectNear(plane.MirrorPoint(Point(1, 1, 1) + n * 2.0), Point(1, 1, 1) - n * 2.0, 1e-15);
    // Vectors have no position, so the plane's origin plays no part: the normal flips and a vector
    // lying in the plane is unchanged.
    ExpectNear(plane.MirrorVector(n), -n);
    ExpectNear(plane.MirrorVector(plane.DirX() * 3.0), plane.DirX() * 3.0);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-10, 10);
    for (int trial = 0; trial < 100; ++trial) {
        const Point p(coordinate(random), coordinate(random), coordinate(random));
        const Point q = plane.MirrorPoint(p);
        // A reflection is its own inverse. The tolerance is wider than above because coordinates
        // reach 10 and rounding from two reflections adds up.
        ExpectNear(plane.MirrorPoint(q), p, 1e-13);
        EXPECT_NEAR(plane.DistanceToPoint(q), plane.DistanceToPoint(p), 1e-13);
        // The segment from p to its image is normal to the plane and halved by it.
        EXPECT_TRUE((q - p).IsParallel(n) || p == q);
        EXPECT_TRUE(plane.Contains((p + q) * 0.5));
    }
}

TEST(Plane, MadeCopies) {
    const vKgmPlane plane(Point(1, 2, 3), Unit(0, 1, 1));
    vKPtrWrapper<vKgmSurface*> clone = plane.Clone();
    ASSERT_NE(AsPlane(clone), nullptr);
    EXPECT_EQ(plane.CompareTo(clone.Get()), vKgmGeometry::Equal);
    EXPECT_NE(clone.Get(), &plane);
    vKPtrWrapper<vKgmGeometry*> geometry = plane.CloneGeometry();
    // This has to stop the test on failure, because typeid of a dereferenced null pointer throws.
    // typeid then compares the dynamic class, so a copy made as another class would be caught.
    ASSERT_TRUE(geometry);
    EXPECT_EQ(typeid(*geometry.Get()), typeid(vKgmPlane));

    // Scale, rotation and shift are combined so that no part can be dropped unnoticed. The
    // transformed surface must carry the frame that the frame's own transformation gives.
    const vKXform xf = vKXform::TranslateXform(Vector(0, 0, 5)) *
                       vKXform::RotateAboutAxis(0.3, Vector(0, 0, 1)) * vKXform::ScaleXform(2);
    vKPtrWrapper<vKgmSurface*> moved = plane.CreateTransformedCopy(xf);
    ASSERT_NE(AsPlane(moved), nullptr);
    EXPECT_TRUE(AsPlane(moved)->Frame() == plane.Frame().GetTransformed(xf));

    const vKgmPlane mirror(Point(0, 0, 0), Unit(1, 0, 0));
    vKPtrWrapper<vKgmSurface*> mirrored = plane.Mirror(mirror);
    ASSERT_NE(AsPlane(mirrored), nullptr);
    EXPECT_TRUE(AsPlane(mirrored)->Frame() == plane.Frame().GetMirrored(mirror));

    const vKgmPlane base;
    // The offset moves the origin 2 along the normal and keeps the parameters: (3, 4, 7) still
    // projects to (3, 4), whatever its height.
    vKPtrWrapper<vKgmSurface*> offset = base.CreateOffsetSurface(2);
    ASSERT_NE(AsPlane(offset), nullptr);
    EXPECT_TRUE(AsPlane(offset)->Origin() == Point(0, 0, 2));
    vKgmParamUV uv;
    offset->ProjectPoint(Point(3, 4, 7), uv);
    EXPECT_TRUE(uv == vKgmParamUV(3, 4));
    // The offset frame is right-handed: a left-handed plane's offset faces the other way.
    const vKgmPlane left(vKgmFrame(Point(), Unit(1, 0, 0), Unit(0, 1, 0), false));
    vKPtrWrapper<vKgmSurface*> leftOffset = left.CreateOffsetSurface(2);
    // The shift follows the left-handed plane's own normal, -Z, to z = -2, while the result faces
    // +Z. Offsetting that result by 2 again would therefore return to z = 0 instead of going on to
    // -4.
    EXPECT_TRUE(AsPlane(leftOffset)->Origin() == Point(0, 0, -2));
    EXPECT_TRUE(AsPlane(leftOffset)->Direction() == Unit(0, 0, 1));
}

TEST(Plane, SheetSize) {
    const vKgmPlane plane;
    // The size grows with the padding factor: 3 * 1.5 = 4.5 here and 3 * 2 = 6 once the factor is
    // changed below. An empty box or one shrunk to a point has no size to pad and gets the global
    // default.
    EXPECT_EQ(plane.HalfExtendDistanceForSheet(vKBox3<double>(-1, 2, 0, 3, 5, 9)), 4.5);
    EXPECT_EQ(plane.HalfExtendDistanceForSheet(vKBox3<double>()), 225.0);
    EXPECT_EQ(plane.HalfExtendDistanceForSheet(vKBox3<double>(1, 1, 2, 2, 3, 3)), 225.0);
    // These settings are static and shared by every test in the process, so they must be put back
    // at the end. Only EXPECT is used in between, because a failing ASSERT would return before the
    // reset.
    vKgmSurface::_paddingFactor = 2;
    vKgmSurface::_globalDefaultHalfExtent = 10;
    EXPECT_EQ(plane.HalfExtendDistanceForSheet(vKBox3<double>(-1, 2, 0, 3, 5, 9)), 6);
    EXPECT_EQ(plane.HalfExtendDistanceForSheet(vKBox3<double>()), 10);
    vKgmSurface::_paddingFactor = 1.5;
    vKgmSurface::_globalDefaultHalfExtent = 225.0;
}

TEST(Plane, Dump) {
    // The text is compared whole: eight decimals, no newline at the end and no normal. The normal
    // has to be derived from X, Y and the handedness flag, which is why the flag is printed.
    EXPECT_EQ(vKgmPlane().Dump(),
              "Plane\n"
              "O (0.00000000, 0.00000000, 0.00000000)\n"
              "X (1.00000000, 0.00000000, 0.00000000)\n"
              "Y (0.00000000, 1.00000000, 0.00000000)\n"
              "RightHand (1)");
    const vKgmFrame f(Point(1.5, -2, 0.25), Unit(0, 1, 0), Unit(0, 0, 1), false);
    EXPECT_EQ(vKgmPlane(f).Dump(),
              "Plane\n"
              "O (1.50000000, -2.00000000, 0.25000000)\n"
              "X (0.00000000, 1.00000000, 0.00000000)\n"
              "Y (0.00000000, 0.00000000, 1.00000000)\n"
              "RightHand (0)");
}

TEST(MirroredFrame, InTheCoordinatePlanes) {
    const vKgmFrame f;
    // Mirroring keeps the handedness. X flips and Z stays, and Y is then Z cross X = (0,0,1) x
    // (-1,0,0) = (0, -1, 0), although a plain reflection in x = 0 would leave Y alone.
    const vKgmFrame x = f.GetMirrored(vKgmPlane(Point(), Unit(1, 0, 0)));
    EXPECT_TRUE(x.DirX() == Unit(-1, 0, 0));
    EXPECT_TRUE(x.DirY() == Unit(0, -1, 0));
    EXPECT_TRUE(x.DirZ() == Unit(0, 0, 1));
    // Here X stays and Z flips, so Y again follows as (0,0,-1) x (1,0,0) = (0, -1, 0).
    const vKgmFrame z = f.GetMirrored(vKgmPlane());
    EXPECT_TRUE(z.DirX() == Unit(1, 0, 0));
    EXPECT_TRUE(z.DirY() == Unit(0, -1, 0));
    EXPECT_TRUE(z.DirZ() == Unit(0, 0, -1));
    EXPECT_TRUE(z.RightHand());
}

TEST(MirroredFrame, IsTheMirrorImageAndComesBack) {
    std::mt19937 random(11);
    // Three independent normal draws give directions spread evenly over the sphere. The order in
    // which constructor arguments are evaluated is unspecified, so compilers may build different
    // frames from the same seed.
    std::normal_distribution<double> gauss;
    for (int trial = 0; trial < 200; ++trial) {
        const vKgmPlane plane(Point(gauss(random), gauss(random), gauss(random)),
                              Unit(gauss(random), gauss(random), gauss(random)));
        const bool right = trial % 2 == 0;
        const vKgmFrame f(Point(gauss(random), gauss(random), gauss(random)),
                          Unit(gauss(random), gauss(random), gauss(random)), right);
        const vKgmFrame m = f.GetMirrored(plane);
        // A true reflection would turn a right-handed frame into a left-handed one. The flag is
        // kept instead, so only X and Z are compared with mirrored vectors, and Y is checked just
        // for being perpendicular to X.
        EXPECT_EQ(m.RightHand(), right);
        ExpectNear(m.Origin(), plane.MirrorPoint(f.Origin()), 1e-14);
        ExpectNear(m.DirX(), plane.MirrorVector(f.DirX()), 1e-14);
        ExpectNear(m.DirZ(), plane.MirrorVector(f.DirZ()), 1e-14);
        EXPECT_NEAR(m.DirX().Dot(m.DirY()), 0, 1e-14);
        // Rounding from two reflections remains in the frame, so this relies on frame equality
        // being tolerant.
        EXPECT_TRUE(m.GetMirrored(plane) == f);
    }
}

}  // namespace
