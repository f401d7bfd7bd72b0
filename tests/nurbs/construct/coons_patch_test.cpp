// Coons patches: a bicubic Bezier patch comes back from its own boundary and cross-derivative data
// (also given in other representations, which are made compatible in place), the patch meets its
// boundaries, its corner twists are the averages of the two estimates, and the refusals.
#include "nurbs/construct/coons_patch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/construct/cross_boundary.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "nurbs/tools/degree_elevation.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/segments.h"
#include "tests/support/patch_support.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/refused_requests.h"
#include "tests/support/symbolic_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::curveTangent;
using vk::test::evalCurve;
using vk::test::expectClose;
using vk::test::sampleAt;
using vk::test::SurfacePartials;
using vk::test::surfacePartials;
using vk::test::TestCurve;
using vk::test::TestSurface;

using CoonsPatch = vk::test::StackTest;

// Whole-surface comparisons visit 21 x 21 = 441 parameter pairs; boundary comparisons visit 21
// parameters on each of the four sides.
constexpr int kSamples = 21;

// The eight curves in the order of the routine's arguments: c0, t0, c1, t1, d0, s0, d1, s1.
struct PatchData {
    // Even slots hold boundary curves, and the odd slot after each holds its cross derivative.
    // Slots 0 to 3 are functions of v and slots 4 to 7 functions of u, the two groups whose
    // members must share degree and knots. Rectangle and the refusal cases index by this
    // numbering.
    std::array<CurveRec, 8> curves;
    PatchData() {
        // The records start empty because dataOf hands them as outputs to routines that take
        // memory from a stack.
        for (CurveRec& c : curves) {
            U_inicur(&c);
        }
    }
    CurveRec& c0() { return curves[0]; }
    CurveRec& t0() { return curves[1]; }
    CurveRec& c1() { return curves[2]; }
    CurveRec& t1() { return curves[3]; }
    CurveRec& d0() { return curves[4]; }
    CurveRec& s0() { return curves[5]; }
    CurveRec& d1() { return curves[6]; }
    CurveRec& s1() { return curves[7]; }
};

// The curves go in by address, so a call may replace their knots, degree and control points with
// the compatible form. One stack serves both stack parameters. The result is the routine's status,
// 0 for success and 1 for a refusal.
int16_t coons(PatchData* data, int16_t flag, SurfaceRec* out, MemStackRec* stack) {
    auto& c = data->curves;
    return N_ascbbc(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], flag, out, stack,
                    stack);
}

// A bicubic Bezier patch with random control points over [u0, u1] x [v0, v1].
void bicubicBezier(std::mt19937& rng, double u0, double u1, double v0, double v1,
                   TestSurface* patch) {
    patch->countU = 4;
    patch->countV = 4;
    // Four equal knots at either end and none between give a single cubic segment: 4 points +
    // degree 3 + 1 = 8 knots.
    patch->knotsU = {u0, u0, u0, u0, u1, u1, u1, u1};
    patch->knotsV = {v0, v0, v0, v0, v1, v1, v1, v1};
    patch->points.clear();
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The v index varies fastest. With jitter below 0.4 on a unit grid, neighbours along u
            // stay about 0.2 or more apart in x, and likewise along v in y, while z stays within
            // 1.2. The braces fix the order of the three draws, so a seed reproduces its patch.
            patch->points.push_back(
                {i + jitter(rng), j + jitter(rng), jitter(rng) * 3.0, NONRATIONAL_MARK});
        }
    }
    patch->link(3, 3);
}

// The patch's own boundaries and cross derivatives.
void dataOf(SurfaceRec* patch, PatchData* data, MemStackRec* stack) {
    const double u0 = patch->knotsU->knots[0];
    const double u1 = patch->knotsU->knots[patch->knotsU->last];
    const double v0 = patch->knotsV->knots[0];
    const double v1 = patch->knotsV->knots[patch->knotsV->last];
    // Code 2 holds u fixed and yields a curve in v; code 1 holds v fixed and yields a curve in u.
    // A failing ASSERT returns from this function but not from the test, and the curves after it
    // stay empty.
    ASSERT_EQ(N_tooscx(patch, u0, 2, &data->c0(), stack), 0);
    ASSERT_EQ(N_tooscx(patch, u1, 2, &data->c1(), stack), 0);
    ASSERT_EQ(N_tooscx(patch, v0, 1, &data->d0(), stack), 0);
    ASSERT_EQ(N_tooscx(patch, v1, 1, &data->d1(), stack), 0);
    // t0 and t1 are S_u along the sides of constant u, s0 and s1 are S_v along the sides of
    // constant v. They are derivatives in the patch's own parameters, so their size depends on the
    // lengths of the ranges.
    ASSERT_EQ(N_symcbn(patch, BOUNDARY_U_START, &data->t0(), stack), 0);
    ASSERT_EQ(N_symcbn(patch, BOUNDARY_U_END, &data->t1(), stack), 0);
    ASSERT_EQ(N_symcbn(patch, BOUNDARY_V_START, &data->s0(), stack), 0);
    ASSERT_EQ(N_symcbn(patch, BOUNDARY_V_END, &data->s1(), stack), 0);
}

// A random bicubic Bezier patch with its own data on the stack.
struct OwnData {
    TestSurface patch;
    PatchData data;
    OwnData(unsigned seed, double u0, double u1, double v0, double v1, MemStackRec* stack) {
        std::mt19937 rng(seed);
        bicubicBezier(rng, u0, u1, v0, v1, &patch);
        // The extraction is a separate void function because gtest's fatal assertions cannot be
        // used in a constructor. The curves take their memory from the given stack and must not
        // outlast it.
        dataOf(&patch.surface, &data, stack);
    }
};

// Compares points at equal parameters rather than control nets, so a surface with a higher degree
// or extra knots still passes if it is the same map. The sampled range is that of the expected
// surface.
void expectSameSurface(const SurfaceRec& actual, const SurfaceRec& expected, double tol) {
    const double u0 = expected.knotsU->knots[0];
    const double u1 = expected.knotsU->knots[expected.knotsU->last];
    const double v0 = expected.knotsV->knots[0];
    const double v1 = expected.knotsV->knots[expected.knotsV->last];
    for (int a = 0; a < kSamples; ++a) {
        for (int b = 0; b < kSamples; ++b) {
            const double u = sampleAt(u0, u1, a, kSamples);
            const double v = sampleAt(v0, v1, b, kSamples);
            PointRec p{};
            PointRec q{};
            ASSERT_EQ(N_surevn(&actual, u, v, SPAN_RIGHT, SPAN_RIGHT, &p), 0);
            ASSERT_EQ(N_surevn(&expected, u, v, SPAN_RIGHT, SPAN_RIGHT, &q), 0);
            expectClose(p, q, tol, "surface point");
        }
    }
}

// S(u0, v) = c0(v), S(u1, v) = c1(v), S(u, v0) = d0(u), S(u, v1) = d1(u).
void expectMeetsBoundaries(const SurfaceRec& s, PatchData* data, double tol) {
    // The u range comes from d0 and the v range from c0. The tests call this after the build, when
    // the records may already be in compatible form, so a change of representation that moved a
    // curve away from the patch would show here too.
    const double u0 = data->d0().knots->knots[0];
    const double u1 = data->d0().knots->knots[data->d0().knots->last];
    const double v0 = data->c0().knots->knots[0];
    const double v1 = data->c0().knots->knots[data->c0().knots->last];
    for (int k = 0; k < kSamples; ++k) {
        const double u = sampleAt(u0, u1, k, kSamples);
        const double v = sampleAt(v0, v1, k, kSamples);
        expectClose(surfacePartials(s, u0, v).point, evalCurve(data->c0(), v), tol, "c0");
        expectClose(surfacePartials(s, u1, v).point, evalCurve(data->c1(), v), tol, "c1");
        expectClose(surfacePartials(s, u, v0).point, evalCurve(data->d0(), u), tol, "d0");
        expectClose(surfacePartials(s, u, v1).point, evalCurve(data->d1(), u), tol, "d1");
    }
}

TEST_F(CoonsPatch, ABicubicBezierPatchComesBackFromItsOwnData) {
    struct Box {
        double u0, u1, v0, v1;
    };
    // The second box has sides of length 2 and 1.5. On the unit box a length factor missing from
    // the derivative terms would equal 1 and go unnoticed.
    for (const Box box : {Box{0, 1, 0, 1}, Box{1, 3, -1, 0.5}}) {
        SCOPED_TRACE(testing::Message() << "u [" << box.u0 << ", " << box.u1 << "]");
        OwnData own(5, box.u0, box.u1, box.v0, box.v1, &stack);
        TestSurface& patch = own.patch;
        PatchData& data = own.data;
        SurfaceRec out;
        U_inisur(&out);
        // The corner tests can be on because data of one patch agree at the corners: t0(v0) and
        // d0'(u0) are both S_u there, and t0'(v0) and s0'(u0) are both S_uv.
        ASSERT_EQ(coons(&data, COONS_CHECK_CORNERS, &out, &stack), 0) << LastErrorName();
        EXPECT_EQ(out.degreeU, 3);
        EXPECT_EQ(out.degreeV, 3);
        // Compared exactly: the ends of the ranges have to be carried over without rounding.
        EXPECT_EQ(out.knotsU->knots[0], box.u0);
        EXPECT_EQ(out.knotsV->knots[out.knotsV->last], box.v1);
        // Cubic blending in both directions reproduces a bicubic patch, so the tolerance has only
        // round-off to cover.
        expectSameSurface(out, patch.surface, 1e-12);
    }
}

TEST_F(CoonsPatch, DataInOtherRepresentationsAreMadeCompatibleInPlace) {
    OwnData own(7, 0, 2, 0, 1, &stack);
    TestSurface& patch = own.patch;
    PatchData& data = own.data;
    // Same curves, other knots and degrees: both groups are incompatible.
    ASSERT_EQ(N_toocki(&data.c0(), 0.3, 2, &data.c0(), &stack, &stack), 0);
    // Raises t1 from degree 3 to 3 + 2 = 5, which the other three v curves must then match, just
    // as they must take over the knot 0.3 from c0. The u group stays cubic and differs only by the
    // knot 1.5 in s0.
    ASSERT_EQ(N_toocde(&data.t1(), 2, &data.t1(), &stack, &stack), 0);
    ASSERT_EQ(N_toocki(&data.s0(), 1.5, 1, &data.s0(), &stack, &stack), 0);
    SurfaceRec out;
    U_inisur(&out);
    ASSERT_EQ(coons(&data, COONS_CHECK_CORNERS, &out, &stack), 0) << LastErrorName();
    expectSameSurface(out, patch.surface, 1e-11);
    // The callers' records now share their group's knots and degree.
    EXPECT_EQ(data.c0().degree, 5);
    // With equal degrees, equal last indices also mean equally many knots. t1 had no knot at 0.3
    // and d1 none at 1.5, so both must have gained control points.
    EXPECT_EQ(data.c0().polygon->last, data.t1().polygon->last);
    EXPECT_EQ(data.d1().polygon->last, data.s0().polygon->last);
    expectMeetsBoundaries(out, &data, 1e-11);
}

// Straight sides of the rectangle [0, 2] x [0, 1] in the plane z = 0, with zero cross derivatives.
struct Rectangle {
    std::array<TestCurve, 8> curves;
    PatchData data;
    Rectangle() {
        // The corners run round the rectangle, so corner 3 is (0, 1), the end of c0 and the start
        // of d1. Opposite sides must run the same way for the patch not to twist.
        const PointRec corners[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
        const std::array<std::array<PointRec, 2>, 4> sides = {{
            {corners[0], corners[3]},  // c0: u = 0, along v
            {corners[1], corners[2]},  // c1: u = 1
            {corners[0], corners[1]},  // d0: v = 0, along u
            {corners[3], corners[2]},  // d1: v = 1
        }};
        for (int k = 0; k < 8; ++k) {
            TestCurve& c = curves[k];
            // Slot k belongs to side k / 2 and is a cross derivative when k is odd. Slot 5, for
            // example, is s0, the cross derivative on side 2, which is d0. For such a slot the
            // side's points merely set the count of two zero vectors.
            const bool cross = k % 2 == 1;
            const std::array<PointRec, 2>& side = sides[k / 2];
            for (const PointRec& p : side) {
                c.points.push_back(cross ? WeightedPointRec{0, 0, 0, NONRATIONAL_MARK}
                                         : WeightedPointRec{p.x, p.y, p.z, NONRATIONAL_MARK});
            }
            c.knots = {0, 0, 1, 1};
            c.link(1);
            // The record refers to storage held in curves, so data stays usable only as long as
            // this Rectangle lives.
            data.curves[k] = c.curve;
        }
    }
};

TEST_F(CoonsPatch, ZeroCrossDerivativesOfARectangleFailTheCornerTestsButBuildWithoutThem) {
    Rectangle rectangle;
    SurfaceRec out;
    U_inisur(&out);
    // At corner (0, 0) the side d0 has the tangent (2, 0, 0), but t0 gives the zero vector for the
    // same S_u, so the corner tests must refuse.
    EXPECT_EQ(coons(&rectangle.data, COONS_CHECK_CORNERS, &out, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(LastErrorName(), "N_ASCBBC");
    // The refused call leaves out empty, which lets the next call use the same record.
    EXPECT_TRUE(U_issurn(&out));

    ASSERT_EQ(coons(&rectangle.data, 0, &out, &stack), 0) << LastErrorName();
    for (int32_t i = 0; i <= out.net->lastU; ++i) {
        for (int32_t j = 0; j <= out.net->lastV; ++j) {
            // Exact zero is a fair demand: the z values going in are all 0, and sums and multiples
            // of zeros carry no rounding error.
            EXPECT_EQ(out.net->rows[i][j].z, 0.0);
        }
    }
    expectMeetsBoundaries(out, &rectangle.data, 1e-14);
    // Both twist estimates vanish, and so do the twists.
    for (const double u : {0.0, 1.0}) {
        for (const double v : {0.0, 1.0}) {
            expectClose(surfacePartials(out, u, v).duv, {0, 0, 0}, 1e-13, "S_uv");
        }
    }
}

TEST_F(CoonsPatch, TwistEstimatesThatDisagreeAreRefusedOrAveraged) {
    OwnData own(11, 0, 1, 0, 1, &stack);
    TestSurface& patch = own.patch;
    PatchData& data = own.data;
    // Taken from the patch itself, whose control points the change to t0 below does not touch.
    const SurfacePartials ownTwist = surfacePartials(patch.surface, 0.0, 0.0);
    // Moving t0's second point changes its derivative at v0 by 3 times the move (v0 = 0, v1 = 1)
    // and keeps its value there: the corner tests pass, the two twist estimates differ by 2e-5.
    data.t0().polygon->points[1].y += 2e-5 / 3.0;
    // t0 is S_u along v and s0 is S_v along u, so the derivative of either at its start estimates
    // the same S_uv at (u0, v0).
    const PointRec t0Twist = curveTangent(data.t0(), 0.0);
    const PointRec s0Twist = curveTangent(data.s0(), 0.0);
    SurfaceRec out;
    U_inisur(&out);
    EXPECT_EQ(coons(&data, COONS_CHECK_CORNERS, &out, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(LastErrorName(), "N_ASCBBC");

    ASSERT_EQ(coons(&data, 0, &out, &stack), 0) << LastErrorName();
    const PointRec average{(t0Twist.x + s0Twist.x) / 2, (t0Twist.y + s0Twist.y) / 2,
                           (t0Twist.z + s0Twist.z) / 2};
    expectClose(surfacePartials(out, 0.0, 0.0).duv, average, 1e-9, "averaged twist");
    // t0's estimate moved by 2e-5 and s0's did not, so the average lies about 1e-5 from the
    // patch's own twist. The bound of 5e-6 shows that the routine did not simply take s0's value.
    EXPECT_GT(vk::test::distanceOf(average, ownTwist.duv), 5e-6);
    // The corner (1, 1) depends on t1 and s1, which were left alone, so its average is the patch's
    // own twist.
    expectClose(surfacePartials(out, 1.0, 1.0).duv, surfacePartials(patch.surface, 1.0, 1.0).duv,
                1e-9, "twist of an agreeing corner");
    expectMeetsBoundaries(out, &data, 1e-12);

    // A cross derivative 1e-6 off the boundary tangent at a corner.
    data.t0().polygon->points[1].y -= 2e-5 / 3.0;
    // With end knots of full multiplicity the first control point is the value at u0, so s1 now
    // gives an S_v at (u0, v1) that is 1e-6 off in x from the end tangent of c0.
    data.s1().polygon->points[0].x += 1e-6;
    EXPECT_EQ(coons(&data, COONS_CHECK_CORNERS, &out, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(LastErrorName(), "N_ASCBBC");
}

TEST_F(CoonsPatch, Refusals) {
    Rectangle rectangle;
    TestCurve rational;
    rational.points = {{0, 0, 0, 1}, {0, 2, 0, 2}};
    rational.knots = {0, 0, 1, 1};
    rational.link(1);
    TestCurve longer;  // ends at 1.0000000001
    longer.points = {{0, 1, 0, NONRATIONAL_MARK}, {2, 1, 0, NONRATIONAL_MARK}};
    longer.knots = {0, 0, 1.0000000001, 1.0000000001};
    longer.link(1);
    TestCurve badSizes;
    badSizes.points = {{0, 0, 0, NONRATIONAL_MARK}, {0, 1, 0, NONRATIONAL_MARK}};
    // Two points of degree 1 need 2 + 1 + 1 = 4 knots, and here there are five.
    badSizes.knots = {0, 0, 0.5, 1, 1};
    badSizes.link(1);
    TestCurve point;  // a range of zero length in both groups
    point.points = {{0, 0, 0, NONRATIONAL_MARK}, {0, 0, 0, NONRATIONAL_MARK}};
    point.knots = {0, 0, 0, 0};
    point.link(1);

    struct Case {
        const char* what;
        int slot;
        CurveRec* curve;
    };
    // Slots 3, 6, 0 and 5 are t1, d1, c0 and s0. One curve is replaced per case and the other
    // seven stay those of the rectangle, so the refusal can be traced to that curve.
    const Case cases[] = {
        {"rational cross derivative", 3, &rational.curve},
        {"u group ends differ by 1e-10", 6, &longer.curve},
        {"sizes disagree", 0, &badSizes.curve},
        {"missing curve", 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that neither the replaced slot nor records changed by a
        // call carry over to the next.
        PatchData data = rectangle.data;
        data.curves[c.slot] = c.curve == nullptr ? CurveRec{} : *c.curve;
        CurveRec* slots[8];
        for (int k = 0; k < 8; ++k) {
            slots[k] = &data.curves[k];
        }
        // The empty record put in the slot above merely avoids reading through null. The missing
        // curve itself is this null argument, which coons cannot pass because it takes addresses
        // within the array.
        if (c.curve == nullptr) {
            slots[c.slot] = nullptr;
        }
        SurfaceRec out;
        U_inisur(&out);
        // Flag 0 keeps the corner tests out of it; the rectangle's zero cross derivatives would
        // fail them whatever curve was replaced.
        EXPECT_EQ(N_ascbbc(slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6],
                           slots[7], 0, &out, &stack, &stack),
                  1);
        EXPECT_EQ(LastErrorCode(), ERR_INPUT);
        EXPECT_STREQ(LastErrorName(), "N_ASCBBC");
        EXPECT_TRUE(U_issurn(&out));
    }
    {
        SCOPED_TRACE("a planar v group with a spatial u group");
        std::array<TestCurve, 8> flat;
        PatchData data = rectangle.data;
        for (int k = 0; k < 8; ++k) {
            const CurveRec& c = rectangle.data.curves[k];
            flat[k].points.assign(c.polygon->points, c.polygon->points + 2);
            // The rectangle lies in z = 0, so marking its points planar loses no geometry.
            flat[k].points[0].z = PLANAR_MARK;
            flat[k].points[1].z = PLANAR_MARK;
            flat[k].knots = {0, 0, 1, 1};
            flat[k].link(1);
        }
        for (int k = 0; k < 4; ++k) {
            data.curves[k] = flat[k].curve;
        }
        SurfaceRec out;
        U_inisur(&out);
        EXPECT_EQ(coons(&data, 0, &out, &stack), 1);
        EXPECT_EQ(LastErrorCode(), ERR_INPUT);
        EXPECT_STREQ(LastErrorName(), "N_ASCBBC");
        // Planar throughout, the patch is built, and planar.
        for (int k = 4; k < 8; ++k) {
            data.curves[k] = flat[k].curve;
        }
        ASSERT_EQ(coons(&data, 0, &out, &stack), 0) << LastErrorName();
        EXPECT_EQ(out.net->rows[1][1].z, PLANAR_MARK);
        expectMeetsBoundaries(out, &data, 1e-14);
    }
    {
        SCOPED_TRACE("zero-length ranges");
        PatchData data;
        for (CurveRec& c : data.curves) {
            // All eight records share the same two points and knots. The groups are compatible and
            // the corners coincide, which leaves the empty range as the reason to refuse.
            c = point.curve;
        }
        SurfaceRec out;
        U_inisur(&out);
        EXPECT_EQ(coons(&data, 0, &out, &stack), 1);
        EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    }
    {
        SCOPED_TRACE("output too small");
        SurfaceRec out;
        U_inisur(&out);
        // Gives out memory in advance for highest indices 2 and 2 with degree 1, hence last knot 2
        // + 1 + 1 = 4. The patch is cubic and needs at least index 3 in both directions, and
        // memory already present is not enlarged.
        ASSERT_EQ(U_getsur(&out, 2, 2, 1, 1, 4, 4, &stack), 0);
        EXPECT_EQ(coons(&rectangle.data, 0, &out, &stack), 1);
        EXPECT_EQ(LastErrorCode(), ERR_STORAGE);
        EXPECT_STREQ(LastErrorName(), "N_ASCBBC");
    }
}

TEST_F(CoonsPatch, RefusedHeapRequestsFailCleanly) {
    OwnData own(13, 0, 1, 0, 1, &stack);
    PatchData& source = own.data;
    // Owned copies of the data, fresh for every call, with c0 in another representation so that
    // its group is made compatible on the call's stack.
    std::array<TestCurve, 8> copies;
    SurfaceRec out;
    const auto run = [&](MemStackRec* callStack) {
        PatchData data;
        for (int k = 0; k < 8; ++k) {
            const CurveRec& c = source.curves[k];
            // link has to follow the assignments, since a vector may move its storage when it is
            // refilled.
            copies[k].points.assign(c.polygon->points, c.polygon->points + c.polygon->last + 1);
            copies[k].knots.assign(c.knots->knots, c.knots->knots + c.knots->last + 1);
            copies[k].link(c.degree);
            data.curves[k] = copies[k].curve;
        }
        copies[0].knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
        // Five points of degree 3 fit the nine knots: 5 + 3 + 1 = 9. The end points of c0 are
        // kept, so the corners still meet, but the doubled points make the end tangents zero,
        // which is one reason for flag 0 below.
        copies[0].points = {source.c0().polygon->points[0], source.c0().polygon->points[0],
                            source.c0().polygon->points[3], source.c0().polygon->points[3],
                            source.c0().polygon->points[3]};
        copies[0].link(3);
        data.curves[0] = copies[0].curve;
        U_inisur(&out);
        return coons(&data, 0, &out, callStack);
    };
    // out is declared outside run so that the success callback can inspect it. The u group has no
    // interior knot and stays cubic, hence the last index 3.
    const int refusals = vk::test::DriveRefusedHeapRequests(
        run, [] {}, [&] { EXPECT_EQ(out.net->lastU, 3); });
    // More than five refusals show that failures were met at several depths of the routine and not
    // just at its first request.
    EXPECT_GT(refusals, 5);
}

}  // namespace
