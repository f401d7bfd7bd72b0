// The symbolic routines on the main road's sizes: products of two cubic functions and of a cubic
// function and a cubic curve with 20 spans each on different break points, sums of a quadratic
// and a cubic (non-rational) and of two rational quadratics, the first derivative curve of a
// 100-point cubic (beside SISL's derivative curve, VK_BENCH_PEERS) and of a rational quadratic,
// and the cross-boundary curve of a rational bicubic surface.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/main_road/main_road_support.h"
#include "nurbs/construct/cross_boundary.h"
#include "nurbs/construct/symbolic_products.h"
#include "nurbs/construct/symbolic_sums.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/symbolic_support.h"

#ifdef VK_BENCH_PEERS
#include "tests/support/peer_adapters.h"
#endif

namespace {

using vk::bench::runOnFreshStack;
using vk::test::CurveShape;
using vk::test::TestCurve;
using vk::test::TestFunction;

// Simple interior knots, so that the operands' breaks interleave.
CurveShape shapeOf(int degree, int points, bool rational) {
    CurveShape shape;
    shape.degree = degree;
    // On knots clamped at both ends with simple interior knots, a curve has points - degree spans:
    // 23 points at degree 3 and 22 points at degree 2 both give 20.
    shape.points = points;
    shape.rational = rational;
    shape.maxMultiplicity = 1;
    return shape;
}

void BM_SymbolicFunctionProduct(benchmark::State& state) {
    // The fixed seed repeats the same operands in every run of the benchmark. Both functions are
    // drawn in turn from this one generator, so g gets other break points than f although the
    // arguments are the same.
    std::mt19937 rng(3);
    TestFunction f;
    TestFunction g;
    vk::test::randomFunction(rng, 3, 23, 1, 0.0, 1.0, &f);
    vk::test::randomFunction(rng, 3, 23, 1, 0.0, 1.0, &g);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        // The output record is local to the lambda, so each call has to initialise it before the
        // product routine sees it.
        CurveFuncRec out;
        U_inicfn(&out);
        return N_sympff(&f.function, &g.function, &out, stack);
    });
}
BENCHMARK(BM_SymbolicFunctionProduct);

void BM_SymbolicCurveProduct(benchmark::State& state) {
    std::mt19937 rng(5);
    TestFunction f;
    TestCurve C;
    // f is drawn before the curve and the generator is seeded afresh on each run, so the rational
    // and non-rational variants multiply by the same function. Swapping the two draws would lose
    // that.
    vk::test::randomFunction(rng, 3, 23, 1, 0.0, 1.0, &f);
    vk::test::randomCurve(rng, shapeOf(3, 23, state.range(0) != 0), &C);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        return N_sympfc(&f.function, &C.curve, &out, stack);
    });
}
BENCHMARK(BM_SymbolicCurveProduct)->ArgName("rational")->Arg(0)->Arg(1);

void BM_SymbolicSum(benchmark::State& state) {
    const bool rational = state.range(0) != 0;
    std::mt19937 rng(7);
    TestCurve a;
    TestCurve b;
    vk::test::randomCurve(rng, shapeOf(2, 22, rational), &a);
    // The degree of the second operand follows the flag. Non-rational, it is a cubic with 23 - 3 =
    // 20 spans, so its degree differs from that of the quadratic a. Rational, both operands are
    // quadratics, and b has 23 - 2 = 21 spans against 20 for a.
    vk::test::randomCurve(rng, shapeOf(rational ? 2 : 3, 23, rational), &b);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        return N_symscc(&a.curve, &b.curve, SYMBOLIC_SUM, &out, stack);
    });
}
BENCHMARK(BM_SymbolicSum)->ArgName("rational")->Arg(0)->Arg(1);

void BM_SymbolicDerivativeCurve(benchmark::State& state) {
    // Seed and shape must stay equal to those in BM_PeerSislDerivativeCurve, which differentiates
    // the same curve; change them in both places or the two times no longer compare.
    std::mt19937 rng(9);
    TestCurve C;
    vk::test::randomCurve(rng, shapeOf(3, 100, false), &C);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        return N_symcnd(&C.curve, 1, &out, stack);
    });
}
BENCHMARK(BM_SymbolicDerivativeCurve);

void BM_SymbolicRationalDerivativeCurve(benchmark::State& state) {
    std::mt19937 rng(11);
    TestCurve C;
    // A rational quadratic is the costlier case: by the quotient rule its derivative has the
    // squared weight function as denominator, which is of degree 4.
    vk::test::randomCurve(rng, shapeOf(2, 22, true), &C);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        return N_symcrd(&C.curve, &out, stack);
    });
}
BENCHMARK(BM_SymbolicRationalDerivativeCurve);

void BM_SymbolicCrossBoundary(benchmark::State& state) {
    std::mt19937 rng(13);
    vk::test::SurfaceShape shape;
    shape.pointsU = 10;
    shape.pointsV = 10;
    shape.rational = true;
    shape.maxMultiplicity = 1;
    vk::test::TestSurface S;
    vk::test::randomSurface(rng, shape, &S);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        // The edge constant selects one boundary of the 10 x 10 net; only that edge is timed.
        return N_symcbr(&S.surface, BOUNDARY_U_START, &out, stack);
    });
}
BENCHMARK(BM_SymbolicCrossBoundary);

#ifdef VK_BENCH_PEERS
void BM_PeerSislDerivativeCurve(benchmark::State& state) {
    std::mt19937 rng(9);
    TestCurve C;
    vk::test::randomCurve(rng, shapeOf(3, 100, false), &C);
    // The conversion is done once, ahead of the loop, so it is not timed. The converted curve is
    // owned here and freed after the loop.
    SISLCurve* curve = vk::test::toSisl(C);
    for (auto _ : state) {
        SISLCurve* derivative = nullptr;
        int status = 0;
        s1720(curve, 1, &derivative, &status);
        benchmark::DoNotOptimize(derivative);
        // The routine hands back a new curve each time, so it is freed within the iteration;
        // allocation and release are part of the measured time.
        freeCurve(derivative);
    }
    freeCurve(curve);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerSislDerivativeCurve);
#endif

}  // namespace
