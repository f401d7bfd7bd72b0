// Newton point inversion on surfaces: convergence to known nearest points, boundaries and
// closed directions, and the failures.
#include "nurbs/tools/closest_point_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/surface_eval.h"
#include "nurbs/tools/closest_point_curve.h"
#include "nurbs/tools/closest_point_curve_internal.h"
#include "tests/nurbs/core/surface_test_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::nurbs::testing::clampedKnots;
using vk::nurbs::testing::distance;
using vk::nurbs::testing::kSentinel;
using vk::nurbs::testing::makeSphereOctant;
using vk::nurbs::testing::makeWavySurface;
using vk::nurbs::testing::nonRational;
using vk::nurbs::testing::norm;
using vk::nurbs::testing::sentinelPoint;
using vk::nurbs::testing::TestSurface;

// The tolerances the geometry model passes.
constexpr double kEps1 = 1e-8;
constexpr double kEps2 = 1e-6;
constexpr double kPi = 3.14159265358979323846;

PointRec evaluate(const SurfaceRec* s, double u, double v) {
    PointRec point{kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(N_surevn(s, u, v, SPAN_RIGHT, SPAN_RIGHT, &point), 0);
    return point;
}

struct Result {
    int16_t status;
    double u, v;
    PointRec S;
};

Result invert(const SurfaceRec* s, const PointRec& P, double u0, double v0) {
    Result r{-1, kSentinel, kSentinel, sentinelPoint()};
    r.status = N_gprsin(s, &P, u0, v0, kEps1, kEps2, &r.u, &r.v, &r.S);
    return r;
}

// The iteration limit is process-wide; tests that change it put it back.
class ClosestPointSurface : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = NEWTON_ITERATION_LIMIT;
        E_clrerr();
    }
    void TearDown() override {
        NEWTON_ITERATION_LIMIT = saved_;
        vk::nurbs::FailHeapRequest(0);
        N_surder_free();
    }

private:
    int32_t saved_ = 0;
};

// A full circle of radius 1 about the z axis in u (closed: first and last rows agree), a straight
// line from z = 0 to z = 1 in v.
std::unique_ptr<TestSurface> makeCylinder() {
    const double r = std::sqrt(0.5);
    const double x[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
    const double y[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
    return std::make_unique<TestSurface>(
        2, 1, std::vector<double>{0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4},
        std::vector<double>{0, 0, 1, 1},
        [=](int i, int j) {
            return PointRec{x[i], y[i], double(j)};
        },
        [=](int i, int) { return (i % 2 == 1) ? r : 1.0; });
}

// A curved patch whose edges u = 0 and v = 0 are straight lines in the plane z = 0 (along
// (0.3, 1, 0) and (1, 0, 0)); the interior bulges up to z = 0.2, and the parameters are spread
// unevenly, with the v direction sheared into x.
std::unique_ptr<TestSurface> makeBentPatch() {
    const double xs[5] = {0, 0.05, 0.3, 0.9, 1.0};
    const double ys[4] = {0, 0.1, 0.6, 1.0};
    return std::make_unique<TestSurface>(
        3, 2, clampedKnots(3, {0.5}), clampedKnots(2, {0.5}),
        [=](int i, int j) {
            const double z = (i >= 1 && i <= 3 && j >= 1 && j <= 2) ? 0.2 : 0.0;
            return PointRec{xs[i] + 0.3 * ys[j], ys[j], z};
        },
        nonRational);
}

// The smallest distance from P to a dense grid of surface points.
double sampledDistance(const SurfaceRec* s, const PointRec& P) {
    double best = 1e300;
    const int n = 400;
    for (int a = 0; a <= n; ++a) {
        for (int b = 0; b <= n; ++b) {
            best = std::min(best, distance(evaluate(s, double(a) / n, double(b) / n), P));
        }
    }
    return best;
}

TEST_F(ClosestPointSurface, PointOnTheSurfaceIsFoundInTheFirstIteration) {
    const auto surface = makeWavySurface(true);
    NEWTON_ITERATION_LIMIT = 1;  // a second iteration would fail
    for (const auto& uv : {std::pair{0.0, 0.0}, std::pair{0.37, 0.61}, std::pair{1.0, 0.5}}) {
        const PointRec P = evaluate(surface->rec(), uv.first, uv.second);
        const Result r = invert(surface->rec(), P, uv.first, uv.second);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.u, uv.first);
        EXPECT_EQ(r.v, uv.second);
        EXPECT_LE(distance(r.S, P), kEps1);
    }
}

TEST_F(ClosestPointSurface, PointsOnTheSurfaceProjectToTheirOwnParameters) {
    // Newton's rate: a few iterations from a start nearby.
    NEWTON_ITERATION_LIMIT = 8;
    for (const bool rational : {false, true}) {
        const auto surface = makeWavySurface(rational);
        for (const double u : {0.12, 0.43, 0.58, 0.86}) {
            for (const double v : {0.15, 0.5, 0.82}) {
                const PointRec P = evaluate(surface->rec(), u, v);
                const Result r = invert(surface->rec(), P, u + 0.01, v - 0.008);
                EXPECT_EQ(r.status, 0) << rational << " " << u << " " << v;
                EXPECT_NEAR(r.u, u, 1e-6);
                EXPECT_NEAR(r.v, v, 1e-6);
                EXPECT_LE(distance(r.S, P), 2 * kEps1);
                EXPECT_LE(distance(r.S, evaluate(surface->rec(), r.u, r.v)), 1e-14);
            }
        }
    }
}

TEST_F(ClosestPointSurface, PointsOffTheSurfaceAlongTheNormalProjectToTheFoot) {
    NEWTON_ITERATION_LIMIT = 8;
    for (const bool rational : {false, true}) {
        const auto surface = makeWavySurface(rational);
        for (const double u : {0.2, 0.45, 0.7}) {
            for (const double v : {0.25, 0.6}) {
                PointRec foot, tu, tv, normal;
                ASSERT_EQ(N_surnor(surface->rec(), u, v, SPAN_RIGHT, SPAN_RIGHT, &foot, &tu, &tv,
                                   &normal),
                          0);
                for (const double t : {-0.01, 0.01}) {
                    const PointRec P{foot.x + t * normal.x, foot.y + t * normal.y,
                                     foot.z + t * normal.z};
                    const Result r = invert(surface->rec(), P, u - 0.008, v + 0.01);
                    EXPECT_EQ(r.status, 0);
                    EXPECT_NEAR(distance(r.S, P), std::fabs(t), 1e-10);
                    EXPECT_NEAR(r.u, u, 1e-6);
                    EXPECT_NEAR(r.v, v, 1e-6);
                }
            }
        }
    }
}

TEST_F(ClosestPointSurface, FarAlongTheNormalOfASaddleAtNewtonsRate) {
    // z = xy over the unit square. Far off the surface the twist S_uv enters the Newton matrix
    // with the weight of the distance; a few iterations must still do.
    TestSurface saddle(
        1, 1, {0, 0, 1, 1}, {0, 0, 1, 1},
        [](int i, int j) {
            return PointRec{double(i), double(j), double(i * j)};
        },
        nonRational);
    NEWTON_ITERATION_LIMIT = 6;
    for (const auto& uv : {std::pair{0.4, 0.6}, std::pair{0.7, 0.3}}) {
        const double u = uv.first;
        const double v = uv.second;
        // Unit normal of (u, v, uv): (-v, -u, 1) / |.|.
        const double n = std::sqrt(u * u + v * v + 1);
        for (const double t : {-0.8, 0.8}) {
            const PointRec P{u - t * v / n, v - t * u / n, u * v + t / n};
            const Result r = invert(saddle.rec(), P, u + 0.1, v - 0.1);
            EXPECT_EQ(r.status, 0) << u << " " << v << " " << t;
            EXPECT_NEAR(r.u, u, 1e-7);
            EXPECT_NEAR(r.v, v, 1e-7);
            EXPECT_NEAR(distance(r.S, P), std::fabs(t), 1e-12);
        }
    }
}

TEST_F(ClosestPointSurface, ClosestPointsOnARationalSphereOctant) {
    NEWTON_ITERATION_LIMIT = 10;
    const auto octant = makeSphereOctant();
    for (const double elevation : {10.0, 35.0, 60.0}) {
        for (const double azimuth : {15.0, 45.0, 80.0}) {
            const double e = elevation * kPi / 180;
            const double a = azimuth * kPi / 180;
            const PointRec d{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
            for (const double scale : {0.6, 1.7, 3.0}) {
                const PointRec P{scale * d.x, scale * d.y, scale * d.z};
                const Result r = invert(octant->rec(), P, 0.5, 0.5);
                EXPECT_EQ(r.status, 0) << elevation << " " << azimuth << " " << scale;
                EXPECT_NEAR(distance(r.S, P), std::fabs(scale - 1.0), 1e-10);
                EXPECT_NEAR(norm(r.S), 1.0, 1e-12);
                EXPECT_NEAR(distance(r.S, d), 0.0, 1e-6);
            }
        }
    }
}

TEST_F(ClosestPointSurface, BeyondAnOpenBoundaryTheIterateFollowsTheBoundary) {
    const auto patch = makeBentPatch();
    const SurfaceRec* s = patch->rec();
    // Behind the edge u = 0, level with the edge's point at v = 0.4.
    const PointRec C = evaluate(s, 0.0, 0.4);
    const PointRec P{C.x - 0.5, C.y + 0.15, 0.0};
    const Result r = invert(s, P, 0.5, 0.5);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.u, 0.0);
    EXPECT_NEAR(r.v, 0.4, 1e-6);
    EXPECT_NEAR(distance(r.S, P), 0.5 * std::sqrt(1.09), 1e-10);
    EXPECT_LE(distance(r.S, P), sampledDistance(s, P) + 1e-12);
}

TEST_F(ClosestPointSurface, BeyondACornerTheClampedCornerWins) {
    const auto patch = makeBentPatch();
    const SurfaceRec* s = patch->rec();
    const PointRec P{-0.3, -0.5, 0.05};
    for (const auto& start : {std::pair{0.5, 0.5}, std::pair{0.1, 0.9}, std::pair{0.3, 0.2}}) {
        const Result r = invert(s, P, start.first, start.second);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.u, 0.0);
        EXPECT_EQ(r.v, 0.0);
        EXPECT_NEAR(distance(r.S, P), norm(P), 1e-14);
    }
}

TEST_F(ClosestPointSurface, OneDirectionalStepsBeatTheClampedCorner) {
    // From this start the Newton step leaves both ranges (to about (1.19, -0.54)); the pair of
    // one-directional steps, about (0.23, 0.47), is nearer than the clamped corner (1, 0) and the
    // search goes on from there to the nearest point inside.
    TestSurface twisted(
        2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1},
        [](int i, int j) {
            const double z[3][3] = {{0, 0, 0}, {0, -1.0, 0}, {0, 0, 1.5}};
            return PointRec{0.5 * i + 0.2 * j, 0.5 * j, z[i][j]};
        },
        nonRational);
    const PointRec P{0.707, 0.293, -1.251};
    const Result r = invert(twisted.rec(), P, 0.217, 0.813);
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(r.u, 0.0);
    EXPECT_LT(r.u, 1.0);
    EXPECT_GT(r.v, 0.0);
    EXPECT_LT(r.v, 1.0);
    EXPECT_LE(distance(r.S, P), sampledDistance(twisted.rec(), P) + 1e-12);
}

// The sheet S = (u + 0.2v, v, 2u^2 + c v^2) over the unit square. High above it the distance is
// concave across u, so the nearest points of the patch lie on the edge u = 1 and the plain
// two-dimensional Newton step there points back inwards.
TestSurface makeParabolicSheet(double c) {
    return TestSurface(
        2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1},
        [=](int i, int j) {
            return PointRec{0.5 * i + 0.1 * j, 0.5 * j, (i == 2 ? 2.0 : 0.0) + (j == 2 ? c : 0.0)};
        },
        nonRational);
}

// The unit tangential cosine in v at (u, v): the first-order condition along an edge u = const.
double tangentialCosineV(const SurfaceRec* s, const PointRec& P, double u, double v) {
    vk::nurbs::testing::Table<PointRec> table(1, 1, sentinelPoint());
    EXPECT_EQ(N_surder(s, u, v, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, table.rows()), 0);
    const PointRec& S = table.at(0, 0);
    const PointRec& Sv = table.at(0, 1);
    const PointRec r{S.x - P.x, S.y - P.y, S.z - P.z};
    return (Sv.x * r.x + Sv.y * r.y + Sv.z * r.z) / (norm(Sv) * norm(r));
}

TEST_F(ClosestPointSurface, NearestPointOnAnEdgeIsFoundAndKept) {
    // The distance falls outwards across the edge u = 1 and, along it, has its minimum near
    // v = 0.27; the Newton matrix is indefinite there. From the minimum itself, from starts on the
    // edge and from inside, the iteration ends on the edge at the minimum.
    TestSurface sheet = makeParabolicSheet(-0.5);
    const SurfaceRec* s = sheet.rec();
    const PointRec P{0.4, 2.0, 8.0};
    const double sampled = sampledDistance(s, P);
    const Result atMinimum = invert(s, P, 1.0, 0.5);
    ASSERT_EQ(atMinimum.status, 0);
    for (const auto& start :
         {std::pair{1.0, atMinimum.v}, std::pair{1.0, 0.9}, std::pair{0.95, 0.3},
          std::pair{0.6, 0.6}, std::pair{1.0, 0.0}, std::pair{1.0, 1.0}}) {
        const Result r = invert(s, P, start.first, start.second);
        EXPECT_EQ(r.status, 0) << start.first << " " << start.second;
        EXPECT_EQ(r.u, 1.0);
        EXPECT_GT(r.v, 0.0);
        EXPECT_LT(r.v, 1.0);
        EXPECT_NEAR(r.v, atMinimum.v, 1e-6);
        EXPECT_LE(std::fabs(tangentialCosineV(s, P, r.u, r.v)), kEps2);
        EXPECT_LE(distance(r.S, P), sampled + 1e-12);
        EXPECT_LE(distance(r.S, evaluate(s, r.u, r.v)), 1e-14);
    }
}

TEST_F(ClosestPointSurface, NearestPointAtACornerIsFoundAndKept) {
    // Bent up in v too, the distance falls outwards across both edges u = 1 and v = 1: the
    // corner (1, 1) is the nearest point, with neither tangential cosine near 0, and along both
    // edges the distance is concave.
    TestSurface sheet = makeParabolicSheet(2.0);
    const SurfaceRec* s = sheet.rec();
    const PointRec P{0.4, 1.5, 5.0};
    const double sampled = sampledDistance(s, P);
    const PointRec corner = evaluate(s, 1.0, 1.0);
    EXPECT_LE(distance(corner, P), sampled + 1e-12);
    for (const auto& start :
         {std::pair{1.0, 1.0}, std::pair{1.0, 0.7}, std::pair{0.8, 1.0}, std::pair{0.9, 0.9}}) {
        const Result r = invert(s, P, start.first, start.second);
        EXPECT_EQ(r.status, 0) << start.first << " " << start.second;
        EXPECT_EQ(r.u, 1.0);
        EXPECT_EQ(r.v, 1.0);
        EXPECT_EQ(distance(r.S, corner), 0.0);
    }
}

// A roof: quadratic in u with a double knot at u = 0.5, where the control polygon has its corner,
// so the ridge u = 0.5 is a crease; the ridge bulges up along v.
TestSurface makeRoof() {
    return TestSurface(
        2, 2, {0, 0, 0, 0.5, 0.5, 1, 1, 1}, {0, 0, 0, 1, 1, 1},
        [](int i, int j) {
            const double x[5] = {-1, -0.5, 0, 0.5, 1};
            const double z[5] = {0, 0.7, 1, 0.7, 0};
            return PointRec{x[i], 0.5 * j, z[i] + (j == 1 ? 0.4 : 0.0)};
        },
        nonRational);
}

TEST_F(ClosestPointSurface, NearestPointOnACreaseIsFoundAndKept) {
    // From high above the roof the nearest point lies on the ridge, where the distance grows away
    // from it on both sides.
    TestSurface roof = makeRoof();
    const SurfaceRec* s = roof.rec();
    const PointRec P{0.05, 0.7, 2.5};
    const double sampled = sampledDistance(s, P);
    for (const auto& start : {std::pair{0.3, 0.2}, std::pair{0.7, 0.9}, std::pair{0.5, 0.1},
                              std::pair{0.45, 0.5}, std::pair{0.9, 0.6}}) {
        const Result r = invert(s, P, start.first, start.second);
        EXPECT_EQ(r.status, 0) << start.first << " " << start.second;
        EXPECT_EQ(r.u, 0.5);
        EXPECT_LE(distance(r.S, P), sampled + 1e-12);
        EXPECT_LE(std::fabs(tangentialCosineV(s, P, r.u, r.v)), kEps2);
        // A corner of the distance: it grows away from the ridge on either side.
        for (const int16_t side : {SPAN_LEFT, SPAN_RIGHT}) {
            vk::nurbs::testing::Table<PointRec> table(1, 1, sentinelPoint());
            ASSERT_EQ(N_surder(s, r.u, r.v, side, SPAN_RIGHT, 0, 1, 1, table.rows()), 0);
            const PointRec& Su = table.at(1, 0);
            const PointRec& S = table.at(0, 0);
            const double slope = Su.x * (S.x - P.x) + Su.y * (S.y - P.y) + Su.z * (S.z - P.z);
            EXPECT_GT(side == SPAN_RIGHT ? slope : -slope, 0.1);
        }
    }
}

TEST_F(ClosestPointSurface, CreasesTheDistanceFallsAcrossAreCrossed) {
    // Beside the roof, the nearest point lies on the far face: from starts on the near face the
    // iteration stops on the ridge, looks at it from the far side and goes on.
    TestSurface roof = makeRoof();
    const PointRec P{0.9, 0.4, 1.3};
    const double sampled = sampledDistance(roof.rec(), P);
    for (const auto& start : {std::pair{0.2, 0.3}, std::pair{0.45, 0.8}, std::pair{0.5, 0.5}}) {
        const Result r = invert(roof.rec(), P, start.first, start.second);
        EXPECT_EQ(r.status, 0) << start.first << " " << start.second;
        EXPECT_GT(r.u, 0.5);
        EXPECT_LT(r.u, 1.0);
        EXPECT_LE(distance(r.S, P), sampled + 1e-12);
    }
    // The double knots of a rational circle join its quarters smoothly: the iteration passes them
    // on its way round the cylinder.
    const auto cylinder = makeCylinder();
    const double angle = 200.0 * kPi / 180;
    const PointRec Q{3 * std::cos(angle), 3 * std::sin(angle), 0.25};
    for (const double u0 : {0.3, 1.0, 2.9}) {
        const Result r = invert(cylinder->rec(), Q, u0, 0.8);
        EXPECT_EQ(r.status, 0) << u0;
        EXPECT_GT(r.u, 2.0);
        EXPECT_LT(r.u, 3.0);
        EXPECT_NEAR(r.v, 0.25, 1e-8);
        EXPECT_NEAR(distance(r.S, Q), 2.0, 1e-10);
        EXPECT_NEAR(std::hypot(r.S.x, r.S.y), 1.0, 1e-12);
    }
}

TEST_F(ClosestPointSurface, ClosedDirectionWrapsAcrossTheSeam) {
    const auto cylinder = makeCylinder();
    const double angle = -10.0 * kPi / 180;
    const PointRec P{2 * std::cos(angle), 2 * std::sin(angle), 0.5};
    const PointRec expected{std::cos(angle), std::sin(angle), 0.5};
    for (const double u0 : {0.1, 3.8}) {
        const Result r = invert(cylinder->rec(), P, u0, 0.3);
        EXPECT_EQ(r.status, 0);
        EXPECT_GT(r.u, 3.5);
        EXPECT_LE(r.u, 4.0);
        EXPECT_NEAR(r.v, 0.5, 1e-8);
        EXPECT_NEAR(distance(r.S, expected), 0.0, 1e-7);
        EXPECT_NEAR(distance(r.S, P), 1.0, 1e-10);
    }
}

TEST_F(ClosestPointSurface, JumpOfAHundredPeriodsIsRefused) {
    // Closed in u: out along x from 0 to 1 and back (period 2); far out on the x axis the Newton
    // step jumps about 500 periods. It is refused, and the start is the best point met.
    TestSurface backAndForth(
        1, 1, {0, 0, 1, 2, 2}, {0, 0, 1, 1},
        [](int i, int j) {
            return PointRec{i == 1 ? 1.0 : 0.0, double(j), 0.0};
        },
        nonRational);
    const PointRec P{1000.0, 0.5, 0.0};
    const Result r = invert(backAndForth.rec(), P, 0.5, 0.5);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.u, 0.5);
    EXPECT_EQ(r.v, 0.5);
    EXPECT_NEAR(distance(r.S, P), 999.5, 1e-12);
}

TEST_F(ClosestPointSurface, ThirdRefusedJumpInARowFails) {
    // The same closed direction, now with a parabola z = v^2 across it: while the v steps still
    // move the point, the refused u jumps add up, and the third one in a row ends the search.
    TestSurface backAndForth(
        1, 2, {0, 0, 1, 2, 2}, {0, 0, 0, 1, 1, 1},
        [](int i, int j) {
            const double z[3] = {0.0, 0.0, 1.0};
            return PointRec{i == 1 ? 1.0 : 0.0, 0.5 * j, z[j]};
        },
        nonRational);
    const PointRec P{1000.0, 0.9, -0.5};
    const Result r = invert(backAndForth.rec(), P, 0.5, 0.0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_STREQ(LastErrorName(), "N_GPRSIN");
    EXPECT_EQ(r.u, 0.5);
    // Three iterations ran: the first Newton step in v goes to 0.45, the second nearer still.
    EXPECT_GT(r.v, 0.0);
    EXPECT_LT(distance(r.S, P), distance(evaluate(backAndForth.rec(), 0.5, 0.45), P));
}

TEST_F(ClosestPointSurface, IterationLimitEndsTheSearchWithTheBestPointMet) {
    const auto surface = makeWavySurface(false);
    const PointRec P{0.5, 0.5, 2.0};
    const PointRec start = evaluate(surface->rec(), 0.9, 0.1);

    NEWTON_ITERATION_LIMIT = 0;
    Result r = invert(surface->rec(), P, 0.9, 0.1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_STREQ(LastErrorName(), "N_GPRSIN");
    EXPECT_EQ(r.u, kSentinel);
    EXPECT_EQ(r.S.x, kSentinel);

    NEWTON_ITERATION_LIMIT = 1;
    E_clrerr();
    r = invert(surface->rec(), P, 0.9, 0.1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_STREQ(LastErrorName(), "N_GPRSIN");
    EXPECT_EQ(r.u, 0.9);
    EXPECT_EQ(r.v, 0.1);
    EXPECT_LT(distance(r.S, start), 1e-14);

    // With more iterations the best point met only gets nearer.
    double previous = distance(r.S, P);
    for (const int32_t limit : {2, 3, 5, 50}) {
        NEWTON_ITERATION_LIMIT = limit;
        r = invert(surface->rec(), P, 0.9, 0.1);
        const double now = distance(r.S, P);
        EXPECT_LE(now, previous);
        previous = now;
    }
}

TEST_F(ClosestPointSurface, RefusedDivisionAtACollapsedEdgeFails) {
    // The edge u = 0 is collapsed to the origin, so the tangent in v vanishes exactly there.
    TestSurface collapsed(
        1, 1, {0, 0, 1, 1}, {0, 0, 1, 1},
        [](int i, int j) {
            return PointRec{double(i), double(i * j), 0.0};
        },
        nonRational);
    const PointRec P{0.5, 0.5, 0.5};
    const Result r = invert(collapsed.rec(), P, 0.0, 0.4);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_STREQ(LastErrorName(), "N_GPRSIN");
    EXPECT_EQ(r.u, 0.0);
    EXPECT_EQ(r.v, 0.4);
    EXPECT_EQ(norm(r.S), 0.0);
}

TEST_F(ClosestPointSurface, EvaluationAllocationAndArgumentFailures) {
    const auto surface = makeWavySurface(false);
    const PointRec P{0.5, 0.5, 0.5};

    // Start outside the domain: the derivative routine's error, outputs untouched.
    Result r = invert(surface->rec(), P, 1.5, 0.5);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastErrorCode(), ERR_PARAM);
    EXPECT_STREQ(LastErrorName(), "N_KNTABD");
    EXPECT_EQ(r.u, kSentinel);
    EXPECT_EQ(r.S.x, kSentinel);

    // No stack memory for the derivative table.
    vk::nurbs::FailHeapRequest(1);
    r = invert(surface->rec(), P, 0.5, 0.5);
    vk::nurbs::FailHeapRequest(0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
    EXPECT_EQ(r.u, kSentinel);

    // Missing arguments and a record that cannot be read.
    double u = kSentinel, v = kSentinel;
    PointRec S = sentinelPoint();
    SurfaceRec noKnots = *surface->rec();
    noKnots.knotsV = nullptr;
    const struct {
        const SurfaceRec* surface;
        const PointRec* P;
        double* u;
        PointRec* S;
    } cases[] = {{surface->rec(), nullptr, &u, &S},
                 {surface->rec(), &P, nullptr, &S},
                 {surface->rec(), &P, &u, nullptr},
                 {&noKnots, &P, &u, &S},
                 {nullptr, &P, &u, &S}};
    for (const auto& c : cases) {
        E_clrerr();
        EXPECT_EQ(N_gprsin(c.surface, c.P, 0.5, 0.5, kEps1, kEps2, c.u, &v, c.S), 1);
        EXPECT_EQ(LastErrorCode(), ERR_INPUT);
        EXPECT_STREQ(LastErrorName(), "N_GPRSIN");
    }
    EXPECT_EQ(N_gprsin1(surface->rec(), &P, 0.5, 0.5, kEps1, kEps2, &u, &v, &S, nullptr), 1);
    EXPECT_EQ(LastErrorCode(), ERR_INPUT);
    EXPECT_EQ(u, kSentinel);
    EXPECT_EQ(S.x, kSentinel);
}

TEST_F(ClosestPointSurface, WorkerUsesTheCallersTableAndMayWriteOverItsTarget) {
    const auto surface = makeWavySurface(true);
    vk::nurbs::testing::Table<PointRec> table(2, 2, sentinelPoint());
    const PointRec target = evaluate(surface->rec(), 0.3, 0.7);
    PointRec inOut = target;
    double u = 0, v = 0;
    // The output point is the target itself.
    ASSERT_EQ(
        N_gprsin1(surface->rec(), &inOut, 0.33, 0.68, kEps1, kEps2, &u, &v, &inOut, table.rows()),
        0);
    EXPECT_NEAR(u, 0.3, 1e-6);
    EXPECT_NEAR(v, 0.7, 1e-6);
    EXPECT_LE(distance(inOut, target), 2 * kEps1);
    // Only the triangle k + l <= 2 of the table was used.
    EXPECT_EQ(table.at(2, 2).x, kSentinel);
    EXPECT_EQ(table.at(1, 2).x, kSentinel);
}

}  // namespace
