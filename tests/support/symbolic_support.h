// Scalar B-spline functions for tests of the symbolic routines: records over owned storage,
// seeded random functions, evaluation through the basis routine, and evaluation of function and
// curve records straight from their records, a fixture with a stack record, and a run of calls
// with heap requests refused.
#ifndef VK_TESTS_SUPPORT_SYMBOLIC_SUPPORT_H
#define VK_TESTS_SUPPORT_SYMBOLIC_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/records.h"
#include "tests/support/random_nurbs.h"

namespace vk::test {

// A test with a stack record of its own and a cleared error record.
class StackTest : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack);
        E_clrerr();
    }
    void TearDown() override { N_enurbs(&stack); }
    MemStackRec stack;
};

// A curve function record over owned storage.
struct TestFunction {
    std::vector<double> values;
    std::vector<double> knots;
    ValueListRec valueList{};
    KnotVectorRec knotRecord{};
    CurveFuncRec function{};

    TestFunction() = default;
    TestFunction(std::vector<double> v, std::vector<double> u, int degree)
        : values(std::move(v)), knots(std::move(u)) {
        link(degree);
    }
    TestFunction(const TestFunction&) = delete;
    TestFunction& operator=(const TestFunction&) = delete;

    void link(int degree) {
        valueList.last = static_cast<int32_t>(values.size()) - 1;
        valueList.values = values.data();
        knotRecord.last = static_cast<int32_t>(knots.size()) - 1;
        knotRecord.knots = knots.data();
        function.values = &valueList;
        function.degree = static_cast<int16_t>(degree);
        function.knots = &knotRecord;
    }
};

// Random function of `count` coefficients in [-1, 1] (or [lo, hi]) on [start, end].
inline void randomFunction(std::mt19937& rng, int degree, int count, int maxMultiplicity,
                           double start, double end, TestFunction* out, double lo = -1.0,
                           double hi = 1.0) {
    out->knots =
        randomKnots(rng, count, degree, maxMultiplicity > 0 ? maxMultiplicity : degree, start, end);
    std::uniform_real_distribution<double> value(lo, hi);
    out->values.clear();
    for (int i = 0; i < count; ++i) {
        out->values.push_back(value(rng));
    }
    out->link(degree);
}

// f(u) from the basis routine; NaN when the basis routine refuses u.
inline double evalFunction(const CurveFuncRec& f, double u) {
    std::array<double, 32> basis{};
    int32_t span = 0;
    if (N_kntalb(f.knots, f.degree, u, SPAN_RIGHT, basis.data(), &span) != 0) {
        return std::nan("");
    }
    double sum = 0.0;
    for (int j = 0; j <= f.degree; ++j) {
        sum += basis[j] * f.values->values[span - f.degree + j];
    }
    return sum;
}

// C(u) through N_curevn; NaN coordinates when it refuses u.
inline PointRec evalCurve(const CurveRec& c, double u) {
    PointRec point{};
    if (N_curevn(&c, u, SPAN_RIGHT, &point) != 0) {
        const double nan = std::nan("");
        return PointRec{nan, nan, nan};
    }
    return point;
}

// Sample k of `count - 1` steps over [a, b], the last one exactly b.
inline double sampleAt(double a, double b, int k, int count) {
    return k == count - 1 ? b : a + (b - a) * k / (count - 1);
}

// Multiplicity of the knot value x in the record's knot vector (exact equality).
inline int multiplicityOf(const KnotVectorRec& knots, double x) {
    int count = 0;
    for (int32_t i = 0; i <= knots.last; ++i) {
        count += knots.knots[i] == x ? 1 : 0;
    }
    return count;
}

// Runs call(stack) with the k-th heap request refused, k = 1, 2, ... until a call succeeds: every
// refused call fails with ERR_MEMORY and, once its stack record is closed, holds no memory.
template <typename Call>
void expectCleanHeapFailures(Call call) {
    const int64_t before = vk::nurbs::LiveHeapRequests();
    bool succeeded = false;
    for (int64_t k = 1; !succeeded && k < 2000; ++k) {
        MemStackRec local;
        N_inurbs(&local);
        vk::nurbs::FailHeapRequest(k);
        const int16_t status = call(&local);
        vk::nurbs::FailHeapRequest(0);
        if (status == 0) {
            succeeded = true;
        } else {
            EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY)
                << "request " << k << " " << vk::nurbs::LastErrorName();
        }
        N_enurbs(&local);
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), before) << "request " << k;
    }
    EXPECT_TRUE(succeeded);
}

}  // namespace vk::test

#endif
