// Main-road speed of knot removal: one removable knot (inserted once beforehand) taken out of
// the 100-point cubic, rational and not, into a separate output that receives a copy of the
// curve; beside it the same removal by OpenCASCADE on a copy of its curve (VK_BENCH_PEERS).
#include <benchmark/benchmark.h>

#include "bench/main_road/main_road_support.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/knot_removal.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/reference_knot_insertion.h"

#ifdef VK_BENCH_PEERS
#include "tests/support/peer_adapters.h"
#endif

namespace {

using vk::bench::mainRoadCurve;
using vk::test::TestCurve;

constexpr int kRemovalDegree = vk::bench::kMainRoadDegree;
constexpr double kRemovalTolerance = 1e-9;

// The knot inserted in the middle of the curve, and the curve that carries it.
double withInsertedKnot(bool rational, TestCurve* c) {
    mainRoadCurve(rational, c);
    const double u = 0.5 * (c->knots[50] + c->knots[51]);
    vk::test::insertKnot(c, u, 1);
    return u;
}

void BM_KnotRemoval(benchmark::State& state) {
    TestCurve c;
    const double u = withInsertedKnot(state.range(0) != 0, &c);
    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec out;
    U_inicur(&out);
    U_getcur(&out, c.polygon.last, kRemovalDegree, c.knotRecord.last, &stack);
    int32_t removed = 0;
    for (auto _ : state) {
        // The output keeps the capacity of the input, so each call reuses it.
        U_defcur(&out, c.polygon.last, kRemovalDegree, c.knotRecord.last);
        N_toocrm(&c.curve, u, 1, kRemovalTolerance, &removed, &out, &stack);
        benchmark::DoNotOptimize(removed);
    }
    if (removed != 1) {
        state.SkipWithError("the inserted knot was not removed");
    }
    N_enurbs(&stack);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnotRemoval)->ArgName("rational")->Arg(0)->Arg(1);

#ifdef VK_BENCH_PEERS
void BM_KnotRemoval_OpenCascade(benchmark::State& state) {
    TestCurve c;
    const double u = withInsertedKnot(state.range(0) != 0, &c);
    const Handle(Geom_BSplineCurve) curve = vk::test::toOcct(c);
    TColStd_Array1OfReal knots(1, curve->NbKnots());
    curve->Knots(knots);
    const int index = vk::test::occtKnotIndex(knots, u);
    bool removed = false;
    for (auto _ : state) {
        Handle(Geom_BSplineCurve) copy = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
        removed = copy->RemoveKnot(index, 0, kRemovalTolerance);
        benchmark::DoNotOptimize(removed);
    }
    if (!removed) {
        state.SkipWithError("the inserted knot was not removed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnotRemoval_OpenCascade)->ArgName("rational")->Arg(0)->Arg(1);
#endif

}  // namespace
