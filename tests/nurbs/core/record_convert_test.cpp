// Record conversions and comparisons: conversions that keep the curve's point set, splits that
// join back exactly, rescaled knots that reparameterise the same curve, compaction that moves
// storage between stack records, and the thresholds of the comparison tests.
#include "nurbs/core/record_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_utils.h"

namespace {

// Eleven clamped knots over [0, 3]: the last index 10 equals last point index 6 plus degree 3 plus
// 1. The double knot at 2 lowers the cubic's continuity there, so evaluation is also tried across
// a less smooth joint.
const std::vector<double> kKnots = {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3};
const std::vector<PointRec> kPoints = {{0, 0, 0},  {1, 2, 0.5}, {2, 2.5, -1}, {3, 0, 2},
                                       {4, -1, 1}, {5, 1, 0},   {6, 3, 2}};
// One weight for each point, deliberately unequal, so an operation that drops or misplaces a
// weight changes the curve.
const std::vector<double> kWeights = {1, 0.5, 2, 1.5, 0.8, 3, 0.4};

// Reads the library's last recorded error, which persists between calls. Loops therefore call
// E_clrerr before each attempt, or an earlier failure could satisfy this check.
void expectError(int32_t code, const char* name) {
    EXPECT_EQ(vk::nurbs::LastErrorCode(), code);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), name);
}

// Compares bytes, so the marker values in z and w must match as well as the coordinates, and even
// 0.0 and -0.0 differ. The argument last is an index, hence last + 1 points.
bool samePoints(const WeightedPointRec* a, const WeightedPointRec* b, int32_t last) {
    return std::memcmp(a, b, (last + 1) * sizeof(WeightedPointRec)) == 0;
}

// Supplies a fresh stack record to each test. Curves and surfaces take their arrays from it, and
// closing it in TearDown releases them together, so tests don't free records one by one.
class RecordConvert : public ::testing::Test {
protected:
    void SetUp() override { N_inurbs(&stack_); }
    void TearDown() override { N_enurbs(&stack_); }

    // A cubic on the test's stack: weights scale the stored coordinates when given.
    CurveRec curve(const std::vector<double>& weights, bool planar, MemStackRec* stack = nullptr) {
        CurveRec c;
        U_inicur(&c);
        const int32_t n = static_cast<int32_t>(kPoints.size()) - 1;
        const int32_t m = static_cast<int32_t>(kKnots.size()) - 1;
        // An ASSERT macro needs a function that returns void, so a helper that returns a record
        // can only use EXPECT here.
        EXPECT_EQ(U_getcur(&c, n, 3, m, stack ? stack : &stack_), 0);
        for (int32_t i = 0; i <= n; ++i) {
            const PointRec& E = kPoints[i];
            const double w = weights.empty() ? 1.0 : weights[i];
            // Stores homogeneous coordinates: kPoints[2] = (2, 2.5, -1) with weight 2 becomes (4,
            // 5, -2, 2). The markers go in unscaled, because they flag a planar or non-rational
            // point and are not coordinates.
            c.polygon->points[i] = {w * E.x, w * E.y, planar ? PLANAR_MARK : w * E.z,
                                    weights.empty() ? NONRATIONAL_MARK : w};
        }
        std::copy(kKnots.begin(), kKnots.end(), c.knots->knots);
        return c;
    }

    // A bi-quadratic 4 x 3 surface on the test's stack.
    SurfaceRec surface(bool rational) {
        SurfaceRec s;
        U_inisur(&s);
        // Four rows of three points, degree 2 both ways, so the last knot indices are 3 + 2 + 1 =
        // 6 in u and 2 + 2 + 1 = 5 in v.
        EXPECT_EQ(U_getsur(&s, 3, 2, 2, 2, 6, 5, &stack_), 0);
        const double ku[] = {0, 0, 0, 0.5, 1, 1, 1};
        const double kv[] = {0, 0, 0, 1, 1, 1};
        std::copy(ku, ku + 7, s.knotsU->knots);
        std::copy(kv, kv + 6, s.knotsV->knots);
        for (int i = 0; i <= 3; ++i) {
            for (int j = 0; j <= 2; ++j) {
                // Rational weights cycle through 1, 1.25 and 1.5, all exact in binary, so tests
                // can compare them with ==. Point (1, 1) gets 1.5 and point (2, 1) gets 1.
                const double w = rational ? 1.0 + 0.25 * ((i + j) % 3) : NONRATIONAL_MARK;
                // A non-rational point holds a marker in w, which must not scale the coordinates,
                // so the factor falls back to 1.
                const double f = rational ? w : 1.0;
                s.net->rows[i][j] = {f * i, f * j, f * (i * j % 2), w};
            }
        }
        return s;
    }

    // Declared once per test object and shared by the helpers, so records built by curve and
    // surface in one test have a common owner unless another stack is passed in.
    MemStackRec stack_{};
};

PointRec point(const CurveRec& c, double u) {
    PointRec P = {0, 0, 0};
    EXPECT_EQ(N_curevn(&c, u, SPAN_RIGHT, &P), 0);
    return P;
}

// Compares positions at equal parameters, so both curves need the same parameterisation on [0, 3].
// The step 0.125 is exact in binary, so the samples hit the knots 1 and 2 and the end 3 exactly.
void expectSameCurve(const CurveRec& a, const CurveRec& b, double tol) {
    for (double u = 0.0; u <= 3.0; u += 0.125) {
        const PointRec P = point(a, u);
        const PointRec Q = point(b, u);
        EXPECT_NEAR(P.x, Q.x, tol) << "u=" << u;
        EXPECT_NEAR(P.y, Q.y, tol) << "u=" << u;
        EXPECT_NEAR(P.z, Q.z, tol) << "u=" << u;
    }
}

TEST_F(RecordConvert, RationalConversionsKeepTheCurve) {
    // Equal weights: dividing them out keeps the point set, in 3-D and in the plane.
    for (bool planar : {false, true}) {
        // With weight 2 throughout, the stored coordinates are exact doubles of the plain ones,
        // and halving them is exact too. That is why the loop below can demand equality without a
        // tolerance.
        CurveRec weighted = curve(std::vector<double>(kPoints.size(), 2.0), planar);
        CurveRec plain = curve({}, planar);
        U_currnr(&weighted);
        EXPECT_FALSE(U_iscurr(&weighted));
        for (int32_t i = 0; i <= weighted.polygon->last; ++i) {
            EXPECT_EQ(weighted.polygon->points[i].x, plain.polygon->points[i].x);
            // In the planar pass z holds PLANAR_MARK, so this also fails if the conversion divides
            // the marker by the weight.
            EXPECT_EQ(weighted.polygon->points[i].z, plain.polygon->points[i].z);
        }
        expectSameCurve(weighted, plain, 1e-15);
    }
    // Rational with weights 1 and back again: exactly the non-rational curve.
    CurveRec c = curve({}, false);
    CurveRec original = curve({}, false);
    U_curnrr(&c);
    EXPECT_TRUE(U_iscurr(&c));
    expectSameCurve(c, original, 1e-15);
    U_currnr(&c);
    // The byte comparison shows that the round trip also restores NONRATIONAL_MARK in every w,
    // which evaluating the curve could not show.
    EXPECT_TRUE(samePoints(c.polygon->points, original.polygon->points, c.polygon->last));
}

TEST_F(RecordConvert, DimensionalConversions) {
    CurveRec c = curve(kWeights, true);
    CurveRec flat = curve(kWeights, true);
    U_cur2t3(&c);
    EXPECT_TRUE(U_iscur3(&c));
    // The planar reference evaluates with z = 0, so the converted curve must lie in that same
    // plane and keep its weights.
    expectSameCurve(c, flat, 1e-15);
    U_cur3t2(&c);
    // Going back must restore PLANAR_MARK exactly, not leave a zero z behind.
    EXPECT_TRUE(samePoints(c.polygon->points, flat.polygon->points, c.polygon->last));
}

TEST_F(RecordConvert, MakingCurvesAlike) {
    CurveRec planarPlain = curve({}, true);
    CurveRec spatialRational = curve(kWeights, false);
    CurveRec reference = curve({}, true);
    CurveRec* curves[] = {&planarPlain, &spatialRational};
    // The second argument is the last index, not the count: 1 covers both curves. Each curve is
    // raised to the more general form of the pair, so the planar non-rational one gains z = 0 and
    // w = 1.
    U_makcco(curves, 1);
    for (int32_t i = 0; i <= planarPlain.polygon->last; ++i) {
        EXPECT_EQ(planarPlain.polygon->points[i].w, 1.0);
        EXPECT_EQ(planarPlain.polygon->points[i].z, 0.0);
    }
    EXPECT_TRUE(U_iscurr(&spatialRational));
    // The reference was built separately, since planarPlain was rewritten in place.
    expectSameCurve(planarPlain, reference, 1e-15);
    EXPECT_EQ(U_arecco(curves, 1), 1);
    U_makcco(nullptr, 3);  // ignored

    SurfaceRec plain = surface(false);
    SurfaceRec rational = surface(true);
    SurfaceRec* surfaces[] = {&plain, &rational};
    U_maksco(surfaces, 1);
    EXPECT_TRUE(U_issurr(&plain));
    EXPECT_EQ(plain.net->rows[2][1].w, 1.0);
    // The surface that was already rational must keep its weights: (2 + 1) % 3 = 0 gives 1 here,
    // and (1 + 1) % 3 = 2 gives 1.5 below.
    EXPECT_EQ(rational.net->rows[2][1].w, 1.0 + 0.25 * 0);
    EXPECT_EQ(rational.net->rows[1][1].w, 1.5);
}

// Evaluates a scalar curve function with the basis functions.
double functionValue(const CurveFuncRec& f, double u) {
    // Room for degree + 1 basis values, so this helper serves degrees up to 7.
    double basis[8];
    int32_t span = 0;
    EXPECT_EQ(N_kntalb(f.knots, f.degree, u, SPAN_RIGHT, basis, &span), 0);
    double sum = 0.0;
    for (int j = 0; j <= f.degree; ++j) {
        // Only degree + 1 functions are non-zero on a span, starting at index span - degree. For
        // the cubic knots at u = 1.5 the span is 4, so values 1 to 4 are summed.
        sum += basis[j] * f.values->values[span - f.degree + j];
    }
    return sum;
}

TEST_F(RecordConvert, NumeratorAndWeightFunctionJoinBackExactly) {
    CurveRec c = curve(kWeights, false);
    CurveRec numerator;
    CurveFuncRec weights;
    U_inicur(&numerator);
    U_inicfn(&weights);
    // ASSERT stops the test on failure, because the lines below dereference the records this call
    // fills.
    ASSERT_EQ(U_curnad(&c, &numerator, &weights, &stack_), 0);
    EXPECT_FALSE(U_iscurr(&numerator));
    // The numerator divided by the weight function is the curve.
    for (double u = 0.0; u <= 3.0; u += 0.2) {
        // The numerator is evaluated as a non-rational curve, so A is the weighted sum of the
        // points without the division. Dividing by the weight function at the same u completes the
        // rational formula.
        const PointRec A = point(numerator, u);
        const double w = functionValue(weights, u);
        const PointRec C = point(c, u);
        EXPECT_NEAR(A.x / w, C.x, 1e-13);
        EXPECT_NEAR(A.z / w, C.z, 1e-13);
    }
    CurveRec joined;
    U_inicur(&joined);
    ASSERT_EQ(U_nadcur(&numerator, &weights, &joined, &stack_), 0);
    // Exact bytes are possible because splitting and joining only move the weighted coordinates
    // and weights, with no division that could round.
    EXPECT_TRUE(samePoints(joined.polygon->points, c.polygon->points, c.polygon->last));
    EXPECT_EQ(std::memcmp(joined.knots->knots, c.knots->knots, kKnots.size() * sizeof(double)), 0);

    // In place, the numerator being the curve itself.
    CurveRec copy = curve(kWeights, false);
    CurveFuncRec w2;
    U_inicfn(&w2);
    // Input and numerator are the same record, so each weight has to reach w2 before the marker
    // overwrites it. The next two checks look at both sides of that for point 2, whose weight is
    // 2.
    ASSERT_EQ(U_curnad(&copy, &copy, &w2, &stack_), 0);
    EXPECT_EQ(copy.polygon->points[2].w, NONRATIONAL_MARK);
    EXPECT_EQ(w2.values->values[2], 2.0);
    ASSERT_EQ(U_nadcur(&copy, &w2, &copy, &stack_), 0);
    EXPECT_TRUE(samePoints(copy.polygon->points, c.polygon->points, c.polygon->last));

    // A non-rational curve leaves the weight function alone and joins back without one.
    CurveRec plain = curve({}, true);
    CurveRec plainNumerator;
    CurveFuncRec untouched;
    U_inicur(&plainNumerator);
    U_inicfn(&untouched);
    ASSERT_EQ(U_curnad(&plain, &plainNumerator, &untouched, &stack_), 0);
    // There are no weights to store, so the function record must still be empty after a successful
    // split.
    EXPECT_TRUE(U_iscfnn(&untouched));
    CurveRec back;
    U_inicur(&back);
    // A null weight function is accepted here because the numerator came from a non-rational
    // curve, and the result keeps its planar and non-rational markers.
    ASSERT_EQ(U_nadcur(&plainNumerator, nullptr, &back, &stack_), 0);
    EXPECT_TRUE(samePoints(back.polygon->points, plain.polygon->points, plain.polygon->last));
}

TEST_F(RecordConvert, JoinRefusesAMismatchedWeightFunction) {
    CurveRec c = curve(kWeights, false);
    CurveRec numerator;
    CurveFuncRec weights;
    U_inicur(&numerator);
    U_inicfn(&weights);
    ASSERT_EQ(U_curnad(&c, &numerator, &weights, &stack_), 0);
    // The output has the right size at first, so the mismatched weight function is the only reason
    // for the refusals in the loop.
    CurveRec out = curve({}, false);
    const CurveRec before = curve({}, false);
    // Each mismatch in turn: degree, last value index, last knot index.
    struct Mismatch {
        int16_t degree;
        int32_t lastValue;
        int32_t lastKnot;
    };
    // The matching values are degree 3, last value 6 and last knot 10. Each row changes just one
    // of them, so each check is tried alone.
    const Mismatch cases[] = {{2, 6, 10}, {3, 5, 10}, {3, 6, 9}};
    for (const Mismatch& mm : cases) {
        // All three fields are set on every pass, which also undoes the mismatch of the pass
        // before.
        weights.degree = mm.degree;
        weights.values->last = mm.lastValue;
        weights.knots->last = mm.lastKnot;
        E_clrerr();
        EXPECT_EQ(U_nadcur(&numerator, &weights, &out, &stack_), 1);
        expectError(ERR_INPUT, "U_NADCUR");
        EXPECT_TRUE(samePoints(out.polygon->points, before.polygon->points, out.polygon->last));
    }
    // An output too small for the result.
    weights.degree = 3;
    weights.values->last = 6;
    weights.knots->last = 10;
    // Claims room for four points where the result needs seven. The weight function is valid
    // again, so the size of the output is what gets refused.
    out.polygon->last = 3;
    EXPECT_EQ(U_nadcur(&numerator, &weights, &out, &stack_), 1);
    expectError(ERR_STORAGE, "U_NADCUR");
}

TEST_F(RecordConvert, SurfaceSplit) {
    SurfaceRec s = surface(true);
    SurfaceRec numerator;
    SurfaceFuncRec weights;
    U_inisur(&numerator);
    U_inisfn(&weights);
    ASSERT_EQ(U_surnad(&s, &numerator, &weights, &stack_), 0);
    for (int i = 0; i <= 3; ++i) {
        for (int j = 0; j <= 2; ++j) {
            const WeightedPointRec& P = s.net->rows[i][j];
            const WeightedPointRec& A = numerator.net->rows[i][j];
            // The numerator keeps the weighted coordinates as stored; dividing them by w here
            // would give the Euclidean points instead.
            EXPECT_EQ(A.x, P.x);
            EXPECT_EQ(A.z, P.z);
            EXPECT_EQ(A.w, NONRATIONAL_MARK);
            EXPECT_EQ(weights.values->rows[i][j], P.w);
        }
    }
    // Index 3 is the only interior u-knot, so 0.5 here and in the numerator shows that both
    // outputs received the knot values.
    EXPECT_EQ(weights.knotsU->knots[3], 0.5);
    EXPECT_EQ(numerator.knotsU->knots[3], 0.5);
    EXPECT_EQ(numerator.knotsV->last, 5);
    EXPECT_EQ(weights.degreeV, 2);

    SurfaceRec plain = surface(false);
    SurfaceRec plainNumerator;
    SurfaceFuncRec untouched;
    U_inisur(&plainNumerator);
    U_inisfn(&untouched);
    ASSERT_EQ(U_surnad(&plain, &plainNumerator, &untouched, &stack_), 0);
    EXPECT_TRUE(U_issfnn(&untouched));
}

// In place: the numerator is the surface itself; every weight is read before its point is
// rewritten, and the split joins back to the surface's point set.
TEST_F(RecordConvert, SurfaceSplitInPlace) {
    // Built separately because the split overwrites s, leaving no other copy of the original
    // weights and points to compare with.
    const SurfaceRec reference = surface(true);
    SurfaceRec s = surface(true);
    // Taken before the split, so the check below can tell reuse of the rows from replacement by a
    // new net.
    WeightedPointRec** rows = s.net->rows;
    SurfaceFuncRec weights;
    U_inisfn(&weights);
    ASSERT_EQ(U_surnad(&s, &s, &weights, &stack_), 0);
    EXPECT_EQ(s.net->rows, rows);  // the surface's own storage, reused
    EXPECT_FALSE(U_issurr(&s));
    for (int i = 0; i <= 3; ++i) {
        for (int j = 0; j <= 2; ++j) {
            const WeightedPointRec& P = reference.net->rows[i][j];
            EXPECT_EQ(s.net->rows[i][j].x, P.x);
            EXPECT_EQ(s.net->rows[i][j].y, P.y);
            EXPECT_EQ(s.net->rows[i][j].z, P.z);
            EXPECT_EQ(s.net->rows[i][j].w, NONRATIONAL_MARK);
            EXPECT_EQ(weights.values->rows[i][j], P.w);
        }
    }
    EXPECT_EQ(weights.knotsU->knots[3], 0.5);
    EXPECT_EQ(s.knotsU->knots[3], 0.5);
}

// Each refusal is recorded under the routine's own name, and nothing is written.
TEST_F(RecordConvert, FailuresNameTheRoutine) {
    CurveRec rational = curve(kWeights, false);
    SurfaceRec rationalSurface = surface(true);
    CurveRec emptyCurve;
    U_inicur(&emptyCurve);
    SurfaceRec emptySurface;
    U_inisur(&emptySurface);
    CurveFuncRec emptyFunction;
    U_inicfn(&emptyFunction);
    // Outputs set up too small: one point fewer than the input has.
    CurveRec smallCurve;
    U_inicur(&smallCurve);
    // Last point 5 instead of 6, while the last knot index 10 suits the input, so only the point
    // count is too small.
    ASSERT_EQ(U_getcur(&smallCurve, 5, 3, 10, &stack_), 0);
    // A value that occurs in no input knot vector, so any knot copied before the refusal would
    // show.
    std::fill(smallCurve.knots->knots, smallCurve.knots->knots + 11, 7.0);
    SurfaceRec smallSurface;
    U_inisur(&smallSurface);
    ASSERT_EQ(U_getsur(&smallSurface, 2, 2, 2, 2, 6, 5, &stack_), 0);
    CurveFuncRec weights;
    U_inicfn(&weights);
    SurfaceFuncRec surfaceWeights;
    U_inisfn(&surfaceWeights);
    const RectangleRec target = {0.0, 1.0, 0.0, 1.0};
    struct Case {
        // Goes into SCOPED_TRACE, so a failure inside the shared loop names the case it came from.
        const char* what;
        // Wraps each call so it runs in the loop, after the error state has been cleared, and not
        // while the table is built.
        std::function<int16_t()> run;
        int32_t code;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"curve split of an empty curve",
         [&] { return U_curnad(&emptyCurve, &smallCurve, &weights, &stack_); }, ERR_INPUT,
         "U_CURNAD"},
        {"rational curve split without a weight function",
         [&] { return U_curnad(&rational, &smallCurve, nullptr, &stack_); }, ERR_INPUT, "U_CURNAD"},
        {"curve split into a small numerator",
         [&] { return U_curnad(&rational, &smallCurve, &weights, &stack_); }, ERR_STORAGE,
         "U_CURNAD"},
        {"surface split of an empty surface",
         [&] { return U_surnad(&emptySurface, &smallSurface, &surfaceWeights, &stack_); },
         ERR_INPUT, "U_SURNAD"},
        {"rational surface split without a weight function",
         [&] { return U_surnad(&rationalSurface, &smallSurface, nullptr, &stack_); }, ERR_INPUT,
         "U_SURNAD"},
        {"surface split into a small numerator",
         [&] { return U_surnad(&rationalSurface, &smallSurface, &surfaceWeights, &stack_); },
         ERR_STORAGE, "U_SURNAD"},
        {"compaction of an empty function", [&] { return U_cfncmp(&emptyFunction, &stack_); },
         ERR_INPUT, "U_CFNCMP"},
        {"compaction of an empty surface", [&] { return U_surcmp(&emptySurface, &stack_); },
         ERR_INPUT, "U_SURCMP"},
        {"rescaling an empty surface",
         [&] {
             U_surkts(&emptySurface, &target, RESCALE_UV);
             // U_surkts gives no status to return, so the wrapper returns the failure value
             // itself, and the recorded error is the real check for this case.
             return int16_t{1};
         },
         ERR_INPUT, "U_SURKTS"},
        {"rescaling without a rectangle",
         [&] {
             U_surkts(&rationalSurface, nullptr, RESCALE_UV);
             return int16_t{1};
         },
         ERR_INPUT, "U_SURKTS"},
    };
    const std::vector<double> smallKnots(smallCurve.knots->knots, smallCurve.knots->knots + 11);
    // Kept as raw bytes and compared with memcmp, so the check works whatever the fresh net holds
    // at this point.
    const WeightedPointRec smallCorner = smallSurface.net->rows[2][2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        E_clrerr();
        EXPECT_EQ(c.run(), 1);
        expectError(c.code, c.name);
        // Neither the outputs nor the inputs were written.
        EXPECT_EQ(std::vector<double>(smallCurve.knots->knots, smallCurve.knots->knots + 11),
                  smallKnots);
        EXPECT_EQ(std::memcmp(&smallSurface.net->rows[2][2], &smallCorner, sizeof smallCorner), 0);
        // The weight outputs must still be empty, so a routine that refuses a small numerator may
        // not have set up its weights first. Later cases reuse the same records and rely on this.
        EXPECT_TRUE(U_iscfnn(&weights));
        EXPECT_TRUE(U_issfnn(&surfaceWeights));
    }
    // The call without a rectangle was given this surface, and its interior knot must not have
    // moved.
    EXPECT_EQ(rationalSurface.knotsU->knots[3], 0.5);
}

// Rescaled knots reparameterise the curve linearly: the same point set, the ends exact.
TEST_F(RecordConvert, RescaledCurvesAreTheSamePointSet) {
    CurveRec c = curve(kWeights, false);
    const CurveRec original = curve(kWeights, false);
    // The target equals the present range, so the knots must come back bit for bit, without
    // rounding drift.
    IntervalRec same = {0.0, 3.0};
    U_curkts(&c, &same);
    EXPECT_EQ(std::memcmp(c.knots->knots, original.knots->knots, kKnots.size() * sizeof(double)),
              0);

    // The length 1.7 and the end 0.7 have no exact binary form, so computing the last knot as
    // start plus length could miss 0.7. The loop below requires all four repeated knots at each
    // end to equal the target exactly.
    const IntervalRec target = {-1.0, 0.7};
    U_curkts(&c, &target);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_EQ(c.knots->knots[i], -1.0);
        EXPECT_EQ(c.knots->knots[10 - i], 0.7);
    }
    for (double t = 0.0; t <= 3.0; t += 0.1) {
        // The same linear map applied to the parameter: t = 1.5 goes to -1 + 1.7 * 1.5 / 3 =
        // -0.15.
        const double s = -1.0 + (0.7 + 1.0) * t / 3.0;
        const PointRec P = point(original, t);
        // Rounding can push s just above 0.7, outside the rescaled range, so it is clamped to the
        // end.
        const PointRec Q = point(c, std::min(s, 0.7));
        EXPECT_NEAR(P.x, Q.x, 1e-12);
        EXPECT_NEAR(P.y, Q.y, 1e-12);
        EXPECT_NEAR(P.z, Q.z, 1e-12);
    }
}

TEST_F(RecordConvert, SurfaceRescalingByDirection) {
    const RectangleRec target = {2.0, 4.0, -1.0, 1.0};
    struct Case {
        int16_t direction;
        bool u, v;
    };
    // The last two rows use codes that name no direction, and both knot vectors must then stay as
    // they were.
    const Case cases[] = {{RESCALE_U, true, false},
                          {RESCALE_V, false, true},
                          {RESCALE_UV, true, true},
                          {0, false, false},
                          {4, false, false}};
    for (const Case& c : cases) {
        SurfaceRec s = surface(false);
        U_surkts(&s, &target, c.direction);
        EXPECT_EQ(s.knotsU->knots[0], c.u ? 2.0 : 0.0) << c.direction;
        // The interior knot follows the linear map: 0.5 in [0, 1] becomes 2 + 0.5 * 2 = 3 in [2,
        // 4].
        EXPECT_EQ(s.knotsU->knots[3], c.u ? 3.0 : 0.5) << c.direction;
        EXPECT_EQ(s.knotsU->knots[6], c.u ? 4.0 : 1.0) << c.direction;
        EXPECT_EQ(s.knotsV->knots[0], c.v ? -1.0 : 0.0) << c.direction;
        EXPECT_EQ(s.knotsV->knots[5], c.v ? 1.0 : 1.0) << c.direction;
    }
}

TEST_F(RecordConvert, RescalingLeavesDegenerateKnotVectorsAlone) {
    CurveRec c = curve({}, false);
    // All knots equal gives a range of length zero, which a linear map would have to divide by.
    std::fill(c.knots->knots, c.knots->knots + 11, 1.0);
    const IntervalRec target = {0.0, 1.0};
    E_clrerr();
    U_curkts(&c, &target);
    expectError(ERR_INPUT, "U_CURKTS");
    EXPECT_EQ(c.knots->knots[5], 1.0);
    c.degree = 5;  // needs 12 knots, has 11
    E_clrerr();
    U_curkts(&c, &target);
    expectError(ERR_INPUT, "U_CURKTS");
}

// The release observer is a plain function that receives only the block, so it needs a place
// outside the test to record into. The set lives for the whole run, so tests clear it before each
// observation.
std::set<const void*>& released() {
    static std::set<const void*> blocks;
    return blocks;
}
void noteRelease(const void* block) {
    released().insert(block);
}

// Compaction leaves arrays that belong to another stack record where they are, and frees the
// old arrays when they belong to the given stack.
TEST_F(RecordConvert, CompactionMovesStorageToTheGivenStack) {
    MemStackRec other;
    N_inurbs(&other);
    CurveRec c = curve(kWeights, false, &other);
    const CurveRec reference = curve(kWeights, false);
    WeightedPointRec* oldPoints = c.polygon->points;
    double* oldKnots = c.knots->knots;
    released().clear();
    // Observation covers just the compaction call, so releases from set-up or from closing a stack
    // are not counted.
    vk::nurbs::ObserveBlockReleases(noteRelease);
    ASSERT_EQ(U_curcmp(&c, &stack_), 0);
    vk::nurbs::ObserveBlockReleases(nullptr);
    EXPECT_NE(c.polygon->points, oldPoints);
    EXPECT_NE(c.knots->knots, oldKnots);
    EXPECT_TRUE(samePoints(c.polygon->points, reference.polygon->points, c.polygon->last));
    // The old arrays stay allocated on the other record until that is closed.
    EXPECT_EQ(released().count(oldPoints), 0u);
    EXPECT_EQ(released().count(oldKnots), 0u);
    // Reading the old array is valid only because its owner, the other stack, is still open.
    EXPECT_TRUE(samePoints(oldPoints, reference.polygon->points, c.polygon->last));
    // A tolerance of 0 demands identical coordinates, since compaction copies values and computes
    // nothing.
    expectSameCurve(c, reference, 0);

    // On its own stack, compaction releases the old point and knot arrays.
    WeightedPointRec* compactedPoints = c.polygon->points;
    double* compactedKnots = c.knots->knots;
    released().clear();
    vk::nurbs::ObserveBlockReleases(noteRelease);
    ASSERT_EQ(U_curcmp(&c, &stack_), 0);
    vk::nurbs::ObserveBlockReleases(nullptr);
    EXPECT_EQ(released().count(compactedPoints), 1u);
    EXPECT_EQ(released().count(compactedKnots), 1u);
    expectSameCurve(c, reference, 0);
    // The record itself (its polygon and knot records) still lives on the other stack.
    N_enurbs(&other);
}

TEST_F(RecordConvert, CompactionOfFunctionsAndSurfaces) {
    CurveFuncRec f;
    U_inicfn(&f);
    // Five values of degree 1, with last knot index 4 + 1 + 1 = 6.
    ASSERT_EQ(U_getcfn(&f, 4, 1, 6, &stack_), 0);
    for (int i = 0; i <= 4; ++i) {
        f.values->values[i] = i * 1.5;
    }
    double* oldValues = f.values->values;
    ASSERT_EQ(U_cfncmp(&f, &stack_), 0);
    EXPECT_NE(f.values->values, oldValues);
    EXPECT_EQ(f.values->values[3], 4.5);

    SurfaceRec s = surface(true);
    const SurfaceRec reference = surface(true);
    ASSERT_EQ(U_surcmp(&s, &stack_), 0);
    for (int i = 0; i <= 3; ++i) {
        // Rows are compared one at a time through the row pointers, so nothing is assumed about
        // how they lie in memory.
        EXPECT_TRUE(samePoints(s.net->rows[i], reference.net->rows[i], 2));
    }
    EXPECT_EQ(s.knotsU->knots[3], 0.5);

    CurveRec empty;
    U_inicur(&empty);
    E_clrerr();
    EXPECT_EQ(U_curcmp(&empty, &stack_), 1);
    expectError(ERR_INPUT, "U_CURCMP");
}

// Fails each heap request of a compaction in turn and checks that the record keeps its old arrays
// and nothing leaks.
TEST_F(RecordConvert, CompactionFailsWithTheRecordUnchanged) {
    CurveRec c = curve(kWeights, false);
    SurfaceRec s = surface(true);
    CurveFuncRec f;
    U_inicfn(&f);
    ASSERT_EQ(U_getcfn(&f, 4, 1, 6, &stack_), 0);
    const std::function<int16_t()> runs[] = {[&] { return U_curcmp(&c, &stack_); },
                                             [&] { return U_cfncmp(&f, &stack_); },
                                             [&] { return U_surcmp(&s, &stack_); }};
    for (const auto& run : runs) {
        int failures = 0;
        // The loop has no bound of its own; it ends when the routine succeeds. A routine making
        // two requests would fail at 1 and 2 and succeed at 3, giving two failures.
        for (int64_t request = 1;; ++request) {
            WeightedPointRec* points = c.polygon->points;
            WeightedPointRec** rows = s.net->rows;
            double* values = f.values->values;
            const int64_t live = vk::nurbs::LiveHeapRequests();
            vk::nurbs::FailHeapRequest(request);
            const int16_t status = run();
            // Disarmed straight after the run, before the break, so a pending failure can't strike
            // a later allocation.
            vk::nurbs::FailHeapRequest(0);
            if (status == 0) {
                break;
            }
            ++failures;
            EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
            EXPECT_EQ(c.polygon->points, points);
            EXPECT_EQ(s.net->rows, rows);
            EXPECT_EQ(f.values->values, values);
            // The count must return to its level before the run, so blocks obtained before the
            // failing request have been given back.
            EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live) << "request " << request;
        }
        // Without this, a routine that made no heap request would succeed at once and the test
        // would check nothing.
        EXPECT_GT(failures, 0);
    }
}

TEST_F(RecordConvert, EqualWeights) {
    // A gap of 0.0009 still counts as equal and one of 0.001 does not. The failing gap sits on the
    // last point, so the comparison has to reach the end of the polygon.
    struct Case {
        std::vector<double> weights;
        int expected;
    };
    const Case cases[] = {
        {{}, 1},  // non-rational
        {{2, 2, 2, 2, 2, 2, 2}, 1},
        {{0.5, 0.5009, 0.5, 0.5, 0.5, 0.5, 0.5}, 1},
        {{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.501}, 0},
        {kWeights, 0},
    };
    for (const Case& c : cases) {
        CurveRec k = curve(c.weights, false);
        EXPECT_EQ(U_arecwe(&k), c.expected);
    }
}

TEST_F(RecordConvert, CompatibleCurves) {
    CurveRec a = curve(kWeights, false);
    CurveRec* pair[] = {&a, nullptr};
    struct Case {
        std::vector<double> weights;
        bool planar;
        double knotShift;  // added to knot 0
        int32_t lastPoint;
        int expected;
    };
    // The first row is the matching baseline. Shifts of 2e-12 in either direction must fail, so
    // the knot test uses the size of the difference. The rest differ in rationality, dimension or
    // point count.
    const Case cases[] = {
        {kWeights, false, 0.0, 6, 1},   {kWeights, false, 1e-12, 6, 1},
        {kWeights, false, 2e-12, 6, 0}, {kWeights, false, -2e-12, 6, 0},
        {{}, false, 0.0, 6, 0},         {kWeights, true, 0.0, 6, 0},
        {kWeights, false, 0.0, 5, 0},
    };
    for (const Case& c : cases) {
        CurveRec b = curve(c.weights, c.planar);
        // Knot 0 is 0, so adding the shift is exact; on a larger knot rounding could blur a
        // difference this close to the threshold.
        b.knots->knots[0] += c.knotShift;
        b.polygon->last = c.lastPoint;
        pair[1] = &b;
        EXPECT_EQ(U_arecco(pair, 1), c.expected) << c.knotShift << " " << c.lastPoint;
    }
}

TEST_F(RecordConvert, ClosednessThresholds) {
    CurveRec c = curve({}, false);
    const int32_t n = c.polygon->last;
    c.polygon->points[n] = {1e-7, 0, 0, NONRATIONAL_MARK};
    EXPECT_EQ(U_iscurc(&c), 0);  // exactly 1e-7 apart is open
    c.polygon->points[n] = {0.5e-7, 0, 0, NONRATIONAL_MARK};
    EXPECT_EQ(U_iscurc(&c), 1);
    // Rational points compare in Euclidean form.
    c.polygon->points[0] = {2, 4, 6, 2};
    c.polygon->points[n] = {1, 2, 3, NONRATIONAL_MARK};
    EXPECT_EQ(U_iscurc(&c), 1);

    SurfaceRec s = surface(false);
    for (int j = 0; j <= 2; ++j) {
        // Row 0 has x = 0, so the offset added next is stored without rounding and lies exactly on
        // the threshold. Unlike the curve test, the surface test includes that value.
        s.net->rows[3][j] = s.net->rows[0][j];
        s.net->rows[3][j].x += 1e-7;  // exactly 1e-7 apart is closed
    }
    EXPECT_EQ(U_issurc(&s, CLOSED_IN_U), 1);
    // Moves one of the three end points to 2e-7, which is enough to open the surface.
    s.net->rows[3][2].x += 1e-7;
    EXPECT_EQ(U_issurc(&s, CLOSED_IN_U), 0);
    EXPECT_EQ(U_issurc(&s, CLOSED_IN_V), 0);
    for (int i = 0; i <= 3; ++i) {
        s.net->rows[i][2] = s.net->rows[i][0];
    }
    EXPECT_EQ(U_issurc(&s, CLOSED_IN_V), 1);
    // The net is closed in both directions by now, so the 0 comes from the direction code 3
    // itself.
    EXPECT_EQ(U_issurc(&s, 3), 0);

    // Point 2 lies exactly 0.5 from point 0, while point 1 is far away. The first row of cases
    // still expects 1, so only the first point and point k are compared.
    const PointRec points[] = {{0, 0, 0}, {5, 5, 5}, {0.3, 0.4, 0}};
    // Points 0 and 2 differ only in weight, by 0.5. The weighted test counts that as distance: it
    // passes at 0.5 and fails at 0.4, although both are the same Euclidean point.
    const WeightedPointRec weighted[] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1.5}};
    struct Case {
        // Untyped because kind tells the routine how to read the array, so the two fields must
        // agree in each row.
        const void* points;
        int32_t k;
        int16_t kind;
        double tolerance;
        int expected;
    };
    const Case cases[] = {
        {points, 2, POINT_KIND_EUCLIDEAN, 0.5, 1},  {points, 2, POINT_KIND_EUCLIDEAN, 0.49, 0},
        {points, 1, POINT_KIND_EUCLIDEAN, 0.5, 0},  {weighted, 2, POINT_KIND_WEIGHTED, 0.5, 1},
        {weighted, 2, POINT_KIND_WEIGHTED, 0.4, 0}, {points, 2, 3, 10.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U_isp1dc(c.points, c.k, c.kind, c.tolerance), c.expected)
            << c.kind << " " << c.tolerance;
    }
}

TEST_F(RecordConvert, EuclideanPointLists) {
    CurveRec c = curve(kWeights, false);
    PointListRec list = {-1, nullptr};
    ASSERT_EQ(U_mapcpl(&c, 2, 2, &list, &stack_), 0);
    // The result holds a last index, so the single point from the range 2 to 2 gives 0, and the
    // range 1 to 6 below gives 5.
    EXPECT_EQ(list.last, 0);
    EXPECT_DOUBLE_EQ(list.points[0].x, kPoints[2].x);
    EXPECT_DOUBLE_EQ(list.points[0].z, kPoints[2].z);
    ASSERT_EQ(U_mapcpl(&c, 1, 6, &list, &stack_), 0);
    EXPECT_EQ(list.last, 5);
    // List positions count from the start of the range: entry 4 of the range from 1 is curve point
    // 5. Its weight has been divided out, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(list.points[4].y, kPoints[5].y);
    // In turn: an end beyond the last point 6, a negative start, and a start after the end.
    const int32_t bad[][2] = {{0, 7}, {-1, 2}, {3, 2}};
    for (const auto& ab : bad) {
        E_clrerr();
        EXPECT_EQ(U_mapcpl(&c, ab[0], ab[1], &list, &stack_), 1);
        expectError(ERR_INDEX, "U_MAPCPL");
    }

    SurfaceRec s = surface(true);
    PointNetRec net = {-1, -1, nullptr};
    ASSERT_EQ(U_mapcnt(&s, 1, 3, 1, 2, &net, &stack_), 0);
    EXPECT_EQ(net.lastU, 2);
    EXPECT_EQ(net.lastV, 1);
    // Net entry (1, 1) is surface point (2, 2), stored as (2.5, 2.5) with weight 1.25, which
    // divides back to (2, 2).
    EXPECT_DOUBLE_EQ(net.rows[1][1].x, 2.0);
    EXPECT_DOUBLE_EQ(net.rows[1][1].y, 2.0);
    // Each row breaks one bound in one direction while the other range stays valid, so the u and v
    // checks are tried separately.
    const int32_t badNet[][4] = {{0, 4, 0, 2}, {2, 1, 0, 2}, {-1, 2, 0, 2},
                                 {0, 3, 0, 3}, {0, 3, 2, 1}, {0, 3, -1, 1}};
    for (const auto& r : badNet) {
        E_clrerr();
        EXPECT_EQ(U_mapcnt(&s, r[0], r[1], r[2], r[3], &net, &stack_), 1);
        expectError(ERR_INDEX, "U_MAPCNT");
    }
}

}  // namespace
