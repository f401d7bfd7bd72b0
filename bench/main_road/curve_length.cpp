// Main-road speed of curve lengths: the length of the 100-point cubic (rational and not) to an
// absolute tolerance of 1e-4, 1e-6 and 1e-10, beside OpenCASCADE's GCPnts_AbscissaPoint::Length
// at the same tolerances (VK_BENCH_PEERS); and its arc-length knot vector. Each length run
// reports its error against a quadrature of |C'| ("error") and whether it succeeded ("ok"): ten
// halvings of a Bezier segment bound how fine a tolerance the length reaches, and a refused one
// is reported as such.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "bench/main_road/main_road_support.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_length.h"
#include "tests/support/random_nurbs.h"

#ifdef VK_BENCH_PEERS
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>

#include "tests/support/peer_adapters.h"
#endif

namespace {

using vk::bench::mainRoadCurve;
using vk::test::TestCurve;

constexpr int kLengthDegree = vk::bench::kMainRoadDegree;

// The length by 10-point Gauss-Legendre on 32 pieces of every span (error far below 1e-12).
double referenceLength(const CurveRec* curve) {
    static const double x[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                                0.8650633666889845, 0.9739065285171717};
    static const double w[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                                0.1494513491505806, 0.0666713443086881};
    const double* U = curve->knots->knots;
    double total = 0.0;
    for (int32_t k = kLengthDegree; k < curve->knots->last - kLengthDegree; ++k) {
        for (int piece = 0; piece < 32; ++piece) {
            const double lo = U[k] + (U[k + 1] - U[k]) * piece / 32;
            const double hi = U[k] + (U[k + 1] - U[k]) * (piece + 1) / 32;
            const double mid = 0.5 * (lo + hi);
            const double half = 0.5 * (hi - lo);
            for (int g = 0; g < 5; ++g) {
                for (double t : {mid - half * x[g], mid + half * x[g]}) {
                    std::array<PointRec, 2> d{};
                    N_curder(curve, t, SPAN_RIGHT, 1, d.data());
                    total += half * w[g] *
                             std::sqrt(d[1].x * d[1].x + d[1].y * d[1].y + d[1].z * d[1].z);
                }
            }
        }
    }
    return total;
}

// range(0): rational; range(1): the tolerance as a power of ten, 10^-range(1).
void BM_CurveLength(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const double tol = std::pow(10.0, -static_cast<double>(state.range(1)));
    double length = 0.0;
    int16_t status = 0;
    for (auto _ : state) {
        status = N_gprcle(&c.curve, 0.0, 1.0, tol, LENGTH_TOL_ABSOLUTE, &length);
        benchmark::DoNotOptimize(length);
    }
    state.counters["ok"] = status == 0 ? 1 : 0;
    state.counters["error"] = status == 0 ? std::fabs(length - referenceLength(&c.curve)) : -1;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveLength)
    ->ArgNames({"rational", "tolExp"})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Args({0, 6})
    ->Args({1, 6})
    ->Args({0, 10})
    ->Args({1, 10});

// The arc-length knot vector of the same curve, into a separate record that keeps its storage.
void BM_ArcLengthKnots(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec out;
    U_inicur(&out);
    U_getcur(&out, c.polygon.last, kLengthDegree, c.knotRecord.last, &stack);
    int16_t status = 0;
    for (auto _ : state) {
        status = N_gprcap(&c.curve, 1e-4, &out, &stack);
        benchmark::ClobberMemory();
    }
    if (status != 0) {
        state.SkipWithError("no arc-length knots");
    }
    N_enurbs(&stack);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArcLengthKnots)->ArgName("rational")->Arg(0)->Arg(1);

#ifdef VK_BENCH_PEERS
void BM_CurveLengthOcct(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const double tol = std::pow(10.0, -static_cast<double>(state.range(1)));
    GeomAdaptor_Curve adaptor(vk::test::toOcct(c));
    double length = 0.0;
    for (auto _ : state) {
        length = GCPnts_AbscissaPoint::Length(adaptor, tol);
        benchmark::DoNotOptimize(length);
    }
    state.counters["error"] = std::fabs(length - referenceLength(&c.curve));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveLengthOcct)
    ->ArgNames({"rational", "tolExp"})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Args({0, 6})
    ->Args({1, 6})
    ->Args({0, 10})
    ->Args({1, 10});
#endif

}  // namespace
