// Exact products of functions and curves: the product evaluates as the product of its factors
// and has the break multiplicities its smoothness allows, for shared and unshared breaks, ranges
// that need rescaling, rational and planar curves; the constant cases, the listing of missing
// breaks, and the refusals.
#include "nurbs/construct/symbolic_products.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/symbolic_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::evalCurve;
using vk::test::evalFunction;
using vk::test::multiplicityOf;
using vk::test::sampleAt;
using vk::test::TestCurve;
using vk::test::TestFunction;

constexpr int kSamples = 201;
// An absolute bound, compared directly with differences of function values and coordinates. The
// table of product cases replaces it by a looser one where the total degree exceeds 10.
constexpr double kTolerance = 1e-12;

using SymbolicProducts = vk::test::StackTest;

// Distinct interior knot values and their multiplicities.
std::map<double, int> interiorRuns(const KnotVectorRec& knots, int p) {
    std::map<double, int> runs;
    // A clamped vector has p + 1 equal knots at each end, at indices 0..p and last - p..last, so
    // only the indices between them are counted. With p = 3 and last = 8 that is index 4 alone.
    // Keys are compared as exact doubles: knots that differ by 1e-13 count as two runs.
    for (int32_t i = p + 1; i < knots.last - p; ++i) {
        ++runs[knots.knots[i]];
    }
    return runs;
}

// The multiplicity each break of f * g must have: max(p + mg, q + mf) where both break, p + mg
// or q + mf where only one does.
std::map<double, int> expectedRuns(const KnotVectorRec& Uf, int p, const KnotVectorRec& Ug, int q) {
    const std::map<double, int> inF = interiorRuns(Uf, p);
    const std::map<double, int> inG = interiorRuns(Ug, q);
    std::map<double, int> expected;
    // At a break f has p - mf continuous derivatives and g has q - mg, and the product keeps the
    // smaller number. Multiplicity is degree minus continuity, so p + q - min(p - mf, q - mg) =
    // max(q + mf, p + mg). For p = 3, mf = 2, q = 2, mg = 1 both terms are 4.
    for (const auto& [x, mf] : inF) {
        const auto it = inG.find(x);
        expected[x] = it == inG.end() ? q + mf : std::max(p + it->second, q + mf);
    }
    // Shared breaks were settled by the first loop, so only breaks that g has alone are added. A
    // double break of a quadratic g inside a span of a cubic f gives 3 + 2 = 5.
    for (const auto& [x, mg] : inG) {
        if (inF.count(x) == 0) {
            expected[x] = p + mg;
        }
    }
    return expected;
}

// Clamped knots on [a, b] of degree p with the given interior (value, multiplicity) runs.
std::vector<double> knotsWith(int p, double a, double b,
                              const std::vector<std::pair<double, int>>& runs) {
    // The runs are appended in the order given, so callers list them ascending to get sorted
    // knots. knotsWith(2, 0, 1, {{0.5, 1}}) gives 0 0 0 0.5 1 1 1. Multiplicities are not checked,
    // which lets the refusal test build a run that is too long.
    std::vector<double> U(p + 1, a);
    for (const auto& [x, k] : runs) {
        U.insert(U.end(), k, x);
    }
    U.insert(U.end(), p + 1, b);
    return U;
}

void fillRandom(std::mt19937& rng, int p, const std::vector<double>& knots, TestFunction* f) {
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    f->knots = knots;
    // A function of degree p has as many values as knots less p + 1: seven knots of degree 2 carry
    // four values.
    f->values.resize(knots.size() - p - 1);
    for (double& v : f->values) {
        v = value(rng);
    }
    // Linking comes last, once both vectors have their final size: the records share the vectors'
    // storage, as the rescaling test shows when it reads changed knots through f.knots, and a
    // later resize could move that storage.
    f->link(p);
}

// Operands of one product. Each break list holds ascending (value, multiplicity) pairs inside the
// range (-1, 2) that the test uses, with multiplicities no higher than the degree.
struct ProductCase {
    int p;
    std::vector<std::pair<double, int>> breaksF;
    int q;
    std::vector<std::pair<double, int>> breaksG;
};

// Shared and unshared breaks of every multiplicity up to the degree, degree 1 against high
// degrees, and breaks that differ by less than the knot tolerance.
const std::vector<ProductCase> kProductCases = {
    {1, {}, 1, {}},
    {3, {{0.5, 1}}, 3, {{0.5, 1}}},
    {3, {{0.3, 1}}, 2, {{0.6, 1}}},
    {3, {{0.25, 2}, {0.5, 3}, {0.75, 1}}, 2, {{0.25, 1}, {0.6, 2}, {0.75, 2}}},
    {1, {{0.2, 1}, {0.4, 1}, {0.6, 1}}, 4, {{0.5, 1}, {0.6, 3}}},
    {5, {{0.1, 5}, {0.5, 2}}, 1, {{0.1, 1}, {0.9, 1}}},
    {2, {{0.2, 2}, {0.4, 1}, {0.6, 2}, {0.8, 1}}, 2, {{0.4, 2}, {0.8, 1}}},
    {4, {{0.3, 4}, {0.7, 2}}, 3, {{0.3, 3}, {0.7, 3}}},
    // Degree 28: thirteen removals of one break cost a few units of 1e-12 (below).
    {14, {{0.5, 1}}, 14, {{0.25, 2}}},
    {3, {{0.5, 1}}, 3, {{0.5 + 1e-13, 1}}},
    // Long removals right after long removals: they reach back past the previous break. Each
    // removal extrapolates from both sides, so rounding grows with the degree and the number of
    // long removals in a row: degree 13 with four such breaks keeps 1e-11 (below).
    {1, {}, 9, {{0.2, 1}, {0.4, 1}, {0.6, 1}, {0.8, 1}}},
    {2, {{0.5, 1}}, 9, {{0.3, 1}, {0.6, 1}, {0.7, 2}}},
    {1, {{0.25, 1}}, 12, {{0.4, 1}, {0.6, 1}, {0.8, 1}}},
};

TEST_F(SymbolicProducts, FunctionProductsEvaluateAsProductsWithTheirBreakMultiplicities) {
    // The fixed seed makes the data repeatable, but the cases draw from one generator in turn, so
    // inserting a case changes the values of every later one.
    std::mt19937 rng(11);
    for (const ProductCase& c : kProductCases) {
        SCOPED_TRACE(testing::Message() << "p " << c.p << " q " << c.q);
        // Total degrees 11, 13 and 28 of the table get the loose bound. The case 1 times 9 has
        // total degree 10 and must still meet 1e-12.
        const double tolerance = c.p + c.q > 10 ? 1e-10 : kTolerance;
        TestFunction f;
        TestFunction g;
        fillRandom(rng, c.p, knotsWith(c.p, -1.0, 2.0, c.breaksF), &f);
        fillRandom(rng, c.q, knotsWith(c.q, -1.0, 2.0, c.breaksG), &g);
        CurveFuncRec h;
        U_inicfn(&h);
        ASSERT_EQ(N_sympff(&f.function, &g.function, &h, &stack), 0);
        EXPECT_EQ(h.degree, c.p + c.q);
        // The last knot index must equal last value index + degree + 1, the size relation a
        // function record has to satisfy.
        EXPECT_EQ(h.knots->last, h.values->last + h.degree + 1);
        for (int k = 0; k < kSamples; ++k) {
            const double u = sampleAt(-1.0, 2.0, k, kSamples);
            const double expected = evalFunction(f.function, u) * evalFunction(g.function, u);
            EXPECT_NEAR(evalFunction(h, u), expected, tolerance) << "u " << u;
        }
        // Breaks within the knot tolerance are one break; compare them by position.
        std::map<double, int> expected = expectedRuns(f.knotRecord, c.p, g.knotRecord, c.q);
        const std::map<double, int> got = interiorRuns(*h.knots, h.degree);
        // expectedRuns compares exactly and would predict two breaks, 0.5 and 0.5 + 1e-13. The
        // product must hold one, at g's position, with multiplicity max(3 + 1, 3 + 1) = 4. The
        // equality picks out this case because the table is written with the same constant
        // expression.
        if (c.breaksG.size() == 1 && c.breaksG[0].first == 0.5 + 1e-13) {
            expected = {{0.5 + 1e-13, std::max(c.p + 1, c.q + 1)}};
        }
        // The maps compare with exact doubles, so breaks must be carried into the product bit for
        // bit, with no merged, extra or missing multiplicity.
        EXPECT_EQ(got, expected);
        EXPECT_EQ(multiplicityOf(*h.knots, -1.0), h.degree + 1);
        EXPECT_EQ(multiplicityOf(*h.knots, 2.0), h.degree + 1);
    }
}

TEST_F(SymbolicProducts, RandomFunctionProductsEvaluateAsProducts) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 40; ++trial) {
        std::uniform_int_distribution<int> degree(1, 6);
        std::uniform_int_distribution<int> extra(0, 8);
        const int p = degree(rng);
        const int q = degree(rng);
        TestFunction f;
        TestFunction g;
        // When extra draws 0 the function has p + 1 values, a single Bezier piece without interior
        // breaks, so products of one or two such pieces can occur among the trials.
        vk::test::randomFunction(rng, p, p + 1 + extra(rng), 0, 0.0, 1.0, &f);
        vk::test::randomFunction(rng, q, q + 1 + extra(rng), 0, 0.0, 1.0, &g);
        CurveFuncRec h;
        U_inicfn(&h);
        ASSERT_EQ(N_sympff(&f.function, &g.function, &h, &stack), 0) << LastErrorName();
        EXPECT_EQ(interiorRuns(*h.knots, h.degree), expectedRuns(f.knotRecord, p, g.knotRecord, q));
        for (int k = 0; k < kSamples; ++k) {
            const double u = sampleAt(0.0, 1.0, k, kSamples);
            EXPECT_NEAR(evalFunction(h, u),
                        evalFunction(f.function, u) * evalFunction(g.function, u), kTolerance);
        }
    }
}

TEST_F(SymbolicProducts, CurveProductsEvaluateAsTheFunctionTimesTheCurve) {
    struct Case {
        int p;
        int fCount;
        int q;
        int cCount;
        bool rational;
        bool planar;
    };
    // The last curve has q + 1 = 3 points and therefore no interior break, so every break of that
    // product comes from f.
    const Case cases[] = {
        {1, 4, 3, 7, false, false}, {3, 6, 2, 5, false, false}, {2, 5, 2, 8, true, false},
        {4, 9, 3, 6, true, false},  {2, 3, 3, 9, false, true},  {3, 7, 2, 2 + 1, true, true},
    };
    std::mt19937 rng(23);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p " << c.p << " q " << c.q << " rational " << c.rational
                                        << " planar " << c.planar);
        TestFunction f;
        vk::test::randomFunction(rng, c.p, c.fCount, 0, 0.0, 1.0, &f);
        TestCurve C;
        vk::test::randomCurve(rng, {c.q, c.cCount, c.rational, c.planar, 0, 0.0, 1.0}, &C);
        CurveRec h;
        U_inicur(&h);
        ASSERT_EQ(N_sympfc(&f.function, &C.curve, &h, &stack), 0) << LastErrorName();
        EXPECT_EQ(h.degree, c.p + c.q);
        // The function has no weights of its own, so whether the product is rational, and whether
        // it is planar, follows from the curve alone.
        EXPECT_EQ(U_iscurr(&h), c.rational ? 1 : 0);
        EXPECT_EQ(U_iscur3(&h), c.planar ? 0 : 1);
        EXPECT_EQ(interiorRuns(*h.knots, h.degree),
                  expectedRuns(f.knotRecord, c.p, C.knotRecord, c.q));
        for (int k = 0; k < kSamples; ++k) {
            const double u = sampleAt(0.0, 1.0, k, kSamples);
            const double s = evalFunction(f.function, u);
            const PointRec P = evalCurve(C.curve, u);
            const PointRec H = evalCurve(h, u);
            // Both curves are compared after projection, so the factor has to appear in the
            // Euclidean point and not merely in the weighted coordinates.
            EXPECT_NEAR(H.x, s * P.x, kTolerance) << "u " << u;
            EXPECT_NEAR(H.y, s * P.y, kTolerance) << "u " << u;
            EXPECT_NEAR(H.z, s * P.z, kTolerance) << "u " << u;
        }
    }
}

TEST_F(SymbolicProducts, LinearTimesLinearIsTheQuadraticOfTheProducts) {
    // f is 1 + u on [0, 1] and is passed as both operands, so one record may serve twice. The
    // Bezier values of its square are 1 * 1 = 1, (1 * 2 + 2 * 1) / 2 = 2 and 2 * 2 = 4.
    TestFunction f({1.0, 2.0}, {0.0, 0.0, 1.0, 1.0}, 1);
    CurveFuncRec h;
    U_inicfn(&h);
    ASSERT_EQ(N_sympff(&f.function, &f.function, &h, &stack), 0);
    ASSERT_EQ(h.degree, 2);
    ASSERT_EQ(h.values->last, 2);
    ASSERT_EQ(h.knots->last, 5);
    const double values[] = {1.0, 2.0, 4.0};
    for (int i = 0; i <= 2; ++i) {
        EXPECT_DOUBLE_EQ(h.values->values[i], values[i]);
    }
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(h.knots->knots[i], i < 3 ? 0.0 : 1.0);
    }
}

TEST_F(SymbolicProducts, TheSmallerRangeIsRescaledOntoTheOtherInPlace) {
    std::mt19937 rng(3);
    TestFunction f;
    TestFunction g;
    // Both functions have a break stored as 0.5, but it is not shared: once f is stretched from
    // [0, 1] to [0, 2] its break lies at 1.0 while g's stays at 0.5.
    fillRandom(rng, 2, knotsWith(2, 0.0, 1.0, {{0.5, 1}}), &f);
    fillRandom(rng, 3, knotsWith(3, 0.0, 2.0, {{0.5, 1}}), &g);
    // The copy must be made before the call, which overwrites f's knots. It is the only record of
    // f on its first range.
    TestFunction fOriginal(f.values, f.knots, 2);
    CurveFuncRec h;
    U_inicfn(&h);
    ASSERT_EQ(N_sympff(&f.function, &g.function, &h, &stack), 0);
    EXPECT_EQ(f.knots.front(), 0.0);
    EXPECT_EQ(f.knots.back(), 2.0);
    EXPECT_EQ(f.knots[3], 1.0);
    EXPECT_EQ(h.knots->knots[0], 0.0);
    EXPECT_EQ(h.knots->knots[h.knots->last], 2.0);
    for (int k = 0; k < kSamples; ++k) {
        const double u = sampleAt(0.0, 2.0, k, kSamples);
        // A point u of [0, 2] corresponds to u / 2 on f's first range, so the product at 1.5 is f
        // at 0.75 times g at 1.5.
        EXPECT_NEAR(evalFunction(h, u),
                    evalFunction(fOriginal.function, u / 2.0) * evalFunction(g.function, u),
                    kTolerance);
    }
}

TEST_F(SymbolicProducts, ConstantOperandsScaleASingleBezierPiece) {
    // A constant is a degree 0 function: one value and two knots. Its range [0, 1] differs from
    // the cubic's [0, 4], and the result must still take the cubic's knots unchanged.
    TestFunction constant({2.5}, {0.0, 1.0}, 0);
    TestFunction cubic({1.0, -1.0, 3.0, 0.5}, {0, 0, 0, 0, 4, 4, 4, 4}, 3);
    for (const bool constantFirst : {true, false}) {
        CurveFuncRec h;
        U_inicfn(&h);
        ASSERT_EQ(constantFirst ? N_sympff(&constant.function, &cubic.function, &h, &stack)
                                : N_sympff(&cubic.function, &constant.function, &h, &stack),
                  0);
        ASSERT_EQ(h.degree, 3);
        ASSERT_EQ(h.values->last, 3);
        for (int i = 0; i <= 3; ++i) {
            // Exact equality is fair here: 2.5 times each of these values is representable, and
            // the constant case only scales the values.
            EXPECT_EQ(h.values->values[i], 2.5 * cubic.values[i]);
        }
        for (int i = 0; i <= 7; ++i) {
            EXPECT_EQ(h.knots->knots[i], cubic.knots[i]);
        }
    }
    TestCurve C;
    C.points = {{1, 2, 3, 2}, {0, 1, 0, 1}, {4, 0, 2, 2}};
    C.knots = {0, 0, 0, 1, 1, 1};
    C.link(2);
    CurveRec h;
    U_inicur(&h);
    ASSERT_EQ(N_sympfc(&constant.function, &C.curve, &h, &stack), 0);
    ASSERT_EQ(h.polygon->last, 2);
    // Scaling multiplies the weighted coordinates and leaves the weight: 2.5 * 4 = 10 with w still
    // 2, so the Euclidean x goes from 2 to 5. Scaling w as well would leave the curve where it
    // was.
    EXPECT_EQ(h.polygon->points[2].x, 10.0);
    EXPECT_EQ(h.polygon->points[2].w, 2.0);

    // Five values of degree 3 with a break at 0.5 make two spans. A constant operand is accepted
    // only with a single Bezier piece, so this is refused and the output stays empty.
    TestFunction twoSpans({1, 2, 3, 4, 5}, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3);
    CurveFuncRec refused;
    U_inicfn(&refused);
    EXPECT_EQ(N_sympff(&constant.function, &twoSpans.function, &refused, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(LastErrorName(), "N_SYMPFF");
    EXPECT_EQ(U_iscfnn(&refused), 1);
}

TEST_F(SymbolicProducts, AnOutputThatIsAnOperandIsScaledOrRefusedUntouched) {
    TestFunction constant({-2.0}, {0.0, 1.0}, 0);
    TestFunction cubic({1.0, -1.0, 3.0, 0.5}, {0, 0, 0, 0, 4, 4, 4, 4}, 3);
    // With a constant factor the product has the same degree and size as the other operand, so it
    // may be written over it.
    ASSERT_EQ(N_sympff(&constant.function, &cubic.function, &cubic.function, &stack), 0);
    EXPECT_EQ(cubic.values, (std::vector<double>{-2.0, 2.0, -6.0, -1.0}));

    std::mt19937 rng(8);
    TestFunction f;
    TestFunction g;
    vk::test::randomFunction(rng, 2, 6, 0, 0.0, 1.0, &f);
    vk::test::randomFunction(rng, 3, 5, 0, 0.0, 1.0, &g);
    const std::vector<double> values = f.values;
    const std::vector<double> knots = f.knots;
    // A general product has degree 2 + 3 = 5 and cannot overwrite an operand. The copies taken
    // just before show that the refusal comes before anything is written to f.
    EXPECT_EQ(N_sympff(&f.function, &g.function, &f.function, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_STORAGE);
    EXPECT_EQ(f.values, values);
    EXPECT_EQ(f.knots, knots);
}

TEST_F(SymbolicProducts, RefusalsCarryTheirCodeAndName) {
    std::mt19937 rng(2);
    TestFunction f;
    TestFunction g;
    fillRandom(rng, 3, knotsWith(3, 0.0, 1.0, {{0.5, 1}}), &f);
    fillRandom(rng, 2, knotsWith(2, 0.0, 1.0, {{0.3, 1}}), &g);
    // Degrees 14 and 15 add up to 29, one above the total of 28 that the product cases accept.
    TestFunction high14;
    TestFunction high15;
    fillRandom(rng, 14, knotsWith(14, 0.0, 1.0, {}), &high14);
    fillRandom(rng, 15, knotsWith(15, 0.0, 1.0, {}), &high15);
    TestFunction tooLong;  // an interior run of degree + 1 knots
    fillRandom(rng, 2, knotsWith(2, 0.0, 1.0, {{0.5, 3}}), &tooLong);
    TestFunction decreasing;
    fillRandom(rng, 2, {0, 0, 0, 0.7, 0.4, 1, 1, 1}, &decreasing);
    TestFunction tiny;  // a range too small to map onto the other's
    // Mapping 1e-300 onto the 1e300 range below needs a factor of 1e600, far beyond the largest
    // double, about 1.8e308.
    fillRandom(rng, 2, knotsWith(2, 0.0, 1e-300, {}), &tiny);
    TestFunction huge;
    fillRandom(rng, 2, knotsWith(2, 0.0, 1e300, {}), &huge);
    TestFunction broken;
    fillRandom(rng, 2, knotsWith(2, 0.0, 1.0, {}), &broken);
    // Three values of degree 2 need a last knot index of 2 + 2 + 1 = 5. Only the record is
    // altered, after linking, so the vectors themselves still agree.
    broken.knotRecord.last = 4;  // fewer knots than n + p + 2

    struct Case {
        const char* what;
        CurveFuncRec* a;
        CurveFuncRec* b;
        int code;
    };
    const Case cases[] = {
        {"degree 29", &high14.function, &high15.function, ERR_DEGREE},
        {"sizes disagree", &broken.function, &g.function, ERR_INPUT},
        {"missing operand", nullptr, &g.function, ERR_INPUT},
        {"interior run too long", &tooLong.function, &g.function, ERR_KNOTS},
        {"decreasing knots", &f.function, &decreasing.function, ERR_KNOTS},
        {"ranges that cannot be matched", &tiny.function, &huge.function, ERR_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases expect the same code, so the previous error is cleared to make sure that
        // the code and name read below come from this call.
        E_clrerr();
        CurveFuncRec h;
        U_inicfn(&h);
        EXPECT_EQ(N_sympff(c.a, c.b, &h, &stack), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), "N_SYMPFF");
    }

    // A set-up output without room for the product in Bezier form.
    CurveFuncRec small;
    U_inicfn(&small);
    // This gives a last value index of 3, degree 1 and last knot index 3 + 1 + 1 = 5. The product
    // has degree 5 and three Bezier spans, split at 0.3 and 0.5, which take 3 * 5 + 1 = 16 values
    // before any knot is removed.
    ASSERT_EQ(U_getcfn(&small, 3, 1, 5, &stack), 0);
    EXPECT_EQ(N_sympff(&f.function, &g.function, &small, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_STORAGE);
    EXPECT_STREQ(LastErrorName(), "N_SYMPFF");

    TestCurve C;
    vk::test::randomCurve(rng, {15, 16, false, false, 0, 0.0, 1.0}, &C);
    CurveRec h;
    U_inicur(&h);
    EXPECT_EQ(N_sympfc(&high14.function, &C.curve, &h, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_DEGREE);
    EXPECT_STREQ(LastErrorName(), "N_SYMPFC");
}

TEST_F(SymbolicProducts, EveryRefusedHeapRequestFailsCleanly) {
    std::mt19937 rng(4);
    TestFunction f;
    TestCurve C;
    vk::test::randomFunction(rng, 2, 7, 0, 0.0, 1.0, &f);
    vk::test::randomCurve(rng, {3, 6, true, false, 0, 0.0, 1.0}, &C);
    vk::test::expectCleanHeapFailures([&](MemStackRec* local) {
        // The output is created inside the lambda so that every run starts from an empty record,
        // and the product draws on the stack it is handed instead of the fixture's.
        CurveRec h;
        U_inicur(&h);
        return N_sympfc(&f.function, &C.curve, &h, local);
    });
}

TEST_F(SymbolicProducts, MissingBreaksAreListedOnce) {
    // The breaks 0.5 and 0.5 + 1e-13 count as one, so f lacks only 0.75 and g lacks only 0.25. A
    // missing break is listed once whatever its multiplicity, here 2 for both 0.75 in g and 0.5 in
    // f.
    std::vector<double> Uf = knotsWith(3, 0.0, 1.0, {{0.25, 1}, {0.5, 2}});
    std::vector<double> Ug = knotsWith(2, 0.0, 1.0, {{0.5 + 1e-13, 1}, {0.75, 2}});
    KnotVectorRec A{static_cast<int32_t>(Uf.size()) - 1, Uf.data()};
    KnotVectorRec B{static_cast<int32_t>(Ug.size()) - 1, Ug.data()};
    double roomF[4] = {};
    double roomG[4] = {};
    // On entry last states the room, here four entries at indices 0..3. On return it is the index
    // of the last entry written, so 0 means one break and -1 none.
    KnotVectorRec Lf{3, roomF};
    KnotVectorRec Lg{3, roomG};
    N_symkvm(&A, &B, 3, 2, &Lf, &Lg);
    ASSERT_EQ(Lf.last, 0);
    EXPECT_EQ(roomF[0], 0.75);
    ASSERT_EQ(Lg.last, 0);
    EXPECT_EQ(roomG[0], 0.25);

    // The smaller range is mapped onto the larger one first.
    std::vector<double> Vg = knotsWith(2, 0.0, 2.0, {{1.0, 1}});
    KnotVectorRec C{static_cast<int32_t>(Vg.size()) - 1, Vg.data()};
    // The previous call replaced both room sizes by result lengths, so they have to be set again
    // before the lists are reused.
    Lf.last = 3;
    Lg.last = 3;
    N_symkvm(&A, &C, 3, 2, &Lf, &Lg);
    // f's knots are doubled in place from [0, 1] to [0, 2], so 0.25 becomes 0.5, its first
    // interior knot at index 4, and 0.5 becomes 1.0.
    EXPECT_EQ(Uf.back(), 2.0);
    EXPECT_EQ(Uf[4], 0.5);
    ASSERT_EQ(Lf.last, -1);  // 1.0 is f's rescaled 0.5
    ASSERT_EQ(Lg.last, 0);
    EXPECT_EQ(roomG[0], 0.5);

    // A list without room is refused and left as it was.
    Lf.last = 3;
    // A last index of -1 leaves no room for the one break, 0.5, that has to go into this list. The
    // value 9.0 is a marker that would reveal a write, and the other list must keep its entry size
    // too, although it had room.
    Lg.last = -1;
    roomG[0] = 9.0;
    N_symkvm(&A, &C, 3, 2, &Lf, &Lg);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(LastErrorName(), "N_SYMKVM");
    EXPECT_EQ(Lg.last, -1);
    EXPECT_EQ(roomG[0], 9.0);
    EXPECT_EQ(Lf.last, 3);
}

}  // namespace
