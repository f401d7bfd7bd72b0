// Fitting within a tolerance: every point ends within the tolerance of the curve, fixed ends and
// seams are met, a line collapses to one segment, and the refusals record code and routine name.
#include "nurbs/construct/tolerance_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/closest_point_curve.h"
#include "tests/support/fitting_support.h"
#include "tests/support/refused_requests.h"

namespace {

using vk::test::At;
using vk::test::Derivatives;
using vk::test::Distance;
using vk::test::ExpectError;
using vk::test::ExpectRefusals;
using vk::test::OutputCurve;
using vk::test::Refusal;

// The helix (cos .2j, sin .2j, .1j), j = 0..last.
std::vector<PointRec> Helix(int last = 30) {
    // The points stand 0.2 radian apart, so neighbouring chords are equal, each about 0.2233 long.
    // With the default last = 30 the helix ends at angle 6, which is why the end tangents in the
    // tests below use sin 6 and cos 6.
    std::vector<PointRec> points;
    for (int j = 0; j <= last; ++j) {
        points.push_back(PointRec{std::cos(0.2 * j), std::sin(0.2 * j), 0.1 * j});
    }
    return points;
}

// A closed wavy loop: Q[n] = Q[0].
std::vector<PointRec> Loop(int last) {
    std::vector<PointRec> points;
    for (int j = 0; j <= last; ++j) {
        // The remainder maps j = last back to angle 0, so the closing point is computed from the
        // same number as Q[0] and equals it bit for bit. Without it, sin(2 pi) would leave a
        // rounding residue and the ends would differ.
        const double a = 2.0 * M_PI * (j % last) / last;
        points.push_back(PointRec{2.0 * std::cos(a), std::sin(a), 0.3 * std::sin(3.0 * a)});
    }
    return points;
}

// The distance from P to the whole curve.
double DistanceToCurve(const CurveRec& curve, const PointRec& P) {
    // The search gets its own stack record for scratch memory, opened and closed here, so
    // measuring does not touch the stack that holds the curve.
    MemStackRec stack;
    N_inurbs(&stack);
    double u = 0.0;
    PointRec C{};
    int16_t found = 0;
    // The function returns a value, so a failed search can only be noted with EXPECT, not ASSERT.
    // The distance is then still computed, from whatever C holds.
    EXPECT_EQ(N_gprgcp(&curve, &P, -1.0, 1e-12, 1e-12, nullptr, &u, &C, &found, &stack), 0);
    N_enurbs(&stack);
    return Distance(P, C);
}

// Measures from each data point to its nearest place on the curve, not to the curve at the point's
// own parameter. It bounds the error at the given points and says nothing about the curve between
// them.
void ExpectWithin(const CurveRec& curve, const std::vector<PointRec>& points, double E) {
    for (size_t j = 0; j < points.size(); ++j) {
        EXPECT_LE(DistanceToCurve(curve, points[j]), E) << "point " << j;
    }
}

void ExpectEndsMet(const OutputCurve& out, const std::vector<PointRec>& points) {
    const PointRec& first = points.front();
    const PointRec& last = points.back();
    // The end control points stand for the curve's ends, which holds for clamped knots. The
    // comparisons are exact, so a fit that met the ends only to within rounding would fail here
    // even with a generous E.
    const WeightedPointRec& P0 = out.point(0);
    const WeightedPointRec& Pn = out.point(out.last());
    EXPECT_EQ(P0.x, first.x);
    EXPECT_EQ(P0.y, first.y);
    EXPECT_EQ(P0.z, first.z);
    EXPECT_EQ(Pn.x, last.x);
    EXPECT_EQ(Pn.y, last.y);
    EXPECT_EQ(Pn.z, last.z);
}

TEST(ToleranceFit, TheHelixStaysWithinTheTolerance) {
    const std::vector<PointRec> Q = Helix();
    // The routines take the highest index, not the count: 31 points give n = 30.
    const int32_t n = static_cast<int32_t>(Q.size()) - 1;
    struct Case {
        int16_t p0;
        int16_t p;
        int16_t knotMode;
        bool withTangents;
    };
    // The two tangent cases start from degree 2, because a tangent with start degree 1 is refused,
    // as the Refusals test shows. The degrees cover both a start below the final degree and a
    // start at it, such as 3 to 3 and 2 to 2.
    const Case cases[] = {{1, 3, FIT_WIDEN_END_KNOTS, false}, {2, 3, FIT_WIDEN_END_KNOTS, false},
                          {1, 3, FIT_WIDEN_ALL_KNOTS, false}, {3, 3, FIT_WIDEN_END_KNOTS, false},
                          {1, 2, FIT_WIDEN_END_KNOTS, false}, {2, 4, FIT_WIDEN_ALL_KNOTS, false},
                          {2, 3, FIT_WIDEN_END_KNOTS, true},  {2, 2, FIT_WIDEN_ALL_KNOTS, true}};
    for (const double E : {1e-3, 1e-2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "E " << E << " p0 " << c.p0 << " p " << c.p << " mode " << c.knotMode);
            for (const bool endConstrained : {false, true}) {
                // N_fitcae has no tangent arguments, so tangent cases run only through N_fitcet.
                // That makes 14 fits for each tolerance: six cases through both routines and two
                // through one.
                if (c.withTangents && !endConstrained) {
                    continue;
                }
                OutputCurve out;
                // These are the helix's derivatives with respect to its angle a, (-sin a, cos a,
                // 0.5), taken at a = 0 and a = 6. They agree with the data, so meeting them does
                // not work against the tolerance.
                const PointRec T0{0.0, 1.0, 0.5};
                const PointRec T1{-std::sin(6.0), std::cos(6.0), 0.5};
                const int16_t status =
                    endConstrained
                        ? N_fitcet(Q.data(), n, FIT_FIX_BOTH, c.withTangents ? &T0 : nullptr,
                                   c.withTangents ? &T1 : nullptr, 0, c.p0, c.p, E, c.knotMode,
                                   &out.curve, &out.stack)
                        : N_fitcae(Q.data(), n, 0, c.p0, c.p, E, c.knotMode, &out.curve,
                                   &out.stack);
                // The checks below follow pointers inside the output curve, which are worth
                // reading only after success. A failed ASSERT leaves the whole test, not just this
                // case.
                ASSERT_EQ(status, 0);
                EXPECT_EQ(out.curve.degree, c.p);
                // Both values are highest indices: a cubic with control points 0..3 has knots
                // 0..7, and 3 + 3 + 1 = 7.
                EXPECT_EQ(out.curve.knots->last, out.last() + c.p + 1);
                // Quadratics need about every point at the finer tolerance.
                if (c.p >= 3) {
                    // The fit must save something: fewer control points than data points, where an
                    // interpolant would need as many.
                    EXPECT_LT(out.last(), n);
                }
                EXPECT_EQ(out.point(0).w, NONRATIONAL_MARK);
                ExpectWithin(out.curve, Q, E);
                ExpectEndsMet(out, Q);
            }
        }
    }
}

// Chord-length points on a line: the degree-1 interpolant loses every interior knot, and the
// result is one cubic segment.
TEST(ToleranceFit, PointsOnALineGiveOneSegment) {
    std::vector<PointRec> Q;
    // Each point is the start plus s times (1, -2, 0.5), so chord length is s times the square
    // root of 5.25. The uneven steps are therefore matched by proportional parameters s / 3, which
    // keeps the interpolant linear across its interior knots.
    const double steps[] = {0, 0.3, 0.5, 1.2, 1.3, 2.0, 2.9, 3.0};
    for (const double s : steps) {
        Q.push_back(PointRec{1.0 + s, 2.0 - 2.0 * s, 0.5 * s});
    }
    OutputCurve out;
    ASSERT_EQ(N_fitcae(Q.data(), 7, 0, 1, 3, 1e-6, FIT_WIDEN_END_KNOTS, &out.curve, &out.stack), 0);
    // Four control points are the fewest a cubic can have, so no interior knot is left.
    EXPECT_EQ(out.last(), 3);
    EXPECT_EQ(out.knots(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    // The bound is a thousand times tighter than the E of the fit, because removing knots from a
    // straight line should cost rounding only.
    ExpectWithin(out.curve, Q, 1e-9);
}

// E = 0 keeps only what reproduces every point: at worst the degree-p interpolant.
TEST(ToleranceFit, ZeroToleranceInterpolates) {
    const std::vector<PointRec> Q = Helix(12);
    // Start degree 1 has to be raised on the way to the cubic, while start degree 3 is there from
    // the beginning. Both must end with the same degree and pass through the points.
    for (const int16_t p0 : {1, 3}) {
        OutputCurve out;
        ASSERT_EQ(
            N_fitcae(Q.data(), 12, 0, p0, 3, 0.0, FIT_WIDEN_END_KNOTS, &out.curve, &out.stack), 0);
        EXPECT_EQ(out.curve.degree, 3);
        // E was 0, but the measured distance includes rounding from the fit and from the
        // closest-point search, so a small allowance replaces it.
        ExpectWithin(out.curve, Q, 1e-9);
    }
}

TEST(ToleranceFit, AClosedLoopMeetsItsSeam) {
    const std::vector<PointRec> Q = Loop(40);
    const double E = 1e-3;
    for (const int16_t knotMode : {FIT_WIDEN_END_KNOTS, FIT_WIDEN_ALL_KNOTS}) {
        SCOPED_TRACE(::testing::Message() << "mode " << knotMode);
        OutputCurve out;
        ASSERT_EQ(N_fitcae(Q.data(), 40, 1, 2, 3, E, knotMode, &out.curve, &out.stack), 0);
        EXPECT_LT(out.last(), 40);
        ExpectEndsMet(out, Q);
        ExpectWithin(out.curve, Q, E);
        // One tangent at the seam: both end derivatives point the same way.
        const PointRec start = Derivatives(out.curve, 0.0)[1];
        // Parameter 1 is the end of the domain, so the derivative is asked for from the left, in
        // the last span.
        const PointRec end = Derivatives(out.curve, 1.0, SPAN_LEFT)[1];
        // Distance to the origin serves as the vector's length. Only directions are compared, not
        // speeds: a cosine of 0.999 allows an angle of about 2.6 degrees.
        const double cosine = (start.x * end.x + start.y * end.y + start.z * end.z) /
                              (Distance(start, PointRec{}) * Distance(end, PointRec{}));
        EXPECT_GT(cosine, 0.999);
    }
}

// A loop flag on points whose ends differ gives the open fit.
TEST(ToleranceFit, DistinctEndsAreFittedOpen) {
    const std::vector<PointRec> Q = Helix();
    OutputCurve flagged;
    OutputCurve open;
    ASSERT_EQ(
        N_fitcae(Q.data(), 30, 1, 2, 3, 1e-3, FIT_WIDEN_END_KNOTS, &flagged.curve, &flagged.stack),
        0);
    ASSERT_EQ(N_fitcae(Q.data(), 30, 0, 2, 3, 1e-3, FIT_WIDEN_END_KNOTS, &open.curve, &open.stack),
              0);
    // Equal counts must hold before the loop below indexes both curves with one bound. The
    // differences are compared with exactly 0, so the flagged call must give the same numbers, not
    // merely a similar curve.
    ASSERT_EQ(flagged.last(), open.last());
    EXPECT_EQ(flagged.knots(), open.knots());
    for (int j = 0; j <= open.last(); ++j) {
        EXPECT_EQ(vk::test::StoredDifference(flagged.point(j), open.point(j)), 0.0);
    }
}

// Up to degree 2 the end tangents survive the knot removal: the result's end derivatives are the
// tangents, normalised and scaled by the polyline's length (flag 0) or as given.
TEST(ToleranceFit, EndTangentsAreMet) {
    const std::vector<PointRec> Q = Helix();
    double length = 0.0;
    for (size_t j = 1; j < Q.size(); ++j) {
        length += Distance(Q[j - 1], Q[j]);
    }
    // The tangents have lengths of about 2.24 and 6.71, deliberately unlike each other. Flag 0
    // must discard these lengths, whereas flag 1 must keep them, so mixing up the flags shows at
    // the start of the curve.
    const PointRec T0{0.0, 2.0, 1.0};
    const PointRec T1{-std::sin(6.0) * 6.0, std::cos(6.0) * 6.0, 3.0};
    for (const int16_t flag : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "flag " << flag);
        OutputCurve out;
        ASSERT_EQ(N_fitcet(Q.data(), 30, FIT_FIX_BOTH, &T0, &T1, flag, 2, 2, 1e-2,
                           FIT_WIDEN_END_KNOTS, &out.curve, &out.stack),
                  0);
        // The polyline is about 6.70 long, so under flag 0 T0 is scaled by about 3.0 and T1 by
        // just under 1, and both end derivatives get length 6.70. Under flag 1 the factor is 1.
        const double s0 = flag == 0 ? length / Distance(T0, PointRec{}) : 1.0;
        const double s1 = flag == 0 ? length / Distance(T1, PointRec{}) : 1.0;
        const PointRec d0 = Derivatives(out.curve, 0.0)[1];
        const PointRec d1 = Derivatives(out.curve, 1.0, SPAN_LEFT)[1];
        EXPECT_LT(Distance(d0, PointRec{s0 * T0.x, s0 * T0.y, s0 * T0.z}), 1e-8 * length);
        EXPECT_LT(Distance(d1, PointRec{s1 * T1.x, s1 * T1.y, s1 * T1.z}), 1e-8 * length);
        ExpectEndsMet(out, Q);
        ExpectWithin(out.curve, Q, 1e-2);
    }
}

// A caller's record with just the room the process can reach: widening every knot of a short
// sequence asks for more control points than points, which must restart without writing.
TEST(ToleranceFit, ACallersRecordOfTheLeastRoomSuffices) {
    const std::vector<PointRec> Q = Helix(5);
    for (const bool endConstrained : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "end constrained " << endConstrained);
        OutputCurve out;
        // The arguments are highest indices: control points 0..7 and knots 0..11 for n = 5 and p =
        // 3, where 7 + 3 + 1 = 11. That is two control points more than the six data points would
        // need.
        ASSERT_EQ(U_getcur(&out.curve, 5 + 2, 3, 5 + 3 + 3, &out.stack), 0);
        const int16_t status =
            endConstrained
                ? N_fitcet(Q.data(), 5, FIT_FIX_BOTH, nullptr, nullptr, 0, 1, 3, 1e-4,
                           FIT_WIDEN_ALL_KNOTS, &out.curve, &out.stack)
                : N_fitcae(Q.data(), 5, 0, 1, 3, 1e-4, FIT_WIDEN_ALL_KNOTS, &out.curve, &out.stack);
        ASSERT_EQ(status, 0);
        ExpectWithin(out.curve, Q, 1e-4);
    }
}

TEST(ToleranceFit, Refusals) {
    const std::vector<PointRec> Q = Helix(10);
    const std::vector<PointRec> loop = Loop(10);
    const std::vector<PointRec> same(6, PointRec{1.0, 2.0, 3.0});
    const PointRec zero{0.0, 0.0, 0.0};
    const PointRec T{1.0, 0.0, 0.0};
    // The returned callable keeps a reference to the point vector, so the vectors must outlive the
    // ExpectRefusals call. The numbers are captured by value because the helper's parameters are
    // gone by then.
    const auto cae = [](const std::vector<PointRec>& P, int32_t n, int16_t closed, int16_t p0,
                        int16_t p) {
        return [&P, n, closed, p0, p](CurveRec* out, MemStackRec* stack) {
            return N_fitcae(P.data(), n, closed, p0, p, 1e-3, 1, out, stack);
        };
    };
    const auto cet = [&](const PointRec* T0, int16_t p0) {
        return [&Q, T0, p0](CurveRec* out, MemStackRec* stack) {
            return N_fitcet(Q.data(), 10, FIT_FIX_BOTH, T0, nullptr, 0, p0, 3, 1e-3, 1, out, stack);
        };
    };
    // The expected name is that of the routine which detected the fault, which may lie below the
    // one called: a zero tangent is reported by G_VECNIP and a tangent from degree 1 by N_FITCTU.
    // The case with n = 2 offers three points where a cubic needs four.
    ExpectRefusals({
        {"start degree 0", cae(Q, 10, 0, 0, 3), ERR_INPUT, "N_FITCAE"},
        {"degree below the start degree", cae(Q, 10, 0, 3, 2), ERR_INPUT, "N_FITCAE"},
        {"fewer points than the degree needs", cae(Q, 2, 0, 1, 3), ERR_INPUT, "N_FITCAE"},
        {"a closed loop from degree 1", cae(loop, 10, 1, 1, 3), ERR_INPUT, "N_FITCAE"},
        {"coincident points", cae(same, 5, 0, 1, 3), ERR_DIVISION, "N_FITCAE"},
        {"coincident points in a loop", cae(same, 5, 1, 2, 3), ERR_DIVISION, "N_FITCAE"},
        {"end fit from start degree 0",
         [&](CurveRec* out, MemStackRec* stack) {
             return N_fitcet(Q.data(), 10, 3, nullptr, nullptr, 0, 0, 3, 1e-3, 1, out, stack);
         },
         ERR_INPUT, "N_FITCET"},
        {"end fit with more degree than points",
         [&](CurveRec* out, MemStackRec* stack) {
             return N_fitcet(Q.data(), 2, 3, nullptr, nullptr, 0, 1, 3, 1e-3, 1, out, stack);
         },
         ERR_INPUT, "N_FITCET"},
        {"a zero tangent", cet(&zero, 2), ERR_DEGENERATE, "G_VECNIP"},
        {"a tangent from degree 1", cet(&T, 1), ERR_INPUT, "N_FITCTU"},
        {"coincident points with fixed ends",
         [&](CurveRec* out, MemStackRec* stack) {
             return N_fitcet(same.data(), 5, 3, nullptr, nullptr, 0, 1, 3, 1e-3, 1, out, stack);
         },
         ERR_DIVISION, "N_FITCET"},
    });
    // A caller's record too small for the room of the process.
    for (const bool endConstrained : {false, true}) {
        OutputCurve out;
        // Only the control points fall short: highest index 11 where the process needs 12. The
        // knot room, 16, is exactly what the preceding test's formula gives for n = 10, so the
        // refusal must come from the control point check.
        ASSERT_EQ(U_getcur(&out.curve, 10 + 1, 3, 10 + 3 + 3, &out.stack), 0);
        // Clearing first ensures that the error read afterwards was recorded by this call and not
        // by the previous pass.
        E_clrerr();
        EXPECT_EQ(endConstrained ? N_fitcet(Q.data(), 10, 3, nullptr, nullptr, 0, 1, 3, 1e-3, 1,
                                            &out.curve, &out.stack)
                                 : N_fitcae(Q.data(), 10, 0, 1, 3, 1e-3, 1, &out.curve, &out.stack),
                  1);
        ExpectError(ERR_STORAGE, endConstrained ? "N_FITCET" : "N_FITCAE");
    }
}

// Every refused heap request fails the call with the allocator's error and leaves nothing behind.
TEST(ToleranceFit, RefusedHeapRequests) {
    const std::vector<PointRec> Q = Helix(8);
    const std::vector<PointRec> loop = Loop(8);
    const PointRec T{0.0, 1.0, 0.5};
    CurveRec out;
    const auto run = [&](auto call) {
        vk::test::DriveRefusedHeapRequests(
            [&](MemStackRec* stack) {
                // The record is shared by the repeated attempts, so it is emptied before each one.
                // Otherwise a curve left by an earlier attempt could be taken for room supplied by
                // the caller.
                U_inicur(&out);
                return call(stack);
            },
            [] {}, [&] { EXPECT_EQ(out.degree, 3); });
    };
    // The three runs take different routes with different memory needs: an open fit, a closed
    // loop, and fixed ends with tangents.
    run([&](MemStackRec* stack) { return N_fitcae(Q.data(), 8, 0, 1, 3, 1e-3, 1, &out, stack); });
    run([&](MemStackRec* stack) {
        return N_fitcae(loop.data(), 8, 1, 2, 3, 1e-3, 2, &out, stack);
    });
    run([&](MemStackRec* stack) {
        return N_fitcet(Q.data(), 8, 3, &T, &T, 0, 2, 3, 1e-3, 1, &out, stack);
    });
}

}  // namespace
