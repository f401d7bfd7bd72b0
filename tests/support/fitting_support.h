// Shared pieces of the fitting tests: an output curve with its own stack record, evaluation of a
// curve record, seeded random data and parameters, and curves of given knots that data can be
// sampled from.
#ifndef VK_TESTS_SUPPORT_FITTING_SUPPORT_H
#define VK_TESTS_SUPPORT_FITTING_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/random_nurbs.h"
#include "nurbs/core/errors_internal.h"

namespace vk::test {

// An empty output curve record and the stack record it is allocated on, freed at the end.
struct OutputCurve {
    MemStackRec stack{};
    CurveRec curve{};
    OutputCurve() {
        N_inurbs(&stack);
        U_inicur(&curve);
    }
    ~OutputCurve() { N_enurbs(&stack); }
    OutputCurve(const OutputCurve&) = delete;
    OutputCurve& operator=(const OutputCurve&) = delete;

    int32_t last() const { return curve.polygon->last; }
    const WeightedPointRec& point(int32_t i) const { return curve.polygon->points[i]; }
    std::vector<double> knots() const {
        return std::vector<double>(curve.knots->knots, curve.knots->knots + curve.knots->last + 1);
    }
};

inline void ExpectError(int32_t code, const char* name) {
    EXPECT_EQ(vk::nurbs::LastErrorCode(), code);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), name);
}

inline double Distance(const PointRec& a, const PointRec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Largest coordinate difference of two weighted points in their stored coordinates.
inline double StoredDifference(const WeightedPointRec& a, const WeightedPointRec& b) {
    return std::max(
        {std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z), std::fabs(a.w - b.w)});
}

// C(u) and its derivatives of orders 1..3 on the right side.
inline std::array<PointRec, 4> Derivatives(const CurveRec& curve, double u,
                                           int16_t side = SPAN_RIGHT) {
    std::array<PointRec, 4> d{};
    EXPECT_EQ(N_curder(&curve, u, side, 3, d.data()), 0);
    return d;
}

inline PointRec At(const CurveRec& curve, double u) {
    PointRec point{};
    EXPECT_EQ(N_curevn(&curve, u, SPAN_RIGHT, &point), 0);
    return point;
}

inline std::vector<PointRec> RandomPoints(std::mt19937& rng, int count) {
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::vector<PointRec> points(count);
    for (PointRec& q : points) {
        q = PointRec{coordinate(rng), coordinate(rng), coordinate(rng)};
    }
    return points;
}

// Increasing parameters t[0..n] from exactly 0 to exactly 1, steps at most 20 times apart.
inline std::vector<double> RandomParameters(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> step(0.05, 1.0);
    std::vector<double> t(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        t[i] = t[i - 1] + step(rng);
    }
    const double total = t[n];
    for (double& x : t) {
        x /= total;
    }
    t[n] = 1.0;
    return t;
}

// A curve of degree p on the knots, with random control points (rational or not).
inline void CurveOnKnots(std::mt19937& rng, const std::vector<double>& knots, int p, bool rational,
                         TestCurve* out) {
    out->knots = knots;
    out->points.clear();
    const int count = static_cast<int>(knots.size()) - p - 1;
    for (int j = 0; j < count; ++j) {
        out->points.push_back(randomControlPoint(rng, rational, false));
    }
    out->link(p);
}

// A call that must fail into a fresh output curve, with the code and routine name it records.
struct Refusal {
    const char* what;
    std::function<int16_t(CurveRec*, MemStackRec*)> call;
    int32_t code;
    const char* name;
};

inline void ExpectRefusals(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        OutputCurve out;
        E_clrerr();
        EXPECT_EQ(c.call(&out.curve, &out.stack), 1);
        ExpectError(c.code, c.name);
    }
}

}  // namespace vk::test

#endif
