// Main-road speed: curve points and derivatives, surface points and normals and the global
// closest point on a curve, each beside the same work done by two independent NURBS kernels
// when they are installed (VK_BENCH_PEERS), so that one run gives the ratios.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "bench/main_road/main_road_support.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/surface_eval.h"
#include "nurbs/tools/closest_point_curve.h"
#include "tests/support/random_nurbs.h"

#ifdef VK_BENCH_PEERS
#include "tests/support/peer_adapters.h"
#endif

namespace {

using vk::bench::mainRoadCurve;
using vk::test::TestCurve;

// Used for the bench surface only; the curves get their shape from mainRoadCurve.
constexpr int kDegree = 3;
// A power of two, so that the wrap k % kQueries in the timed loops costs a bit mask instead of a
// division.
constexpr size_t kQueries = 1024;

std::vector<double> parameters() {
    // With a fixed seed each caller gets the same list, so this library and its peers evaluate at
    // identical parameters. The values come in random order, so consecutive queries mostly land in
    // different knot spans.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> u(kQueries);
    for (double& v : u) {
        v = unit(rng);
    }
    return u;
}

// Query points in and around the box of the curve's control points.
std::vector<PointRec> queryPoints(const TestCurve& c) {
    // The limits start inverted, so the first control point replaces both of them on each axis.
    double lo[3] = {1e300, 1e300, 1e300};
    double hi[3] = {-1e300, -1e300, -1e300};
    for (int j = 0; j < vk::bench::kMainRoadPoints; ++j) {
        const WeightedPointRec& q = c.points[j];
        // A non-rational point holds a mark in w, not a weight, so it must not be divided by it.
        // Rational points are stored multiplied by their weight: x = 3 with w = 2 is stored as 6,
        // and 6 / 2 gives 3 back.
        const double w = q.w == NONRATIONAL_MARK ? 1.0 : q.w;
        const double e[3] = {q.x / w, q.y / w, q.z / w};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], e[k]);
            hi[k] = std::max(hi[k], e[k]);
        }
    }
    std::mt19937_64 rng(7);
    std::vector<PointRec> points(kQueries);
    for (PointRec& P : points) {
        double v[3];
        for (int k = 0; k < 3; ++k) {
            // The box grows by a quarter of its extent on each side: an axis from 0 to 4 yields
            // queries from -1 to 5. Some queries thus lie outside the control points and others
            // among them.
            const double margin = 0.25 * (hi[k] - lo[k]);
            v[k] = std::uniform_real_distribution<double>(lo[k] - margin, hi[k] + margin)(rng);
        }
        P = PointRec{v[0], v[1], v[2]};
    }
    return points;
}

void BM_CurvePoint(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    // The parameters are made before the loop, which then only steps through them, so random
    // number generation stays out of the timing.
    const std::vector<double> u = parameters();
    size_t k = 0;
    PointRec point{};
    for (auto _ : state) {
        N_curevn(&c.curve, u[k], SPAN_RIGHT, &point);
        benchmark::DoNotOptimize(point);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurvePoint)->ArgName("rational")->Arg(0)->Arg(1);

void BM_CurveDerivatives2(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const std::vector<double> u = parameters();
    size_t k = 0;
    // Derivatives up to order 2 need three entries: the point itself, then the first and second
    // derivative.
    std::array<PointRec, 3> ders{};
    for (auto _ : state) {
        N_curder(&c.curve, u[k], SPAN_RIGHT, 2, ders.data());
        benchmark::DoNotOptimize(ders);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveDerivatives2)->ArgName("rational")->Arg(0)->Arg(1);

// The global closest point with the cache kept across queries (it fills during the first ones).
void BM_CurveClosestPoint(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const std::vector<PointRec> points = queryPoints(c);
    MemStackRec stack;
    N_inurbs(&stack);
    // The cache and the stack live for one call of this function, so the rational and non-rational
    // curves do not share a cache. Google Benchmark may call the function several times with
    // rising iteration counts; each call starts with a fresh cache, and the cost of filling it
    // weighs more in a short run.
    ClosestPointCacheRec cache;
    U_inigcp(&cache);
    size_t k = 0;
    double u = 0;
    PointRec C{};
    int16_t found = 0;
    for (auto _ : state) {
        N_gprgcp(&c.curve, &points[k], -1.0, 1e-8, 1e-4, &cache, &u, &C, &found, &stack);
        benchmark::DoNotOptimize(C);
        k = (k + 1) % kQueries;
    }
    // The stack is closed only after the last query, because the cache is used with it through the
    // whole loop.
    N_enurbs(&stack);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveClosestPoint)->ArgName("rational")->Arg(0)->Arg(1);

constexpr int kSurfacePoints = 20;

// Bicubic 20 x 20 surface on [0, 1]^2 with uniform interior knots: a wavy sheet, with weights
// from 0.5 to 2 when rational.
void benchSurface(vk::test::TestSurface* s, bool rational = false) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    std::vector<double> knots(kDegree + 1, 0.0);
    // For 20 points of degree 3 this is 16 interior knots at i / 17. With four equal knots at each
    // end the vector has 4 + 16 + 4 = 24 entries, which is points + degree + 1.
    const int interior = kSurfacePoints - kDegree - 1;
    for (int i = 1; i <= interior; ++i) {
        knots.push_back(static_cast<double>(i) / (interior + 1));
    }
    knots.insert(knots.end(), kDegree + 1, 1.0);
    s->knotsU = knots;
    s->knotsV = knots;
    s->countU = kSurfacePoints;
    s->countV = kSurfacePoints;
    s->points.clear();
    // The v index runs fastest: point (i, j) lies at i * 20 + j in the list.
    for (int i = 0; i < kSurfacePoints; ++i) {
        for (int j = 0; j < kSurfacePoints; ++j) {
            // Noise of at most 0.1 on a grid of unit steps leaves neighbours at least 0.8 apart in
            // x along i, and in y along j, so the net does not fold over.
            const double x = i + noise(rng);
            const double y = j + noise(rng);
            const double z = std::sin(0.5 * i) * std::cos(0.3 * j) + noise(rng);
            // A weight is drawn only in the rational case, and from the same generator as the
            // noise. From the second point on, the two variants therefore have different noise,
            // and they are not the same sheet with and without weights.
            const double w = rational ? weight(rng) : 1.0;
            s->points.push_back(rational ? WeightedPointRec{w * x, w * y, w * z, w}
                                         : WeightedPointRec{x, y, z, NONRATIONAL_MARK});
        }
    }
    // Linking comes last, once knots, counts and points are all in place.
    s->link(kDegree, kDegree);
}

void BM_SurfacePoint(benchmark::State& state) {
    vk::test::TestSurface s;
    benchSurface(&s);
    const std::vector<double> u = parameters();
    size_t k = 0;
    PointRec point{};
    for (auto _ : state) {
        // One list serves both directions by reading v from its far end: k = 0 pairs u[0] with
        // u[1023]. The second half of the list repeats the pairs of the first half with u and v
        // exchanged.
        N_surevn(&s.surface, u[k], u[kQueries - 1 - k], SPAN_RIGHT, SPAN_RIGHT, &point);
        benchmark::DoNotOptimize(point);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfacePoint);

void BM_SurfaceNormal(benchmark::State& state) {
    vk::test::TestSurface s;
    benchSurface(&s, state.range(0) != 0);
    const std::vector<double> u = parameters();
    size_t k = 0;
    PointRec point{}, tu{}, tv{}, normal{};
    for (auto _ : state) {
        N_surnor(&s.surface, u[k], u[kQueries - 1 - k], SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv,
                 &normal);
        benchmark::DoNotOptimize(normal);
        k = (k + 1) % kQueries;
    }
    // Called once after the loop, so it does not count towards the time per normal.
    N_surder_free();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceNormal)->ArgName("rational")->Arg(0)->Arg(1);

#ifdef VK_BENCH_PEERS

void BM_Occt_CurveD0(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    // Converted once, outside the timing, from the same curve that BM_CurvePoint evaluates. The
    // handle counts references and releases the curve at the end of the function.
    const Handle(Geom_BSplineCurve) curve = vk::test::toOcct(c);
    const std::vector<double> u = parameters();
    size_t k = 0;
    gp_Pnt point;
    for (auto _ : state) {
        curve->D0(u[k], point);
        benchmark::DoNotOptimize(point);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_CurveD0)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Occt_CurveD2(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const Handle(Geom_BSplineCurve) curve = vk::test::toOcct(c);
    const std::vector<double> u = parameters();
    size_t k = 0;
    gp_Pnt point;
    gp_Vec d1, d2;
    for (auto _ : state) {
        // One call fills the point and both derivatives, the same three results that
        // BM_CurveDerivatives2 asks for.
        curve->D2(u[k], point, d1, d2);
        benchmark::DoNotOptimize(point);
        benchmark::DoNotOptimize(d2);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_CurveD2)->ArgName("rational")->Arg(0)->Arg(1);

// The kernel's left-side evaluation with 0 or 2 derivatives; `left` carries the span between
// calls as its interface intends.
void BM_Sisl_s1227(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    SISLCurve* curve = vk::test::toSisl(c);
    const int order = static_cast<int>(state.range(1));
    const std::vector<double> u = parameters();
    size_t k = 0;
    int left = 0;
    int status = 0;
    // Room for the largest case: (order + 1) vectors of three coordinates, so 3 values at order 0
    // and 9 at order 2. A higher order in the argument list needs a larger array.
    double values[9];
    for (auto _ : state) {
        s1227(curve, order, u[k], &left, values, &status);
        benchmark::DoNotOptimize(values);
        k = (k + 1) % kQueries;
    }
    freeCurve(curve);
    state.SetItemsProcessed(state.iterations());
}
// Each pair is the rational flag, then the derivative order. Order 0 stands beside BM_CurvePoint
// and order 2 beside BM_CurveDerivatives2.
BENCHMARK(BM_Sisl_s1227)
    ->ArgNames({"rational", "order"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 2})
    ->Args({1, 2});

// Point projection set up once for the curve, then performed per query.
void BM_Occt_ProjectPointOnCurve(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const Handle(Geom_BSplineCurve) curve = vk::test::toOcct(c);
    const std::vector<PointRec> points = queryPoints(c);
    GeomAPI_ProjectPointOnCurve projection;
    // The search covers the full parameter range of the curve, to match the global search in
    // BM_CurveClosestPoint.
    projection.Init(curve, curve->FirstParameter(), curve->LastParameter());
    size_t k = 0;
    for (auto _ : state) {
        projection.Perform(gp_Pnt(points[k].x, points[k].y, points[k].z));
        // A projection may find no point, and asking for the lowest distance then throws, so the
        // count is tested first.
        if (projection.NbPoints() > 0) {
            benchmark::DoNotOptimize(projection.LowerDistance());
        }
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_ProjectPointOnCurve)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Occt_SurfaceD0(benchmark::State& state) {
    vk::test::TestSurface s;
    // The default, non-rational sheet, the same one as in BM_SurfacePoint.
    benchSurface(&s);
    const Handle(Geom_BSplineSurface) surface = vk::test::toOcct(s);
    const std::vector<double> u = parameters();
    size_t k = 0;
    gp_Pnt point;
    for (auto _ : state) {
        surface->D0(u[k], u[kQueries - 1 - k], point);
        benchmark::DoNotOptimize(point);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_SurfaceD0);

// The unit normal from the first partial derivatives, as a caller of the kernel forms it.
void BM_Occt_SurfaceNormal(benchmark::State& state) {
    vk::test::TestSurface s;
    benchSurface(&s, state.range(0) != 0);
    const Handle(Geom_BSplineSurface) surface = vk::test::toOcct(s);
    const std::vector<double> u = parameters();
    size_t k = 0;
    gp_Pnt point;
    gp_Vec du, dv;
    for (auto _ : state) {
        surface->D1(u[k], u[kQueries - 1 - k], point, du, dv);
        gp_Vec normal = du.Crossed(dv);
        // Normalising needs a vector of nonzero length, so the two partial derivatives must not be
        // parallel at the queried parameters.
        normal.Normalize();
        benchmark::DoNotOptimize(normal);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_SurfaceNormal)->ArgName("rational")->Arg(0)->Arg(1);

#endif

}  // namespace

// Supplies the main function that runs the registered benchmarks. The sources in bench/main_road
// register theirs without a main of their own, so they can be linked with this one; a second main
// in the same program would clash.
BENCHMARK_MAIN();
