// Least-squares approximation: exact data of a curve give the curve back, noisy data leave
// residuals orthogonal to every free basis function (the normal equations), constraints are met,
// and the refusals record their code and routine name.
#include "nurbs/construct/least_squares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/knot_vectors.h"
#include "nurbs/core/single_basis.h"
#include "tests/support/fitting_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::At;
using vk::test::CurveOnKnots;
using vk::test::Derivatives;
using vk::test::Distance;
using vk::test::ExpectError;
using vk::test::OutputCurve;
using vk::test::RandomPoints;
using vk::test::StoredDifference;
using vk::test::TestCurve;

// Largest StoredDifference allowed between a fitted control point and the one that generated the
// data. It absorbs rounding in the linear solve, as exact data leave no approximation error.
constexpr double kRecovered = 1e-9;

// A curve of n + 1 control points and degree p on random simple knots, and data parameters:
// both ends and `perSpan` random ones inside every span.
struct Fixture {
    // Owns the control points and knots that the fits are expected to reproduce.
    TestCurve curve;
    std::vector<double> t;
    // Euclidean values at t. The noisy tests overwrite these in place, so they no longer lie on
    // the curve there, while stored keeps the exact values.
    std::vector<PointRec> points;
    std::vector<WeightedPointRec> stored;
    // Borrows the knot array owned by curve, so a copied Fixture would still point into the
    // storage of the original.
    KnotVectorRec U{};

    // Builds the curve, then samples it span by span. The n - p + 1 spans give perSpan * (n - p +
    // 1) + 2 parameters: n = 3, p = 1, perSpan = 4 makes 14, so m() is 13.
    Fixture(std::mt19937& rng, int n, int p, bool rational, int perSpan) {
        CurveOnKnots(rng, vk::test::randomKnots(rng, n + 1, p, 1, 0.0, 1.0), p, rational, &curve);
        const std::vector<double>& knots = curve.knots;
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        t.push_back(0.0);
        for (int i = p; i <= n; ++i) {
            std::vector<double> inside;
            for (int k = 0; k < perSpan; ++k) {
                // The factor stays between 0.05 and 0.95, which keeps each sample strictly inside
                // its span and off the knots, so every span really holds data.
                inside.push_back(knots[i] + (knots[i + 1] - knots[i]) * (0.05 + 0.9 * unit(rng)));
            }
            // Sorting within a span is enough to make the whole of t ascend, because the spans
            // themselves are visited from left to right.
            std::sort(inside.begin(), inside.end());
            t.insert(t.end(), inside.begin(), inside.end());
        }
        t.push_back(1.0);
        for (const double u : t) {
            points.push_back(At(curve.curve, u));
            std::array<WeightedPointRec, 1> h{};
            EXPECT_EQ(N_currdr(&curve.curve, u, SPAN_RIGHT, 0, h.data()), 0);
            stored.push_back(h[0]);
        }
        // The record holds the index of the last knot, not the count, hence the minus one.
        U = KnotVectorRec{static_cast<int32_t>(knots.size()) - 1, curve.knots.data()};
    }
    int32_t m() const { return static_cast<int32_t>(t.size()) - 1; }
    int32_t n() const { return static_cast<int32_t>(curve.points.size()) - 1; }
    int16_t p() const { return curve.curve.degree; }
    // The untyped pointer must agree with the kind passed beside it to the fit: Euclidean records
    // for FIT_POINTS, weighted records for anything else.
    const void* data(int16_t kind) const {
        return kind == FIT_POINTS ? static_cast<const void*>(points.data())
                                  : static_cast<const void*>(stored.data());
    }
    void expectRecovered(const OutputCurve& out, int16_t kind) const {
        // A fatal assertion leaves this method at once, so the loop below never indexes a result
        // with a different number of control points.
        ASSERT_EQ(out.last(), n());
        // Compared without tolerance: the fit has to hand back the knots it was given, not
        // recompute them.
        EXPECT_EQ(out.knots(), curve.knots);
        for (int j = 0; j <= n(); ++j) {
            if (kind == FIT_POINTS) {
                EXPECT_EQ(out.point(j).w, NONRATIONAL_MARK);
            }
            EXPECT_LT(StoredDifference(out.point(j), curve.points[j]), kRecovered)
                << "control point " << j;
        }
    }
};

struct Case {
    int p;
    int n;
    int16_t kind;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (int p = 1; p <= 5; ++p) {
        // p + 2 leaves three spans and p + 12 leaves thirteen, so each degree meets both a small
        // and a larger system.
        for (const int n : {p + 2, p + 12}) {
            for (const int16_t kind : {FIT_POINTS, FIT_CONTROL_POINTS}) {
                cases.push_back(Case{p, n, kind});
            }
        }
    }
    return cases;
}

class ExactData : public ::testing::TestWithParam<Case> {};

TEST_P(ExactData, PinnedFitGivesTheCurveBack) {
    const auto [p, n, kind] = GetParam();
    // The seed depends only on the parameters, so a failing case can be run alone and still see
    // the same data.
    std::mt19937 rng(31 * p + n + kind);
    // The curve is rational only when weighted records are fitted. A rational curve is linear in
    // its homogeneous control points, so a linear fit can recover them from homogeneous data, but
    // not from projected points.
    const Fixture f(rng, n, p, kind == FIT_CONTROL_POINTS, 4);
    OutputCurve out;
    ASSERT_EQ(
        N_fitcau(f.data(kind), f.m(), kind, f.t.data(), &f.U, f.n(), f.p(), &out.curve, &out.stack),
        0);
    f.expectRecovered(out, kind);
}

TEST_P(ExactData, WeightedFitGivesTheCurveBack) {
    const auto [p, n, kind] = GetParam();
    std::mt19937 rng(37 * p + n + kind);
    const Fixture f(rng, n, p, kind == FIT_CONTROL_POINTS, 5);
    std::uniform_real_distribution<double> weight(0.1, 10.0);
    std::vector<double> Wq(f.t.size());
    for (double& w : Wq) {
        // Positive weights cannot move the answer here: the generating curve has zero error at
        // every point, so it stays the minimum whatever the weights are.
        w = weight(rng);
    }
    // The ends and one inner point met exactly, the rest weighted.
    Wq.front() = -1.0;
    Wq.back() = 0.0;
    // With the two ends this makes three exact conditions, still fewer than the four control
    // points of the smallest case, p = 1 and n = 3. As many conditions as control points would be
    // refused.
    Wq[f.t.size() / 2] = 0.0;
    OutputCurve out;
    // The three null pointers and the last index -1 mean that no derivatives are given.
    ASSERT_EQ(N_fitcwu(f.data(kind), Wq.data(), f.m(), nullptr, nullptr, nullptr, -1, kind,
                       f.t.data(), &f.U, f.n(), f.p(), &out.curve, &out.stack),
              0);
    f.expectRecovered(out, kind);
    // A strictly negative weight sets the end control point to the point itself.
    const WeightedPointRec first =
        kind == FIT_POINTS
            ? WeightedPointRec{f.points[0].x, f.points[0].y, f.points[0].z, NONRATIONAL_MARK}
            : f.stored[0];
    // Exact equality is asked only of the first control point, whose weight is negative; the last
    // end has weight zero and is checked just to the tolerance.
    EXPECT_EQ(StoredDifference(out.point(0), first), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Degrees, ExactData, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique in the suite, so all three parameters go into the name.
                             return "p" + std::to_string(info.param.p) + "_n" +
                                    std::to_string(info.param.n) + "_kind" +
                                    std::to_string(info.param.kind);
                         });

// Sum over the data of weight * N_j(t_k) * (C(t_k) - Q_k): the gradient of the weighted squared
// error with respect to control point j, zero at a least-squares solution.
PointRec Gradient(const CurveRec& curve, int j, const std::vector<PointRec>& Q,
                  const std::vector<double>& t, const std::vector<double>& w, size_t from,
                  size_t to) {
    PointRec g{0, 0, 0};
    // Both from and to are included. The constant factor 2 of the true derivative is left out,
    // which does not matter for a test against zero.
    for (size_t k = from; k <= to; ++k) {
        double N = 0.0;
        EXPECT_EQ(N_kntbas(curve.knots, j, curve.degree, t[k], SPAN_RIGHT, &N), 0);
        const PointRec c = At(curve, t[k]);
        g.x += w[k] * N * (c.x - Q[k].x);
        g.y += w[k] * N * (c.y - Q[k].y);
        g.z += w[k] * N * (c.z - Q[k].z);
    }
    return g;
}

TEST(LeastSquares, NoisyDataSatisfyTheNormalEquations) {
    std::mt19937 rng(41);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (const int p : {1, 2, 3, 5}) {
        SCOPED_TRACE("p " + std::to_string(p));
        Fixture f(rng, p + 8, p, false, 5);
        // Without noise the residuals would vanish and the gradient would be zero for trivial
        // reasons. Noise makes the check depend on the fit being optimal.
        for (PointRec& q : f.points) {
            q.x += noise(rng);
            q.y += noise(rng);
            q.z += noise(rng);
        }
        const size_t m = f.t.size() - 1;
        // Pinned ends: the inner control points minimise the error at the inner points.
        OutputCurve pinned;
        ASSERT_EQ(N_fitcau(f.points.data(), f.m(), FIT_POINTS, f.t.data(), &f.U, f.n(), f.p(),
                           &pinned.curve, &pinned.stack),
                  0);
        EXPECT_LT(Distance(At(pinned.curve, 0.0), f.points.front()), 1e-15);
        EXPECT_LT(Distance(At(pinned.curve, 1.0), f.points.back()), 1e-15);
        const std::vector<double> ones(f.t.size(), 1.0);
        // Control points 0 and n are fixed by the end points rather than optimised, so their
        // gradients need not vanish and are skipped.
        for (int j = 1; j < f.n(); ++j) {
            EXPECT_LT(Distance(Gradient(pinned.curve, j, f.points, f.t, ones, 1, m - 1),
                               PointRec{0, 0, 0}),
                      1e-12)
                << "control point " << j;
        }
        // Weighted, all free: every control point is optimal for the weighted error.
        std::uniform_real_distribution<double> weight(0.5, 4.0);
        // All weights lie in [0.5, 4), so none is zero or negative and no point turns into a
        // constraint.
        std::vector<double> Wq(f.t.size());
        for (double& w : Wq) {
            w = weight(rng);
        }
        OutputCurve weighted;
        ASSERT_EQ(
            N_fitcwu(f.points.data(), Wq.data(), f.m(), nullptr, nullptr, nullptr, -1, FIT_POINTS,
                     f.t.data(), &f.U, f.n(), f.p(), &weighted.curve, &weighted.stack),
            0);
        // Nothing is pinned now, so the end control points and the end data both enter the check,
        // unlike in the pinned fit above.
        for (int j = 0; j <= f.n(); ++j) {
            EXPECT_LT(
                Distance(Gradient(weighted.curve, j, f.points, f.t, Wq, 0, m), PointRec{0, 0, 0}),
                1e-11)
                << "control point " << j;
        }
    }
}

TEST(LeastSquares, ConstraintsAreMetExactly) {
    std::mt19937 rng(43);
    std::normal_distribution<double> noise(0.0, 0.05);
    // Seven spans of four samples plus the ends give 30 points, so r is 29 and inner is 9.
    Fixture f(rng, 9, 3, false, 4);
    for (PointRec& q : f.points) {
        q.x += noise(rng);
        q.y += noise(rng);
    }
    const int32_t r = f.m();
    std::vector<double> Wq(f.t.size(), 1.0);
    const int32_t inner = r / 3;
    Wq[0] = 0.0;
    // A negative weight away from the ends also asks for an exact match, but no control point
    // coincides with the curve there, so it is checked on the curve within a tolerance.
    Wq[inner] = -2.0;
    Wq[r] = -1.0;
    // Derivatives at the start (met) and at an inner point (weighted).
    const std::vector<PointRec> D = {{2.0, -1.0, 0.5}, {0.0, 3.0, 0.0}};
    // Derivative weights follow the same rule as point weights: zero is met exactly, while 0.5
    // only pulls the curve towards the value. That is why D[1] is not compared below.
    const std::vector<double> Wd = {0.0, 0.5};
    // Indices into t, which must strictly ascend. Here they are 0 and 11.
    const std::vector<int32_t> I = {0, inner + 2};
    OutputCurve out;
    ASSERT_EQ(N_fitcwu(f.points.data(), Wq.data(), r, D.data(), Wd.data(), I.data(), 1, FIT_POINTS,
                       f.t.data(), &f.U, f.n(), f.p(), &out.curve, &out.stack),
              0);
    EXPECT_LT(Distance(At(out.curve, f.t[0]), f.points[0]), 1e-10);
    EXPECT_LT(Distance(At(out.curve, f.t[inner]), f.points[inner]), 1e-10);
    EXPECT_LT(Distance(Derivatives(out.curve, f.t[0])[1], D[0]), 1e-9);
    // The strictly negative end weight snaps the last control point onto the point.
    EXPECT_EQ(out.point(f.n()).x, f.points[r].x);
    EXPECT_EQ(out.point(f.n()).y, f.points[r].y);
    EXPECT_EQ(out.point(f.n()).z, f.points[r].z);
}

TEST(LeastSquares, SquareSystemsInterpolateAndTwoControlPointsJoinTheEnds) {
    std::mt19937 rng(47);
    // m = n: the pinned fit interpolates every data point, here at the Greville abscissae of
    // the knots, where interpolation is regular.
    const Fixture f(rng, 6, 3, false, 1);
    // One parameter per control point, n + 1 = 7. The fixture supplies only its knots; the points
    // are fresh random ones.
    std::vector<double> t(7);
    N_kntand(&f.U, 3, t.data());
    const std::vector<PointRec> Q = RandomPoints(rng, 7);
    OutputCurve square;
    // With both ends pinned, five inner control points remain for five inner data points, so the
    // residual can reach zero.
    ASSERT_EQ(N_fitcau(Q.data(), 6, FIT_POINTS, t.data(), &f.U, 6, 3, &square.curve, &square.stack),
              0);
    for (int i = 0; i <= 6; ++i) {
        EXPECT_LT(Distance(At(square.curve, t[i]), Q[i]), 1e-10) << "point " << i;
    }
    // n = 1: the segment from the first to the last point, whatever lies between.
    std::vector<double> linear = {0, 0, 1, 1};
    // The last knot index must equal n + p + 1, here 1 + 1 + 1 = 3.
    const KnotVectorRec L{3, linear.data()};
    OutputCurve segment;
    ASSERT_EQ(N_fitcau(Q.data(), 6, FIT_POINTS, t.data(), &L, 1, 1, &segment.curve, &segment.stack),
              0);
    EXPECT_EQ(segment.point(0).x, Q[0].x);
    EXPECT_EQ(segment.point(1).x, Q[6].x);
    EXPECT_EQ(segment.point(1).w, NONRATIONAL_MARK);
}

TEST(LeastSquares, Refusals) {
    std::mt19937 rng(53);
    const Fixture f(rng, 6, 3, false, 3);
    const int32_t m = f.m();
    const std::vector<double> ones(f.t.size(), 1.0);
    // Every data parameter in the first span of several.
    std::vector<double> early(f.t.size());
    for (size_t k = 0; k < early.size(); ++k) {
        // The largest value is 13/15 of the first inner knot, so all data stay in the first span.
        // Basis functions 4 to 6 are zero there, leaving their control points undetermined.
        early[k] = f.curve.knots[4] * k / (early.size() + 1.0);
    }
    std::vector<double> two = {0, 0, 1, 1};
    const KnotVectorRec L{3, two.data()};
    std::vector<double> quadratic = {0, 0, 0, 1, 1, 1};
    const KnotVectorRec Q2{5, quadratic.data()};
    // Shares the fixture's knots but claims a last index of 9, where n = 6 and p = 3 need 10.
    const KnotVectorRec shortU{f.U.last - 1, f.U.knots};
    const std::vector<PointRec> D = {{1, 0, 0}, {0, 1, 0}};
    const std::vector<double> Wd = {1.0, 1.0};
    std::vector<double> mostlyExact(f.t.size(), 0.0);
    // One weighted point among 14 leaves 13 exact conditions for only 7 control points.
    mostlyExact[1] = 1.0;
    const PointRec* Q = f.points.data();
    const double* t = f.t.data();

    // The lambdas capture locals by reference, so the table has to be run within this scope.
    const std::vector<vk::test::Refusal> cases = {
        {"cau one control point",
         [&](CurveRec* c, MemStackRec* s) { return N_fitcau(Q, m, 1, t, &f.U, 0, 0, c, s); },
         ERR_INPUT, "N_FITCAU"},
        {"cau two control points of degree 2",
         [&](CurveRec* c, MemStackRec* s) { return N_fitcau(Q, m, 1, t, &Q2, 1, 2, c, s); },
         ERR_INPUT, "N_FITCAU"},
        {"cau no data",
         [&](CurveRec* c, MemStackRec* s) { return N_fitcau(Q, -1, 1, t, &L, 1, 1, c, s); },
         ERR_INPUT, "N_FITCAU"},
        {"cau two control points, kind",
         [&](CurveRec* c, MemStackRec* s) { return N_fitcau(Q, m, 3, t, &L, 1, 1, c, s); },
         ERR_OPTION, "N_FITCAU"},
        {"cau knot count",
         [&](CurveRec* c, MemStackRec* s) { return N_fitcau(Q, m, 1, t, &shortU, 6, 3, c, s); },
         ERR_INPUT, "N_FITCAU"},
        {"cau fewer data than control points",
         [&](CurveRec* c, MemStackRec* s) { return N_fitcau(Q, 5, 1, t, &f.U, 6, 3, c, s); },
         ERR_INPUT, "N_FITCAU"},
        {"cau data in the first span only",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitcau(Q, m, 1, early.data(), &f.U, 6, 3, c, s);
         },
         ERR_INPUT, "N_FITCAU"},
        {"cau kind, after factoring",
         [&](CurveRec* c, MemStackRec* s) { return N_fitcau(Q, m, 3, t, &f.U, 6, 3, c, s); },
         ERR_OPTION, "N_FITCAU"},
        {"cwu derivative indices falling back",
         [&](CurveRec* c, MemStackRec* s) {
             const int32_t I[] = {4, 2};
             return N_fitcwu(Q, ones.data(), m, D.data(), Wd.data(), I, 1, 1, t, &f.U, 6, 3, c, s);
         },
         ERR_INPUT, "N_FITCWU"},
        {"cwu derivative indices repeating",
         [&](CurveRec* c, MemStackRec* s) {
             const int32_t I[] = {2, 2};
             return N_fitcwu(Q, ones.data(), m, D.data(), Wd.data(), I, 1, 1, t, &f.U, 6, 3, c, s);
         },
         ERR_INPUT, "N_FITCWU"},
        {"cwu derivative index past the data",
         [&](CurveRec* c, MemStackRec* s) {
             // The data end at index m = 13, so 14 is the first index out of range.
             const int32_t I[] = {2, m + 1};
             return N_fitcwu(Q, ones.data(), m, D.data(), Wd.data(), I, 1, 1, t, &f.U, 6, 3, c, s);
         },
         ERR_INPUT, "N_FITCWU"},
        {"cwu as many constraints as control points",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitcwu(Q, mostlyExact.data(), m, nullptr, nullptr, nullptr, -1, 1, t, &f.U, 6,
                             3, c, s);
         },
         ERR_INPUT, "N_FITCWU"},
        {"cwu knot count",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitcwu(Q, ones.data(), m, nullptr, nullptr, nullptr, -1, 1, t, &shortU, 6, 3,
                             c, s);
         },
         ERR_INPUT, "N_FITCWU"},
        {"cwu data in the first span only",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitcwu(Q, ones.data(), m, nullptr, nullptr, nullptr, -1, 1, early.data(),
                             &f.U, 6, 3, c, s);
         },
         ERR_INPUT, "N_FITCWU"},
        {"cwu kind",
         [&](CurveRec* c, MemStackRec* s) {
             // Everything but the kind is valid, so the refusal has to be ERR_OPTION and not
             // ERR_INPUT.
             return N_fitcwu(Q, ones.data(), m, nullptr, nullptr, nullptr, -1, 3, t, &f.U, 6, 3, c,
                             s);
         },
         ERR_OPTION, "N_FITCWU"},
    };
    vk::test::ExpectRefusals(cases);
}

}  // namespace
