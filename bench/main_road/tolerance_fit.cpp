// Main-road fitting within a tolerance: the helix (cos .2j, sin .2j, .1j), j = 0..30, by a cubic
// within 1e-3 from start degree 2, as the B-spline curve factory asks for it, beside
// OpenCASCADE's approximation of the same points within the same tolerance when it is installed
// (VK_BENCH_PEERS). One item is one fitted curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "nurbs/construct/tolerance_fit.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

#ifdef VK_BENCH_PEERS
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace {

constexpr int kLast = 30;
constexpr double kTolerance = 1e-3;

std::vector<PointRec> helix() {
    std::vector<PointRec> points;
    for (int j = 0; j <= kLast; ++j) {
        points.push_back(PointRec{std::cos(0.2 * j), std::sin(0.2 * j), 0.1 * j});
    }
    return points;
}

void BM_ToleranceFitHelix(benchmark::State& state) {
    const std::vector<PointRec> points = helix();
    MemStackRec stack;
    N_inurbs(&stack);
    for (auto _ : state) {
        CurveRec out;
        U_inicur(&out);
        const int16_t status = N_fitcae(points.data(), kLast, 0, 2, 3, kTolerance,
                                        FIT_WIDEN_END_KNOTS, &out, &stack);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.polygon->points[0]);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToleranceFitHelix);

#ifdef VK_BENCH_PEERS
// The peer's approximation of the same points: a cubic within the same 3-D tolerance.
void BM_Occt_PointsToBSplineHelix(benchmark::State& state) {
    const std::vector<PointRec> points = helix();
    TColgp_Array1OfPnt poles(1, kLast + 1);
    for (int j = 0; j <= kLast; ++j) {
        poles.SetValue(j + 1, gp_Pnt(points[j].x, points[j].y, points[j].z));
    }
    for (auto _ : state) {
        GeomAPI_PointsToBSpline approximation(poles, 3, 3, GeomAbs_C2, kTolerance);
        Handle(Geom_BSplineCurve) curve = approximation.Curve();
        benchmark::DoNotOptimize(curve->Pole(1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_PointsToBSplineHelix);
#endif

}  // namespace
