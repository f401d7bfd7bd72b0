// Approximation of curves by non-rational ones: a rational quarter circle stays within the
// tolerance of the circle, curves the result can represent come back as they were, the
// parameter range and the planar form carry over, and the refusals record code and routine name.
#include "nurbs/construct/rational_approximation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/fitting_support.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/refused_requests.h"

namespace {

using vk::test::At;
using vk::test::Distance;
using vk::test::ExpectRefusals;
using vk::test::OutputCurve;
using vk::test::TestCurve;

// The unit quarter circle from (1, 0) to (0, 1) as a rational quadratic on [a, b].
void QuarterCircle(TestCurve* c, double a = 0.0, double b = 1.0, bool planar = false) {
    const double w = std::sqrt(0.5);
    const double z = planar ? PLANAR_MARK : 0.0;
    c->points = {{1, 0, z, 1}, {w, w, planar ? PLANAR_MARK : 0.0, w}, {0, 1, z, 1}};
    c->knots = {a, a, a, b, b, b};
    c->link(2);
}

TEST(RationalApproximation, AQuarterCircleStaysWithinTheTolerance) {
    TestCurve circle;
    QuarterCircle(&circle);
    for (const int16_t p : {1, 2, 3, 5}) {
        for (const double tol : {1e-2, 1e-3, 1e-5}) {
            for (const int32_t method :
                 {FIT_UNIFORM, FIT_CHORD_LENGTH, FIT_CENTRIPETAL, FIT_CURVE_PARAMETERS}) {
                for (const int16_t endFlag : {0, FIT_WITH_END_DERIVATIVES}) {
                    if (p == 1 && endFlag == FIT_WITH_END_DERIVATIVES) {
                        continue;  // end derivatives take degree 2 at least
                    }
                    SCOPED_TRACE(::testing::Message() << "p " << p << " tol " << tol << " method "
                                                      << method << " ends " << endFlag);
                    OutputCurve out;
                    ASSERT_EQ(
                        N_appgca(&circle.curve, tol, p, method, endFlag, &out.curve, &out.stack),
                        0);
                    EXPECT_EQ(out.curve.degree, p);
                    EXPECT_EQ(out.curve.knots->last, out.last() + p + 1);
                    const std::vector<double> U = out.knots();
                    EXPECT_EQ(U.front(), 0.0);
                    EXPECT_EQ(U.back(), 1.0);
                    for (int j = 0; j <= out.last(); ++j) {
                        EXPECT_EQ(out.point(j).w, NONRATIONAL_MARK);
                    }
                    double worst = 0.0;
                    for (int k = 0; k <= 1000; ++k) {
                        const PointRec q = At(out.curve, k / 1000.0);
                        worst = std::max(worst, std::fabs(std::hypot(q.x, q.y) - 1.0));
                        EXPECT_EQ(q.z, 0.0);
                    }
                    EXPECT_LE(worst, tol);
                    EXPECT_LT(Distance(At(out.curve, 0.0), PointRec{1, 0, 0}), 1e-12);
                    EXPECT_LT(Distance(At(out.curve, 1.0), PointRec{0, 1, 0}), 1e-12);
                }
            }
        }
    }
}

// The curve's own parameters keep its range without remapping and its parameterisation: the
// result follows the curve point for point. The other methods are mapped onto the same range.
TEST(RationalApproximation, TheRangeOfTheCurveCarriesOver) {
    TestCurve circle;
    QuarterCircle(&circle, 2.0, 5.0);
    const double tol = 1e-4;
    for (const int32_t method : {FIT_CHORD_LENGTH, FIT_CURVE_PARAMETERS}) {
        OutputCurve out;
        ASSERT_EQ(N_appgca(&circle.curve, tol, 3, method, 0, &out.curve, &out.stack), 0);
        EXPECT_EQ(out.knots().front(), 2.0);
        EXPECT_EQ(out.knots().back(), 5.0);
        if (method == FIT_CURVE_PARAMETERS) {
            for (int k = 0; k <= 100; ++k) {
                const double u = 2.0 + 3.0 * k / 100.0;
                EXPECT_LE(Distance(At(out.curve, u), At(circle.curve, u)), 2.0 * tol);
            }
        }
    }
}

// A curve the result can represent exactly comes back as it was: a cubic Bezier piece at its own
// parameters, and a straight segment of degree 1 from its eleven samples.
TEST(RationalApproximation, RepresentableCurvesComeBack) {
    std::mt19937 rng(106);
    TestCurve cubic;
    cubic.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int j = 0; j < 4; ++j) {
        cubic.points.push_back(vk::test::randomControlPoint(rng, false, false));
    }
    cubic.link(3);
    OutputCurve out;
    ASSERT_EQ(N_appgca(&cubic.curve, 1e-3, 3, FIT_CURVE_PARAMETERS, 0, &out.curve, &out.stack), 0);
    ASSERT_EQ(out.last(), 3);
    for (int j = 0; j < 4; ++j) {
        EXPECT_LT(vk::test::StoredDifference(out.point(j), cubic.points[j]), 1e-9);
    }

    TestCurve segment;
    segment.knots = {0, 0, 1, 1};
    segment.points = {{1, 2, 3, NONRATIONAL_MARK}, {4, -2, 5, NONRATIONAL_MARK}};
    segment.link(1);
    OutputCurve line;
    ASSERT_EQ(N_appgca(&segment.curve, 0.01, 1, FIT_CHORD_LENGTH, 0, &line.curve, &line.stack), 0);
    ASSERT_EQ(line.last(), 1);
    EXPECT_EQ(line.knots(), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_LT(vk::test::StoredDifference(line.point(0), segment.points[0]), 1e-12);
    EXPECT_LT(vk::test::StoredDifference(line.point(1), segment.points[1]), 1e-12);
}

TEST(RationalApproximation, APlanarCurveGivesAPlanarResult) {
    TestCurve circle;
    QuarterCircle(&circle, 0.0, 1.0, true);
    OutputCurve out;
    ASSERT_EQ(N_appgca(&circle.curve, 1e-3, 3, FIT_CHORD_LENGTH, FIT_WITH_END_DERIVATIVES,
                       &out.curve, &out.stack),
              0);
    for (int j = 0; j <= out.last(); ++j) {
        EXPECT_EQ(out.point(j).z, PLANAR_MARK);
    }
    EXPECT_LE(std::fabs(Distance(At(out.curve, 0.5), PointRec{}) - 1.0), 1e-3);
}

TEST(RationalApproximation, Refusals) {
    TestCurve circle;
    QuarterCircle(&circle);
    // Starts with a vanishing derivative: the first two control points coincide.
    TestCurve cusp;
    cusp.knots = {0, 0, 0, 1, 1, 1};
    cusp.points = {
        {0, 0, 0, NONRATIONAL_MARK}, {0, 0, 0, NONRATIONAL_MARK}, {1, 1, 0, NONRATIONAL_MARK}};
    cusp.link(2);
    TestCurve point;
    point.knots = {0, 0, 0, 1, 1, 1};
    point.points.assign(3, WeightedPointRec{1, 2, 3, NONRATIONAL_MARK});
    point.link(2);
    CurveRec broken = circle.curve;
    KnotVectorRec shortKnots{4, circle.knots.data()};
    broken.knots = &shortKnots;
    const auto call = [](CurveRec* C, double tol, int16_t p, int32_t method, int16_t endFlag) {
        return [=](CurveRec* out, MemStackRec* stack) {
            return N_appgca(C, tol, p, method, endFlag, out, stack);
        };
    };
    CurveRec* C = &circle.curve;
    ExpectRefusals({
        {"tolerance 0", call(C, 0.0, 3, 2, 0), ERR_DIVISION, "N_APPGCA"},
        {"negative tolerance", call(C, -1e-3, 3, 2, 0), ERR_DIVISION, "N_APPGCA"},
        {"NaN tolerance", call(C, std::numeric_limits<double>::quiet_NaN(), 3, 2, 0), ERR_DIVISION,
         "N_APPGCA"},
        {"tolerance without a reciprocal",
         call(C, std::numeric_limits<double>::denorm_min(), 3, 2, 0), ERR_DIVISION, "N_APPGCA"},
        {"degree 0", call(C, 1e-3, 0, 2, 0), ERR_INPUT, "N_APPGCA"},
        {"more samples than the records hold", call(C, 1e-300, 2, 2, 0), ERR_INPUT, "N_APPGCA"},
        {"a vanishing end derivative", call(&cusp.curve, 1e-3, 3, 2, 1), ERR_DEGENERATE,
         "G_VECNIP"},
        {"a curve that is a point", call(&point.curve, 1e-3, 3, 2, 0), ERR_DIVISION, "N_APPGCA"},
        {"another method", call(C, 1e-3, 3, 7, 0), ERR_OPTION, "N_FITCPA"},
        {"sizes that disagree", call(&broken, 1e-3, 3, 2, 0), ERR_INPUT, "N_TOOCDC"},
    });
    // The curve's own parameters take its derivatives as they are, a vanishing one included.
    OutputCurve out;
    EXPECT_EQ(N_appgca(&cusp.curve, 1e-3, 3, FIT_CURVE_PARAMETERS, 1, &out.curve, &out.stack), 0);
}

// Every refused heap request fails the call with the allocator's error and leaves nothing behind.
TEST(RationalApproximation, RefusedHeapRequests) {
    TestCurve circle;
    QuarterCircle(&circle);
    CurveRec out;
    vk::test::DriveRefusedHeapRequests(
        [&](MemStackRec* stack) {
            U_inicur(&out);
            return N_appgca(&circle.curve, 1e-2, 3, FIT_CHORD_LENGTH, FIT_WITH_END_DERIVATIVES,
                            &out, stack);
        },
        [] {}, [&] { EXPECT_EQ(out.degree, 3); });
}

}  // namespace
