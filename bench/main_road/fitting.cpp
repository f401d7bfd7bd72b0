// Main-road fitting: global interpolation of 100 and 1000 points by a cubic on chord-length
// parameters, beside OpenCASCADE's interpolation of the same points when it is installed
// (VK_BENCH_PEERS), and the least-squares fit of 1000 points by 50 control points. One item is one
// fitted curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation.h"
#include "nurbs/construct/least_squares.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

#ifdef VK_BENCH_PEERS
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#endif

namespace {

constexpr int16_t kFitDegree = 3;

// Points along a wavy helix with some noise, in unequal steps.
std::vector<PointRec> fitPoints(int count) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    std::uniform_real_distribution<double> step(0.5, 1.5);
    std::vector<PointRec> points;
    double a = 0.0;
    for (int i = 0; i < count; ++i) {
        a += step(rng) * 12.0 / count;
        points.push_back(PointRec{std::cos(a) + noise(rng), std::sin(a) + noise(rng),
                                  0.1 * a + 0.05 * std::sin(5.0 * a) + noise(rng)});
    }
    return points;
}

// Each iteration fits into a fresh output on a stack record that is emptied again, as a caller
// that keeps one record for its work does.
void BM_GlobalInterpolation(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<PointRec> points = fitPoints(count);
    MemStackRec stack;
    N_inurbs(&stack);
    for (auto _ : state) {
        CurveRec out;
        U_inicur(&out);
        const int16_t status =
            N_fitgci(points.data(), count - 1, kFitDegree, FIT_CHORD_LENGTH, &out, &stack);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.polygon->points[count / 2]);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlobalInterpolation)->ArgName("points")->Arg(100)->Arg(1000);

// 1000 points fitted by 50 control points of degree 3 on uniform knots, chord-length parameters.
void BM_LeastSquaresFit(benchmark::State& state) {
    constexpr int kPoints = 1000;
    constexpr int kControlPoints = 50;
    const std::vector<PointRec> points = fitPoints(kPoints);
    std::vector<double> t(kPoints);
    N_fitcpa(points.data(), kPoints - 1, FIT_POINTS, FIT_CHORD_LENGTH, t.data());
    std::vector<double> knots(kFitDegree + 1, 0.0);
    const int interior = kControlPoints - kFitDegree - 1;
    for (int i = 1; i <= interior; ++i) {
        knots.push_back(static_cast<double>(i) / (interior + 1));
    }
    knots.insert(knots.end(), kFitDegree + 1, 1.0);
    const KnotVectorRec U{static_cast<int32_t>(knots.size()) - 1, knots.data()};
    MemStackRec stack;
    N_inurbs(&stack);
    for (auto _ : state) {
        CurveRec out;
        U_inicur(&out);
        const int16_t status = N_fitcau(points.data(), kPoints - 1, FIT_POINTS, t.data(), &U,
                                        kControlPoints - 1, kFitDegree, &out, &stack);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(out.polygon->points[kControlPoints / 2]);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LeastSquaresFit);

#ifdef VK_BENCH_PEERS
// The peer's interpolation of the same points: chord-length parameters and a cubic, computed from
// the points alone.
void BM_Occt_Interpolate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<PointRec> points = fitPoints(count);
    Handle(TColgp_HArray1OfPnt) poles = new TColgp_HArray1OfPnt(1, count);
    for (int i = 0; i < count; ++i) {
        poles->SetValue(i + 1, gp_Pnt(points[i].x, points[i].y, points[i].z));
    }
    for (auto _ : state) {
        GeomAPI_Interpolate interpolate(poles, Standard_False, 1e-9);
        interpolate.Perform();
        Handle(Geom_BSplineCurve) curve = interpolate.Curve();
        benchmark::DoNotOptimize(curve->Pole(count / 2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_Interpolate)->ArgName("points")->Arg(100)->Arg(1000);
#endif

}  // namespace
