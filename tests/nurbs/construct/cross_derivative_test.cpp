// Cross-derivative curves along a curve trace a(t) C'(t) + b(t) N(t) with the end data's split, and
// curves given end derivatives take them (N_curder) with their ends and shape elsewhere kept,
// knots inserted where the move would turn too far; the refusals.
#include "nurbs/construct/cross_derivative.h"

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

using CrossDerivative = vk::test::StackTest;

// Shared by the two tests that walk a whole curve. The index k runs from 0 to kSamples - 1.
constexpr int kSamples = 201;

PointRec add(const PointRec& a, const PointRec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
PointRec scale(double s, const PointRec& a) {
    return {s * a.x, s * a.y, s * a.z};
}
// Operand order fixes the sign of the result. Both end normals must be built as A x T: swapping
// the operands at one end only would make the blended normal run between opposite sides.
PointRec cross(const PointRec& a, const PointRec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The argument must have length, since a zero vector would give NaN components. The callers pass
// cross products of directions that are not parallel.
PointRec unit(const PointRec& a) {
    return scale(1.0 / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), a);
}

// Entry 0 is the point and entry 1 the first derivative, which is why callers index with [1].
// EXPECT is used because ASSERT cannot return from a function with a result; after a failed call
// the array, zeroed beforehand, still holds defined values.
std::array<PointRec, 2> derivatives(const CurveRec& c, double u) {
    std::array<PointRec, 2> d{};
    EXPECT_EQ(N_curder(&c, u, SPAN_RIGHT, 1, d.data()), 0);
    return d;
}

// The tolerance applies to each coordinate separately, so the distance between the points may
// reach tol times the square root of 3.
void expectNear(const PointRec& a, const PointRec& b, double tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Works backwards from a known answer: components a and b are picked at both ends, the end vectors
// are composed from them, and the routine has to recover the split and blend it along the curve.
// The shapes include parameter ranges other than [0, 1] and one rational curve.
TEST_F(CrossDerivative, TheCurveIsTheLinearBlendOfTangentAndTurningNormal) {
    std::mt19937 rng(43);
    const CurveShape shapes[] = {{3, 6, false, false, 1, 0.0, 1.0},
                                 {2, 5, false, false, 1, 0.0, 2.0},
                                 {4, 7, false, false, 2, -1.0, 0.5},
                                 {2, 4, true, false, 1, 0.0, 1.0}};
    const PointRec A0{0.2, -0.3, 1.0};
    const PointRec A1{-0.1, 0.4, 0.9};
    for (const CurveShape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << "p " << shape.degree << " rational " << shape.rational);
        TestCurve C;
        vk::test::randomCurve(rng, shape, &C);
        const double U0 = shape.start;
        const double Um = shape.end;
        const PointRec T0 = derivatives(C.curve, U0)[1];
        const PointRec T1 = derivatives(C.curve, Um)[1];
        // The normal is the unit vector perpendicular to both the given direction and the tangent.
        // The tangent itself is not normalized, so a0 and a1 are multiples of the real derivative,
        // while b0 and b1 are lengths.
        const PointRec N0 = unit(cross(A0, T0));
        const PointRec N1 = unit(cross(A1, T1));
        // Cross derivatives in the tangent planes, with known components.
        const double a0 = 0.7;
        const double b0 = -1.3;
        const double a1 = -0.4;
        const double b1 = 2.1;
        const PointRec D0 = add(scale(a0, T0), scale(b0, N0));
        const PointRec D1 = add(scale(a1, T1), scale(b1, N1));
        CurveRec out;
        U_inicur(&out);
        // This has to be an ASSERT, because the lines below follow pointers in out that a failed
        // call need not have set.
        ASSERT_EQ(N_asccbd(&C.curve, A0, A1, D0, D1, &out, &stack), 0) << LastErrorName();
        // Compared exactly: the result has to span the same parameter range as the curve, without
        // rounding. The field last is an index, not a count.
        EXPECT_EQ(out.knots->knots[0], U0);
        EXPECT_EQ(out.knots->knots[out.knots->last], Um);
        for (int k = 0; k < kSamples; ++k) {
            const double u = sampleAt(U0, Um, k, kSamples);
            // The blend runs on the normalized parameter. On the range -1 to 0.5, u = -0.25 gives
            // t = 0.75 / 1.5 = 0.5.
            const double t = (u - U0) / (Um - U0);
            // The blended normal is not brought back to unit length, so between the ends it may be
            // shorter than 1. Normalizing it here would no longer give the linear blend being
            // tested.
            const PointRec N = add(scale(1.0 - t, N0), scale(t, N1));
            // At t = 0.5 the factors are a = (0.7 - 0.4) / 2 = 0.15 and b = (-1.3 + 2.1) / 2 =
            // 0.4. Since b changes sign along the way, an error in blending it cannot hide behind
            // a constant factor.
            const PointRec expected =
                add(scale((1.0 - t) * a0 + t * a1, derivatives(C.curve, u)[1]),
                    scale((1.0 - t) * b0 + t * b1, N));
            const double tol =
                1e-10 * std::max(1.0, std::sqrt(expected.x * expected.x + expected.y * expected.y +
                                                expected.z * expected.z));
            expectNear(evalCurve(out, u), expected, tol, "along the curve");
        }
    }
}

// With the curve's own end derivatives the split is a = 1 and b = 0 at both ends, so the normal
// term drops out everywhere and C' remains. The two directions may therefore differ freely, as
// long as neither is parallel to its tangent.
TEST_F(CrossDerivative, TheCurvesOwnDerivativesGiveItsDerivativeCurve) {
    std::mt19937 rng(47);
    TestCurve C;
    vk::test::randomCurve(rng, {3, 7, false, false, 1}, &C);
    const PointRec T0 = derivatives(C.curve, 0.0)[1];
    const PointRec T1 = derivatives(C.curve, 1.0)[1];
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_asccbd(&C.curve, {0, 0, 1}, {1, 0, 0}, T0, T1, &out, &stack), 0);
    // The end control points are the end values of a clamped curve, so the given vectors are
    // expected there bit for bit. The marker in w shows that a non-rational curve gives a
    // non-rational result.
    const WeightedPointRec first = out.polygon->points[0];
    const WeightedPointRec last = out.polygon->points[out.polygon->last];
    EXPECT_EQ(first.x, T0.x);
    EXPECT_EQ(first.y, T0.y);
    EXPECT_EQ(last.z, T1.z);
    EXPECT_EQ(first.w, NONRATIONAL_MARK);
    for (int k = 0; k < kSamples; ++k) {
        const double u = sampleAt(0.0, 1.0, k, kSamples);
        expectNear(evalCurve(out, u), derivatives(C.curve, u)[1], 1e-10, "C'");
    }
}

TEST_F(CrossDerivative, CrossDerivativeRefusals) {
    // The start tangent is 2 * ((1,1,0) - (0,0,0)) = (2,2,0), parallel to the direction (1,1,0)
    // passed below. The end tangent (2,0,0) is not parallel to (0,0,1), so only the start is
    // degenerate.
    TestCurve line;
    line.points = {
        {0, 0, 0, NONRATIONAL_MARK}, {1, 1, 0, NONRATIONAL_MARK}, {2, 1, 0, NONRATIONAL_MARK}};
    line.knots = {0, 0, 0, 1, 1, 1};
    line.link(2);
    CurveRec out;
    U_inicur(&out);
    // A0 along the start tangent: no normal there.
    EXPECT_EQ(N_asccbd(&line.curve, {1, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, &out, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_DEGENERATE);
    // The recorded name is that of the inner routine that found the failure, not of the one
    // called. The null curve below is instead reported under N_ASCCBD itself.
    EXPECT_STREQ(LastErrorName(), "G_VECNIP");
    EXPECT_EQ(N_asccbd(nullptr, {1, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, &out, &stack), 1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(LastErrorName(), "N_ASCCBD");
}

// Curve positions and end derivatives of an adjusted curve against the original's.
void expectAdjusted(const TestCurve& original, const CurveRec& adjusted, const PointRec& T0,
                    const PointRec& T1) {
    // The range comes from the original's own knot array, so the original must be a separate
    // object from the adjusted curve when the call works in place.
    const double a = original.knots.front();
    const double b = original.knots.back();
    expectNear(evalCurve(adjusted, a), evalCurve(original.curve, a), 1e-12, "start point");
    expectNear(evalCurve(adjusted, b), evalCurve(original.curve, b), 1e-12, "end point");
    expectNear(derivatives(adjusted, a)[1], T0, 1e-10, "start derivative");
    expectNear(derivatives(adjusted, b)[1], T1, 1e-10, "end derivative");
}

TEST_F(CrossDerivative, EndDerivativesAreImposedWithKnotsWhereTheMoveTurnsTooFar) {
    TestCurve bezier;
    bezier.points = {{1, 0, 0, NONRATIONAL_MARK},
                     {2, 1, 0, NONRATIONAL_MARK},
                     {3, 1, 1, NONRATIONAL_MARK},
                     {4, 0, 1, NONRATIONAL_MARK}};
    bezier.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    bezier.link(3);
    // For this cubic on [0, 1] the end derivatives are three times the end legs of the control
    // polygon: (3,3,0) at the start and (3,-3,0) at the end.
    const PointRec own0 = derivatives(bezier.curve, 0.0)[1];
    const PointRec own1 = derivatives(bezier.curve, 1.0)[1];

    struct Case {
        const char* what;
        PointRec T0;
        PointRec T1;
        double x;
        int32_t points;  // control points of the result
    };
    // Starting from 4 control points, each inserted knot adds one. Own derivatives need none even
    // at a limit of 0.1 degrees; a far derivative at one end gives 5 points, at both ends 6.
    const Case cases[] = {
        {"own derivatives", own0, own1, 0.1, 4},
        {"small turns within a wide limit", add(own0, {0.1, 0, 0}), add(own1, {0, 0.1, 0}), 30.0,
         4},
        {"far from the own derivatives, tight limit", {0, 6, 3}, {3, -6, 0}, 0.1, 6},
        {"only the start", {0, 6, 3}, own1, 0.1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool inPlace : {false, true}) {
            // A fresh copy for each pass, because the in-place pass overwrites its input while
            // bezier must stay as the reference.
            TestCurve C;
            C.points = bezier.points;
            C.knots = bezier.knots;
            C.link(3);
            MemStackRec local;
            N_inurbs(&local);
            CurveRec out;
            U_inicur(&out);
            CurveRec* target = inPlace ? &C.curve : &out;
            ASSERT_EQ(N_ascacb(&C.curve, c.T0, c.T1, c.x, target, &local), 0) << LastErrorName();
            EXPECT_EQ(target->polygon->last + 1, c.points);
            expectAdjusted(bezier, *target, c.T0, c.T1);
            if (!inPlace) {
                // With a separate output the input has to stay as it was. Point 1 is the one to
                // watch, since it is the point that sets the start derivative.
                EXPECT_EQ(C.curve.polygon->last, 3);
                EXPECT_EQ(C.points[1].x, bezier.points[1].x);
            }
            N_enurbs(&local);
        }
    }
}

TEST_F(CrossDerivative, CrowdedKnotsInABezierPieceSplitItFirst) {
    // Far from the origin a turn of 6 degrees at both ends asks for knots near the far ends: they
    // cross, and the piece is split at its middle first.
    TestCurve C;
    C.points = {{10, 0, 0, NONRATIONAL_MARK},
                {10, 1, 0, NONRATIONAL_MARK},
                {10, 2, 0, NONRATIONAL_MARK},
                {10, 3, 0, NONRATIONAL_MARK}};
    C.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    C.link(3);
    // The curve's own derivative is (0,3,0) at both ends. Imposing T0 without a knot would lift
    // point 1 by 3.15 / 3 = 1.05 at a distance of about 10.05 from the origin, a turn of about
    // 5.96 degrees, over the limit of 5 used below.
    const PointRec T0{0, 3, 3.15};
    const PointRec T1{0, 3, -3.15};
    // The in-place pass must come last: C is shared by both passes, and each one copies its
    // reference from C before the call.
    for (const bool inPlace : {false, true}) {
        TestCurve original;
        original.points = C.points;
        original.knots = C.knots;
        original.link(3);
        MemStackRec local;
        N_inurbs(&local);
        CurveRec out;
        U_inicur(&out);
        CurveRec* target = inPlace ? &C.curve : &out;
        ASSERT_EQ(N_ascacb(&C.curve, T0, T1, 5.0, target, &local), 0) << LastErrorName();
        // The knot from the split stays in the result as a simple knot, which is how the test sees
        // that the split took place.
        EXPECT_EQ(vk::test::multiplicityOf(*target->knots, 0.5), 1);
        expectAdjusted(original, *target, T0, T1);
        N_enurbs(&local);
    }
}

TEST_F(CrossDerivative, EndDerivativeRefusals) {
    // For a limit of 0 to 90 degrees the knot always falls within the end span (the turn seen from
    // the origin bounds the move); a negative limit asks for every end and puts it beyond.
    TestCurve far;
    far.points = {{10, 0, 0, NONRATIONAL_MARK},
                  {11, 1, 0, NONRATIONAL_MARK},
                  {12, 1, 1, NONRATIONAL_MARK},
                  {13, 0, 1, NONRATIONAL_MARK},
                  {14, 0, 0, NONRATIONAL_MARK}};
    far.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    far.link(3);
    const PointRec T0 = derivatives(far.curve, 0.0)[1];
    const PointRec T1 = derivatives(far.curve, 1.0)[1];
    TestCurve rational;
    rational.points = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 2, 0, 2}, {1, 3, 0, 1}};
    rational.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    rational.link(3);
    TestCurve quadratic;  // one inner point cannot serve both ends
    quadratic.points = {
        {1, 0, 0, NONRATIONAL_MARK}, {2, 1, 0, NONRATIONAL_MARK}, {3, 0, 0, NONRATIONAL_MARK}};
    quadratic.knots = {0, 0, 0, 1, 1, 1};
    quadratic.link(2);
    // Its own derivatives are passed, so nothing would have to move: the refusal can come only
    // from the number of control points.
    const PointRec own0 = derivatives(quadratic.curve, 0.0)[1];
    const PointRec own1 = derivatives(quadratic.curve, 1.0)[1];

    struct Case {
        const char* what;
        CurveRec* curve;
        PointRec T0;
        PointRec T1;
        double x;
        int code;
        const char* name;
    };
    const Case cases[] = {
        {"knot beyond the first span", &far.curve, T0, T1, -10.0, ERR_KNOTS, "N_ASCACB"},
        {"rational curve", &rational.curve, T0, T1, 10.0, ERR_INPUT, "N_ASCACB"},
        {"too few control points", &quadratic.curve, own0, own1, 10.0, ERR_INPUT, "N_ASCACB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copies three points because the quadratic has no more; a longer range would read past
        // its array.
        const std::vector<WeightedPointRec> before(c.curve->polygon->points,
                                                   c.curve->polygon->points + 3);
        CurveRec out;
        U_inicur(&out);
        EXPECT_EQ(N_ascacb(c.curve, c.T0, c.T1, c.x, &out, &stack), 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), c.name);
        EXPECT_EQ(c.curve->polygon->points[1].x, before[1].x);
    }
}

TEST_F(CrossDerivative, EveryRefusedHeapRequestFailsCleanly) {
    std::mt19937 rng(67);
    TestCurve C;
    vk::test::randomCurve(rng, {3, 6, true, false, 1}, &C);
    // The end vectors are arbitrary, as only the outcome of the call counts here. Each run starts
    // with its own empty output and leaves the input curve alone, so all runs begin from the same
    // state.
    vk::test::expectCleanHeapFailures([&](MemStackRec* local) {
        CurveRec out;
        U_inicur(&out);
        return N_asccbd(&C.curve, {0, 0, 1}, {0, 1, 0}, {1, 2, 3}, {3, 2, 1}, &out, local);
    });
    TestCurve bezier;
    // The same data as in the crowded-knots test, so the requests made while splitting the piece
    // and inserting knots are covered too.
    bezier.points = {{10, 0, 0, NONRATIONAL_MARK},
                     {10, 1, 0, NONRATIONAL_MARK},
                     {10, 2, 0, NONRATIONAL_MARK},
                     {10, 3, 0, NONRATIONAL_MARK}};
    bezier.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    bezier.link(3);
    vk::test::expectCleanHeapFailures([&](MemStackRec* local) {
        CurveRec out;
        U_inicur(&out);
        return N_ascacb(&bezier.curve, {0, 3, 3.15}, {0, 3, -3.15}, 5.0, &out, local);
    });
}

}  // namespace
