// Speed of the Bezier-level steps of degree elevation and curve lengths (elevating a segment with
// a prepared matrix, the de Casteljau split, the recursive length) and of reversing a surface in
// place.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "nurbs/core/bezier.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/surface_transform.h"

namespace {

// A rational segment of the given degree winding through space.
std::vector<WeightedPointRec> Segment(int degree) {
    std::vector<WeightedPointRec> points;
    for (int i = 0; i <= degree; ++i) {
        // The weights cycle through 0.75, 1.0 and 1.25 as (i * 7) % 3 runs through 0, 1 and 2, so
        // they stay positive and the segment is truly rational.
        const double w = 0.75 + 0.5 * ((i * 7) % 3) / 2.0;
        // Points are stored in homogeneous form, with the coordinates already multiplied by w.
        points.push_back({w * i, w * std::sin(i), w * std::cos(0.5 * i), w});
    }
    return points;
}

void BM_DegreeElevation(benchmark::State& state) {
    const int16_t p = static_cast<int16_t>(state.range(0));
    const int16_t t = static_cast<int16_t>(state.range(1));
    const std::vector<WeightedPointRec> P = Segment(p);
    // Raising degree p by t gives degree p + t, hence p + t + 1 control points: 29 for the
    // arguments {3, 25}.
    std::vector<WeightedPointRec> out(p + t + 1);
    MemStackRec stack;
    N_inurbs(&stack);
    MatrixRec M;
    M_inirma(&M);
    // The elevation matrix depends on p and t alone, so it is built once here and the loop times
    // only its use on the points.
    B_cdemat(p, t, &M, &stack);
    for (auto _ : state) {
        B_cdegel(P.data(), p, t, &M, 0, p + t, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    N_enurbs(&stack);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DegreeElevation)->Args({3, 1})->Args({5, 3})->Args({3, 25});

void BM_DeCasteljauSplit(benchmark::State& state) {
    const int16_t n = static_cast<int16_t>(state.range(0));
    const std::vector<WeightedPointRec> P = Segment(n);
    std::vector<WeightedPointRec> left(n + 1), right(n + 1);
    for (auto _ : state) {
        B_csplit(P.data(), n, 0.37, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeCasteljauSplit)->Arg(3)->Arg(7);

void BM_RecursiveLength(benchmark::State& state) {
    const std::vector<WeightedPointRec> P = Segment(3);
    const double wanted = std::pow(10.0, -static_cast<double>(state.range(0)));
    for (auto _ : state) {
        // Both values are passed by pointer, so they are set again in each pass; otherwise a pass
        // could start from what the previous call left there.
        double tol = 2 * wanted;
        double sum = 0.0;
        B_reclen(P.data(), 3, &tol, &sum);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecursiveLength)->Arg(3)->Arg(6);

void BM_SurfaceReverseInPlace(benchmark::State& state) {
    const int32_t size = static_cast<int32_t>(state.range(0));
    const int16_t p = 3;
    MemStackRec stack;
    N_inurbs(&stack);
    std::vector<WeightedPointRec> points((size + 1) * (size + 1), {1, 2, 3, NONRATIONAL_MARK});
    std::vector<WeightedPointRec*> rows;
    for (int32_t i = 0; i <= size; ++i) {
        // The rows point into the one block held by points, which must not be resized from here
        // on.
        rows.push_back(points.data() + i * (size + 1));
    }
    std::vector<double> knots(p + 1, 0.0);
    for (int32_t i = 1; i <= size - p; ++i) {
        knots.push_back(i);
    }
    // With size 10 and p = 3 this makes 4 + 7 + 4 = 15 knots, so the last index is 14 = size + p +
    // 1, as the net requires.
    knots.insert(knots.end(), p + 1, static_cast<double>(size - p + 1));
    NetRec net = {size, size, rows.data()};
    // V gets its own copy of the knots because the surface is reversed in place: with a shared
    // array, reversing one direction would also change the other.
    std::vector<double> knotsV = knots;
    KnotVectorRec U = {static_cast<int32_t>(knots.size()) - 1, knots.data()};
    KnotVectorRec V = {static_cast<int32_t>(knotsV.size()) - 1, knotsV.data()};
    SurfaceRec surface = {&net, p, p, &U, &V};
    int16_t dir = REVERSE_IN_U;
    for (auto _ : state) {
        N_surrev(&surface, dir, &surface, &stack);
        // The direction alternates, so the reported speed is an average over reversals in U and in
        // V.
        dir = dir == REVERSE_IN_U ? REVERSE_IN_V : REVERSE_IN_U;
        benchmark::DoNotOptimize(points.data());
    }
    N_enurbs(&stack);
    // An item is one control point, so size 10 counts 121 items per pass and the two sizes can be
    // compared per point.
    state.SetItemsProcessed(state.iterations() * (size + 1) * (size + 1));
}
BENCHMARK(BM_SurfaceReverseInPlace)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
