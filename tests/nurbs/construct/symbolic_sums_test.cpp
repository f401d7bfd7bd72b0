// Exact sums and derivatives: sums and differences evaluate as the sums of their operands, rational
// ones included, and leave the operands as they were; derivative curves and functions evaluate as
// the derivatives of the curve (N_curder) and of the function; the refusals.
#include "nurbs/construct/symbolic_sums.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/symbolic_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::CurveShape;
using vk::test::evalCurve;
using vk::test::sampleAt;
using vk::test::TestCurve;
using vk::test::TestFunction;

constexpr int kSamples = 201;

using SymbolicSums = vk::test::StackTest;

// Compares exactly, weights included, because it is used to prove that operands were not touched.
// A tolerance would hide a conversion to weighted form and back.
bool samePoints(const std::vector<WeightedPointRec>& a, const std::vector<WeightedPointRec>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].w != b[i].w) {
            return false;
        }
    }
    return true;
}

// Compares Euclidean points with an absolute tolerance. The checks do not stop the test, so all
// failing parameters of a curve are reported.
void expectNear(const PointRec& a, const PointRec& b, double tol, double u) {
    EXPECT_NEAR(a.x, b.x, tol) << "u " << u;
    EXPECT_NEAR(a.y, b.y, tol) << "u " << u;
    EXPECT_NEAR(a.z, b.z, tol) << "u " << u;
}

TEST_F(SymbolicSums, SumsAndDifferencesEvaluateAsThoseOfTheirOperands) {
    struct Case {
        CurveShape a;
        CurveShape b;
        int16_t mode;
    };
    // The cases cover equal and different degrees, a planar operand, ranges of different length,
    // and one or both operands rational. The ranges all start at 0, which the parameter mapping
    // further down relies on.
    const Case cases[] = {
        {{3, 7, false}, {3, 7, false}, SYMBOLIC_SUM},
        {{2, 5, false}, {3, 8, false}, SYMBOLIC_DIFFERENCE},
        {{1, 4, false}, {4, 9, false, true}, SYMBOLIC_SUM},
        {{2, 6, false, false, 0, 0.0, 1.0}, {3, 5, false, false, 0, 0.0, 2.0}, SYMBOLIC_SUM},
        {{2, 5, true}, {3, 6, false}, SYMBOLIC_SUM},
        {{3, 6, false}, {2, 7, true}, SYMBOLIC_DIFFERENCE},
        {{2, 4, true}, {2, 6, true}, SYMBOLIC_DIFFERENCE},
        {{3, 5, true, false, 0, 0.0, 1.0}, {2, 5, true, false, 0, 0.0, 3.0}, SYMBOLIC_SUM},
    };
    std::mt19937 rng(31);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "p1 " << c.a.degree << " rational " << c.a.rational << " p2 " << c.b.degree
                     << " rational " << c.b.rational << " mode " << c.mode);
        TestCurve a;
        TestCurve b;
        vk::test::randomCurve(rng, c.a, &a);
        vk::test::randomCurve(rng, c.b, &b);
        // Copies of both operands are kept because the sum has to raise degrees, rescale ranges
        // and add weights without any of it showing in its inputs. This differs from N_sympff,
        // which rescales an operand's knots in place.
        const std::vector<WeightedPointRec> pointsA = a.points;
        const std::vector<WeightedPointRec> pointsB = b.points;
        const std::vector<double> knotsA = a.knots;
        const std::vector<double> knotsB = b.knots;
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(N_symscc(&a.curve, &b.curve, c.mode, &out, &stack), 0) << LastErrorName();
        const bool rational = c.a.rational || c.b.rational;
        EXPECT_EQ(U_iscurr(&out), rational ? 1 : 0);
        // Without weights both operands are raised to the higher degree, so 2 and 3 give 3. With a
        // rational operand the sum needs the common denominator w1 * w2, and the degrees add up: 2
        // and 3 give 5.
        EXPECT_EQ(out.degree,
                  rational ? c.a.degree + c.b.degree : std::max(c.a.degree, c.b.degree));
        EXPECT_TRUE(samePoints(a.points, pointsA));
        EXPECT_TRUE(samePoints(b.points, pointsB));
        EXPECT_EQ(a.knots, knotsA);
        EXPECT_EQ(b.knots, knotsB);
        EXPECT_EQ(a.curve.degree, c.a.degree);
        // The shorter range is stretched onto the longer one.
        const double end = std::max(c.a.end, c.b.end);
        EXPECT_EQ(out.knots->knots[out.knots->last], end);
        const double sign = c.mode == SYMBOLIC_SUM ? 1.0 : -1.0;
        for (int k = 0; k < kSamples; ++k) {
            const double u = sampleAt(0.0, end, k, kSamples);
            // Each operand still has its own range, so u is scaled back to it. With ends 1 and 2,
            // u = 1.5 on the sum is 0.75 on the first curve and 1.5 on the second.
            const PointRec P = evalCurve(a.curve, u * c.a.end / end);
            const PointRec Q = evalCurve(b.curve, u * c.b.end / end);
            expectNear(evalCurve(out, u), {P.x + sign * Q.x, P.y + sign * Q.y, P.z + sign * Q.z},
                       1e-12, u);
        }
    }
}

TEST_F(SymbolicSums, AnotherModeIsRefusedAndTheOperandsStayAsTheyWere) {
    std::mt19937 rng(7);
    // Both kinds of sum are tried, since with a rational first curve the plain second one has to
    // be combined with weights. After the refusal it must still be nonrational with its points
    // unchanged.
    for (const bool rational : {false, true}) {
        TestCurve a;
        TestCurve b;
        vk::test::randomCurve(rng, {2, 5, rational}, &a);
        vk::test::randomCurve(rng, {3, 6, false}, &b);
        const std::vector<WeightedPointRec> pointsB = b.points;
        CurveRec out;
        U_inicur(&out);
        EXPECT_EQ(N_symscc(&a.curve, &b.curve, 3, &out, &stack), 1);
        EXPECT_EQ(LastErrorCode(), ERR_OPTION);
        EXPECT_STREQ(LastErrorName(), "N_SYMSCC");
        EXPECT_EQ(U_iscurr(&b.curve), 0);
        EXPECT_TRUE(samePoints(b.points, pointsB));
    }
}

TEST_F(SymbolicSums, SumRefusalsCarryTheirCodeAndName) {
    std::mt19937 rng(9);
    TestCurve good;
    vk::test::randomCurve(rng, {2, 5, false}, &good);
    TestCurve unsorted;  // the refinement takes sorted knots on trust
    vk::test::randomCurve(rng, {2, 5, false}, &unsorted);
    // Five points of degree 2 need eight knots. The count is right and only the order 0.7, 0.3 is
    // wrong, so the refusal is for the knots and not for the sizes. The record is linked again
    // because the vector was replaced.
    unsorted.knots = {0, 0, 0, 0.7, 0.3, 1, 1, 1};
    unsorted.link(2);
    TestCurve broken;
    vk::test::randomCurve(rng, {2, 5, false}, &broken);
    // The matching last knot index is 4 + 2 + 1 = 7, so 6 contradicts the number of points.
    broken.knotRecord.last = 6;
    TestCurve tiny;  // a range too small to be mapped onto the other's
    // Stretching this range onto the one of 1e300 would take a factor of 1e600, which overflows a
    // double.
    vk::test::randomCurve(rng, {2, 5, false, false, 0, 0.0, 1e-300}, &tiny);
    TestCurve huge;
    vk::test::randomCurve(rng, {2, 5, false, false, 0, 0.0, 1e300}, &huge);
    struct Case {
        const char* what;
        CurveRec* a;
        CurveRec* b;
        int code;
    };
    const Case cases[] = {
        {"unsorted knots", &good.curve, &unsorted.curve, ERR_KNOTS},
        {"sizes disagree", &broken.curve, &good.curve, ERR_INPUT},
        {"ranges that cannot be matched", &tiny.curve, &huge.curve, ERR_INPUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurveRec out;
        U_inicur(&out);
        EXPECT_EQ(N_symscc(c.a, c.b, SYMBOLIC_SUM, &out, &stack), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), "N_SYMSCC");
        // A refused sum must leave the output empty, so that a caller has nothing to release or
        // misread.
        EXPECT_EQ(U_iscurn(&out), 1);
    }
}

TEST_F(SymbolicSums, TheFirstDerivativeOfACubicBezierIsTheQuadraticOfDifferences) {
    TestCurve C;
    C.points = {{0, 0, 0, NONRATIONAL_MARK},
                {1, 2, 0, NONRATIONAL_MARK},
                {3, 2, 1, NONRATIONAL_MARK},
                {4, 0, 2, NONRATIONAL_MARK}};
    C.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    C.link(3);
    CurveRec d;
    U_inicur(&d);
    ASSERT_EQ(N_symcnd(&C.curve, 1, &d, &stack), 0);
    ASSERT_EQ(d.degree, 2);
    ASSERT_EQ(d.polygon->last, 2);
    ASSERT_EQ(d.knots->last, 5);
    for (int i = 0; i < 3; ++i) {
        // Each derivative point is p / (U[i+p+1] - U[i+1]) times the difference of neighbouring
        // points. On this single span of length 1 the factor is 3, so the x values are 3 * 1, 3 *
        // 2 and 3 * 1.
        EXPECT_DOUBLE_EQ(d.polygon->points[i].x, 3.0 * (C.points[i + 1].x - C.points[i].x));
        EXPECT_DOUBLE_EQ(d.polygon->points[i].y, 3.0 * (C.points[i + 1].y - C.points[i].y));
        EXPECT_DOUBLE_EQ(d.polygon->points[i].z, 3.0 * (C.points[i + 1].z - C.points[i].z));
        EXPECT_EQ(d.polygon->points[i].w, NONRATIONAL_MARK);
    }
    // Each differentiation drops the first and the last knot, so four equal end knots become three
    // and the vector stays clamped for degree 2.
    EXPECT_EQ(std::vector<double>(d.knots->knots, d.knots->knots + 6),
              (std::vector<double>{0, 0, 0, 1, 1, 1}));

    CurveRec third;
    U_inicur(&third);
    ASSERT_EQ(N_symcnd(&C.curve, 3, &third, &stack), 0);
    // As many derivatives as the degree are allowed. What remains is a constant: degree 0, one
    // point and the two knots 0 and 1.
    ASSERT_EQ(third.degree, 0);
    ASSERT_EQ(third.polygon->last, 0);
    EXPECT_EQ(std::vector<double>(third.knots->knots, third.knots->knots + 2),
              (std::vector<double>{0, 1}));
    // C''' = 6 (P3 - 3 P2 + 3 P1 - P0).
    EXPECT_DOUBLE_EQ(third.polygon->points[0].x, 6.0 * (4 - 9 + 3 - 0));

    // In place: the curve's record becomes its derivative.
    ASSERT_EQ(N_symcnd(&C.curve, 1, &C.curve, &stack), 0);
    // The last indices in the records shrink, while the vectors keep their four points and eight
    // knots. Only the leading entries are meaningful afterwards.
    EXPECT_EQ(C.curve.degree, 2);
    EXPECT_EQ(C.polygon.last, 2);
    EXPECT_EQ(C.knotRecord.last, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(C.points[i].y, d.polygon->points[i].y);
    }
    // Index 2 is still 0 and index 3, which held 0 before, is now 1: the knots moved down by one
    // place when the first was dropped.
    EXPECT_EQ(C.knots[2], 0.0);
    EXPECT_EQ(C.knots[3], 1.0);
}

TEST_F(SymbolicSums, DerivativeCurvesEvaluateAsTheCurvesDerivatives) {
    std::mt19937 rng(17);
    const CurveShape shapes[] = {
        {2, 6, false, false, 1},
        {3, 9, false, false, 2},
        {4, 8, false, true, 2},
        {5, 12, false, false, 3},
        {3, 4, false, false, 1, -1.0, 2.5},
    };
    for (const CurveShape& shape : shapes) {
        // With the quadratic shape k = 2 reaches degree 0, a piecewise constant curve, so the
        // lowest possible derivative is evaluated as well.
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE(testing::Message() << "p " << shape.degree << " k " << k);
            TestCurve C;
            vk::test::randomCurve(rng, shape, &C);
            CurveRec d;
            U_inicur(&d);
            ASSERT_EQ(N_symcnd(&C.curve, k, &d, &stack), 0) << LastErrorName();
            EXPECT_EQ(d.degree, shape.degree - k);
            for (int s = 0; s < kSamples; ++s) {
                const double u = sampleAt(shape.start, shape.end, s, kSamples);
                // Order 0, the point itself, comes first and order k is at index k, so three
                // entries suffice for k up to 2.
                std::array<PointRec, 3> ders{};
                // A derivative can jump at a break, so the reference has to be told which side to
                // take. SPAN_RIGHT selects the span that begins there.
                ASSERT_EQ(N_curder(&C.curve, u, SPAN_RIGHT, k, ders.data()), 0);
                expectNear(evalCurve(d, u), ders[k], 1e-11, u);
            }
        }
    }
}

TEST_F(SymbolicSums, DerivativeFunctionsEvaluateAsTheFunctionsDerivatives) {
    std::mt19937 rng(19);
    for (const int p : {1, 3, 4}) {
        TestFunction f;
        vk::test::randomFunction(rng, p, p + 6, p - 1 > 0 ? p - 1 : 1, 0.0, 2.0, &f);
        // The same function as the x coordinate of a curve, differentiated by N_curder.
        TestCurve C;
        // N_curder works on curves only, so the values become x coordinates over the same knots,
        // with y and z zero. The derivative of x is then an independent reference for the
        // derivative of the function.
        for (const double v : f.values) {
            C.points.push_back({v, 0.0, 0.0, NONRATIONAL_MARK});
        }
        C.knots = f.knots;
        C.link(p);
        // The order may not exceed the degree, so the linear function is differentiated once and
        // the others up to twice.
        for (int k = 1; k <= std::min(2, p); ++k) {
            SCOPED_TRACE(testing::Message() << "p " << p << " k " << k);
            CurveFuncRec d;
            U_inicfn(&d);
            ASSERT_EQ(N_symfdr(&f.function, k, &d, &stack), 0);
            for (int s = 0; s < kSamples; ++s) {
                const double u = sampleAt(0.0, 2.0, s, kSamples);
                std::array<PointRec, 3> ders{};
                ASSERT_EQ(N_curder(&C.curve, u, SPAN_RIGHT, k, ders.data()), 0);
                EXPECT_NEAR(vk::test::evalFunction(d, u), ders[k].x, 1e-11) << "u " << u;
            }
        }
    }
}

TEST_F(SymbolicSums, RationalDerivativesFollowTheQuotientRule) {
    // A quarter of the unit circle as a rational quadratic; its derivative from the quotient rule
    // on the Bernstein forms of numerator and weight.
    const double h = std::sqrt(0.5);
    TestCurve arc;
    // The points are stored multiplied by their weights: the middle one is the corner (1, 1) with
    // weight h, hence {h, h, 0, h}.
    arc.points = {{1, 0, 0, 1}, {h, h, 0, h}, {0, 1, 0, 1}};
    arc.knots = {0, 0, 0, 1, 1, 1};
    arc.link(2);
    CurveRec d;
    U_inicur(&d);
    ASSERT_EQ(N_symcrd(&arc.curve, &d, &stack), 0);
    // The quotient rule gives (A' w - A w') / (w * w). The denominator has degree 2 + 2 = 4, and
    // the numerator is brought to the same degree.
    EXPECT_EQ(d.degree, 4);
    EXPECT_EQ(U_iscurr(&d), 1);
    for (int s = 0; s < kSamples; ++s) {
        const double u = sampleAt(0.0, 1.0, s, kSamples);
        // Numerators and weight are the quadratic Bernstein sums of the stored coordinates. At u =
        // 0, w = 1, x = 1 and dx = dw = 2h - 2, so the x derivative is 0 and the y derivative is
        // 2h, about 1.414: the arc leaves (1, 0) straight upwards.
        const double w = (1 - u) * (1 - u) + 2 * h * u * (1 - u) + u * u;
        const double x = (1 - u) * (1 - u) + 2 * h * u * (1 - u);
        const double y = 2 * h * u * (1 - u) + u * u;
        const double dw = -2 * (1 - u) + 2 * h * (1 - 2 * u) + 2 * u;
        const double dx = -2 * (1 - u) + 2 * h * (1 - 2 * u);
        const double dy = 2 * h * (1 - 2 * u) + 2 * u;
        const PointRec expected{(dx * w - x * dw) / (w * w), (dy * w - y * dw) / (w * w), 0.0};
        expectNear(evalCurve(d, u), expected, 1e-12, u);
    }

    std::mt19937 rng(41);
    // The last shape is not rational. N_symcrd accepts it too, and the result then has degree p -
    // 1 = 2 instead of twice the degree.
    const CurveShape shapes[] = {{2, 6, true, false, 1},
                                 {3, 8, true, false, 2},
                                 {4, 7, true, true, 3},
                                 {3, 6, false, false, 2}};
    for (const CurveShape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << "p " << shape.degree << " rational " << shape.rational);
        TestCurve C;
        vk::test::randomCurve(rng, shape, &C);
        CurveRec r;
        U_inicur(&r);
        ASSERT_EQ(N_symcrd(&C.curve, &r, &stack), 0) << LastErrorName() << LastErrorCode();
        EXPECT_EQ(r.degree, shape.rational ? 2 * shape.degree : shape.degree - 1);
        for (int s = 0; s < kSamples; ++s) {
            const double u = sampleAt(0.0, 1.0, s, kSamples);
            std::array<PointRec, 2> ders{};
            ASSERT_EQ(N_curder(&C.curve, u, SPAN_RIGHT, 1, ders.data()), 0);
            // The tolerance grows with the length of the derivative once that exceeds 1: a
            // derivative of length 50 may be off by 5e-10. Below 1 the bound stays absolute, so
            // short vectors do not demand impossible accuracy.
            const double scale = std::max(
                1.0,
                std::sqrt(ders[1].x * ders[1].x + ders[1].y * ders[1].y + ders[1].z * ders[1].z));
            expectNear(evalCurve(r, u), ders[1], 1e-11 * scale, u);
        }
    }
}

TEST_F(SymbolicSums, DerivativeRefusalsCarryTheirCodeAndName) {
    std::mt19937 rng(3);
    TestCurve cubic;
    vk::test::randomCurve(rng, {3, 6, false, false, 1}, &cubic);
    TestCurve rational;
    vk::test::randomCurve(rng, {3, 6, true}, &rational);
    TestCurve creased;  // a knot of multiplicity 3: C0, so its second derivative has no curve
    // All seven points coincide, so every difference is zero and only the knots can cause the
    // failure. The first step still divides by nonzero knot differences. The second works on 0 0 0
    // 0.5 0.5 0.5 1 1 1 with degree 2 and meets 0.5 - 0.5 = 0.
    creased.points.assign(7, {1, 2, 3, NONRATIONAL_MARK});
    creased.knots = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    creased.link(3);
    TestCurve high;
    vk::test::randomCurve(rng, {15, 16, true}, &high);

    struct Case {
        const char* what;
        CurveRec* curve;
        int32_t k;
        int code;
        const char* name;
        bool untouched;
    };
    // The first three cases are rejected before the output is set up. The equal knots are only met
    // during the second step, when the output already holds something, hence the false in the last
    // column.
    const Case cases[] = {
        {"k below 0", &cubic.curve, -1, ERR_INPUT, "N_SYMCND", true},
        {"k above the degree", &cubic.curve, 4, ERR_INPUT, "N_SYMCND", true},
        {"rational curve", &rational.curve, 1, ERR_INPUT, "N_SYMCND", true},
        {"equal knots in a step", &creased.curve, 2, ERR_ZERO_SPAN, "N_SYMCND", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurveRec out;
        U_inicur(&out);
        EXPECT_EQ(N_symcnd(c.curve, c.k, &out, &stack), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), c.name);
        EXPECT_EQ(U_iscurn(&out), c.untouched ? 1 : 0);
    }
    TestFunction f({1.0, 2.0}, {0, 0, 1, 1}, 1);
    CurveFuncRec fout;
    U_inicfn(&fout);
    // A linear function has one derivative at most, so order 2 is refused before the output is
    // touched.
    EXPECT_EQ(N_symfdr(&f.function, 2, &fout, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(LastErrorName(), "N_SYMFDR");
    EXPECT_EQ(U_iscfnn(&fout), 1);

    // Rational curves whose derivative would jump: at a knot of multiplicity p, as every knot of a
    // polyline has.
    TestCurve crease;
    crease.points = {{0, 0, 0, 1}, {2, 2, 0, 2}, {2, 0, 0, 1}, {1, 1, 1, 1}, {0, 1, 0, 1}};
    // Five points of degree 2 with 0.5 twice: multiplicity 2 equals the degree, so the curve is
    // only continuous there and its direction may jump.
    crease.knots = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    crease.link(2);
    TestCurve polyline;
    polyline.points = {{0, 0, 0, 1}, {2, 2, 0, 2}, {2, 0, 0, 1}};
    // With degree 1 a single interior knot already has multiplicity p, so any polyline of more
    // than one span falls under the same refusal.
    polyline.knots = {0, 0, 0.5, 1, 1};
    polyline.link(1);
    struct RationalCase {
        const char* what;
        CurveRec* curve;
        int code;
        const char* name;
    };
    // The expected names are those of the routines that detect the problem, not of N_symcrd, so
    // the error must come through unchanged. For degree 15 it is the product of two degree 15
    // factors, with total degree 30, that is refused.
    const RationalCase rationalCases[] = {
        {"degree 15", &high.curve, ERR_DEGREE, "N_SYMPFF"},
        {"knot of multiplicity p", &crease.curve, ERR_KNOTS, "N_KNTIML"},
        {"polyline of two spans", &polyline.curve, ERR_KNOTS, "N_KNTIML"},
    };
    for (const RationalCase& c : rationalCases) {
        SCOPED_TRACE(c.what);
        CurveRec out;
        U_inicur(&out);
        EXPECT_EQ(N_symcrd(c.curve, &out, &stack), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), c.name);
    }
}

TEST_F(SymbolicSums, EveryRefusedHeapRequestFailsCleanly) {
    std::mt19937 rng(53);
    TestCurve a;
    TestCurve b;
    // One rational and one plain operand make the difference go through the common denominator.
    // The same first curve then serves for the derivative, which is possible because the sum
    // leaves its operands as they were.
    vk::test::randomCurve(rng, {2, 5, true, false, 1}, &a);
    vk::test::randomCurve(rng, {3, 6, false}, &b);
    vk::test::expectCleanHeapFailures([&](MemStackRec* local) {
        // As in the derivative run below, the output is local to the lambda, so nothing from a
        // failed run is carried into the next.
        CurveRec out;
        U_inicur(&out);
        return N_symscc(&a.curve, &b.curve, SYMBOLIC_DIFFERENCE, &out, local);
    });
    vk::test::expectCleanHeapFailures([&](MemStackRec* local) {
        CurveRec out;
        U_inicur(&out);
        return N_symcrd(&a.curve, &out, local);
    });
}

}  // namespace
