// Curve reversal, scaling and control-polygon boxes, checked on evaluated points: a reversed
// curve runs backwards, a scaled curve is the scaled image, and the box holds the whole curve.
#include "nurbs/core/curve_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/euclidean_curve.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;

using Values = std::vector<double>;

using Curve = vk::test::EuclideanCurve;

// Checks only the most recent error, so callers run E_clrerr first; otherwise an error left by an
// earlier call with the same code and name would satisfy it.
void expectError(int32_t code, const char* name) {
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_STREQ(LastErrorName(), name);
}

// Exact comparison of the stored homogeneous coordinates, weight included. It suits results that
// must be moved or copied without rounding; evaluated points go through expectNear instead.
bool samePoint(const WeightedPointRec& a, const WeightedPointRec& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A failed evaluation is recorded with EXPECT, not ASSERT, because gtest's fatal assertions need a
// function returning void. The test then carries on with whatever P holds, zeros unless the
// evaluator wrote to it.
PointRec pointAt(const CurveRec& curve, double t) {
    PointRec P{};
    EXPECT_EQ(N_curevn(&curve, t, SPAN_RIGHT, &P), 0) << t;
    return P;
}

// The parameter t takes no part in the comparison; it is printed on failure to show where the
// curves differ.
void expectNear(const PointRec& a, const PointRec& b, double tol, double t) {
    EXPECT_NEAR(a.x, b.x, tol) << t;
    EXPECT_NEAR(a.y, b.y, tol) << t;
    EXPECT_NEAR(a.z, b.z, tol) << t;
}

// Tests with fewer control points take a prefix of this table. The exact box limits in
// HoldsEveryEvaluatedPoint (x 0 to 7, y -1 to 3, z -1 to 2) are read off these rows, so changing a
// point means changing them too.
const std::vector<PointRec> kSpacePoints = {{0, 0, 0},  {1, 2, 0.5}, {2, 2.5, -1}, {3, 0, 2},
                                            {4, -1, 1}, {5, 1, 0},   {6, 3, 2},    {7, 2, -1}};
// One weight for each entry of kSpacePoints. All are positive, which the box test needs: only then
// does a rational curve stay inside the hull of its control points.
const Values kWeights = {1, 0.5, 2, 1.5, 0.8, 3, 0.4, 1};

// ---- Reversal.

TEST(CurveReverse, KnownCubicIntoEmptyAndSetUpRecordsAndInPlace) {
    const Values knots = {0, 0, 0, 0, 1, 3, 3, 3, 3};
    const std::vector<PointRec> points = {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 0, 1}};
    // Each knot u maps to a + b - u, in reverse order. With a = 0 and b = 3 the interior knot 1
    // becomes 2, and the clamped ends keep their multiplicity of 4.
    const Values reversedKnots = {0, 0, 0, 0, 2, 3, 3, 3, 3};
    Curve original(3, knots, points, {1, 2, 0.5, 1, 3});

    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec empty;
    U_inicur(&empty);
    CurveRec roomy;
    // Sizes are highest indices, so this record has room for 10 points and 14 knots (13 = 9 + 3 +
    // 1). The curve needs only 4 and 8, and the loop below checks that the reversal sets both last
    // fields to those.
    ASSERT_EQ(U_getcur(&roomy, 9, 3, 13, &stack), 0);
    Curve inPlace(3, knots, points, {1, 2, 0.5, 1, 3});
    ASSERT_EQ(N_currev(&original.record, &empty, &stack), 0);
    ASSERT_EQ(N_currev(&original.record, &roomy, &stack), 0);
    ASSERT_EQ(N_currev(&inPlace.record, &inPlace.record, &stack), 0);
    for (const CurveRec* reversed : {&empty, &roomy, &inPlace.record}) {
        ASSERT_EQ(reversed->polygon->last, 4);
        ASSERT_EQ(reversed->knots->last, 8);
        EXPECT_EQ(reversed->degree, 3);
        EXPECT_EQ(Values(reversed->knots->knots, reversed->knots->knots + 9), reversedKnots);
        for (int j = 0; j <= 4; ++j) {
            // Points are compared in homogeneous form, so each weight must travel with its point:
            // the last point, of weight 3, becomes the first.
            EXPECT_TRUE(samePoint(reversed->polygon->points[j], original.points[4 - j])) << j;
        }
    }
    // The input of a separate reversal is left alone.
    EXPECT_EQ(original.knots, knots);
    N_enurbs(&stack);
}

// Each case is reversed both in place and into a separate record, compared with the original at
// mirrored parameters, then reversed again to get the exact input back.
TEST(CurveReverse, RunsBackwardsAndTwiceRestoresTheCurve) {
    struct Case {
        const char* what;
        int16_t p;
        Values knots;
        size_t points;
    };
    // The number of points must equal the number of knots - p - 1, for example 12 - 3 - 1 = 8 in
    // the first case. In the second, a + b = 4.5, so the middle knot 2 moves to 2.5 although its
    // index stays the same.
    const Case cases[] = {
        {"even number of interior knots", 3, {0, 0, 0, 0, 1, 2, 2, 3.5, 4, 4, 4, 4}, 8},
        {"odd number: the middle knot maps to a - u",
         3,
         {0.5, 0.5, 0.5, 0.5, 1, 2, 2.25, 4, 4, 4, 4},
         7},
        {"single middle knot", 2, {-1, -1, -1, 0.75, 3, 3, 3}, 4},
        {"no interior knots", 3, {1, 1, 1, 1, 2, 2, 2, 2}, 4},
        {"degree 1", 1, {0, 0, 0.125, 0.375, 1.5, 1.75, 2, 2}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PointRec> points(kSpacePoints.begin(), kSpacePoints.begin() + c.points);
        const Values weights(kWeights.begin(), kWeights.begin() + c.points);
        Curve original(c.p, c.knots, points, weights);
        Curve reversed(c.p, c.knots, points, weights);
        // An in-place reversal is expected to work with a null memory stack; the separate one
        // below is given a real stack for the output's storage.
        ASSERT_EQ(N_currev(&reversed.record, &reversed.record, nullptr), 0);
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec copy;
        U_inicur(&copy);
        ASSERT_EQ(N_currev(&original.record, &copy, &stack), 0);
        const double a = c.knots.front();
        const double b = c.knots.back();
        for (int k = 0; k <= 40; ++k) {
            const double t = a + (b - a) * k / 40;
            // At an interior knot, SPAN_RIGHT picks opposite sides of the same curve point for the
            // two curves. The values still agree because no interior knot here is repeated more
            // than p - 1 times, which keeps the curve continuous.
            const PointRec forward = pointAt(original.record, a + b - t);
            expectNear(pointAt(reversed.record, t), forward, 1e-12, t);
            expectNear(pointAt(copy, t), forward, 1e-12, t);
        }
        // Knots of these cases are dyadic: the mirror a - u is exact, and so is its inverse.
        ASSERT_EQ(N_currev(&reversed.record, &reversed.record, nullptr), 0);
        EXPECT_EQ(reversed.knots, original.knots);
        CurveRec back;
        U_inicur(&back);
        ASSERT_EQ(N_currev(&copy, &back, &stack), 0);
        EXPECT_EQ(Values(back.knots->knots, back.knots->knots + c.knots.size()), original.knots);
        for (size_t j = 0; j < c.points; ++j) {
            EXPECT_TRUE(samePoint(reversed.points[j], original.points[j])) << j;
            EXPECT_TRUE(samePoint(back.polygon->points[j], original.points[j])) << j;
        }
        N_enurbs(&stack);
    }
}

// Random knots make the mirror round, unlike the dyadic knots above, so this test shows whether
// the two forms of the call round alike.
TEST(CurveReverse, InPlaceAndSeparateAgreeOnRandomKnots) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 30; ++trial) {
        // Four knots at 0.3, four random ones and four at 1.7 give 12 knots, matching 8 points of
        // degree 3. The random ones stay below about 1.3, so the end knots keep multiplicity 4.
        Values knots(4, 0.3);
        for (int k = 0; k < 4; ++k) {
            knots.push_back(0.3 + unit(random));
        }
        // Only the interior is sorted; the values are drawn in random order, and a knot vector
        // must not decrease.
        std::sort(knots.begin() + 4, knots.end());
        knots.insert(knots.end(), 4, 1.7);
        Curve inPlace(3, knots, kSpacePoints);
        Curve separate(3, knots, kSpacePoints);
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(N_currev(&separate.record, &out, &stack), 0);
        ASSERT_EQ(N_currev(&inPlace.record, &inPlace.record, &stack), 0);
        // Equality is exact on purpose: both paths must evaluate the mirror with the same order of
        // operations, or the last bit could differ.
        EXPECT_EQ(Values(out.knots->knots, out.knots->knots + knots.size()), inPlace.knots);
        // Twice restores the knots to rounding of the mirror.
        ASSERT_EQ(N_currev(&inPlace.record, &inPlace.record, &stack), 0);
        for (size_t i = 0; i < knots.size(); ++i) {
            // Knots between 1 and 2 are spaced about 2.2e-16 apart, so the tolerance allows one
            // step of rounding there but not two.
            EXPECT_NEAR(inPlace.knots[i], knots[i], 4e-16) << trial << " " << i;
        }
        N_enurbs(&stack);
    }
}

TEST(CurveReverse, FailuresLeaveTheCurve) {
    const Values knots = {0, 0, 0, 0, 1, 3, 3, 3, 3};
    const std::vector<PointRec> points = {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 0, 1}};
    Curve curve(3, knots, points);
    const std::vector<WeightedPointRec> before = curve.points;
    MemStackRec stack;
    N_inurbs(&stack);

    // Too small in points, then in knots.
    const int32_t smallSizes[][2] = {{3, 8}, {4, 7}};
    for (const auto& sizes : smallSizes) {
        CurveRec small;
        // The curve needs highest indices 4 and 8. The pair {3, 8} is one point short and {4, 7}
        // one knot short, so each limit is tested alone. Storage that is set up but too small is
        // refused, while an empty record is given storage.
        ASSERT_EQ(U_getcur(&small, sizes[0], 3, sizes[1], &stack), 0);
        E_clrerr();
        EXPECT_EQ(N_currev(&curve.record, &small, &stack), 1);
        expectError(ERR_STORAGE, "N_CURREV");
    }

    // Five points of degree 3 need 5 + 3 + 1 = 9 knots; this curve has 8.
    Curve mismatched(3, {0, 0, 0, 0, 1, 3, 3, 3}, points);
    Curve noPoints(3, knots, {});
    CurveRec unset;
    U_inicur(&unset);
    struct Case {
        const char* what;
        CurveRec* curve;
        CurveRec* out;
    };
    CurveRec out;
    U_inicur(&out);
    const Case cases[] = {
        {"knots do not match points and degree", &mismatched.record, &out},
        {"no control points", &noPoints.record, &out},
        {"empty record", &unset, &out},
        {"null curve", nullptr, &out},
        {"null output", &curve.record, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        E_clrerr();
        EXPECT_EQ(N_currev(c.curve, c.out, &stack), 1);
        expectError(ERR_INPUT, "N_CURREV");
    }
    E_clrerr();
    EXPECT_EQ(N_currev(&mismatched.record, &mismatched.record, &stack), 1);
    expectError(ERR_INPUT, "N_CURREV");
    // Unchanged knots show that the sizes are checked before any knot is mirrored, which matters
    // in place because there is no other copy to fall back on.
    EXPECT_EQ(mismatched.knots, (Values{0, 0, 0, 0, 1, 3, 3, 3}));
    N_enurbs(&stack);

    int failures = 0;
    // Makes the first heap request fail, then the second, and so on until a reversal succeeds, so
    // each allocation on the way gets its turn to fail. The upper bound keeps the loop finite.
    for (int64_t request = 1; request < 20; ++request) {
        MemStackRec local;
        N_inurbs(&local);
        // Counted after N_inurbs and compared after N_enurbs, so whatever the reversal allocated
        // must be gone by then, whether it failed or succeeded.
        const int64_t live = vk::nurbs::LiveHeapRequests();
        CurveRec fresh;
        U_inicur(&fresh);
        vk::nurbs::FailHeapRequest(request);
        E_clrerr();
        const int16_t status = N_currev(&curve.record, &fresh, &local);
        // Injection is switched off straight after the call under test, so that a request number
        // not yet reached cannot hit later code.
        vk::nurbs::FailHeapRequest(0);
        N_enurbs(&local);
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
        if (status == 0) {
            break;
        }
        ++failures;
        EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
    }
    // Guards against an empty test: if no request had failed, the loop would have ended at once
    // without trying any error path.
    EXPECT_GT(failures, 0);
    EXPECT_EQ(curve.knots, knots);
    for (size_t j = 0; j < before.size(); ++j) {
        EXPECT_TRUE(samePoint(curve.points[j], before[j])) << j;
    }
}

// ---- Scaling.

TEST(CurveScale, ScalesEveryEvaluatedPoint) {
    const Values knots = {0, 0, 0, 0, 1, 2, 2, 3, 4, 4, 4, 4};
    struct Case {
        const char* what;
        Values weights;
        PointRec centre;
        PointRec factors;
    };
    // A factor of -1 mirrors z about the centre. A factor of 0 with centre z = 3 sends each z to 3
    // + 0 * (z - 3) = 3, so the whole curve lies in that plane.
    const Case cases[] = {
        {"non-rational, about a point", {}, {1, -2, 0.5}, {2, 0.5, -1}},
        {"rational, about a point", kWeights, {1, -2, 0.5}, {2, 0.5, -1}},
        {"rational, flattened to a plane", kWeights, {0, 0, 3}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Curve original(3, knots, kSpacePoints, c.weights);
        Curve scaled(3, knots, kSpacePoints, c.weights);
        N_cursca(&scaled.record, &c.centre, &c.factors);
        for (size_t j = 0; j < kWeights.size(); ++j) {
            // Weights must stay exactly as they were, since a changed weight would alter the shape
            // and not just the size.
            EXPECT_EQ(scaled.points[j].w, original.points[j].w) << j;
        }
        for (int k = 0; k <= 40; ++k) {
            const double t = 4.0 * k / 40;
            const PointRec P = pointAt(original.record, t);
            // Scaling the control points scales each curve point the same way, because the
            // rational basis functions sum to 1. For example, y = 2 with centre -2 and factor 0.5
            // gives -2 + 0.5 * 4 = 0.
            const PointRec expected = {c.centre.x + c.factors.x * (P.x - c.centre.x),
                                       c.centre.y + c.factors.y * (P.y - c.centre.y),
                                       c.centre.z + c.factors.z * (P.z - c.centre.z)};
            expectNear(pointAt(scaled.record, t), expected, 1e-12, t);
        }
    }
}

TEST(CurveScale, UnitFactorsAndDoubling) {
    const Values knots = {0, 0, 0, 1, 2, 2, 2};
    const std::vector<PointRec> points = {{0, 0, 1}, {1, 2, -1}, {3, 1, 2}, {4, 4, 0.5}};
    const PointRec origin = {0, 0, 0};
    const PointRec unit = {1, 1, 1};
    const PointRec twice = {2, 2, 2};

    Curve space(2, knots, points);
    const std::vector<WeightedPointRec> before = space.points;
    N_cursca(&space.record, &origin, &unit);
    for (size_t j = 0; j < points.size(); ++j) {
        EXPECT_TRUE(samePoint(space.points[j], before[j])) << j;
    }

    // A planar curve becomes a 3-D curve in the plane z = 0.
    Curve planar(2, knots, points, {}, true);
    // The points table has nonzero z values, yet the result must have z = 0: a planar curve's z
    // counts as zero.
    N_cursca(&planar.record, &origin, &unit);
    for (size_t j = 0; j < points.size(); ++j) {
        EXPECT_EQ(planar.points[j].x, points[j].x);
        EXPECT_EQ(planar.points[j].y, points[j].y);
        EXPECT_EQ(planar.points[j].z, 0.0);
    }
    // Scaled about a centre off the plane with a z factor other than 1, it leaves the plane.
    Curve lifted(2, knots, points, {}, true);
    const PointRec above = {0, 0, 2};
    const PointRec halfZ = {1, 1, 0.5};
    N_cursca(&lifted.record, &above, &halfZ);
    for (size_t j = 0; j < points.size(); ++j) {
        // Each planar point starts at z = 0, so the result is 2 + 0.5 * (0 - 2) = 1.
        EXPECT_EQ(lifted.points[j].z, 1.0);
    }

    // The weights are powers of two, so multiplying and dividing by them adds no rounding.
    for (const Values& weights : {Values{}, Values{1, 0.25, 4, 2}}) {
        Curve curve(2, knots, points, weights);
        N_cursca(&curve.record, &origin, &twice);
        for (size_t j = 0; j < points.size(); ++j) {
            const double w = weights.empty() ? 1.0 : weights[j];
            // Stored coordinates are multiplied by the weight, so they are divided by w first. The
            // second point has x = 1 and w = 0.25: stored 0.25, doubled 0.5, and 0.5 / 0.25 = 2.
            EXPECT_DOUBLE_EQ(curve.points[j].x / w, 2 * points[j].x);
            EXPECT_DOUBLE_EQ(curve.points[j].y / w, 2 * points[j].y);
            EXPECT_DOUBLE_EQ(curve.points[j].z / w, 2 * points[j].z);
        }
    }

    E_clrerr();
    N_cursca(nullptr, &origin, &twice);
    expectError(ERR_INPUT, "N_CURSCA");
    E_clrerr();
    N_cursca(&space.record, &origin, nullptr);
    expectError(ERR_INPUT, "N_CURSCA");
}

// ---- Boxes and extents.

TEST(CurveBox, HoldsEveryEvaluatedPoint) {
    const Values knots = {0, 0, 0, 0, 1, 2, 2, 3, 4, 4, 4, 4};
    for (const Values& weights : {Values{}, kWeights}) {
        Curve curve(3, knots, kSpacePoints, weights);
        BoxRec box;
        ASSERT_EQ(N_curbox(&curve.record, &box), 0);
        // Exact limits are checked only without weights, as dividing a weighted coordinate by its
        // weight can round.
        if (weights.empty()) {
            EXPECT_EQ(box.xmin, 0);
            EXPECT_EQ(box.xmax, 7);
            EXPECT_EQ(box.ymin, -1);
            EXPECT_EQ(box.ymax, 3);
            EXPECT_EQ(box.zmin, -1);
            EXPECT_EQ(box.zmax, 2);
        }
        for (int k = 0; k <= 200; ++k) {
            const PointRec P = pointAt(curve.record, 4.0 * k / 200);
            // The slack covers rounding in the evaluator, for instance at the curve's ends, which
            // lie on control points and may touch the box.
            EXPECT_LE(box.xmin, P.x + 1e-12);
            EXPECT_GE(box.xmax, P.x - 1e-12);
            EXPECT_LE(box.ymin, P.y + 1e-12);
            EXPECT_GE(box.ymax, P.y - 1e-12);
            EXPECT_LE(box.zmin, P.z + 1e-12);
            EXPECT_GE(box.zmax, P.z - 1e-12);
        }
    }
}

TEST(CurveBox, RationalPlanarAndCoincidentPoints) {
    const Values knots = {0, 0, 0, 1, 1, 1};
    // Homogeneous coordinates would give x up to 8; the Euclidean points stay within [0, 2].
    Curve rational(2, knots, {{0, 0, 0}, {2, 1, -1}, {1, 3, 4}}, {1, 4, 0.5});
    BoxRec box;
    ASSERT_EQ(N_curbox(&rational.record, &box), 0);
    EXPECT_DOUBLE_EQ(box.xmin, 0);
    EXPECT_DOUBLE_EQ(box.xmax, 2);
    EXPECT_DOUBLE_EQ(box.ymin, 0);
    EXPECT_DOUBLE_EQ(box.ymax, 3);
    EXPECT_DOUBLE_EQ(box.zmin, -1);
    EXPECT_DOUBLE_EQ(box.zmax, 4);
    // A negative start value cannot be a valid extent, so a call that reports success without
    // writing is caught.
    double extent = -1.0;
    ASSERT_EQ(N_curext(&rational.record, &extent), 0);
    // The extent is the length of the box diagonal; the sides are 2, 3 and 5.
    EXPECT_DOUBLE_EQ(extent, std::sqrt(4.0 + 9.0 + 25.0));

    Curve planar(2, knots, {{0, 0, 0}, {3, 4, 0}, {1, 1, 0}}, {}, true);
    ASSERT_EQ(N_curbox(&planar.record, &box), 0);
    EXPECT_EQ(box.zmin, 0.0);
    EXPECT_EQ(box.zmax, 0.0);
    ASSERT_EQ(N_curext(&planar.record, &extent), 0);
    EXPECT_DOUBLE_EQ(extent, 5.0);

    Curve point(2, knots, {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    ASSERT_EQ(N_curext(&point.record, &extent), 0);
    EXPECT_EQ(extent, 0.0);
}

TEST(CurveBox, FailuresWriteNothing) {
    const Values knots = {0, 0, 1, 1};
    Curve noPoints(1, knots, {});
    Curve curve(1, knots, {{0, 0, 0}, {1, 1, 1}});
    // The value -7 matches no result expected here, so finding it afterwards shows that nothing
    // was written.
    BoxRec box = {-7, -7, -7, -7, -7, -7};
    double extent = -7.0;
    E_clrerr();
    EXPECT_EQ(N_curbox(&noPoints.record, &box), 1);
    // A missing curve or missing points is reported under U_MAPCPL, while a null output is
    // reported under the name of the called function. Moving the checks around would change these
    // names.
    expectError(ERR_INDEX, "U_MAPCPL");
    E_clrerr();
    EXPECT_EQ(N_curext(&noPoints.record, &extent), 1);
    expectError(ERR_INDEX, "U_MAPCPL");
    E_clrerr();
    EXPECT_EQ(N_curbox(nullptr, &box), 1);
    EXPECT_STREQ(LastErrorName(), "U_MAPCPL");
    E_clrerr();
    EXPECT_EQ(N_curbox(&curve.record, nullptr), 1);
    expectError(ERR_INPUT, "N_CURBOX");
    E_clrerr();
    EXPECT_EQ(N_curext(&curve.record, nullptr), 1);
    expectError(ERR_INPUT, "N_CUREXT");
    EXPECT_EQ(box.xmin, -7);
    EXPECT_EQ(extent, -7.0);

    int failures = 0;
    for (int64_t request = 1; request < 10; ++request) {
        const int64_t live = vk::nurbs::LiveHeapRequests();
        vk::nurbs::FailHeapRequest(request);
        E_clrerr();
        const int16_t status = N_curext(&curve.record, &extent);
        vk::nurbs::FailHeapRequest(0);
        // N_curext takes no memory stack, so its working storage must be released before it
        // returns, on failure and on success.
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
        if (status == 0) {
            EXPECT_DOUBLE_EQ(extent, std::sqrt(3.0));
            break;
        }
        ++failures;
        EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
        // The start value survives each failed attempt; extent is first written by the successful
        // call, after which the loop ends.
        EXPECT_EQ(extent, -7.0);
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
