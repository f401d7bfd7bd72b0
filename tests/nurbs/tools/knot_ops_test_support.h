// Shared checks of the knot operation tests: how far two curves or surfaces lie apart over the
// first one's domain, records copied onto a stack record, and the error record's contents.
#ifndef VK_TESTS_NURBS_TOOLS_KNOT_OPS_TEST_SUPPORT_H
#define VK_TESTS_NURBS_TOOLS_KNOT_OPS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "nurbs/core/errors_internal.h"
#include "tests/support/random_nurbs.h"

namespace vk::test {

inline double pointDistance(const PointRec& a, const PointRec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Largest distance between a and b at `samples` even parameters of [from, to].
inline double curveDeviation(const CurveRec* a, const CurveRec* b, double from, double to,
                             int samples = 401) {
    double worst = 0.0;
    for (int k = 0; k < samples; ++k) {
        // The last sample is the end itself, which the sum can miss by a rounding.
        const double u = k + 1 == samples ? to : from + (to - from) * k / (samples - 1);
        PointRec pa{};
        PointRec pb{};
        if (N_curevn(a, u, SPAN_RIGHT, &pa) != 0 || N_curevn(b, u, SPAN_RIGHT, &pb) != 0) {
            return HUGE_VAL;
        }
        worst = std::max(worst, pointDistance(pa, pb));
    }
    return worst;
}

// The same over a's whole domain.
inline double curveDeviation(const CurveRec* a, const CurveRec* b, int samples = 401) {
    const int p = a->degree;
    const double* U = a->knots->knots;
    return curveDeviation(a, b, U[p], U[a->knots->last - p], samples);
}

inline double surfaceDeviation(const SurfaceRec* a, const SurfaceRec* b, int samples = 41) {
    const double* U = a->knotsU->knots;
    const double* V = a->knotsV->knots;
    const double u0 = U[a->degreeU];
    const double u1 = U[a->knotsU->last - a->degreeU];
    const double v0 = V[a->degreeV];
    const double v1 = V[a->knotsV->last - a->degreeV];
    double worst = 0.0;
    for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < samples; ++j) {
            const double u = i + 1 == samples ? u1 : u0 + (u1 - u0) * i / (samples - 1);
            const double v = j + 1 == samples ? v1 : v0 + (v1 - v0) * j / (samples - 1);
            PointRec pa{};
            PointRec pb{};
            if (N_surevn(a, u, v, SPAN_RIGHT, SPAN_RIGHT, &pa) != 0 ||
                N_surevn(b, u, v, SPAN_RIGHT, SPAN_RIGHT, &pb) != 0) {
                return HUGE_VAL;
            }
            worst = std::max(worst, pointDistance(pa, pb));
        }
    }
    return worst;
}

inline std::vector<double> knotsOf(const CurveRec& c) {
    return std::vector<double>(c.knots->knots, c.knots->knots + c.knots->last + 1);
}

inline std::vector<double> knotsOf(const KnotVectorRec* k) {
    return std::vector<double>(k->knots, k->knots + k->last + 1);
}

inline bool samePoint(const WeightedPointRec& a, const WeightedPointRec& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline std::vector<WeightedPointRec> pointsOf(const CurveRec& c) {
    return std::vector<WeightedPointRec>(c.polygon->points,
                                         c.polygon->points + c.polygon->last + 1);
}

// A copy of curve on stack (new arrays, same values).
inline CurveRec copyOnStack(const CurveRec& curve, MemStackRec* stack) {
    CurveRec copy;
    U_inicur(&copy);
    EXPECT_EQ(U_curcop(&curve, &copy, stack), 0);
    return copy;
}

inline SurfaceRec copyOnStack(const SurfaceRec& surface, MemStackRec* stack) {
    SurfaceRec copy;
    U_inisur(&copy);
    EXPECT_EQ(U_surcop(&surface, &copy, stack), 0);
    return copy;
}

inline ::testing::AssertionResult errorIs(int code, const char* name) {
    const int got = vk::nurbs::LastErrorCode();
    const std::string gotName = vk::nurbs::LastErrorName();
    if (got == code && gotName == name) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "error " << got << " under " << gotName << ", expected " << code << " under " << name;
}

// A stack record that is freed at the end of the scope.
class ScopedStack {
public:
    ScopedStack() { N_inurbs(&stack_); }
    ~ScopedStack() { N_enurbs(&stack_); }
    ScopedStack(const ScopedStack&) = delete;
    ScopedStack& operator=(const ScopedStack&) = delete;
    MemStackRec* get() { return &stack_; }

private:
    MemStackRec stack_;
};

// ---- Seeded test inputs.

struct Shape {
    int degree;
    bool rational;
    bool planar;
};

// A random curve of the shape with 3p + 4 control points.
inline void makeCurve(const Shape& s, unsigned seed, TestCurve* c) {
    std::mt19937 rng(seed);
    CurveShape shape;
    shape.degree = s.degree;
    shape.points = 3 * s.degree + 4;
    shape.rational = s.rational;
    shape.planar = s.planar;
    randomCurve(rng, shape, c);
}

// A random surface of degrees 3 in u and 2 in v with 8 x 6 control points.
inline void makeSurface(unsigned seed, bool rational, TestSurface* s) {
    std::mt19937 rng(seed);
    SurfaceShape shape;
    shape.degreeU = 3;
    shape.degreeV = 2;
    shape.pointsU = 8;
    shape.pointsV = 6;
    shape.rational = rational;
    randomSurface(rng, shape, s);
}

// Column `line` (dir 1: the curve along u) or row `line` (dir 2: along v) of a net as a curve of
// that direction's degree and knots.
inline void lineOf(const TestSurface& s, int dir, int line, TestCurve* c) {
    const int count = dir == 1 ? s.countU : s.countV;
    c->points.clear();
    for (int i = 0; i < count; ++i) {
        c->points.push_back(dir == 1 ? s.rows[i][line] : s.rows[line][i]);
    }
    c->knots = dir == 1 ? s.knotsU : s.knotsV;
    c->link(dir == 1 ? s.surface.degreeU : s.surface.degreeV);
}

// Point i of column (dir 1) or row (dir 2) `line` of a net.
inline const WeightedPointRec& netPoint(const SurfaceRec& s, int dir, int line, int i) {
    return dir == 1 ? s.net->rows[i][line] : s.net->rows[line][i];
}

}  // namespace vk::test

namespace vk::test {

// The same sizes, knots and control points, bit for bit.
inline bool sameSurface(const SurfaceRec& a, const SurfaceRec& b) {
    if (a.net->lastU != b.net->lastU || a.net->lastV != b.net->lastV ||
        knotsOf(a.knotsU) != knotsOf(b.knotsU) || knotsOf(a.knotsV) != knotsOf(b.knotsV)) {
        return false;
    }
    for (int32_t i = 0; i <= a.net->lastU; ++i) {
        for (int32_t j = 0; j <= a.net->lastV; ++j) {
            if (!samePoint(a.net->rows[i][j], b.net->rows[i][j])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace vk::test

#endif
