// Point inversion and global closest points on curves, checked against a dense search.
#include "nurbs/tools/closest_point_curve.h"
#include "nurbs/tools/closest_point_curve_internal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::CurveShape;
using vk::test::TestCurve;

constexpr double kEps1 = 1e-8;
constexpr double kEps2 = 1e-4;

double distance(const PointRec& a, const PointRec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

PointRec at(const TestCurve& c, double u) {
    PointRec point{};
    EXPECT_EQ(N_curevn(&c.curve, u, SPAN_RIGHT, &point), 0);
    return point;
}

// Nearest distance by dense sampling of every span, refined by golden sections around the best
// samples: an upper bound of the true nearest distance, reached to far below kEps1.
double bruteForceDistance(const TestCurve& c, const PointRec& P) {
    const std::vector<double>& U = c.knots;
    const int p = c.curve.degree;
    const int m = static_cast<int>(U.size()) - 1;
    double best = DBL_MAX;
    for (int i = p; i < m - p; ++i) {
        if (!(U[i] < U[i + 1])) {
            continue;
        }
        constexpr int kSamples = 400;
        std::vector<double> d(kSamples + 1);
        for (int k = 0; k <= kSamples; ++k) {
            d[k] = distance(at(c, U[i] + (U[i + 1] - U[i]) * k / kSamples), P);
            best = std::min(best, d[k]);
        }
        for (int k = 0; k <= kSamples; ++k) {
            const bool localMin =
                (k == 0 || d[k] <= d[k - 1]) && (k == kSamples || d[k] <= d[k + 1]);
            if (!localMin) {
                continue;
            }
            double lo = U[i] + (U[i + 1] - U[i]) * std::max(k - 1, 0) / kSamples;
            double hi = U[i] + (U[i + 1] - U[i]) * std::min(k + 1, kSamples) / kSamples;
            const double g = (std::sqrt(5.0) - 1.0) / 2.0;
            for (int it = 0; it < 80; ++it) {
                const double x1 = hi - g * (hi - lo);
                const double x2 = lo + g * (hi - lo);
                const double d1 = distance(at(c, x1), P);
                const double d2 = distance(at(c, x2), P);
                best = std::min(best, std::min(d1, d2));
                if (d1 < d2) {
                    hi = x2;
                } else {
                    lo = x1;
                }
            }
        }
    }
    return best;
}

class ClosestPointCurveTest : public ::testing::Test {
protected:
    void SetUp() override {
        E_clrerr();
        N_inurbs(&stack_);
    }
    void TearDown() override {
        N_enurbs(&stack_);
        EXPECT_EQ(NEWTON_ITERATION_LIMIT, 50);
        NEWTON_ITERATION_LIMIT = 50;
    }
    MemStackRec stack_{};
};

// A straight line from (0,0,0) to (2,0,0) of degree 1 on [0, 1].
void line(TestCurve* c) {
    c->points = {{0, 0, 0, NONRATIONAL_MARK}, {2, 0, 0, NONRATIONAL_MARK}};
    c->knots = {0, 0, 1, 1};
    c->link(1);
}

// A closed cubic: a loop through its first and last control point.
void loop(TestCurve* c) {
    c->points = {{1, 0, 0, NONRATIONAL_MARK},  {1, 1, 0, NONRATIONAL_MARK},
                 {-1, 1, 0, NONRATIONAL_MARK}, {-1, -1, 0, NONRATIONAL_MARK},
                 {1, -1, 0, NONRATIONAL_MARK}, {1, 0, 0, NONRATIONAL_MARK}};
    c->knots = {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1};
    c->link(3);
}

TEST_F(ClosestPointCurveTest, EmptyCacheIsNotBuilt) {
    ClosestPointCacheRec cache;
    std::memset(&cache, 0x5a, sizeof cache);
    U_inigcp(&cache);
    EXPECT_EQ(cache.spanCount, -1);
    EXPECT_EQ(cache.samplesPerSpan, -1);
    EXPECT_EQ(cache.spanBoxes, nullptr);
    EXPECT_EQ(cache.spanStarts, nullptr);
    EXPECT_EQ(cache.spanCentroids, nullptr);
    EXPECT_EQ(cache.samples, nullptr);
    EXPECT_EQ(cache.spanSampled, nullptr);
}

// A point evaluated on the curve inverts to its own parameter, from a start nearby, on curves of
// every degree, rational or not; on the curve at the start, the first iteration stops.
TEST_F(ClosestPointCurveTest, CurvePointInvertsToItsParameter) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int degree = 1; degree <= 5; ++degree) {
        for (const bool rational : {false, true}) {
            TestCurve c;
            vk::test::randomCurve(rng, CurveShape{degree, 8, rational, false, 1, 0.0, 1.0}, &c);
            for (int k = 0; k < 10; ++k) {
                const double u0 = 0.05 + 0.9 * unit(rng);
                const PointRec P = at(c, u0);
                double u = -1.0;
                PointRec C{};
                ASSERT_EQ(N_gprpin(&c.curve, &P, u0, kEps1, kEps2, &u, &C), 0);
                EXPECT_EQ(u, u0);
                EXPECT_LT(distance(C, P), 1e-14);

                const double start = std::min(1.0, std::max(0.0, u0 + 0.01 * (unit(rng) - 0.5)));
                ASSERT_EQ(N_gprpin(&c.curve, &P, start, 1e-12, 1e-12, &u, &C), 0)
                    << "degree " << degree << " rational " << rational << " u0 " << u0;
                EXPECT_NEAR(u, u0, 1e-7);
                EXPECT_LT(distance(C, P), 1e-9);
                // The point found is a point of the curve at the parameter returned.
                EXPECT_LT(distance(C, at(c, u)), 1e-14);
            }
        }
    }
}

// At an interior minimum the tangent is perpendicular to P - C.
TEST_F(ClosestPointCurveTest, InversionEndsPerpendicular) {
    TestCurve c;
    loop(&c);
    const PointRec P{0.2, 0.1, 0.5};
    double u = 0;
    PointRec C{};
    ASSERT_EQ(N_gprpin(&c.curve, &P, 0.3, 1e-12, 1e-10, &u, &C), 0);
    PointRec d[2];
    ASSERT_EQ(N_curder(&c.curve, u, SPAN_RIGHT, 1, d), 0);
    const double cosine =
        ((C.x - P.x) * d[1].x + (C.y - P.y) * d[1].y + (C.z - P.z) * d[1].z) /
        (distance(C, P) * std::sqrt(d[1].x * d[1].x + d[1].y * d[1].y + d[1].z * d[1].z));
    EXPECT_LT(std::fabs(cosine), 1e-6);
}

TEST_F(ClosestPointCurveTest, OpenCurveClampsToItsEnd) {
    TestCurve c;
    line(&c);
    const PointRec P{-1.0, 0.5, 0.0};
    double u = 7;
    PointRec C{};
    ASSERT_EQ(N_gprpin(&c.curve, &P, 0.5, kEps1, kEps2, &u, &C), 0);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(C.x, 0.0);
}

// Errors: the iteration limit, an evaluation failure; the outputs keep the best point met.
TEST_F(ClosestPointCurveTest, InversionFailures) {
    TestCurve c;
    loop(&c);
    const PointRec P{0.3, 0.2, 0.1};
    double u = 123.0;
    PointRec C{9, 9, 9};

    NEWTON_ITERATION_LIMIT = 0;
    EXPECT_EQ(N_gprpin(&c.curve, &P, 0.5, kEps1, kEps2, &u, &C), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_GPRPIN");
    EXPECT_EQ(u, 123.0);
    EXPECT_EQ(C.x, 9.0);

    // One iteration allowed and no tolerance met: the start point is the best met.
    NEWTON_ITERATION_LIMIT = 1;
    E_clrerr();
    EXPECT_EQ(N_gprpin(&c.curve, &P, 0.5, 0.0, 0.0, &u, &C), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_EQ(u, 0.5);
    EXPECT_LT(distance(C, at(c, 0.5)), 1e-15);
    NEWTON_ITERATION_LIMIT = 50;

    // A start outside the knots fails in the evaluator, under its name, outputs untouched.
    u = 123.0;
    E_clrerr();
    EXPECT_EQ(N_gprpin(&c.curve, &P, 1.5, kEps1, kEps2, &u, &C), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_PARAM);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_CURDER");
    EXPECT_EQ(u, 123.0);

    E_clrerr();
    EXPECT_EQ(N_gprpin(nullptr, &P, 0.5, kEps1, kEps2, &u, &C), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_GPRPIN");
}

// The global closest point is never farther than a dense search finds, on random curves with
// repeated knots (corners at multiplicity p), rational or not, 3-D or planar, with and without a
// cache, for points in and around the box of the control points.
TEST_F(ClosestPointCurveTest, GlobalMatchesDenseSearch) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> around(-1.6, 1.6);
    int queries = 0;
    for (int degree = 1; degree <= 5; ++degree) {
        for (int variant = 0; variant < 8; ++variant) {
            const bool rational = variant & 1;
            const bool planar = variant & 2;
            TestCurve c;
            vk::test::randomCurve(
                rng, CurveShape{degree, 10, rational, planar, 0, -0.5 + variant, 1.5 + variant},
                &c);
            ClosestPointCacheRec cache;
            U_inigcp(&cache);
            for (int k = 0; k < 12; ++k) {
                const PointRec P{around(rng), around(rng), planar ? 0.0 : around(rng)};
                const double expected = bruteForceDistance(c, P);
                ClosestPointCacheRec* caches[2] = {nullptr, &cache};
                for (ClosestPointCacheRec* use : caches) {
                    double u = 0;
                    PointRec C{};
                    int16_t found = 7;
                    ASSERT_EQ(
                        N_gprgcp(&c.curve, &P, -1.0, kEps1, kEps2, use, &u, &C, &found, &stack_),
                        0);
                    EXPECT_EQ(found, 1);
                    EXPECT_LE(distance(C, P), expected + kEps1)
                        << "degree " << degree << " variant " << variant << " query " << k;
                    EXPECT_LT(distance(C, at(c, u)), 1e-12);
                    if (planar) {
                        EXPECT_EQ(C.z, 0.0);
                    }
                    ++queries;
                }
            }
        }
    }
    EXPECT_EQ(NEWTON_ITERATION_LIMIT, 50);
    EXPECT_GT(queries, 0);
}

// High degrees take the span search's work array from the heap; the answer stays global.
TEST_F(ClosestPointCurveTest, HighDegreeMatchesDenseSearch) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> around(-1.5, 1.5);
    for (const int degree : {9, 12, 20}) {
        TestCurve c;
        vk::test::randomCurve(rng, CurveShape{degree, degree + 4, true, false, 2, 0.0, 1.0}, &c);
        for (int k = 0; k < 4; ++k) {
            const PointRec P{around(rng), around(rng), around(rng)};
            double u = 0;
            PointRec C{};
            int16_t found = 0;
            ASSERT_EQ(N_gprgcp(&c.curve, &P, -1.0, kEps1, kEps2, nullptr, &u, &C, &found, &stack_),
                      0);
            EXPECT_LE(distance(C, P), bruteForceDistance(c, P) + kEps1) << "degree " << degree;
        }
    }
}

// A quarter circle of radius 1 (rational quadratic): from its centre every point is nearest, from
// outside along a radius the nearest point lies on that radius.
TEST_F(ClosestPointCurveTest, QuarterCircle) {
    const double h = std::sqrt(0.5);
    TestCurve c;
    c.points = {{1, 0, 0, 1}, {h, h, 0, h}, {0, 1, 0, 1}};
    c.knots = {0, 0, 0, 1, 1, 1};
    c.link(2);
    const struct {
        PointRec P;
        double distance;
    } cases[] = {{{0, 0, 0}, 1.0}, {{2 * h, 2 * h, 0}, 1.0}, {{0.3, 0.3, 0.4}, 0.0}};
    for (const auto& t : cases) {
        double u = 0;
        PointRec C{};
        int16_t found = 0;
        ASSERT_EQ(N_gprgcp(&c.curve, &t.P, -1.0, kEps1, kEps2, nullptr, &u, &C, &found, &stack_),
                  0);
        EXPECT_NEAR(std::sqrt(C.x * C.x + C.y * C.y), 1.0, 1e-14);
        if (t.distance > 0.0) {
            EXPECT_NEAR(distance(C, t.P), t.distance, kEps1);
        } else {
            // Nearest point: the circle point towards (0.3, 0.3), at distance sqrt(d^2 + z^2).
            const double radial = 1.0 - std::sqrt(0.18);
            EXPECT_NEAR(distance(C, t.P), std::sqrt(radial * radial + 0.16), kEps1);
        }
        if (t.P.x > 0.0) {
            EXPECT_NEAR(C.x, h, 1e-6);
            EXPECT_NEAR(C.y, h, 1e-6);
        }
    }
}

// A sharp corner: a degree-2 V with a double knot at its tip. Points inside the V near the
// bisector are nearest to its tip, where the curve has no tangent.
TEST_F(ClosestPointCurveTest, SharpCornerIsFound) {
    TestCurve c;
    c.points = {{-1, 1, 0, NONRATIONAL_MARK},
                {-0.5, 0.5, 0, NONRATIONAL_MARK},
                {0, 0, 0, NONRATIONAL_MARK},
                {0.5, 0.5, 0, NONRATIONAL_MARK},
                {1, 1, 0, NONRATIONAL_MARK}};
    c.knots = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    c.link(2);
    const struct {
        PointRec P;
        double u;
    } cases[] = {{{0.0, -0.3, 0.0}, 0.5}, {{0.01, -2.0, 0.4}, 0.5}, {{-0.7, 0.7, 0.0}, 0.15}};
    for (const auto& t : cases) {
        double u = 0;
        PointRec C{};
        int16_t found = 0;
        ASSERT_EQ(N_gprgcp(&c.curve, &t.P, -1.0, kEps1, kEps2, nullptr, &u, &C, &found, &stack_),
                  0);
        EXPECT_EQ(found, 1);
        EXPECT_NEAR(u, t.u, 1e-7);
        EXPECT_LE(distance(C, t.P), bruteForceDistance(c, t.P) + kEps1);
    }
}

// The distance limit: nothing within reach leaves the outputs untouched; a result beyond the
// limit is reported but not found. The arch rises to y = 1, its control points to y = 2.
TEST_F(ClosestPointCurveTest, DistanceLimit) {
    TestCurve c;
    c.points = {
        {0, 0, 0, NONRATIONAL_MARK}, {1, 2, 0, NONRATIONAL_MARK}, {2, 0, 0, NONRATIONAL_MARK}};
    c.knots = {0, 0, 0, 1, 1, 1};
    c.link(2);
    const PointRec P{1.0, 3.0, 0.0};
    double u = 42.0;
    PointRec C{5, 5, 5};
    int16_t found = 7;
    EXPECT_EQ(N_gprgcp(&c.curve, &P, 0.5, kEps1, kEps2, nullptr, &u, &C, &found, &stack_), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(u, 42.0);
    EXPECT_EQ(C.x, 5.0);

    EXPECT_EQ(N_gprgcp(&c.curve, &P, 1.5, kEps1, kEps2, nullptr, &u, &C, &found, &stack_), 0);
    EXPECT_EQ(found, 0);
    EXPECT_NEAR(u, 0.5, 1e-9);
    EXPECT_NEAR(distance(C, P), 2.0, 1e-12);

    EXPECT_EQ(N_gprgcp(&c.curve, &P, 2.5, kEps1, kEps2, nullptr, &u, &C, &found, &stack_), 0);
    EXPECT_EQ(found, 1);
    EXPECT_NEAR(distance(C, P), 2.0, 1e-12);
}

// The cache is built once: spans and density per the curve, and the samples of a span are never
// evaluated again. Poisoned samples of the spans sampled by a first query stay as they are, and
// the answer stays right (the search does not rely on the samples).
TEST_F(ClosestPointCurveTest, CacheIsBuiltOnceAndReused) {
    TestCurve c;
    std::mt19937 rng(11);
    vk::test::randomCurve(rng, CurveShape{3, 12, true, false, 1, 0.0, 1.0}, &c);
    ClosestPointCacheRec cache;
    U_inigcp(&cache);
    const PointRec P{0.1, 0.2, 0.3};
    double u = 0;
    PointRec C{};
    int16_t found = 0;
    ASSERT_EQ(N_gprgcp(&c.curve, &P, -1.0, kEps1, kEps2, &cache, &u, &C, &found, &stack_), 0);
    EXPECT_EQ(cache.spanCount, 9);
    EXPECT_EQ(cache.samplesPerSpan, 2 * 1 + 2 * 1 + 7);
    const double first = distance(C, P);

    const int32_t steps = cache.samplesPerSpan + 1;
    std::vector<int16_t> flags(cache.spanSampled, cache.spanSampled + cache.spanCount);
    for (int32_t j = 0; j < cache.spanCount; ++j) {
        if (flags[j]) {
            for (int32_t l = j * steps; l <= (j + 1) * steps; ++l) {
                cache.samples[l].x = NAN;
            }
        }
    }
    ASSERT_EQ(N_gprgcp(&c.curve, &P, -1.0, kEps1, kEps2, &cache, &u, &C, &found, &stack_), 0);
    EXPECT_NEAR(distance(C, P), first, kEps1);
    for (int32_t j = 0; j < cache.spanCount; ++j) {
        if (flags[j]) {
            EXPECT_TRUE(std::isnan(cache.samples[j * steps + 1].x)) << "span " << j;
        }
        EXPECT_GE(cache.spanSampled[j], flags[j]);
    }
}

// The sample density follows the degree and the number of non-zero spans.
TEST_F(ClosestPointCurveTest, SampleDensity) {
    const struct {
        int degree;
        int points;
        bool rational;
        int spans;
        int samples;
    } cases[] = {
        {1, 5, false, 4, 1},   {2, 3, false, 1, 21}, {3, 4, true, 1, 4 + 2 + 21},
        {3, 6, false, 3, 15},  {4, 12, true, 8, 11}, {2, 20, false, 18, 5},
        {3, 30, false, 27, 3}, {4, 30, true, 26, 5},
    };
    std::mt19937 rng(3);
    for (const auto& t : cases) {
        TestCurve c;
        vk::test::randomCurve(rng, CurveShape{t.degree, t.points, t.rational, false, 1, 0.0, 1.0},
                              &c);
        ClosestPointCacheRec cache;
        U_inigcp(&cache);
        const PointRec P{0, 0, 0};
        double u = 0;
        PointRec C{};
        int16_t found = 0;
        ASSERT_EQ(N_gprgcp(&c.curve, &P, -1.0, kEps1, kEps2, &cache, &u, &C, &found, &stack_), 0);
        EXPECT_EQ(cache.spanCount, t.spans) << "degree " << t.degree;
        EXPECT_EQ(cache.samplesPerSpan, t.samples) << "degree " << t.degree;
    }
}

// A closed curve: the global search finds the loop's nearest point across its seam, and the
// iteration limit, lowered inside, is back afterwards even when the final run fails.
TEST_F(ClosestPointCurveTest, ClosedCurveAndRestoredLimit) {
    TestCurve c;
    loop(&c);
    const PointRec P{1.4, 0.02, 0.0};
    double u = 0;
    PointRec C{};
    int16_t found = 0;
    ASSERT_EQ(N_gprgcp(&c.curve, &P, -1.0, kEps1, kEps2, nullptr, &u, &C, &found, &stack_), 0);
    EXPECT_LE(distance(C, P), bruteForceDistance(c, P) + kEps1);
    EXPECT_EQ(NEWTON_ITERATION_LIMIT, 50);

    NEWTON_ITERATION_LIMIT = 0;
    N_gprgcp(&c.curve, &P, -1.0, kEps1, kEps2, nullptr, &u, &C, &found, &stack_);
    EXPECT_EQ(NEWTON_ITERATION_LIMIT, 0);
    EXPECT_EQ(found, 1);
    EXPECT_LE(distance(C, P), bruteForceDistance(c, P) + kEps1);
    NEWTON_ITERATION_LIMIT = 50;
}

// A malformed record or a missing point fails under the routine's name; nothing is written.
TEST_F(ClosestPointCurveTest, GlobalFailures) {
    TestCurve c;
    line(&c);
    c.knots = {0, 0, 1};
    c.link(1);
    const PointRec P{0, 0, 0};
    double u = 42.0;
    PointRec C{5, 5, 5};
    int16_t found = 7;
    EXPECT_EQ(N_gprgcp(&c.curve, &P, -1.0, kEps1, kEps2, nullptr, &u, &C, &found, &stack_), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(u, 42.0);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_INPUT);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_GPRGCP");

    line(&c);
    EXPECT_EQ(N_gprgcp(&c.curve, nullptr, -1.0, kEps1, kEps2, nullptr, &u, &C, &found, &stack_), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_INPUT);
}

// Whichever heap request is refused (the arrays of a caller's cache, the flags of a curve of
// more spans than the local flags hold, the work pool of a high degree), the routine fails with
// the allocator's error: found 0, u and C untouched, a cache either not built or complete, and
// nothing left behind once the caller's stack record is closed.
TEST_F(ClosestPointCurveTest, RefusedHeapRequests) {
    struct Case {
        const char* what;
        CurveShape shape;
        bool cache;
    };
    const Case cases[] = {
        {"many spans, caller's cache", CurveShape{2, 300, false, false, 1, 0.0, 1.0}, true},
        {"many spans, no cache", CurveShape{2, 300, true, false, 1, 0.0, 1.0}, false},
        {"degree 12, caller's cache", CurveShape{12, 16, true, false, 2, 0.0, 1.0}, true},
        {"degree 12, no cache", CurveShape{12, 16, false, false, 2, 0.0, 1.0}, false},
    };
    std::mt19937 rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestCurve curve;
        vk::test::randomCurve(rng, c.shape, &curve);
        const PointRec P{0.3, -0.2, 0.7};
        int failures = 0;
        int failuresAfterTheCache = 0;
        for (int64_t k = 1;; ++k) {
            SCOPED_TRACE(k);
            const int64_t live = vk::nurbs::LiveHeapRequests();
            MemStackRec callerStack;
            N_inurbs(&callerStack);
            ClosestPointCacheRec cache;
            U_inigcp(&cache);
            double u = 42.0;
            PointRec C{5, 5, 5};
            int16_t found = 7;
            E_clrerr();
            vk::nurbs::FailHeapRequest(k);
            const int16_t status =
                N_gprgcp(&curve.curve, &P, -1.0, kEps1, kEps2, c.cache ? &cache : nullptr, &u, &C,
                         &found, &callerStack);
            vk::nurbs::FailHeapRequest(0);
            if (status == 0) {
                EXPECT_EQ(found, 1);
                EXPECT_LE(distance(C, P), bruteForceDistance(curve, P) + kEps1);
                N_enurbs(&callerStack);
                EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
                break;
            }
            ++failures;
            EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
            EXPECT_EQ(found, 0);
            EXPECT_EQ(u, 42.0);
            EXPECT_EQ(C.x, 5.0);
            if (cache.spanCount >= 0) {
                ++failuresAfterTheCache;
                EXPECT_NE(cache.spanSampled, nullptr);
            } else {
                EXPECT_EQ(cache.spanBoxes, nullptr);
            }
            N_enurbs(&callerStack);
            EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
            ASSERT_LT(k, 100);
        }
        EXPECT_GT(failures, 0);
        if (c.cache) {
            // The flags, or the pool, are asked for after the cache is complete.
            EXPECT_GT(failuresAfterTheCache, 0);
        }
    }
}

}  // namespace
