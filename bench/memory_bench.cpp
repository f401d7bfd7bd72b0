// Speed of the memory stacks in the pattern every routine follows: open a stack record, take a
// curve and a few temporaries from it, close it; and of freeing single blocks early.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "nurbs/core/memory.h"

namespace {

void BM_RoutineStackRecord(benchmark::State& state) {
    const int32_t points = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec* curve = S_getcur(points - 1, 3, points + 3, &stack);
        double* work = S_getr1d(points - 1, &stack);
        double** table = S_getr2d(3, 3, &stack);
        benchmark::DoNotOptimize(curve);
        benchmark::DoNotOptimize(work);
        benchmark::DoNotOptimize(table);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoutineStackRecord)->Arg(8)->Arg(1024);

// Blocks allocated in turn and freed oldest first: each killer walks the whole list of its kind.
void BM_KillOldestFirst(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    std::vector<double*> allocated(blocks);
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        for (double*& block : allocated) {
            block = S_getr1d(15, &stack);
        }
        for (double* block : allocated) {
            U_kilr1d(block, &stack);
        }
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(BM_KillOldestFirst)->Arg(4)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
