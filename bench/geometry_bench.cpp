// Main-road work of the geometry model's root: the curve base's default Frenet frame and
// curvature (on a helix that supplies only its point and derivatives), frames mirrored in and
// points projected onto a plane, and the shortest-path search on a dense graph.
#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

#include "geometry/curves/curve.h"
#include "geometry/surfaces/plane.h"
#include "tests/support/test_curves.h"

namespace {

void BM_CurveFrenetFrame(benchmark::State& state) {
    // The frame and curvature benchmarks use helices with the same arguments, so their times can
    // be compared.
    vk::test::TestHelix helix(2, 0.5);
    vKgmFrame frame;
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(helix.GetFrenetFrame(t, frame));
        benchmark::DoNotOptimize(frame);
        // The parameter moves on in each pass, so the call does not keep getting the same input.
        t += 1e-3;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveFrenetFrame);

void BM_CurveCurvature(benchmark::State& state) {
    const vk::test::TestHelix helix(2, 0.5);
    double k = 0;
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(helix.Curvature(t, k));
        benchmark::DoNotOptimize(k);
        t += 1e-3;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveCurvature);

void BM_FrameMirrored(benchmark::State& state) {
    const vKgmPlane plane(vKPoint3<double>(1, 2, 3), vKUnitVector3<double>(1, -2, 2));
    vKgmFrame frame(vKPoint3<double>(0.5, 0, 1), vKUnitVector3<double>(1, 1, 1), true);
    for (auto _ : state) {
        // Each result is the input of the next pass. The calls form a chain, so none can be moved
        // out of the loop, and the time is that of one mirroring after another.
        frame = frame.GetMirrored(plane);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameMirrored);

void BM_PlaneProjectPoint(benchmark::State& state) {
    const vKgmPlane plane(vKPoint3<double>(1, 2, 3), vKUnitVector3<double>(1, -2, 2));
    vKPoint3<double> p(0.1, 0.2, 0.3);
    vKgmParamUV uv;
    for (auto _ : state) {
        plane.ProjectPoint(p, uv);
        benchmark::DoNotOptimize(uv);
        // Shifting the point keeps the projection from being a constant expression that could be
        // computed once.
        p.x += 1e-3;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlaneProjectPoint);

void BM_ShortestPath(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The fixed seed gives the same graph for a given n on each run, and the weights are positive,
    // at least 0.1.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> weight(0.1, 10);
    std::vector<std::pair<std::pair<int, int>, double>> edges;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // Each pair i < j is listed at most once and kept with a chance of one in four. For n
            // = 16 that is about 30 of 120 pairs, for n = 128 about 2032 of 8128.
            if (random() % 4 == 0) {
                edges.push_back({{i, j}, weight(random)});
            }
        }
    }
    double length = 0;
    std::vector<int> path;
    for (auto _ : state) {
        // The path runs from the first node to the last. Building the edge list is not timed, and
        // length and path are reused between passes.
        benchmark::DoNotOptimize(vKgmCurve::GetShortestPath(n, 0, n - 1, edges, length, path));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShortestPath)->Arg(16)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
