// Curve extension to a point and by a length: the extended curve reaches its target (or has the
// length asked), keeps the old curve unchanged on the old domain, joins it without a kink, and a
// call that fails leaves the caller's curve as it was.
#include "nurbs/tools/curve_extension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "nurbs/core/checks.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_utils.h"
#include "tests/nurbs/tools/extension_test_support.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::copyOnStack;
using vk::test::curveDeviation;
using vk::test::CurveShape;
using vk::test::derivativesAt;
using vk::test::errorIs;
using vk::test::jointJump;
using vk::test::jointKink;
using vk::test::knotsOf;
using vk::test::literalCurve;
using vk::test::norm;
using vk::test::plain;
using vk::test::pointDistance;
using vk::test::sameState;
using vk::test::ScopedStack;
using vk::test::stateOf;
using vk::test::TestCurve;
using vk::test::weighted;

constexpr int16_t kStart = 1;
constexpr int16_t kEnd = 2;

PointRec pointAt(const CurveRec* c, double u) {
    PointRec point{};
    EXPECT_EQ(N_curevn(c, u, SPAN_RIGHT, &point), 0);
    return point;
}

double firstKnot(const CurveRec& c) {
    return c.knots->knots[0];
}
double lastKnot(const CurveRec& c) {
    return c.knots->knots[c.knots->last];
}

// A target beyond the end: along the outward tangent, and off it by `side` of that distance.
PointRec targetBeyond(const CurveRec* c, bool atStart, double reach, double side) {
    const double u = atStart ? firstKnot(*c) : lastKnot(*c);
    const std::vector<PointRec> d = derivativesAt(c, u, atStart ? SPAN_RIGHT : SPAN_LEFT, 1);
    const double s = (atStart ? -1.0 : 1.0) / norm(d[1]);
    const PointRec t{d[1].x * s, d[1].y * s, d[1].z * s};
    // Any direction across the tangent.
    PointRec across{-t.y, t.x, 0.0};
    if (norm(across) < 0.1) {
        across = PointRec{0.0, -t.z, t.y};
    }
    const double a = norm(across);
    return PointRec{d[0].x + reach * (t.x + side * across.x / a),
                    d[0].y + reach * (t.y + side * across.y / a),
                    d[0].z + reach * (t.z + side * across.z / a)};
}

class BlockReleases {
public:
    BlockReleases() {
        released().clear();
        vk::nurbs::ObserveBlockReleases(&record);
    }
    ~BlockReleases() { vk::nurbs::ObserveBlockReleases(nullptr); }
    bool contains(const void* block) const { return released().count(block) != 0; }

private:
    static std::set<const void*>& released() {
        static std::set<const void*> blocks;
        return blocks;
    }
    static void record(const void* block) { released().insert(block); }
};

// Runs call(curve, stack) in place on a copy of source, refusing the k-th heap request for
// k = 1, 2, ... until the call succeeds. A refused call leaves the record as it was and releases
// none of its arrays; the success releases the old arrays; whatever a call left on the stack goes
// with it. Returns the successful result's check.
template <class Call, class Check>
void throughHeapFailures(const CurveRec& source, Call call, Check check) {
    for (int64_t k = 1;; ++k) {
        const int64_t live = vk::nurbs::LiveHeapRequests();
        int16_t status = 1;
        {
            ScopedStack stack;
            CurveRec curve = copyOnStack(source, stack.get());
            const vk::test::CurveState before = stateOf(curve);
            BlockReleases releases;
            vk::nurbs::FailHeapRequest(k);
            status = call(&curve, stack.get());
            vk::nurbs::FailHeapRequest(0);
            if (status == 0) {
                EXPECT_TRUE(releases.contains(before.points));
                EXPECT_TRUE(releases.contains(before.knotValues));
                EXPECT_LT(curveDeviation(&source, &curve), 1e-9);
                check(curve);
            } else {
                EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
                EXPECT_TRUE(sameState(before, curve)) << "request " << k;
                EXPECT_FALSE(releases.contains(before.points));
            }
        }
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
        if (status == 0) {
            return;
        }
        ASSERT_LT(k, 5000);
    }
}

// ---- Extension to a point.

struct ToPointCase {
    int degree;
    int points;
    bool rational;
    int16_t end;
    int16_t kind;
    int maxMultiplicity;
};

class CurveToPoint : public ::testing::TestWithParam<ToPointCase> {};

// The extended curve ends at Q, equals the old one on the old domain, and joins it without a
// kink; kind 2 keeps the parametric speed, kind 4 every derivative below the degree.
TEST_P(CurveToPoint, ReachesTheTargetAndKeepsTheCurve) {
    const ToPointCase& k = GetParam();
    std::mt19937 rng(1234 + k.degree * 17 + k.points + k.end * 5 + k.kind);
    for (int trial = 0; trial < 12; ++trial) {
        CurveShape shape;
        shape.degree = k.degree;
        shape.points = k.points;
        shape.rational = k.rational;
        shape.maxMultiplicity = k.maxMultiplicity;
        TestCurve curve;
        randomCurve(rng, shape, &curve);
        vk::test::gentleWeights(rng, &curve);
        const bool atStart = k.end == kStart;
        const PointRec Q = targetBeyond(&curve.curve, atStart, 0.6, 0.4 * (trial % 3));
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(N_curxcp(&curve.curve, &Q, k.end, k.kind, &out, stack.get(), stack.get()), 0)
            << "trial " << trial;
        const double newEnd = atStart ? firstKnot(out) : lastKnot(out);
        EXPECT_LT(pointDistance(pointAt(&out, newEnd), Q), 1e-9);
        EXPECT_LT(curveDeviation(&curve.curve, &out), 1e-9);
        const double joint = atStart ? firstKnot(curve.curve) : lastKnot(curve.curve);
        EXPECT_LT(jointKink(&out, joint), 1e-7);
        const int continuous = k.kind == 4 ? std::min(k.degree - 1, 5) : 1;
        EXPECT_LT(jointJump(&out, joint, continuous), 1e-6) << "trial " << trial;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveToPoint,
    ::testing::Values(ToPointCase{2, 5, false, kEnd, 2, 0}, ToPointCase{3, 8, false, kStart, 2, 0},
                      ToPointCase{3, 8, true, kEnd, 2, 0}, ToPointCase{5, 9, true, kStart, 2, 0},
                      ToPointCase{2, 3, false, kEnd, 4, 0}, ToPointCase{3, 8, false, kEnd, 4, 1},
                      ToPointCase{3, 8, false, kStart, 4, 0}, ToPointCase{4, 10, true, kEnd, 4, 0},
                      ToPointCase{5, 6, true, kStart, 4, 0}));

TEST(CurveToPointDegreeOne, StepKeepsUniformKnotsAndScalesOthers) {
    struct Case {
        std::vector<double> knots;
        std::vector<WeightedPointRec> points;
        int16_t end;
        PointRec Q;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        // Uniform: the end span, however far Q lies.
        {{0, 0, 1, 2, 2},
         {plain(0, 0, 0), plain(1, 0, 0), plain(2, 0, 0)},
         kEnd,
         {10, 0, 0},
         {0, 0, 1, 2, 3, 3}},
        // Not uniform: the end span times |Q - P_n| / |P_n - P_n-1| = 2 x 8.
        {{0, 0, 1, 3, 3},
         {plain(0, 0, 0), plain(1, 0, 0), plain(2, 0, 0)},
         kEnd,
         {10, 0, 0},
         {0, 0, 1, 3, 19, 19}},
        // A single span never counts as uniform: 1 x 1 / 2.
        {{0, 0, 1, 1}, {plain(0, 0, 0), plain(2, 0, 0)}, kStart, {-1, 0, 0}, {-0.5, -0.5, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        TestCurve curve;
        literalCurve(&curve, 1, c.points, c.knots);
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        // The kind is not read at degree 1.
        ASSERT_EQ(N_curxcp(&curve.curve, &c.Q, c.end, 0, &out, stack.get(), stack.get()), 0);
        EXPECT_EQ(knotsOf(out), c.expected);
        const double newEnd = c.end == kStart ? firstKnot(out) : lastKnot(out);
        EXPECT_LT(pointDistance(pointAt(&out, newEnd), c.Q), 1e-12);
        EXPECT_LT(curveDeviation(&curve.curve, &out), 1e-12);
    }
}

// A target at the end point (within the coincidence tolerance) leaves a polyline nothing to
// extend: a leg without length, and a step scaled by it that would stand the end knot p + 2
// times. So does a step too small to move the end value. Both are refused, the curve in place
// and a separate output left as they were.
TEST(CurveToPointDegreeOne, NothingToExtendIsRefused) {
    struct Case {
        const char* what;
        std::vector<double> knots;
        std::vector<WeightedPointRec> points;
        int16_t end;
        PointRec Q;
    };
    const std::vector<WeightedPointRec> line = {plain(0, 0, 0), plain(1, 0, 0), plain(2, 0, 0)};
    const std::vector<Case> cases = {
        {"not uniform", {0, 0, 1, 3, 3}, line, kEnd, {2, 0, 0}},
        {"a single span", {0, 0, 1, 1}, {plain(0, 0, 0), plain(2, 0, 0)}, kStart, {0, 0, 0}},
        {"uniform, within the tolerance", {0, 0, 1, 2, 2}, line, kEnd, {2, 5e-8, 0}},
        {"rational",
         {0, 0, 1, 3, 3},
         {weighted(0, 0, 0, 2), weighted(1, 0, 0, 1), weighted(2, 1, 0, 4)},
         kEnd,
         {2, 1, 0}},
        {"a step lost beside the end value",
         {0, 0, 1, 3, 3},
         {plain(-2e12, 0, 0), plain(-1e12, 0, 0), plain(0, 0, 0)},
         kEnd,
         {2e-7, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestCurve source;
        literalCurve(&source, 1, c.points, c.knots);
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        E_clrerr();
        EXPECT_EQ(N_curxcp(&source.curve, &c.Q, c.end, 2, &out, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_DEGENERATE, "N_CURXCP"));
        EXPECT_EQ(U_iscurn(&out), 1);
        CurveRec curve = copyOnStack(source.curve, stack.get());
        const vk::test::CurveState before = stateOf(curve);
        E_clrerr();
        EXPECT_EQ(N_curxcp(&curve, &c.Q, c.end, 2, &curve, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_DEGENERATE, "N_CURXCP"));
        EXPECT_TRUE(sameState(before, curve));
    }
    // Just beyond the tolerance the polyline gets its new leg, with a knot vector that holds.
    TestCurve source;
    literalCurve(&source, 1, line, {0, 0, 1, 3, 3});
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    const PointRec Q{2 + 2e-7, 0, 0};
    ASSERT_EQ(N_curxcp(&source.curve, &Q, kEnd, 2, &out, stack.get(), stack.get()), 0);
    EXPECT_EQ(E_kntdef(out.knots, out.degree, "TEST"), 0);
    EXPECT_LT(pointDistance(pointAt(&out, lastKnot(out)), Q), 1e-12);
}

// Q on the end tangent beyond the end: the new piece is straight, through the chord's midpoint.
TEST(CurveToPointTangent, TargetOnTheTangentGivesAStraightPiece) {
    TestCurve curve;
    literalCurve(&curve, 3, {plain(0, 0, 0), plain(1, 1, 0), plain(2, 1, 0), plain(3, 1, 0)},
                 {0, 0, 0, 0, 1, 1, 1, 1});
    const PointRec Q{7, 1, 0};
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_curxcp(&curve.curve, &Q, kEnd, 2, &out, stack.get(), stack.get()), 0);
    ASSERT_EQ(out.polygon->last, 6);
    for (int i = 3; i <= 6; ++i) {
        EXPECT_DOUBLE_EQ(out.polygon->points[i].y, 1.0);
    }
    // The old end stays a knot of multiplicity p.
    const std::vector<double> knots = knotsOf(out);
    EXPECT_EQ(std::count(knots.begin(), knots.end(), 1.0), 3);
    EXPECT_LT(jointJump(&out, 1.0, 1), 1e-12);
}

// Rational kind 2: the middle point takes the mean of the end weight and 1, Q the weight 1.
TEST(CurveToPointTangent, RationalMiddleWeight) {
    TestCurve curve;
    literalCurve(&curve, 2, {weighted(0, 0, 0, 1), weighted(1, 1, 0, 2), weighted(2, 0, 0, 3)},
                 {0, 0, 0, 1, 1, 1});
    const PointRec Q{3, -2, 0};
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_curxcp(&curve.curve, &Q, kEnd, 2, &out, stack.get(), stack.get()), 0);
    ASSERT_EQ(out.polygon->last, 4);
    EXPECT_DOUBLE_EQ(out.polygon->points[3].w, 2.0);
    EXPECT_DOUBLE_EQ(out.polygon->points[4].w, 1.0);
    EXPECT_LT(jointJump(&out, 1.0, 1), 1e-9);
}

TEST(CurveToPointNatural, SizesAfterTheJointKnotsGo) {
    std::mt19937 rng(77);
    // A single Bezier piece: nothing inserted, the old end removed p - 1 times.
    CurveShape bezier;
    bezier.degree = 3;
    bezier.points = 4;
    TestCurve single;
    randomCurve(rng, bezier, &single);
    // A curve whose knot next to the end is simple: one point and one knot more.
    TestCurve simple;
    literalCurve(&simple, 3,
                 {plain(0, 0, 0), plain(1, 1, 0), plain(2, 1, 1), plain(3, 0, 1), plain(4, 0, 0)},
                 {0, 0, 0, 0, 0.5, 1, 1, 1, 1});
    for (TestCurve* c : {&single, &simple}) {
        const PointRec Q = targetBeyond(&c->curve, false, 0.5, 0.2);
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(N_curxcp(&c->curve, &Q, kEnd, 4, &out, stack.get(), stack.get()), 0);
        EXPECT_EQ(out.polygon->last, c->curve.polygon->last + 1);
        EXPECT_EQ(out.knots->last, c->curve.knots->last + 1);
        EXPECT_LT(curveDeviation(&c->curve, &out), 1e-9);
    }
}

TEST(CurveToPointPlanar, StaysPlanarOnlyForATargetInItsPlane) {
    TestCurve curve;
    literalCurve(&curve, 2,
                 {plain(0, 0, PLANAR_MARK), plain(1, 1, PLANAR_MARK), plain(2, 0, PLANAR_MARK)},
                 {0, 0, 0, 1, 1, 1});
    for (const double z : {0.0, 0.5}) {
        for (const int16_t kind : {2, 4}) {
            const PointRec Q{3, -1, z};
            ScopedStack stack;
            CurveRec out;
            U_inicur(&out);
            ASSERT_EQ(N_curxcp(&curve.curve, &Q, kEnd, kind, &out, stack.get(), stack.get()), 0);
            for (int i = 0; i <= out.polygon->last; ++i) {
                const double pz = out.polygon->points[i].z;
                if (z == 0.0) {
                    EXPECT_EQ(pz, PLANAR_MARK);
                } else if (i < out.polygon->last) {
                    EXPECT_NE(pz, PLANAR_MARK);
                }
            }
            EXPECT_LT(pointDistance(pointAt(&out, lastKnot(out)), Q), 1e-12);
            EXPECT_LT(curveDeviation(&curve.curve, &out), 1e-12);
        }
    }
}

// ---- Failures, each in place: the record is the caller's again afterwards.

TEST(CurveToPointErrors, RefusedCallsLeaveTheCurve) {
    struct Case {
        const char* what;
        int degree;
        std::vector<WeightedPointRec> points;
        std::vector<double> knots;
        int16_t end;
        int16_t kind;
        PointRec Q;
        int code;
        const char* name;
    };
    const std::vector<WeightedPointRec> arc = {plain(0, 0, 0), plain(1, 1, 0), plain(2, 0, 0)};
    const std::vector<double> bezier2 = {0, 0, 0, 1, 1, 1};
    const std::vector<Case> cases = {
        {"another kind", 2, arc, bezier2, kEnd, 3, {3, -1, 0}, ERR_OPTION, "N_CURXCP"},
        {"degree 0",
         0,
         {plain(0, 0, 0), plain(1, 0, 0)},
         {0, 0.5, 1},
         kEnd,
         2,
         {3, 0, 0},
         ERR_DEGREE,
         "N_CURXCP"},
        {"Q behind the end on its tangent",
         2,
         arc,
         bezier2,
         kEnd,
         2,
         {1.5, 0.5, 0},
         ERR_INPUT,
         "N_CURXCP"},
        {"Q at the end point", 2, arc, bezier2, kEnd, 2, {2, 0, 0}, ERR_DEGENERATE, "G_VECNOR"},
        {"zero end derivative",
         2,
         {plain(0, 0, 0), plain(2, 0, 0), plain(2, 0, 0)},
         bezier2,
         kEnd,
         2,
         {3, 1, 0},
         ERR_DEGENERATE,
         "N_CURXCP"},
        {"natural weights out of range",
         2,
         {weighted(0, 0, 0, 5), weighted(1, 1, 0, 1), weighted(2, 0, 0, 0.01)},
         bezier2,
         kEnd,
         4,
         {4, -1, 0},
         ERR_WEIGHT,
         "N_CURXCP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedStack stack;
        TestCurve source;
        literalCurve(&source, c.degree, c.points, c.knots);
        CurveRec curve = copyOnStack(source.curve, stack.get());
        const vk::test::CurveState before = stateOf(curve);
        E_clrerr();
        EXPECT_EQ(N_curxcp(&curve, &c.Q, c.end, c.kind, &curve, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(c.code, c.name));
        EXPECT_TRUE(sameState(before, curve));
    }
}

TEST(CurveToPointErrors, OutputTooSmall) {
    TestCurve curve;
    literalCurve(&curve, 2, {plain(0, 0, 0), plain(1, 1, 0), plain(2, 0, 0)}, {0, 0, 0, 1, 1, 1});
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(U_getcur(&out, 3, 2, 6, stack.get()), 0);
    const PointRec Q{3, -1, 0};
    EXPECT_EQ(N_curxcp(&curve.curve, &Q, kEnd, 2, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_STORAGE, "N_CURXCP"));
}

// In place: success releases the old arrays from the input's stack; a refused heap request at
// any point leaves the record, its arrays and the heap as they were.
TEST(CurveToPointInPlace, ReleasesOnSuccessOnlyAndRestoresOnHeapFailure) {
    std::mt19937 rng(5);
    CurveShape shape;
    shape.degree = 3;
    shape.points = 7;
    shape.rational = true;
    shape.maxMultiplicity = 1;
    TestCurve source;
    randomCurve(rng, shape, &source);
    const PointRec Q = targetBeyond(&source.curve, true, 0.5, 0.3);
    for (const int16_t kind : {2, 4}) {
        throughHeapFailures(
            source.curve,
            [&](CurveRec* curve, MemStackRec* stack) {
                return N_curxcp(curve, &Q, kStart, kind, curve, stack, stack);
            },
            [&](const CurveRec& curve) {
                EXPECT_LT(pointDistance(pointAt(&curve, firstKnot(curve)), Q), 1e-9);
            });
    }
}

// ---- Extension by a length.

using vk::test::arcLength;

struct ByLengthCase {
    int degree;
    int points;
    bool rational;
    int16_t end;
    int16_t kind;
    int16_t mode;
    double x;
    double accuracy;  // relative: the routine's own, its measurements' and (mode 2) that of L
};

class CurveByLength : public ::testing::TestWithParam<ByLengthCase> {};

// The new part has the length asked, the old curve is unchanged on the old domain, and the joint
// has no kink (for non-rational curves the first derivative is continuous; kind 4 keeps the
// numbers of points and knots, so its end piece simply runs on).
TEST_P(CurveByLength, HasTheLengthAskedAndKeepsTheCurve) {
    const ByLengthCase& k = GetParam();
    std::mt19937 rng(99 + k.degree * 13 + k.points + k.end * 7 + k.kind * 3 + k.mode);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        CurveShape shape;
        shape.degree = k.degree;
        shape.points = k.points;
        shape.rational = k.rational;
        TestCurve curve;
        randomCurve(rng, shape, &curve);
        vk::test::gentleWeights(rng, &curve);
        const bool atStart = k.end == kStart;
        const double u0 = firstKnot(curve.curve);
        const double u1 = lastKnot(curve.curve);
        const double wanted = k.mode == 2 ? k.x * arcLength(&curve.curve, u0, u1) : k.x;
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(
            N_curxcd(&curve.curve, k.x, k.mode, k.end, k.kind, &out, stack.get(), stack.get()), 0)
            << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
        const double got =
            atStart ? arcLength(&out, firstKnot(out), u0) : arcLength(&out, u1, lastKnot(out));
        EXPECT_NEAR(got, wanted, k.accuracy * wanted);
        EXPECT_LT(curveDeviation(&curve.curve, &out), 1e-9);
        const double joint = atStart ? u0 : u1;
        EXPECT_LT(jointKink(&out, joint), 1e-7);
        if (!k.rational) {
            EXPECT_LT(jointJump(&out, joint, 1), 1e-7);
        }
        if (k.kind == 4) {
            EXPECT_EQ(out.polygon->last, curve.curve.polygon->last);
            EXPECT_EQ(out.knots->last, curve.curve.knots->last);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CurveByLength,
                         ::testing::Values(ByLengthCase{3, 7, false, kEnd, 2, 1, 0.7, 1e-9},
                                           ByLengthCase{2, 5, true, kStart, 2, 2, 0.25, 0.011},
                                           ByLengthCase{1, 4, false, kEnd, 2, 1, 0.3, 1e-9},
                                           ByLengthCase{3, 8, false, kEnd, 3, 1, 0.4, 0.056},
                                           ByLengthCase{4, 9, true, kStart, 3, 2, 0.5, 0.066},
                                           // Above 0.9313 of the curve's length: two stages.
                                           ByLengthCase{3, 6, false, kStart, 3, 2, 1.0, 0.12},
                                           ByLengthCase{2, 4, false, kEnd, 4, 1, 0.6, 0.036},
                                           ByLengthCase{3, 8, false, kStart, 4, 2, 0.3, 0.046},
                                           ByLengthCase{5, 9, true, kEnd, 4, 1, 0.2, 0.036}));

// The straight cubic whose end part is slow: the walk inwards reaches the curve's start, which
// then bounds an ordinary bracket; the mirrored part stays inside the curve's points.
TEST(CurveByLengthReflective, WalkThatReachesTheOtherEnd) {
    TestCurve curve;
    literalCurve(&curve, 3, {plain(0, 0, 0), plain(9, 0, 0), plain(9.5, 0, 0), plain(10, 0, 0)},
                 {0, 0, 0, 0, 1, 1, 1, 1});
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_curxcd(&curve.curve, 6.0, 1, kEnd, 3, &out, stack.get(), stack.get()), 0);
    EXPECT_NEAR(arcLength(&out, 1.0, lastKnot(out)), 6.0, 0.056 * 6.0);
    EXPECT_LT(curveDeviation(&curve.curve, &out), 1e-12);
    // Clamped ends of p + 1 knots, interior knots at most p.
    const std::vector<double> knots = knotsOf(out);
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
        EXPECT_LE(knots[i], knots[i + 1]);
    }
    for (double u : knots) {
        const long copies = std::count(knots.begin(), knots.end(), u);
        EXPECT_LE(copies, u == knots.front() || u == knots.back() ? 4 : 3);
    }
    EXPECT_EQ(std::count(knots.begin(), knots.end(), knots.back()), 4);
}

TEST(CurveByLengthStraight, LegFallbackAndWeight) {
    // The last two points coincide: the leg from the second neighbour gives the direction.
    TestCurve curve;
    literalCurve(&curve, 2, {plain(0, 0, 0), plain(1, 1, 0), plain(1, 1, 0)}, {0, 0, 0, 1, 1, 1});
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_curxcd(&curve.curve, 2.0, 1, kEnd, 2, &out, stack.get(), stack.get()), 0);
    const PointRec end = pointAt(&out, lastKnot(out));
    EXPECT_NEAR(end.x, 1.0 + std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(end.y, 1.0 + std::sqrt(2.0), 1e-12);
    // Rational: the new end point takes the neighbour's weight.
    TestCurve rational;
    literalCurve(&rational, 2, {weighted(0, 0, 0, 1), weighted(1, 1, 0, 2), weighted(2, 0, 0, 3)},
                 {0, 0, 0, 1, 1, 1});
    U_inicur(&out);
    ASSERT_EQ(N_curxcd(&rational.curve, 0.5, 1, kStart, 2, &out, stack.get(), stack.get()), 0);
    EXPECT_DOUBLE_EQ(out.polygon->points[0].w, 2.0);
    EXPECT_NEAR(arcLength(&out, firstKnot(out), 0.0), 0.5, 1e-9);
}

// Two stages for x = L, and a nesting limit: beyond about 24.29 L the call fails without an
// error code.
TEST(CurveByLengthReflective, StagesAndNestingLimit) {
    std::mt19937 rng(8);
    CurveShape shape;
    shape.degree = 3;
    shape.points = 6;
    TestCurve curve;
    randomCurve(rng, shape, &curve);
    const double L = arcLength(&curve.curve, 0.0, 1.0);
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_curxcd(&curve.curve, 1.0, 2, kEnd, 3, &out, stack.get(), stack.get()), 0);
    EXPECT_NEAR(arcLength(&out, 1.0, lastKnot(out)), L, 0.11 * L);
    EXPECT_LT(curveDeviation(&curve.curve, &out), 1e-9);
    CurveRec far;
    U_inicur(&far);
    E_clrerr();
    EXPECT_EQ(N_curxcd(&curve.curve, 24.5, 2, kEnd, 3, &far, stack.get(), stack.get()), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), 0);
}

TEST(CurveByLengthErrors, RefusedCallsLeaveTheCurve) {
    struct Case {
        const char* what;
        int degree;
        std::vector<WeightedPointRec> points;
        std::vector<double> knots;
        double x;
        int16_t mode;
        int16_t end;
        int16_t kind;
        int code;
    };
    const std::vector<WeightedPointRec> arc = {plain(0, 0, 0), plain(1, 1, 0), plain(2, 0, 0)};
    const std::vector<double> bezier2 = {0, 0, 0, 1, 1, 1};
    const std::vector<WeightedPointRec> point3(3, plain(1, 2, 3));
    const std::vector<Case> cases = {
        {"another kind", 2, arc, bezier2, 0.5, 1, kEnd, 5, ERR_OPTION},
        {"zero-length curve, relative", 2, point3, bezier2, 0.5, 2, kEnd, 2, ERR_INPUT},
        {"three coincident end points", 2, point3, bezier2, 0.5, 1, kEnd, 2, ERR_DEGENERATE},
        // A single leg of no length has no second neighbour to fall back on.
        {"two coincident points",
         1,
         {plain(1, 0, 0), plain(1, 0, 0)},
         {0, 0, 1, 1},
         0.5,
         1,
         kStart,
         2,
         ERR_DEGENERATE},
        {"reflective, no length", 2, arc, bezier2, 0.0, 1, kEnd, 3, ERR_DIVISION},
        {"natural, a length no step gives",
         3,
         {plain(0, 0, 0), plain(1, 1, 0), plain(2, 1, 0), plain(3, 0, 0)},
         {0, 0, 0, 0, 1, 1, 1, 1},
         -1.0,
         1,
         kEnd,
         4,
         ERR_NO_CONVERGENCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedStack stack;
        TestCurve source;
        literalCurve(&source, c.degree, c.points, c.knots);
        CurveRec curve = copyOnStack(source.curve, stack.get());
        const vk::test::CurveState before = stateOf(curve);
        E_clrerr();
        EXPECT_EQ(N_curxcd(&curve, c.x, c.mode, c.end, c.kind, &curve, stack.get(), stack.get()),
                  1);
        EXPECT_TRUE(errorIs(c.code, "N_CURXCD"));
        EXPECT_TRUE(sameState(before, curve));
    }
}

// In place, also through the two stages: success releases the old arrays, a refused heap
// request leaves the record as it was.
TEST(CurveByLengthInPlace, RestoresOnHeapFailure) {
    std::mt19937 rng(15);
    CurveShape shape;
    shape.degree = 3;
    shape.points = 6;
    shape.maxMultiplicity = 1;
    TestCurve source;
    randomCurve(rng, shape, &source);
    struct Case {
        int16_t kind;
        double x;
    };
    for (const Case& c : {Case{2, 0.5}, Case{3, 0.4}, Case{3, 1.2}, Case{4, 0.3}}) {
        throughHeapFailures(
            source.curve,
            [&](CurveRec* curve, MemStackRec* stack) {
                return N_curxcd(curve, c.x, 2, kEnd, c.kind, curve, stack, stack);
            },
            [](const CurveRec&) {});
    }
}

}  // namespace
