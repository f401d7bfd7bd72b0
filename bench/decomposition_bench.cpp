// Where the time of a Bezier decomposition goes: the whole call, the pieces' storage alone (taken
// and released), and the compute alone on storage taken once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/segments.h"
#include "tests/support/random_nurbs.h"

namespace {

constexpr int kCubic = 3;

// A clamped cubic with uniform interior knots on [0, 1] (one piece per span).
void uniformCubic(int count, bool rational, vk::test::TestCurve* c) {
    c->knots.assign(kCubic + 1, 0.0);
    const int interior = count - kCubic - 1;
    for (int i = 1; i <= interior; ++i) {
        c->knots.push_back(static_cast<double>(i) / (interior + 1));
    }
    c->knots.insert(c->knots.end(), kCubic + 1, 1.0);
    for (int j = 0; j < count; ++j) {
        const double t = 0.25 * j;
        const double w = rational ? 1.0 + 0.5 * std::sin(3.0 * t) * std::sin(3.0 * t) : 1.0;
        c->points.push_back(rational
                                ? WeightedPointRec{w * std::cos(t), w * std::sin(t), w * t, w}
                                : WeightedPointRec{std::cos(t), std::sin(t), t, NONRATIONAL_MARK});
    }
    c->link(kCubic);
}

void BM_DecomposeCall(benchmark::State& state) {
    vk::test::TestCurve c;
    uniformCubic(static_cast<int>(state.range(0)), state.range(1) != 0, &c);
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec** pieces = nullptr;
        int32_t last = 0;
        benchmark::DoNotOptimize(N_toocdc(&c.curve, &pieces, &last, &stack));
        benchmark::DoNotOptimize(pieces);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecomposeCall)->ArgNames({"points", "rational"})->ArgsProduct({{4, 100}, {0, 1}});

// The storage of the pieces of the 100-point cubic alone.
void BM_DecomposeStorage(benchmark::State& state) {
    const int32_t pieces = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        benchmark::DoNotOptimize(S_getcu2(kCubic, kCubic, 2 * kCubic + 1, pieces - 1, &stack));
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecomposeStorage)->Arg(1)->Arg(97);

}  // namespace

BENCHMARK_MAIN();
