// Lines, planes, projections, reflections and frame transforms.
#include "nurbs/core/lines_planes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "nurbs/core/errors_internal.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/vectors.h"
#include "tests/nurbs/core/matrix_support.h"
#include "tests/support/refused_requests.h"

namespace vk::nurbs::test {
namespace {

using LinesPlanesTest = StackTest;

// The direction keeps its length, and line parameters count in units of it. With bounded set to 1
// the line is the segment from p to p + d, t running from 0 to 1.
LineRec Line(PointRec p, PointRec d, int16_t bounded) {
    LineRec l;
    G_makln2(&l, p, d, bounded);
    return l;
}

// The normal may have any length. A zero one is not noticed at this point; it comes to light in
// the routine that normalises it, which the failure cases below depend on.
PlaneRec Plane(PointRec p, PointRec n) {
    PlaneRec pl;
    G_makpln(&pl, p, n);
    return pl;
}

// The tolerance is absolute, so the default suits only results of small size reached in a few
// operations; the random cases pass a wider one.
void ExpectPoint(const PointRec& p, double x, double y, double z, double tol = 1e-15) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

PointRec Apply(const MatrixRec& M, PointRec p) {
    PointRec out;
    A_trapoi(p, &M, &out);
    return out;
}

TEST_F(LinesPlanesTest, LineMeetsPlane) {
    PointRec point = {9, 9, 9};
    double t = 0;
    int16_t found = 0;
    // Runs from the origin to (0, 0, 2).
    const LineRec segment = Line({0, 0, 0}, {0, 0, 2}, 1);
    // The plane is z = 1, reached halfway: t = 1 / 2. The length 5 of its normal must not enter
    // into t.
    ASSERT_EQ(G_intlnp(segment, Plane({5, 5, 1}, {0, 0, 5}), &point, &t, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    ExpectPoint(point, 0, 0, 1);

    const PlaneRec z3 = Plane({0, 0, 3}, {0, 0, 1});
    // The same direction without bounds reaches z = 3 at t = 3 / 2, past the end of the segment.
    ASSERT_EQ(G_intlnp(Line({0, 0, 0}, {0, 0, 2}, 0), z3, &point, &t, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_DOUBLE_EQ(t, 1.5);
    ExpectPoint(point, 0, 0, 3);
    // Off the segment: t written, point not.
    point = {9, 9, 9};
    t = 0;
    ASSERT_EQ(G_intlnp(segment, z3, &point, &t, &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_DOUBLE_EQ(t, 1.5);
    EXPECT_EQ(point.x, 9.0);

    // Parallel: nothing written, no failure.
    t = 7;
    E_clrerr();
    ASSERT_EQ(G_intlnp(Line({0, 0, 0}, {1, 0, 0}, 0), z3, &point, &t, &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(t, 7.0);
    EXPECT_EQ(point.x, 9.0);
    EXPECT_EQ(LastErrorCode(), ERR_NONE);
}

TEST_F(LinesPlanesTest, RandomLinesMeetRandomPlanesOnBoth) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (int i = 0; i < 50; ++i) {
        const PointRec p = {u(rng), u(rng), u(rng)}, d = {u(rng), u(rng), u(rng)};
        const PointRec q = {u(rng), u(rng), u(rng)}, n = {u(rng), u(rng), u(rng)};
        PointRec x;
        double t = 0;
        int16_t found = 0;
        ASSERT_EQ(G_intlnp(Line(p, d, 0), Plane(q, n), &x, &t, &found), 0);
        // A random pair may count as parallel, in which case x was not written and there is
        // nothing to check.
        if (found == 0) {
            continue;
        }
        // On the line at t, and on the plane.
        ExpectPoint(x, p.x + t * d.x, p.y + t * d.y, p.z + t * d.z, 1e-9);
        PointRec qx;
        double side = 0;
        G_vecdif(x, q, &qx);
        G_vecdot(qx, n, &side);
        // x lies on the plane when x - q has no component along n; the normal need not have unit
        // length for that.
        EXPECT_NEAR(side, 0.0, 1e-9);
    }
}

TEST_F(LinesPlanesTest, ProjectionsAndDistance) {
    PointRec foot;
    // With a normal of length 7, a missing normalisation would show at once: the distance below
    // would come out as 21 instead of 3.
    const PlaneRec plane = Plane({0, 0, 0}, {0, 0, 7});
    ASSERT_EQ(G_prjppl(plane, {1, 2, 3}, &foot), 0);
    ExpectPoint(foot, 1, 2, 0);
    double d = -1;
    ASSERT_EQ(G_disppl(plane, {1, 2, 3}, &d), 0);
    EXPECT_DOUBLE_EQ(d, 3.0);
    ASSERT_EQ(G_disppl(plane, {1, 2, -3}, &d), 0);
    EXPECT_DOUBLE_EQ(d, 3.0);  // never negative

    double t = 0;
    int16_t found = 0;
    // Runs from (1, 1, 0) to (3, 1, 0).
    const LineRec segment = Line({1, 1, 0}, {2, 0, 0}, 1);
    // The offset (1, 4, 5) along the direction gives t = 1 * 2 / 4 = 0.5.
    ASSERT_EQ(G_prjpln(segment, {2, 5, 5}, &foot, &t, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    ExpectPoint(foot, 2, 1, 0);
    // The offset is now 6 along the line, so t = 6 * 2 / 4 = 3. Beyond the segment the call still
    // succeeds and reports t, with found at 0.
    ASSERT_EQ(G_prjpln(segment, {7, 5, 5}, &foot, &t, &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_DOUBLE_EQ(t, 3.0);

    // A zero normal or direction fails in the normalisation.
    E_clrerr();
    EXPECT_EQ(G_prjppl(Plane({0, 0, 0}, {0, 0, 0}), {1, 2, 3}, &foot), 1);
    ExpectError(ERR_DEGENERATE, "G_VECNOR");
    // A sentinel: a failing call leaves the distance unwritten.
    d = -1;
    EXPECT_EQ(G_disppl(Plane({0, 0, 0}, {0, 0, 0}), {1, 2, 3}, &d), 1);
    EXPECT_EQ(d, -1.0);
    E_clrerr();
    EXPECT_EQ(G_prjpln(Line({0, 0, 0}, {0, 0, 0}, 0), {1, 2, 3}, &foot, &t, &found), 1);
    ExpectError(ERR_DEGENERATE, "G_VECNOR");
}

TEST_F(LinesPlanesTest, ClosestApproachOfTwoLines) {
    PointRec mid = {9, 9, 9};
    double t1 = 9, t2 = 9;
    int16_t found = 0;
    const LineRec xAxis = Line({0, 0, 0}, {1, 0, 0}, 0);
    // The second line stands upright at y = 2. The closest points are the origin and (0, 2, 0),
    // and the result is their midpoint; found means closest points exist, not that the lines
    // touch.
    ASSERT_EQ(G_intlnl(xAxis, Line({0, 2, 0}, {0, 0, 1}, 0), &mid, &t1, &t2, &found), 0);
    EXPECT_EQ(found, 1);
    ExpectPoint(mid, 0, 1, 0);
    EXPECT_EQ(t1, 0.0);
    EXPECT_EQ(t2, 0.0);

    // Opposite directions of different length count as parallel too.
    ASSERT_EQ(G_intlnl(xAxis, Line({0, 1, 0}, {-3, 0, 0}, 0), &mid, &t1, &t2, &found), 0);
    EXPECT_EQ(found, 0);  // parallel

    const LineRec second = Line({4, 2, 0}, {0, 0, 1}, 0);
    // The closest point on the first line is (4, 0, 0), two direction vectors of length 2 from its
    // start.
    ASSERT_EQ(G_intlnl(Line({0, 0, 0}, {2, 0, 0}, 0), second, &mid, &t1, &t2, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_DOUBLE_EQ(t1, 2.0);  // in units of the direction vector
    ExpectPoint(mid, 4, 1, 0);
    mid = {9, 9, 9};
    t1 = 9;
    // As a segment the first line ends at t1 = 1, short of the 2 needed. Unlike G_intlnp off its
    // segment, this routine then writes no parameter either.
    ASSERT_EQ(G_intlnl(Line({0, 0, 0}, {2, 0, 0}, 1), second, &mid, &t1, &t2, &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(t1, 9.0);
    EXPECT_EQ(mid.x, 9.0);

    // Skew lines: the midpoint of the common perpendicular, whose ends lie on both lines.
    ASSERT_EQ(G_intlnl(Line({1, 0, 0}, {1, 1, 0}, 0), Line({0, 0, 4}, {1, -1, 0}, 0), &mid, &t1,
                       &t2, &found),
              0);
    EXPECT_EQ(found, 1);
    ExpectPoint(mid, 0.5, -0.5, 2);
    EXPECT_DOUBLE_EQ(t1, -0.5);
    EXPECT_DOUBLE_EQ(t2, 0.5);

    E_clrerr();
    EXPECT_EQ(G_intlnl(xAxis, Line({0, 0, 0}, {0, 0, 0}, 0), &mid, &t1, &t2, &found), 1);
    ExpectError(ERR_DEGENERATE, "G_VECNOR");
}

TEST_F(LinesPlanesTest, ReflectedControlPoints) {
    struct Case {
        WeightedPointRec in;
        PlaneRec plane;
        WeightedPointRec expected;
    };
    // The plane x = 0, given by a point away from the origin and a normal of length 3; neither may
    // affect the image.
    const PlaneRec xZero = Plane({0, 5, 5}, {3, 0, 0});
    const PlaneRec zOne = Plane({0, 0, 1}, {0, 0, 1});
    // Reflection in z = 1 takes z = 3 to 2 - 3 = -1. A planar point counts as z = 0 and moves to z
    // = 2, so its marker gives way to a number; in x = 0 it stays in its plane and keeps the
    // marker. The weight is the same before and after in each case.
    const Case cases[] = {
        {{2, 4, 6, 2}, xZero, {-2, 4, 6, 2}},
        {{1, 2, 3, NONRATIONAL_MARK}, zOne, {1, 2, -1, NONRATIONAL_MARK}},
        {{1, 2, PLANAR_MARK, NONRATIONAL_MARK}, zOne, {1, 2, 2, NONRATIONAL_MARK}},
        {{1, 2, PLANAR_MARK, NONRATIONAL_MARK}, xZero, {-1, 2, PLANAR_MARK, NONRATIONAL_MARK}},
        {{2, 4, PLANAR_MARK, 2}, xZero, {-2, 4, PLANAR_MARK, 2}},
    };
    for (const Case& c : cases) {
        WeightedPointRec out;
        ASSERT_EQ(G_reflcp(c.in, c.plane, &out), 0);
        EXPECT_DOUBLE_EQ(out.x, c.expected.x);
        EXPECT_DOUBLE_EQ(out.y, c.expected.y);
        EXPECT_DOUBLE_EQ(out.z, c.expected.z);
        EXPECT_EQ(out.w, c.expected.w);
    }
    WeightedPointRec out;
    EXPECT_EQ(G_reflcp({1, 1, 1, 1}, Plane({0, 0, 0}, {0, 0, 0}), &out), 1);
    ExpectError(ERR_DEGENERATE, "G_VECNOR");
}

TEST_F(LinesPlanesTest, OverflowingQuotientsAreRefused) {
    PointRec point;
    PointRec mid;
    double t = 0, t1 = 0, t2 = 0;
    int16_t found = 0;
    // A plane far away met at a grazing angle: the distance along the line overflows.
    const LineRec grazing = Line({0, 0, 0}, {1, 0, 1e-11}, 0);
    E_clrerr();
    EXPECT_EQ(G_intlnp(grazing, Plane({0, 0, 1e300}, {0, 0, 1}), &point, &t, &found), 1);
    ExpectError(ERR_DIVISION, "G_INTLNP");
    // Nearly parallel lines far apart: the closest points lie beyond the double range.
    EXPECT_EQ(G_intlnl(Line({0, 0, 0}, {1, 0, 0}, 0), Line({0, 1e303, 0}, {1, 1.5e-6, 0}, 0), &mid,
                       &t1, &t2, &found),
              1);
    ExpectError(ERR_DIVISION, "G_INTLNL");
}

TEST_F(LinesPlanesTest, RotationAboutAnAxis) {
    MatrixRec M;
    M_inirma(&M);
    // The axis is upright through (1, 0, 0). The offset (1, 0, 0) of the first point turns into
    // (0, 1, 0), giving (1, 1, 0); the second point lies on the axis and stays. The axis length 3
    // must not scale anything.
    ASSERT_EQ(G_tragnr({1, 0, 0}, {0, 0, 3}, 90.0, &M, &stack), 0);
    ExpectPoint(Apply(M, {2, 0, 0}), 1, 1, 0);
    ExpectPoint(Apply(M, {1, 0, 5}), 1, 0, 5);
    EXPECT_EQ(M.rows[3][0], 0.0);
    EXPECT_EQ(M.rows[3][3], 1.0);

    // About a random axis: the axis stays fixed, distances are kept, the angle is the one asked.
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    const PointRec p = {u(rng), u(rng), u(rng)}, dir = {u(rng), u(rng), u(rng)};
    ASSERT_EQ(G_tragnr(p, dir, 37.0, &M, &stack), 0);
    PointRec along;
    // A second point of the axis, p + 2.5 * dir.
    G_vecpfv(p, 2.5, dir, &along);
    const PointRec fixed = Apply(M, along);
    ExpectPoint(fixed, along.x, along.y, along.z, 1e-13);
    const PointRec q = {u(rng), u(rng), u(rng)};
    const PointRec r = Apply(M, q);
    double dq = 0, dr = 0;
    EXPECT_NEAR(G_dispop(q, p, &dq), G_dispop(r, p, &dr), 1e-13);
    // Angle between the perpendicular parts of q and its image.
    PointRec unit;
    double len = 0;
    ASSERT_EQ(G_vecnor(dir, &unit, &len), 0);
    // Subtracts from x - p its component along the axis. The rotation angle can only be read off
    // in the plane across the axis; between the full offsets the angle would come out smaller.
    auto perpendicular = [&](PointRec x) {
        PointRec v;
        G_vecdif(x, p, &v);
        double s = 0;
        G_vecdot(v, unit, &s);
        G_vecpfv(v, -s, unit, &v);
        return v;
    };
    double degrees = 0;
    // This angle carries no sign, so a rotation by -37 degrees would pass as well; the cross
    // product below settles the sense.
    ASSERT_EQ(G_vecang(perpendicular(q), perpendicular(r), &degrees), 0);
    EXPECT_NEAR(degrees, 37.0, 1e-10);
    // Counter-clockwise seen from the tip: (q - p) x (r - p) points along the axis.
    PointRec cross;
    G_veccrp(perpendicular(q), perpendicular(r), &cross);
    double sense = 0;
    G_vecdot(cross, unit, &sense);
    EXPECT_GT(sense, 0.0);

    EXPECT_EQ(G_tragnr(p, {0, 0, 0}, 10.0, &M, &stack), 1);
    ExpectError(ERR_DEGENERATE, "G_VECNIP");
    // A transform needs 4 x 4 entries, so a 3 x 3 record is too small.
    MatrixRec small = Full({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    EXPECT_EQ(G_tragnr(p, dir, 10.0, &small, &stack), 1);
    ExpectError(ERR_STORAGE, "G_TRAGNR");
}

TEST_F(LinesPlanesTest, FrameToFrame) {
    MatrixRec M;
    M_inirma(&M);
    const PointRec o = {0, 0, 0}, x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
    // Both frames have the same axes, so the matrix is a pure translation with the difference of
    // the origins in its last column.
    ASSERT_EQ(G_traort(o, x, y, z, {1, 2, 3}, x, y, z, &M, &stack), 0);
    EXPECT_EQ(ToDense(M), (Dense{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}}));

    // The second frame is the first turned by 90 degrees about z, so x goes to y and y to -x,
    // while heights stay.
    ASSERT_EQ(G_traort(o, x, y, z, o, {0, 1, 0}, {-1, 0, 0}, z, &M, &stack), 0);
    ExpectPoint(Apply(M, {1, 0, 0}), 0, 1, 0);
    ExpectPoint(Apply(M, {0, 1, 7}), -1, 0, 7);

    // General frames: a point's coordinates in frame 1 are its coordinates in frame 2.
    const double c = std::cos(0.3), s = std::sin(0.3);
    const PointRec o1 = {1, -2, 0.5}, x1 = {c, s, 0}, y1 = {-s, c, 0}, z1 = {0, 0, 1};
    // The axes are the unit vectors in cyclic order, so a mix-up of axes or of rows and columns
    // cannot cancel out.
    const PointRec o2 = {-4, 1, 2}, x2 = {0, 0, 1}, y2 = {1, 0, 0}, z2 = {0, 1, 0};
    ASSERT_EQ(G_traort(o1, x1, y1, z1, o2, x2, y2, z2, &M, &stack), 0);
    const double a = 0.7, b = -1.1, h = 2.5;
    // P is o1 + a x1 + b y1 + h z1, and Q uses the same a, b and h in the second frame: (-4 - 1.1,
    // 1 + 2.5, 2 + 0.7) = (-5.1, 3.5, 2.7).
    PointRec P = o1;
    G_vecpfv(P, a, x1, &P);
    G_vecpfv(P, b, y1, &P);
    G_vecpfv(P, h, z1, &P);
    PointRec Q = o2;
    G_vecpfv(Q, a, x2, &Q);
    G_vecpfv(Q, b, y2, &Q);
    G_vecpfv(Q, h, z2, &Q);
    const PointRec image = Apply(M, P);
    ExpectPoint(image, Q.x, Q.y, Q.z, 1e-14);

    MatrixRec small = Full({{1, 0}, {0, 1}});
    EXPECT_EQ(G_traort(o, x, y, z, o, x, y, z, &small, &stack), 1);
    ExpectError(ERR_STORAGE, "G_TRAORT");
}

// The output matrix on the caller's stack and the local factors: whichever heap request is
// refused, the frame transform fails with the allocator's error and leaves nothing behind.
TEST_F(LinesPlanesTest, FrameToFrameRefusedHeapRequests) {
    const PointRec o = {0, 0, 0}, x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
    MatrixRec M;
    // The result must be positive, so that a run in which no request was ever refused does not
    // count as a pass.
    EXPECT_GT(vk::test::DriveRefusedHeapRequests(
                  [&](MemStackRec* stack) {
                      // M is initialised anew in each attempt, because its entries belong to the
                      // stack handed to that attempt and must not be carried over to the next.
                      M_inirma(&M);
                      return G_traort(o, x, y, z, {1, 2, 3}, y, x, z, &M, stack);
                  },
                  [] {},
                  [&] {
                      // The second frame has x and y exchanged, so (1, 0, 0) goes to (1, 2, 3) +
                      // (0, 1, 0) = (1, 3, 3).
                      ExpectPoint(Apply(M, {1, 0, 0}), 1, 3, 3);
                  }),
              0);
}

}  // namespace
}  // namespace vk::nurbs::test
