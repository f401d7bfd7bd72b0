// Speed of the matrix routines on the work of the fitting routines: band and full systems
// solved for point arrays, and the plane fit of a point cloud.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "nurbs/core/box_fit.h"
#include "nurbs/core/linear_solvers.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"

namespace {

// A diagonally dominant matrix of the given storage, entries within half width of the diagonal.
void Fill(MatrixRec* A, int n, int band, MemStackRec* stack) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int type = band > 0 ? MAT_BAND : MAT_FULL;
    M_getrma(A, n - 1, n - 1, type, band > 0 ? band : n - 1, stack);
    // A band of 5 gives a half width of 2. For full storage h is n, which no index difference
    // reaches, so no entry is skipped.
    const int h = band > 0 ? band / 2 : n;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (j - i > h || i - j > h) {
                continue;
            }
            // The diagonal is at least 2h + 1, while the at most 2h other entries of a row are no
            // larger than 1 in size. For band 5 that is 5 against 4. This dominance lets M_ludcmp
            // work without row exchanges.
            const double v = u(rng) + (i == j ? 2.0 * h + 2.0 : 0.0);
            if (band > 0) {
                // Band rows store only the band, with the diagonal in the middle: for band 5,
                // column i - 2 goes to slot 0, i to slot 2 and i + 2 to slot 4.
                A->rows[i][j - i + band / 2] = v;
            } else {
                A->rows[i][j] = v;
            }
        }
    }
}

// Factor and solve for n points: band width 0 means full storage.
void BM_FactorAndSolvePoints(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int band = static_cast<int>(state.range(1));
    std::vector<PointRec> rhs(n, PointRec{1.0, 2.0, 3.0});
    std::vector<WeightedPointRec> out(n);
    MemStackRec stack;
    N_inurbs(&stack);
    MatrixRec A;
    Fill(&A, n, band, &stack);
    MatrixRec work;
    M_getrma(&work, n - 1, n - 1, A.type, A.band, &stack);
    // The distance between two row starts gives the stored row length for band and full matrices
    // alike. It needs at least two rows, lying one after the other in memory.
    const int width = static_cast<int>(work.rows[1] - work.rows[0]);
    for (auto _ : state) {
        // Factoring overwrites work, so each pass starts by restoring it from A. This copy is part
        // of the measured time.
        std::copy(A.rows[0], A.rows[0] + n * width, work.rows[0]);
        M_ludcmp(&work);
        M_forbac(&work, rhs.data(), FORBAC_POINTS, out.data(), &stack);
        benchmark::DoNotOptimize(out.data());
    }
    N_enurbs(&stack);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FactorAndSolvePoints)->Args({100, 5})->Args({1000, 5})->Args({100, 0});

void BM_PivotedSolve(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    MemStackRec stack;
    N_inurbs(&stack);
    MatrixRec A;
    Fill(&A, n, 0, &stack);
    MatrixRec work;
    M_getrma(&work, n - 1, n - 1, MAT_FULL, n - 1, &stack);
    std::vector<int32_t> pivots(n);
    std::vector<double> b(n);
    for (auto _ : state) {
        std::copy(A.rows[0], A.rows[0] + n * n, work.rows[0]);
        // The solver takes b as its only vector and leaves the solution there, so the right-hand
        // side is set again in each pass.
        std::fill(b.begin(), b.end(), 1.0);
        // The row exchanges recorded in pivots must reach the solve below together with the
        // factored matrix.
        M_ludpiv(&work, pivots.data());
        M_rafbpv(&work, pivots.data(), b.data());
        benchmark::DoNotOptimize(b.data());
    }
    N_enurbs(&stack);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PivotedSolve)->Arg(10)->Arg(100);

void BM_PlaneFit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<PointRec> points(n);
    for (PointRec& p : points) {
        // The cloud is a thin slab, 2 wide in x and y and 0.02 thick in z, so the fitted plane
        // lies close to z = 0.
        p = {u(rng), u(rng), 0.01 * u(rng)};
    }
    PointRec centroid, normal;
    double mean = 0.0, largest = 0.0;
    for (auto _ : state) {
        // The count is passed as a last index, n - 1.
        G_lsqdpl(points.data(), n - 1, &centroid, &normal, &mean, &largest);
        benchmark::DoNotOptimize(mean);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlaneFit)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
