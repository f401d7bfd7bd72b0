// Main-road speed of compatibility: four curves on [0, 1] (the 100-point cubic, a quadratic, a
// quintic and another cubic, with knots of their own; rational or not) copied and made
// compatible, as skinning does with its sections; beside it OpenCASCADE's section profiler on
// copies of its curves (VK_BENCH_PEERS).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/compatibility.h"
#include "tests/support/random_nurbs.h"

#ifdef VK_BENCH_PEERS
#include <GeomFill_Profiler.hxx>

#include "tests/support/peer_adapters.h"
#endif

namespace {

using vk::test::TestCurve;

// The sections: degree and control points of each, the first one rational when asked.
std::vector<std::unique_ptr<TestCurve>> sections(bool rational) {
    const int shapes[4][2] = {{3, 100}, {2, 40}, {5, 30}, {3, 60}};
    std::mt19937 rng(12);
    std::vector<std::unique_ptr<TestCurve>> out;
    for (int k = 0; k < 4; ++k) {
        vk::test::CurveShape shape;
        shape.degree = shapes[k][0];
        shape.points = shapes[k][1];
        shape.rational = rational && k == 0;
        shape.maxMultiplicity = 1;
        out.push_back(std::make_unique<TestCurve>());
        vk::test::randomCurve(rng, shape, out.back().get());
    }
    return out;
}

void BM_CurveCompatibility(benchmark::State& state) {
    const auto curves = sections(state.range(0) != 0);
    int32_t points = 0;
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec copies[4];
        CurveRec* set[4];
        for (int k = 0; k < 4; ++k) {
            U_inicur(&copies[k]);
            U_curcop(&curves[k]->curve, &copies[k], &stack);
            set[k] = &copies[k];
        }
        if (N_toocco(set, 3, &stack) != 0) {
            state.SkipWithError("the curves were not made compatible");
        }
        points = copies[0].polygon->last + 1;
        benchmark::DoNotOptimize(points);
        N_enurbs(&stack);
    }
    state.counters["points"] = points;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveCompatibility)->ArgName("rational")->Arg(0)->Arg(1);

#ifdef VK_BENCH_PEERS
void BM_CurveCompatibility_OpenCascade(benchmark::State& state) {
    const auto curves = sections(state.range(0) != 0);
    std::vector<Handle(Geom_BSplineCurve)> peers;
    for (const auto& c : curves) {
        peers.push_back(vk::test::toOcct(*c));
    }
    int points = 0;
    for (auto _ : state) {
        GeomFill_Profiler profiler;
        for (const auto& peer : peers) {
            profiler.AddCurve(Handle(Geom_Curve)::DownCast(peer->Copy()));
        }
        profiler.Perform(1e-8);
        points = profiler.NbPoles();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = points;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveCompatibility_OpenCascade)->ArgName("rational")->Arg(0)->Arg(1);
#endif

}  // namespace
