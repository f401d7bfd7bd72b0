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
        for (int64_t k = 1;; ++k) {
            const int64_t live = vk::nurbs::LiveHeapRequests();
            int16_t status = 1;
            {
                ScopedStack stack;
                CurveRec curve = copyOnStack(source.curve, stack.get());
                const vk::test::CurveState before = stateOf(curve);
                BlockReleases releases;
                vk::nurbs::FailHeapRequest(k);
                status = N_curxcp(&curve, &Q, kStart, kind, &curve, stack.get(), stack.get());
                vk::nurbs::FailHeapRequest(0);
                if (status == 0) {
                    EXPECT_TRUE(releases.contains(before.points));
                    EXPECT_TRUE(releases.contains(before.knotValues));
                    EXPECT_LT(curveDeviation(&source.curve, &curve), 1e-9);
                    EXPECT_LT(pointDistance(pointAt(&curve, firstKnot(curve)), Q), 1e-9);
                } else {
                    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
                    EXPECT_TRUE(sameState(before, curve)) << "request " << k;
                    EXPECT_FALSE(releases.contains(before.points));
                }
            }
            // Whatever the call left on the stack went with it.
            EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
            if (status == 0) {
                break;
            }
            ASSERT_LT(k, 200);
        }
    }
}

}  // namespace
