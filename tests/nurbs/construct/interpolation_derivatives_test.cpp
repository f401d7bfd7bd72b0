// Interpolation with derivatives of several orders and of point loops: the curves pass through
// their points and take the derivatives given; closed loops are continuous across the seam to the
// order asked; a loop sampled from a circle gets the circle's tangent at the seam.
#include "nurbs/construct/interpolation_derivatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "tests/support/fitting_support.h"

namespace {

using vk::test::At;
using vk::test::Distance;
using vk::test::ExpectError;
using vk::test::OutputCurve;
using vk::test::RandomPoints;
using vk::test::StoredDifference;

// C(u) and its derivatives of orders 1..5.
std::vector<PointRec> AllDerivatives(const CurveRec& curve, double u) {
    // Entry 0 holds the point and entry j the derivative of order j, so order 5 needs six records.
    // The status is only recorded as an expectation, so the caller still gets a vector of full
    // size when the call fails.
    std::vector<PointRec> d(6);
    EXPECT_EQ(N_curder(&curve, u, SPAN_RIGHT, 5, d.data()), 0);
    return d;
}

double Length(const PointRec& v) {
    return Distance(v, PointRec{0, 0, 0});
}

// Recomputes the parameters from the points and the method alone, because the interpolation
// routines return a curve but not the parameters they used. The tests need them to know where the
// curve has to meet each point.
std::vector<double> Parameters(const std::vector<PointRec>& Q, int16_t method) {
    std::vector<double> t(Q.size());
    EXPECT_EQ(N_fitcpa(Q.data(), static_cast<int32_t>(Q.size()) - 1, FIT_POINTS, method, t.data()),
              0);
    return t;
}

// Runs through each pair of derivative counts below the degree, including unequal counts at the
// two ends, so start and end rows cannot be mixed up unnoticed.
TEST(DerivativeInterpolation, TakesTheDerivativesOfEveryOrderGiven) {
    std::mt19937 rng(61);
    for (int p = 1; p <= 5; ++p) {
        for (int k1 = 0; k1 < p; ++k1) {
            for (int k2 = 0; k2 < p; ++k2) {
                // The first n is the smallest that the degree allows: n + k1 + k2 must reach p,
                // with at least two points. For p 3, k1 1, k2 0 it is 2, and the last control
                // point index is then 3, a single segment. The second n leaves interior knots.
                for (const int n : {std::max(1, p - k1 - k2), p + 6}) {
                    SCOPED_TRACE("p " + std::to_string(p) + " k1 " + std::to_string(k1) + " k2 " +
                                 std::to_string(k2) + " n " + std::to_string(n));
                    const std::vector<PointRec> Q = RandomPoints(rng, n + 1);
                    // The arrays are indexed by order, so k1 derivatives need k1 + 1 entries.
                    // Entry 0 is random and is compared with nothing below; the end points come
                    // from Q.
                    const std::vector<PointRec> D0 = RandomPoints(rng, k1 + 1);
                    const std::vector<PointRec> D1 = RandomPoints(rng, k2 + 1);
                    OutputCurve out;
                    ASSERT_EQ(N_fitgch(Q.data(), n, static_cast<int16_t>(p), D0.data(), k1,
                                       D1.data(), k2, FIT_CHORD_LENGTH, &out.curve, &out.stack),
                              0);
                    // The n + 1 points and the k1 + k2 derivatives each give one equation, and
                    // there is one control point for each equation.
                    EXPECT_EQ(out.last(), n + k1 + k2);
                    const std::vector<double> t = Parameters(Q, FIT_CHORD_LENGTH);
                    for (int i = 0; i <= n; ++i) {
                        EXPECT_LT(Distance(At(out.curve, t[i]), Q[i]), 1e-10) << "point " << i;
                    }
                    const std::vector<PointRec> start = AllDerivatives(out.curve, 0.0);
                    const std::vector<PointRec> end = AllDerivatives(out.curve, 1.0);
                    // A derivative row of order j carries basis derivatives of the size
                    // (p / span)^j: the end spans set the scale of what the solve can meet.
                    const std::vector<double> U = out.knots();
                    // U[p] is the last of the repeated start knots and U[p + 1] the next knot, so
                    // the difference is the first span. On a single cubic segment over [0, 1] the
                    // scale is 3, and order 2 is allowed an error of 9e-13.
                    const double first = p / (U[p + 1] - U[p]);
                    // The same scale at the other end: U[size - p - 1] is the first of the p + 1
                    // end knots and the entry before it opens the last span. With 8 knots and p 3
                    // these are U[4] and U[3].
                    const double last = p / (U[U.size() - p - 1] - U[U.size() - p - 2]);
                    for (int j = 1; j <= k1; ++j) {
                        EXPECT_LT(Distance(start[j], D0[j]), 1e-13 * std::pow(first, j))
                            << "order " << j;
                    }
                    for (int j = 1; j <= k2; ++j) {
                        EXPECT_LT(Distance(end[j], D1[j]), 1e-13 * std::pow(last, j))
                            << "order " << j;
                    }
                }
            }
        }
    }
}

TEST(DerivativeInterpolation, WithoutDerivativesItIsPlainInterpolation) {
    std::mt19937 rng(67);
    for (int p = 1; p <= 5; ++p) {
        for (const int16_t method : {FIT_UNIFORM, FIT_CHORD_LENGTH, FIT_CENTRIPETAL}) {
            const std::vector<PointRec> Q = RandomPoints(rng, p + 9);
            const int32_t n = p + 8;
            OutputCurve plain;
            ASSERT_EQ(
                N_fitgci(Q.data(), n, static_cast<int16_t>(p), method, &plain.curve, &plain.stack),
                0);
            OutputCurve several;
            // A count of zero goes with a null array here, so the routine has to accept null when
            // no derivative is asked.
            ASSERT_EQ(N_fitgch(Q.data(), n, static_cast<int16_t>(p), nullptr, 0, nullptr, 0, method,
                               &several.curve, &several.stack),
                      0);
            // An open loop with k = 0 takes nothing from its seam.
            OutputCurve loop;
            ASSERT_EQ(N_fitgcc(Q.data(), n, static_cast<int16_t>(p), nullptr, 0, method,
                               &loop.curve, &loop.stack),
                      0);
            // Knots are compared exactly, while the control points, which come out of a linear
            // solve, get a small tolerance.
            EXPECT_EQ(several.knots(), plain.knots());
            EXPECT_EQ(loop.knots(), plain.knots());
            for (int j = 0; j <= n; ++j) {
                EXPECT_LT(StoredDifference(several.point(j), plain.point(j)), 1e-12);
                EXPECT_LT(StoredDifference(loop.point(j), plain.point(j)), 1e-12);
            }
        }
    }
}

// Degree 29 lies beyond the derivative routines (degree 28), which the seam estimate needs: with
// k = 0 there is nothing to estimate, and the curve is made all the same.
TEST(DerivativeInterpolation, NoSeamEstimateWithoutDerivatives) {
    // Thirty points on a helix, with n equal to the degree, which is the fewest points that degree
    // 29 can interpolate without derivatives.
    std::vector<PointRec> Q;
    for (int i = 0; i <= 29; ++i) {
        Q.push_back(PointRec{std::cos(0.2 * i), std::sin(0.2 * i), 0.1 * i});
    }
    OutputCurve out;
    ASSERT_EQ(N_fitgcc(Q.data(), 29, 29, nullptr, 0, FIT_CHORD_LENGTH, &out.curve, &out.stack), 0);
    const std::vector<double> t = Parameters(Q, FIT_CHORD_LENGTH);
    for (int i = 0; i <= 29; ++i) {
        EXPECT_LT(Distance(At(out.curve, t[i]), Q[i]), 1e-10) << "point " << i;
    }
    OutputCurve estimated;
    E_clrerr();
    // With a null derivative array and k = 1 the tangent has to be estimated from the loop. The
    // error keeps the name of the inner derivative routine instead of being renamed by N_fitgcc.
    EXPECT_EQ(N_fitgcc(Q.data(), 29, 29, nullptr, 1, FIT_CHORD_LENGTH, &estimated.curve,
                       &estimated.stack),
              1);
    ExpectError(ERR_DEGREE, "N_CURDER");
}

// The control points follow by hand from the end conditions. P1 is P0 + D0 / 3 = (1, 1, 0), and P2
// is P3 - D1 / 3 = (4, 2, 1) - (2, 0, -1) = (2, 2, 2).
TEST(DerivativeInterpolation, OnePointEachWayIsACubicBezierSegment) {
    const std::vector<PointRec> Q = {{0, 0, 0}, {4, 2, 1}};
    const std::vector<PointRec> D0 = {{0, 0, 0}, {3, 3, 0}};
    const std::vector<PointRec> D1 = {{0, 0, 0}, {6, 0, -3}};
    OutputCurve out;
    ASSERT_EQ(N_fitgch(Q.data(), 1, 3, D0.data(), 1, D1.data(), 1, FIT_CHORD_LENGTH, &out.curve,
                       &out.stack),
              0);
    // Two points and two derivatives give four control points, just enough for one cubic, so there
    // is no interior knot.
    EXPECT_EQ(out.knots(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    const std::vector<PointRec> want = {{0, 0, 0}, {1, 1, 0}, {2, 2, 2}, {4, 2, 1}};
    for (int j = 0; j <= 3; ++j) {
        const WeightedPointRec& P = out.point(j);
        EXPECT_LT(Distance(PointRec{P.x, P.y, P.z}, want[j]), 1e-14) << "control point " << j;
    }
}

// Closed loops of random points, the first point repeated at the end.
TEST(DerivativeInterpolation, ClosedLoopsAreSmoothAcrossTheSeam) {
    std::mt19937 rng(71);
    struct Case {
        int p;
        int k;
    };
    // In each pair k stays below p, as the routine demands. The pair 4, 3 takes k to its limit of
    // p - 1.
    for (const Case c : {Case{2, 1}, Case{3, 2}, Case{4, 2}, Case{5, 2}, Case{4, 3}}) {
        for (const int n : {std::max(c.p, 4), 7, 15}) {
            for (const int16_t method : {FIT_CHORD_LENGTH, FIT_CENTRIPETAL}) {
                SCOPED_TRACE("p " + std::to_string(c.p) + " k " + std::to_string(c.k) + " n " +
                             std::to_string(n));
                // Draws n different points and then repeats the first, so the last index is n and
                // the loop closes exactly.
                std::vector<PointRec> Q = RandomPoints(rng, n);
                Q.push_back(Q.front());
                OutputCurve out;
                // Null derivatives with k above zero ask the routine to estimate the seam
                // derivatives from the loop itself.
                ASSERT_EQ(N_fitgcc(Q.data(), n, static_cast<int16_t>(c.p), nullptr, c.k, method,
                                   &out.curve, &out.stack),
                          0);
                const std::vector<double> t = Parameters(Q, method);
                for (int i = 0; i <= n; ++i) {
                    EXPECT_LT(Distance(At(out.curve, t[i]), Q[i]), 1e-10) << "point " << i;
                }
                const std::vector<PointRec> start = AllDerivatives(out.curve, 0.0);
                const std::vector<PointRec> end = AllDerivatives(out.curve, 1.0);
                // Order 0 is included, so the loop is also checked to close in position.
                for (int j = 0; j <= c.k; ++j) {
                    // The tolerance grows with the derivative, since higher orders can be large: a
                    // length of 500 allows 5e-7. Below length 1 it stays at 1e-9, so a derivative
                    // near zero does not ask for an impossible accuracy.
                    EXPECT_LT(Distance(start[j], end[j]), 1e-9 * std::max(1.0, Length(start[j])))
                        << "order " << j;
                }
            }
        }
    }
}

TEST(DerivativeInterpolation, GivenDerivativesServeBothEnds) {
    std::mt19937 rng(73);
    // These points do not form a closed loop. When derivatives are given, the routine needs no
    // repeated point, and the same D is imposed at both ends.
    const std::vector<PointRec> Q = RandomPoints(rng, 9);
    const std::vector<PointRec> D = {{0, 0, 0}, {1, -2, 0.5}, {4, 0, -1}};
    OutputCurve out;
    ASSERT_EQ(N_fitgcc(Q.data(), 8, 4, D.data(), 2, FIT_CHORD_LENGTH, &out.curve, &out.stack), 0);
    for (const double u : {0.0, 1.0}) {
        const std::vector<PointRec> d = AllDerivatives(out.curve, u);
        EXPECT_LT(Distance(d[1], D[1]), 1e-9);
        EXPECT_LT(Distance(d[2], D[2]), 1e-9);
    }
}

// Points of a circle of radius 2 in equal steps: chord-length parameters are proportional to the
// angle, so the circle's derivative at the seam is 2 * 2 pi along y, and the closed interpolant
// stays on the circle to the accuracy of its sampling.
TEST(DerivativeInterpolation, ACircleLoopGetsTheCircleTangentAtTheSeam) {
    const int n = 24;
    const double radius = 2.0;
    const double pi = std::acos(-1.0);
    std::vector<PointRec> Q;
    for (int i = 0; i <= n; ++i) {
        // The remainder sends i = 24 back to angle 0, so the last point equals the first bit for
        // bit. The sine of 2 pi in floating point is not exactly zero and would leave a tiny gap.
        const double a = 2.0 * pi * (i % n) / n;
        Q.push_back(PointRec{radius * std::cos(a), radius * std::sin(a), 0.0});
    }
    OutputCurve out;
    ASSERT_EQ(N_fitgcc(Q.data(), n, 3, nullptr, 2, FIT_CHORD_LENGTH, &out.curve, &out.stack), 0);
    const std::vector<PointRec> seam = AllDerivatives(out.curve, 0.0);
    EXPECT_LT(Distance(seam[1], PointRec{0.0, 2.0 * pi * radius, 0.0}), 1e-3 * 2.0 * pi * radius);
    // The second derivative of the circle has length (2 pi)^2 * 2, about 79, and points from (2,
    // 0, 0) to the centre. Its tolerance is one percent, ten times wider than the one for the
    // tangent.
    const double bend = 4.0 * pi * pi * radius;
    EXPECT_LT(Distance(seam[2], PointRec{-bend, 0.0, 0.0}), 1e-2 * bend);
    // The steps of 1/1000 fall mostly between the 24 sampled points, where only the quality of the
    // interpolant keeps the curve at the radius.
    for (int k = 0; k <= 1000; ++k) {
        const PointRec c = At(out.curve, k / 1000.0);
        EXPECT_NEAR(Length(c), radius, 1e-4) << "at " << k / 1000.0;
    }
}

// Each case pairs a call with the code and the routine name it must record. The name matters,
// because it shows at which level the input is turned down.
TEST(DerivativeInterpolation, Refusals) {
    std::mt19937 rng(79);
    const std::vector<PointRec> Q = RandomPoints(rng, 8);
    const std::vector<PointRec> same(8, PointRec{1, 1, 1});
    const std::vector<PointRec> D = RandomPoints(rng, 4);
    const std::vector<vk::test::Refusal> cases = {
        {"gch degree 0",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitgch(Q.data(), 7, 0, D.data(), 0, D.data(), 0, 2, c, s);
         },
         ERR_INPUT, "N_FITGCH"},
        {"gch as many start derivatives as the degree",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitgch(Q.data(), 7, 3, D.data(), 3, D.data(), 0, 2, c, s);
         },
         ERR_INPUT, "N_FITGCH"},
        {"gch negative end derivatives",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitgch(Q.data(), 7, 3, D.data(), 1, D.data(), -1, 2, c, s);
         },
         ERR_INPUT, "N_FITGCH"},
        {"gch one point",
         [&](CurveRec* c, MemStackRec* s) {
             // The derivative counts alone would give enough control points, 0 + 2 + 2 = 4 against
             // degree 3, so this case isolates the rule that two points are needed.
             return N_fitgch(Q.data(), 0, 3, D.data(), 2, D.data(), 2, 2, c, s);
         },
         ERR_INPUT, "N_FITGCH"},
        {"gch fewer control points than the degree needs",
         [&](CurveRec* c, MemStackRec* s) {
             // Here n + k1 + k2 is 2, one short of the degree 3.
             return N_fitgch(Q.data(), 1, 3, D.data(), 1, D.data(), 0, 2, c, s);
         },
         ERR_INPUT, "N_FITGCH"},
        {"gch method",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitgch(Q.data(), 7, 3, D.data(), 1, D.data(), 1, 9, c, s);
         },
         ERR_OPTION, "N_FITCPA"},
        {"gch coincident points",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitgch(same.data(), 7, 3, D.data(), 1, D.data(), 1, 2, c, s);
         },
         ERR_DIVISION, "N_FITGCH"},
        {"gcc coincident loop",
         [&](CurveRec* c, MemStackRec* s) {
             // The loop has no length, and the failure is met while N_fitgcc estimates the seam,
             // so its own name is recorded.
             return N_fitgcc(same.data(), 7, 3, nullptr, 2, 3, c, s);
         },
         ERR_DIVISION, "N_FITGCC"},
        {"gcc derivatives as high as the degree",
         [&](CurveRec* c, MemStackRec* s) {
             // With derivatives supplied there is no seam to estimate, and the count k = p is
             // turned down by N_fitgch, whose name is the one recorded.
             return N_fitgcc(Q.data(), 7, 2, D.data(), 2, 2, c, s);
         },
         ERR_INPUT, "N_FITGCH"},
        {"gcc seam of a single point",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgcc(Q.data(), 0, 2, nullptr, 1, 2, c, s); },
         ERR_INPUT, "N_FITGCC"},
    };
    vk::test::ExpectRefusals(cases);
    // A set-up output that is too small.
    OutputCurve small;
    // Room for a last control point index of 5, while the call below needs 7 + 1 + 1 = 9. An
    // output that is already set up is checked against the need, not enlarged.
    ASSERT_EQ(U_getcur(&small.curve, 5, 3, 9, &small.stack), 0);
    E_clrerr();
    EXPECT_EQ(N_fitgch(Q.data(), 7, 3, D.data(), 1, D.data(), 1, 2, &small.curve, &small.stack), 1);
    ExpectError(ERR_STORAGE, "N_FITGCH");
}

}  // namespace
