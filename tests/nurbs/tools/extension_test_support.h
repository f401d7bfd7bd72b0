// Shared pieces of the extension tests: small curves from literal points and knots, one-sided
// derivatives at a joint, and the state of a record to compare before and after a call.
#ifndef VK_TESTS_NURBS_TOOLS_EXTENSION_TEST_SUPPORT_H
#define VK_TESTS_NURBS_TOOLS_EXTENSION_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/records.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace vk::test {

// A curve over literal points (non-rational when every weight is NONRATIONAL_MARK).
inline void literalCurve(TestCurve* c, int degree, std::vector<WeightedPointRec> points,
                         std::vector<double> knots) {
    c->points = std::move(points);
    c->knots = std::move(knots);
    c->link(degree);
}

inline WeightedPointRec plain(double x, double y, double z) {
    return WeightedPointRec{x, y, z, NONRATIONAL_MARK};
}

inline WeightedPointRec weighted(double x, double y, double z, double w) {
    return WeightedPointRec{w * x, w * y, w * z, w};
}

// Weights of a rational test curve redrawn from [0.7, 1.4], points kept: the natural
// continuation of the generator's wider weights often leaves the allowed range.
inline void gentleWeights(std::mt19937& rng, TestCurve* c) {
    std::uniform_real_distribution<double> weight(0.7, 1.4);
    for (WeightedPointRec& q : c->points) {
        if (q.w == NONRATIONAL_MARK) {
            continue;
        }
        const double w = weight(rng);
        const double z = q.z == PLANAR_MARK ? PLANAR_MARK : q.z / q.w * w;
        q = WeightedPointRec{q.x / q.w * w, q.y / q.w * w, z, w};
    }
}

// Derivatives of orders 0..d at u from the given side.
inline std::vector<PointRec> derivativesAt(const CurveRec* c, double u, int16_t side, int d) {
    std::vector<PointRec> ders(static_cast<size_t>(d) + 1);
    EXPECT_EQ(N_curder(c, u, side, d, ders.data()), 0);
    return ders;
}

inline double norm(const PointRec& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Largest difference of the derivatives of orders 1..d at u taken from both sides, relative to
// the size of each.
inline double jointJump(const CurveRec* c, double u, int d) {
    const std::vector<PointRec> left = derivativesAt(c, u, SPAN_LEFT, d);
    const std::vector<PointRec> right = derivativesAt(c, u, SPAN_RIGHT, d);
    double worst = 0.0;
    for (int k = 1; k <= d; ++k) {
        worst = std::max(worst, pointDistance(left[k], right[k]) / (1.0 + norm(left[k])));
    }
    return worst;
}

// Angle (radians) between the tangents on both sides of u.
inline double jointKink(const CurveRec* c, double u) {
    const std::vector<PointRec> left = derivativesAt(c, u, SPAN_LEFT, 1);
    const std::vector<PointRec> right = derivativesAt(c, u, SPAN_RIGHT, 1);
    const double dot = left[1].x * right[1].x + left[1].y * right[1].y + left[1].z * right[1].z;
    return std::acos(std::min(1.0, std::max(-1.0, dot / (norm(left[1]) * norm(right[1])))));
}

// Arc length of c over [a, b] by Gauss-Legendre quadrature on every knot span, finely enough
// for the tests' relative tolerances (independent of the library's length routine).
inline double arcLength(const CurveRec* c, double a, double b, int pieces = 64) {
    static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                                0.9061798459386640};
    static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                0.4786286704993665, 0.2369268850561891};
    const double* U = c->knots->knots;
    double sum = 0.0;
    for (int32_t i = 0; i < c->knots->last; ++i) {
        const double lo = std::max(a, U[i]);
        const double hi = std::min(b, U[i + 1]);
        if (!(hi > lo)) {
            continue;
        }
        for (int k = 0; k < pieces; ++k) {
            const double l = lo + (hi - lo) * k / pieces;
            const double h = lo + (hi - lo) * (k + 1) / pieces;
            for (int j = 0; j < 5; ++j) {
                const double u = 0.5 * (l + h) + 0.5 * (h - l) * x[j];
                sum += w[j] * 0.5 * (h - l) * norm(derivativesAt(c, u, SPAN_RIGHT, 1)[1]);
            }
        }
    }
    return sum;
}

// What a record points at and holds, to show that a failed call left it alone.
struct CurveState {
    PolygonRec* polygon;
    KnotVectorRec* knots;
    WeightedPointRec* points;
    double* knotValues;
    int32_t n;
    int32_t m;
    int16_t degree;
    std::vector<WeightedPointRec> pointValues;
    std::vector<double> knotList;
};

inline CurveState stateOf(const CurveRec& c) {
    return CurveState{c.polygon,     c.knots,  c.polygon->points, c.knots->knots, c.polygon->last,
                      c.knots->last, c.degree, pointsOf(c),       knotsOf(c)};
}

inline ::testing::AssertionResult sameState(const CurveState& before, const CurveRec& c) {
    if (c.polygon != before.polygon || c.knots != before.knots ||
        c.polygon->points != before.points || c.knots->knots != before.knotValues ||
        c.polygon->last != before.n || c.knots->last != before.m || c.degree != before.degree) {
        return ::testing::AssertionFailure() << "the record was changed";
    }
    const std::vector<WeightedPointRec> points = pointsOf(c);
    for (size_t i = 0; i < points.size(); ++i) {
        if (!samePoint(points[i], before.pointValues[i])) {
            return ::testing::AssertionFailure() << "point " << i << " was changed";
        }
    }
    if (knotsOf(c) != before.knotList) {
        return ::testing::AssertionFailure() << "the knots were changed";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vk::test

#endif
