// Single basis functions against their recursive definition and the Bernstein polynomials, and
// their maxima and span extremes against dense sampling and known peaks.
#include "nurbs/core/single_basis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "tests/support/basis_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::Knots;
using vk::test::referenceBasis;

using Values = std::vector<double>;

// Checks the state left by the last failing call. The name matters as much as the code: it tells
// an error raised by the called routine itself from one passed up from a nested routine, such as
// N_KNTMAX below N_kntmma.
void expectError(int32_t code, const char* name) {
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_STREQ(LastErrorName(), name);
}

// A degree with its full knot vector, the end knots repeated p + 1 times. The number of basis
// functions is U.size() - p - 1, so the quadratic case with its 8 knots has 5.
struct VectorCase {
    int16_t p;
    Values U;
};

// In the linear vector 0.3 has multiplicity p + 1, so functions jump there; in the second cubic
// vector 1 has multiplicity p, so a function peaks in a corner at that knot; the quartic vector
// starts below 0. Tests of maxima and extremes skip the degree 0 row.
const VectorCase kVectors[] = {
    {0, {0, 0.5, 1, 2}},
    {1, {0, 0, 0.3, 0.3, 1, 1}},
    {2, {0, 0, 0, 1, 2, 3, 3, 3}},
    {3, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}},
    {3, {0, 0, 0, 0, 0.5, 1, 1, 1, 2, 2.5, 2.5, 2.5, 2.5}},
    {4, {-1, -1, -1, -1, -1, 0, 0, 0.25, 1, 1, 1, 1, 1}},
};

// ---- Values.

TEST(SingleBasis, MatchesTheRecursiveDefinitionAndSumsToOne) {
    for (const VectorCase& c : kVectors) {
        SCOPED_TRACE(testing::Message() << "degree " << c.p);
        Knots knots(c.U);
        const double a = c.U.front();
        const double b = c.U.back();
        Values samples;
        for (int k = 0; k <= 64; ++k) {
            samples.push_back(a + (b - a) * k / 64);
        }
        // Equal steps miss knots such as 0.3, and the side only matters at a knot, so the knots
        // are added as samples of their own.
        samples.insert(samples.end(), c.U.begin(), c.U.end());
        for (int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
            for (double u : samples) {
                double sum = 0.0;
                for (int32_t i = 0; i < knots.functions(c.p); ++i) {
                    double value = -1.0;
                    ASSERT_EQ(N_kntbas(&knots.rec, i, c.p, u, side, &value), 0);
                    // N_kntbas0 works in the caller's array, here p + 1 doubles. Its result must
                    // equal that of N_kntbas exactly, so the two may differ in where the memory
                    // comes from but not in the arithmetic.
                    Values work(c.p + 1);
                    double same = -1.0;
                    ASSERT_EQ(N_kntbas0(&knots.rec, i, c.p, u, side, &same, work.data()), 0);
                    EXPECT_EQ(value, same);
                    // The ends of the domain give the end functions their one-sided value.
                    double expected = referenceBasis(c.U, i, c.p, u, side);
                    // There is no span to the left of the first knot and none to the right of the
                    // last, so the recursion cannot serve both sides there. At either end exactly
                    // one function is 1, whichever side is asked for.
                    if (u == c.U[c.p]) {
                        expected = (i == 0) ? 1.0 : 0.0;
                    } else if (u == c.U[c.U.size() - 1 - c.p]) {
                        expected = (i == knots.functions(c.p) - 1) ? 1.0 : 0.0;
                    }
                    EXPECT_NEAR(value, expected, 1e-14) << "i " << i << " u " << u;
                    sum += value;
                }
                EXPECT_NEAR(sum, 1.0, 1e-14) << "u " << u << " side " << side;
            }
        }
    }
}

TEST(SingleBasis, BernsteinPolynomialsBeyondTheFixedWorkArrays) {
    // With p + 1 zeros and p + 1 ones there is a single span, and function i is the Bernstein
    // polynomial C(35, i) u^i (1 - u)^(35 - i).
    const int16_t p = 35;
    Values U(p + 1, 0.0);
    U.insert(U.end(), p + 1, 1.0);
    Knots knots(U);
    for (double u : {0.1, 0.5, 0.77}) {
        for (int32_t i = 0; i <= p; ++i) {
            double value = -1.0;
            ASSERT_EQ(N_kntbas(&knots.rec, i, p, u, SPAN_RIGHT, &value), 0);
            // lgamma(n + 1) is ln n!, so the binomial comes from a difference of logarithms
            // instead of factorials as large as 35!. The exponential magnifies their rounding,
            // which the 1e-12 below allows for.
            const double binomial =
                std::exp(std::lgamma(p + 1.0) - std::lgamma(i + 1.0) - std::lgamma(p - i + 1.0));
            const double expected = binomial * std::pow(u, i) * std::pow(1 - u, p - i);
            EXPECT_NEAR(value, expected, 1e-12) << "i " << i << " u " << u;
        }
    }
}

// Side 3 is neither SPAN_RIGHT nor SPAN_LEFT, yet it must succeed at 0 and 3, where the end values
// are settled before the side is looked at. At 1.5, inside the support of function 2, the same
// side is an error.
TEST(SingleBasis, EndRulesComeBeforeTheSide) {
    Knots knots({0, 0, 0, 1, 2, 3, 3, 3});
    const int16_t p = 2;
    const int32_t last = knots.functions(p) - 1;
    for (int16_t side : {int16_t{SPAN_RIGHT}, int16_t{SPAN_LEFT}, int16_t{3}}) {
        for (int32_t i = 0; i <= last; ++i) {
            double value = -1.0;
            ASSERT_EQ(N_kntbas(&knots.rec, i, p, 0.0, side, &value), 0);
            EXPECT_EQ(value, i == 0 ? 1.0 : 0.0);
            ASSERT_EQ(N_kntbas(&knots.rec, i, p, 3.0, side, &value), 0);
            EXPECT_EQ(value, i == last ? 1.0 : 0.0);
        }
    }
    double value = -1.0;
    E_clrerr();
    EXPECT_EQ(N_kntbas(&knots.rec, 2, p, 1.5, 3, &value), 1);
    expectError(ERR_OPTION, "N_KNTBAS");
    EXPECT_EQ(value, -1.0);
    // Outside the function's support both sides give 0.
    for (int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
        ASSERT_EQ(N_kntbas(&knots.rec, 0, p, 2.5, side, &value), 0);
        EXPECT_EQ(value, 0.0);
    }
}

// A degree 0 function i is 1 on the span from knot i to knot i + 1 and 0 elsewhere. Two spans meet
// at u = 1: the right side picks span 1, the left side span 0.
TEST(SingleBasis, DegreeZeroAtAnInteriorKnotFollowsTheSide) {
    Knots knots({0, 1, 2, 3});
    struct Case {
        int16_t side;
        int32_t i;
        double value;
    };
    const Case cases[] = {
        {SPAN_RIGHT, 1, 1.0},
        {SPAN_RIGHT, 0, 0.0},
        {SPAN_LEFT, 0, 1.0},
        {SPAN_LEFT, 1, 0.0},
    };
    for (const Case& c : cases) {
        double value = -1.0;
        ASSERT_EQ(N_kntbas(&knots.rec, c.i, 0, 1.0, c.side, &value), 0);
        EXPECT_EQ(value, c.value) << "side " << c.side << " i " << c.i;
    }
}

TEST(SingleBasis, BadArgumentsFailWithoutWriting) {
    Knots knots({0, 0, 0, 1, 2, 2, 2});
    struct Case {
        const char* what;
        int32_t i;
        int16_t p;
        double u;
        int32_t code;
    };
    // Seven knots and degree 2 leave 7 - 2 - 1 = 4 functions, so index 4 is the first out of
    // range. Degree 6 leaves 7 - 6 - 1 = 0, so even index 0 fails.
    const Case cases[] = {
        {"u below the knots", 0, 2, -0.1, ERR_PARAM},
        {"u above the knots", 0, 2, 2.5, ERR_PARAM},
        {"NaN u", 0, 2, std::nan(""), ERR_PARAM},
        {"index below 0", -1, 2, 0.5, ERR_INDEX},
        {"index beyond the last function", 4, 2, 0.5, ERR_INDEX},
        {"degree leaves no function", 0, 6, 0.5, ERR_INDEX},
        {"negative degree", 0, -1, 0.5, ERR_INPUT},
    };
    Values work(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double value = -1.0;
        E_clrerr();
        EXPECT_EQ(N_kntbas(&knots.rec, c.i, c.p, c.u, SPAN_RIGHT, &value), 1);
        expectError(c.code, "N_KNTBAS");
        // Cleared again so that the check cannot pass on the error of the call before. N_kntbas0
        // reports under the name N_KNTBAS too.
        E_clrerr();
        EXPECT_EQ(N_kntbas0(&knots.rec, c.i, c.p, c.u, SPAN_RIGHT, &value, work.data()), 1);
        expectError(c.code, "N_KNTBAS");
        EXPECT_EQ(value, -1.0);
    }
    double value = -1.0;
    E_clrerr();
    EXPECT_EQ(N_kntbas0(&knots.rec, 1, 2, 0.5, SPAN_RIGHT, &value, nullptr), 1);
    expectError(ERR_INPUT, "N_KNTBAS");
    E_clrerr();
    EXPECT_EQ(N_kntbas(nullptr, 1, 2, 0.5, SPAN_RIGHT, &value), 1);
    expectError(ERR_INPUT, "N_KNTBAS");
    E_clrerr();
    EXPECT_EQ(N_kntbas(&knots.rec, 1, 2, 0.5, SPAN_RIGHT, nullptr), 1);
    expectError(ERR_INPUT, "N_KNTBAS");
}

TEST(SingleBasis, WorkArrayRefusedLeavesNothing) {
    Knots knots({0, 0, 0, 1, 2, 2, 2});
    int failures = 0;
    // Refuses the first heap request, then the second and so on, one per pass, until a call
    // succeeds because it makes fewer requests than the number refused. The live count must be the
    // same after each call, failed or not.
    for (int64_t request = 1; request < 10; ++request) {
        const int64_t live = vk::nurbs::LiveHeapRequests();
        double value = -1.0;
        vk::nurbs::FailHeapRequest(request);
        E_clrerr();
        const int16_t status = N_kntbas(&knots.rec, 1, 2, 0.5, SPAN_RIGHT, &value);
        vk::nurbs::FailHeapRequest(0);
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
        if (status == 0) {
            EXPECT_NEAR(value, referenceBasis(knots.values, 1, 2, 0.5, SPAN_RIGHT), 1e-15);
            break;
        }
        ++failures;
        EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
        EXPECT_EQ(value, -1.0);
    }
    EXPECT_GT(failures, 0);
    // The caller's work array needs no memory at all.
    Values work(3);
    double value = -1.0;
    vk::nurbs::FailHeapRequest(1);
    EXPECT_EQ(N_kntbas0(&knots.rec, 1, 2, 0.5, SPAN_RIGHT, &value, work.data()), 0);
    vk::nurbs::FailHeapRequest(0);
}

// ---- Maxima.

// The larger of the one-sided values: the value the closure of a span reaches at its ends (the
// last function at the domain's end, a function at a knot of multiplicity p + 1).
double closedValue(const Values& U, int i, int p, double u) {
    return std::max(referenceBasis(U, i, p, u, SPAN_RIGHT), referenceBasis(U, i, p, u, SPAN_LEFT));
}

// Largest value of N(i, p) over a dense sample of its support.
double sampledMaximum(const Values& U, int i, int p, double* where) {
    double best = -1.0;
    const double a = U[i];
    const double b = U[i + p + 1];
    Values samples(U.begin() + i, U.begin() + i + p + 2);
    for (int k = 0; k <= 20000; ++k) {
        // This puts a sample within 1/40000 of the support from a smooth peak. For the uniform
        // quadratic, 0.75 - (u - 1.5)^2 around its peak on a support of 3, that is at most 7.5e-5
        // and costs under 6e-9, far below the 1e-6 allowed.
        samples.push_back(a + (b - a) * k / 20000);
    }
    for (double u : samples) {
        const double value = closedValue(U, i, p, u);
        if (value > best) {
            best = value;
            *where = u;
        }
    }
    return best;
}

TEST(BasisMaximum, KnownPeaks) {
    struct Case {
        const char* what;
        int16_t p;
        Values U;
        int32_t i;
        double max;
        double param;
    };
    // The quadratic function on the knots 0, 1, 2, 3 is 0.75 - (u - 1.5)^2 in its middle span; the
    // cubic one on 0 to 4 reaches 2/3 at its middle knot. The last two functions reach 1 in a
    // corner at a knot, where no zero slope exists to search for.
    const Case cases[] = {
        {"uniform quadratic", 2, {0, 0, 0, 1, 2, 3, 3, 3}, 2, 0.75, 1.5},
        {"uniform cubic", 3, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}, 3, 2.0 / 3, 2.0},
        {"degree 1 needs no search", 1, {0, 0, 0.25, 1, 1}, 1, 1.0, 0.25},
        {"inner knots coincide", 3, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, 3, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Knots knots(c.U);
        double max = -1.0;
        double param = -1.0;
        ASSERT_EQ(N_kntmax(&knots.rec, c.i, c.p, 3e-5, &max, &param), 0);
        // In both smooth cases the second derivative at the peak is -2. A remaining slope of 3e-5
        // thus means a parameter off by 1.5e-5 and a value off by about 2e-10, inside both
        // tolerances.
        EXPECT_NEAR(max, c.max, 1e-9);
        EXPECT_NEAR(param, c.param, 1e-4);
    }
}

TEST(BasisMaximum, AgreesWithDenseSampling) {
    for (const VectorCase& c : kVectors) {
        if (c.p < 1) {
            continue;
        }
        Knots knots(c.U);
        const double tol = 1e-5 * (c.U.back() - c.U.front());
        for (int32_t i = 0; i < knots.functions(c.p); ++i) {
            SCOPED_TRACE(testing::Message() << "degree " << c.p << " i " << i);
            double max = -1.0;
            double param = -1.0;
            ASSERT_EQ(N_kntmax(&knots.rec, i, c.p, tol, &max, &param), 0);
            double where = 0.0;
            const double sampled = sampledMaximum(c.U, i, c.p, &where);
            EXPECT_NEAR(max, sampled, 1e-6);
            // The two outputs must belong together: the function evaluated at the returned
            // parameter gives the returned maximum.
            EXPECT_NEAR(max, closedValue(c.U, i, c.p, param), 1e-14);
            EXPECT_GE(param, c.U[i]);
            EXPECT_LE(param, c.U[i + c.p + 1]);
        }
    }
}

TEST(BasisMaximum, FailuresLeaveTheOutputs) {
    Knots knots({0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4});
    struct Case {
        const char* what;
        int32_t i;
        int16_t p;
        double tol;
        int32_t code;
    };
    // Eleven knots and degree 3 leave 7 functions, so 7 is the first bad index. The last two rows
    // use function 3, whose peak is found with an ordinary tolerance: no slope's size is below a
    // negative number, and no comparison with NaN holds.
    const Case cases[] = {
        {"index below 0", -1, 3, 1e-5, ERR_INDEX},
        {"index beyond the last function", 7, 3, 1e-5, ERR_INDEX},
        {"degree 0", 0, 0, 1e-5, ERR_DEGREE},
        {"negative degree", 0, -2, 1e-5, ERR_DEGREE},
        {"a tolerance no slope meets", 3, 3, -1.0, ERR_NO_CONVERGENCE},
        {"NaN tolerance", 3, 3, std::nan(""), ERR_NO_CONVERGENCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double max = -1.0;
        double param = -1.0;
        E_clrerr();
        EXPECT_EQ(N_kntmax(&knots.rec, c.i, c.p, c.tol, &max, &param), 1);
        expectError(c.code, "N_KNTMAX");
        EXPECT_EQ(max, -1.0);
        EXPECT_EQ(param, -1.0);
    }
    double max = -1.0;
    E_clrerr();
    EXPECT_EQ(N_kntmax(&knots.rec, 3, 3, 1e-5, &max, nullptr), 1);
    expectError(ERR_INPUT, "N_KNTMAX");
}

TEST(BasisMaximum, RefusedNewtonStepFails) {
    // On a support this narrow the second derivative overflows, and the guard refuses the step.
    Knots knots({0, 0, 0, 1e-160, 2e-160, 3e-160, 3e-160, 3e-160});
    double max = -1.0;
    double param = -1.0;
    E_clrerr();
    EXPECT_EQ(N_kntmax(&knots.rec, 2, 2, 1e-5, &max, &param), 1);
    expectError(ERR_DIVISION, "N_KNTMAX");
    EXPECT_EQ(max, -1.0);
}

TEST(BasisMaximum, FarFromTheOriginTheScanStillEnds) {
    // Beside 1e10 a scan step of a twentieth of this support rounds away; the search must still
    // end, here without convergence since no slope that small can be resolved.
    const double o = 1e10;
    // Doubles near 1e10 are about 1.9e-6 apart. Knots 2e-6 apart still round to distinct values,
    // but a twentieth of the support, 3e-7, is less than half that gap, so adding it changes
    // nothing.
    const double h = 2e-6;
    Knots knots({o, o, o, o + h, o + 2 * h, o + 3 * h, o + 3 * h, o + 3 * h});
    double max = -1.0;
    double param = -1.0;
    E_clrerr();
    EXPECT_EQ(N_kntmax(&knots.rec, 2, 2, 1e-5, &max, &param), 1);
    expectError(ERR_NO_CONVERGENCE, "N_KNTMAX");
}

TEST(BasisMaximum, MemoryRefusedInTheDerivativesIsPassedOn) {
    Knots knots({0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4});
    int failures = 0;
    for (int64_t request = 1; request < 400; ++request) {
        const int64_t live = vk::nurbs::LiveHeapRequests();
        double max = -1.0;
        double param = -1.0;
        vk::nurbs::FailHeapRequest(request);
        E_clrerr();
        const int16_t status = N_kntmax(&knots.rec, 3, 3, 1e-5, &max, &param);
        vk::nurbs::FailHeapRequest(0);
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
        if (status == 0) {
            break;
        }
        ++failures;
        EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
        EXPECT_EQ(max, -1.0);
    }
    EXPECT_GT(failures, 0);
}

// ---- Extremes per span.

TEST(BasisSpanExtremes, AgreeWithDenseSampling) {
    for (const VectorCase& c : kVectors) {
        if (c.p < 1) {
            continue;
        }
        Knots knots(c.U);
        const double tol = 1e-5 * (c.U.back() - c.U.front());
        for (int32_t i = 0; i < knots.functions(c.p); ++i) {
            SCOPED_TRACE(testing::Message() << "degree " << c.p << " i " << i);
            // One entry for each knot span of the support: entry j covers U[i + j] to U[i + j +
            // 1], which makes p + 1 entries.
            Values mins(c.p + 1, -1.0);
            Values maxs(c.p + 1, -1.0);
            double param = -1.0;
            ASSERT_EQ(N_kntmma(&knots.rec, i, c.p, tol, mins.data(), maxs.data(), &param), 0);
            for (int j = 0; j <= c.p; ++j) {
                const double a = c.U[i + j];
                const double b = c.U[i + j + 1];
                // Degree 1 reports its two spans as rising and falling, even a span of zero
                // length beside a knot of multiplicity 2.
                if (a == b && c.p > 1) {
                    // An empty span: the function's value at its knot.
                    const double at = closedValue(c.U, i, c.p, a);
                    EXPECT_EQ(mins[j], maxs[j]) << "span " << j;
                    EXPECT_NEAR(mins[j], at, 1e-14) << "span " << j;
                    continue;
                }
                if (a == b) {
                    continue;
                }
                double low = 2.0;
                double high = -1.0;
                // Closed at both ends: the values at the knots bound the span.
                for (int k = 0; k <= 2000; ++k) {
                    const double u = a + (b - a) * k / 2000;
                    // The last sample sits on the span's right knot, where the right-sided value
                    // would belong to the next span and could differ at a jump.
                    const double value =
                        referenceBasis(c.U, i, c.p, u, k == 2000 ? SPAN_LEFT : SPAN_RIGHT);
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
                EXPECT_NEAR(mins[j], low, 1e-6) << "span " << j;
                EXPECT_NEAR(maxs[j], high, 1e-6) << "span " << j;
            }
        }
    }
}

TEST(BasisSpanExtremes, DegreeOneAndCoincidingInnerKnots) {
    Knots linear({0, 0, 0.25, 1, 1});
    Values mins(2, -1.0);
    Values maxs(2, -1.0);
    double param = -1.0;
    ASSERT_EQ(N_kntmma(&linear.rec, 1, 1, 1e-5, mins.data(), maxs.data(), &param), 0);
    // Function 1 rises from 0 to 1 on [0, 0.25] and falls back to 0 on [0.25, 1], so both spans
    // have the same extremes.
    EXPECT_EQ(mins, (Values{0, 0}));
    EXPECT_EQ(maxs, (Values{1, 1}));
    EXPECT_EQ(param, 0.25);

    // Inner knots of multiplicity p: a peak of 1 at the knot; the first function starts at its
    // repeated end knot with 1.
    Knots multiple({0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2});
    struct Case {
        int32_t i;
        Values mins;
    };
    // Function 3 has the knots 0, 1, 1, 1, 2: it rises, stays 1 on two empty spans and falls.
    // Function 0 has 0, 0, 0, 0, 1: three empty spans at 1, then the fall to 0.
    for (const Case& c : {Case{3, {0, 1, 1, 0}}, Case{0, {1, 1, 1, 0}}}) {
        Values lows(4, -1.0);
        Values highs(4, -1.0);
        ASSERT_EQ(N_kntmma(&multiple.rec, c.i, 3, 1e-5, lows.data(), highs.data(), &param), 0);
        EXPECT_EQ(lows, c.mins) << "i " << c.i;
        EXPECT_EQ(highs, Values(4, 1.0)) << "i " << c.i;
        // Both peak at knot i + 1: U[4] = 1 for function 3 and U[1] = 0 for function 0.
        EXPECT_EQ(param, multiple.values[c.i + 1]);
    }
}

TEST(BasisSpanExtremes, Failures) {
    Knots knots({0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4});
    Values mins(4, -1.0);
    Values maxs(4, -1.0);
    double param = -1.0;
    struct Case {
        const char* what;
        int32_t i;
        int16_t p;
        double tol;
        int32_t code;
        const char* name;
    };
    // N_kntmma refuses the first three rows itself. In the last one the search for the maximum
    // fails, and its error arrives under the name N_KNTMAX.
    const Case cases[] = {
        {"index below 0", -1, 3, 1e-5, ERR_INDEX, "N_KNTMMA"},
        {"index beyond the last function", 7, 3, 1e-5, ERR_INDEX, "N_KNTMMA"},
        {"degree 0", 0, 0, 1e-5, ERR_DEGREE, "N_KNTMMA"},
        {"the maximum is not found", 3, 3, -1.0, ERR_NO_CONVERGENCE, "N_KNTMAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        E_clrerr();
        EXPECT_EQ(N_kntmma(&knots.rec, c.i, c.p, c.tol, mins.data(), maxs.data(), &param), 1);
        expectError(c.code, c.name);
        EXPECT_EQ(param, -1.0);
    }
    E_clrerr();
    EXPECT_EQ(N_kntmma(&knots.rec, 3, 3, 1e-5, nullptr, maxs.data(), &param), 1);
    expectError(ERR_INPUT, "N_KNTMMA");
}

}  // namespace
