// Main-road speed of curve extension: the 100-point cubic run on naturally at its end, to a point
// and by a length (a tenth of its own), into a fresh output on a stack record; beside it the
// polynomial continuation of SINTEF's spline library (s1233) by the same parameter stretch
// (VK_BENCH_PEERS).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_extension.h"
#include "tests/support/random_nurbs.h"

#ifdef VK_BENCH_PEERS
#include "tests/support/peer_adapters.h"
#endif

namespace {

using vk::test::TestCurve;

constexpr int kExtensionCurvePoints = 100;
constexpr int kExtensionDegree = 3;

// Uniform interior knots on [0, 1], control points along a wavy helix.
void extensionCurve(TestCurve* c) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    c->knots.assign(kExtensionDegree + 1, 0.0);
    const int interior = kExtensionCurvePoints - kExtensionDegree - 1;
    for (int i = 1; i <= interior; ++i) {
        c->knots.push_back(static_cast<double>(i) / (interior + 1));
    }
    c->knots.insert(c->knots.end(), kExtensionDegree + 1, 1.0);
    c->points.clear();
    for (int j = 0; j < kExtensionCurvePoints; ++j) {
        const double t = 0.25 * j;
        c->points.push_back(WeightedPointRec{std::cos(t) + noise(rng), std::sin(t) + noise(rng),
                                             0.05 * j + noise(rng), NONRATIONAL_MARK});
    }
    c->link(kExtensionDegree);
}

void BM_CurveExtensionToPoint(benchmark::State& state) {
    TestCurve c;
    extensionCurve(&c);
    PointRec end{};
    N_curevn(&c.curve, 1.0, SPAN_LEFT, &end);
    const PointRec Q{end.x + 0.3, end.y - 0.1, end.z + 0.2};
    int16_t status = 0;
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec out;
        U_inicur(&out);
        status = N_curxcp(&c.curve, &Q, 2, 4, &out, &stack, &stack);
        benchmark::DoNotOptimize(out.polygon);
        N_enurbs(&stack);
    }
    if (status != 0) {
        state.SkipWithError("the extension failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveExtensionToPoint);

void BM_CurveExtensionByLength(benchmark::State& state) {
    TestCurve c;
    extensionCurve(&c);
    int16_t status = 0;
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec out;
        U_inicur(&out);
        status = N_curxcd(&c.curve, 0.1, 2, 2, static_cast<int16_t>(state.range(0)), &out, &stack,
                          &stack);
        benchmark::DoNotOptimize(out.polygon);
        N_enurbs(&stack);
    }
    if (status != 0) {
        state.SkipWithError("the extension failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveExtensionByLength)->ArgName("kind")->Arg(2)->Arg(3)->Arg(4);

#ifdef VK_BENCH_PEERS
// The kernel continues the end piece over the parameter stretch ours reached by a tenth of the
// length.
void BM_CurveExtensionSislS1233(benchmark::State& state) {
    TestCurve c;
    extensionCurve(&c);
    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec out;
    U_inicur(&out);
    N_curxcd(&c.curve, 0.1, 2, 2, 4, &out, &stack, &stack);
    const double stretch = out.knots->knots[out.knots->last] - 1.0;
    N_enurbs(&stack);
    SISLCurve* sisl = vk::test::toSisl(c);
    for (auto _ : state) {
        SISLCurve* extended = nullptr;
        int status = 0;
        s1233(sisl, 0.0, stretch, &extended, &status);
        benchmark::DoNotOptimize(extended);
        freeCurve(extended);
    }
    freeCurve(sisl);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveExtensionSislS1233);
#endif

}  // namespace
