// Curve classification, which every length measurement runs first: on a 100-point cubic (the
// usual answer, other, found within the first samples) and on the nine-point circle (every sample
// taken). Projection of a 20 x 20 net onto a plane, in parallel and from an eye. No peer has the
// same operations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_type.h"
#include "nurbs/tools/surface_projection.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::TestCurve;
using vk::test::TestSurface;

void classify(benchmark::State& state, const TestCurve& c) {
    PointRec A, B, X, Y;
    double radius = 0.0;
    double angle = 0.0;
    int16_t type = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(N_curtyp(&c.curve, 1e-9, &A, &B, &X, &Y, &radius, &angle, &type));
        benchmark::DoNotOptimize(type);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CurveTypeCubic(benchmark::State& state) {
    std::mt19937 rng(11);
    vk::test::CurveShape shape;
    shape.points = 100;
    shape.rational = state.range(0) != 0;
    shape.maxMultiplicity = 1;
    TestCurve c;
    vk::test::randomCurve(rng, shape, &c);
    classify(state, c);
}
BENCHMARK(BM_CurveTypeCubic)->ArgName("rational")->Arg(0)->Arg(1);

void BM_CurveTypeCircle(benchmark::State& state) {
    const double s = std::sqrt(0.5);
    const double xy[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                             {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    TestCurve c;
    for (int j = 0; j < 9; ++j) {
        const double w = j % 2 ? s : 1.0;
        c.points.push_back({w * xy[j][0], w * xy[j][1], 0.0, w});
    }
    c.knots = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
    c.link(2);
    classify(state, c);
}
BENCHMARK(BM_CurveTypeCircle);

// range(0): projection type; range(1): rational net.
void BM_SurfaceProjection(benchmark::State& state) {
    std::mt19937 rng(3);
    vk::test::SurfaceShape shape;
    shape.pointsU = 20;
    shape.pointsV = 20;
    shape.rational = state.range(1) != 0;
    TestSurface s;
    vk::test::randomSurface(rng, shape, &s);
    MemStackRec stack;
    N_inurbs(&stack);
    SurfaceRec out;
    U_inisur(&out);
    const PointRec O{0.1, 0.2, -3.0};
    const PointRec N{0.2, -0.1, 1.0};
    const PointRec F{0.3, 0.4, 6.0};
    const auto type = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(N_surprj(&s.surface, &O, &N, &F, type, &out, &stack));
        benchmark::ClobberMemory();
    }
    N_enurbs(&stack);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceProjection)
    ->ArgNames({"type", "rational"})
    ->Args({PROJECTION_PARALLEL, 0})
    ->Args({PROJECTION_PARALLEL, 1})
    ->Args({PROJECTION_CENTRAL, 0})
    ->Args({PROJECTION_CENTRAL, 1});

}  // namespace
