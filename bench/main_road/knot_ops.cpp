// Main-road speed of the knot operations on the 100-point cubic (rational and not): one knot
// inserted, 100 knots refined in, the degree raised by 1 and by 3, a split, a segment and the
// Bezier pieces; beside the same work of the two independent kernels (VK_BENCH_PEERS). vKVantor
// writes a new record on a stack record opened and closed in the loop; the kernels change a
// copy of the curve, or make a new one, which the loop makes and frees as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench/main_road/main_road_support.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/degree_elevation.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/segments.h"
#include "tests/support/random_nurbs.h"

#ifdef VK_BENCH_PEERS
#include <GeomConvert_BSplineCurveToBezierCurve.hxx>
#include <Geom_BezierCurve.hxx>

#include "tests/support/peer_adapters.h"
#endif

namespace {

using vk::bench::mainRoadCurve;
using vk::bench::runOnFreshStack;
using vk::test::TestCurve;

// The starting degree for the peer calls below, which ask for a final degree or order instead of
// an increment.
constexpr int kCubic = vk::bench::kMainRoadDegree;
// The curve's interior knots lie at i/97, and none of these four parameters falls on one: 0.5123 *
// 97 is about 49.69, so the insertion lands inside a span and adds a new distinct knot instead of
// raising a multiplicity. The split value gives about 41.91, the segment ends about 20.09 and
// 70.94.
constexpr double kInsertAt = 0.5123;
constexpr double kSplitAt = 0.4321;
constexpr double kSegmentFrom = 0.2071;
constexpr double kSegmentTo = 0.7313;
// As many new knots as the curve has control points, so refinement takes it from 100 points to
// 200.
constexpr int kRefineCount = 100;

// 100 sorted new knots inside (0, 1), none on a knot of the curve.
std::vector<double> refinementKnots() {
    // The fixed seed gives our kernel and both peers the same list in every run.
    std::mt19937_64 rng(11);
    // The margin keeps the new knots off the clamped ends 0 and 1, which already have the full
    // multiplicity of 4.
    std::uniform_real_distribution<double> unit(0.001, 0.999);
    std::vector<double> X(kRefineCount);
    for (double& x : X) {
        x = unit(rng);
    }
    // The draws come in random order, while a knot vector must not decrease.
    std::sort(X.begin(), X.end());
    return X;
}

// The curve is built before the loop starts, so only the call and its stack record are timed. The
// lambda returns the status, which runOnFreshStack keeps observable; the output is finished with
// once the lambda returns, because the stack record is closed right after it.
void BM_KnotInsertOne(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        return N_toocki(&c.curve, kInsertAt, 1, &out, stack, stack);
    });
}
BENCHMARK(BM_KnotInsertOne)->ArgName("rational")->Arg(0)->Arg(1);

void BM_KnotRefine100(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    std::vector<double> X = refinementKnots();
    // The record holds the index of the last knot, 99 for 100 knots, and points into X, so X has
    // to outlive the loop.
    const KnotVectorRec list{kRefineCount - 1, X.data()};
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        return N_toocrf(&c.curve, &list, &out, stack, stack);
    });
}
BENCHMARK(BM_KnotRefine100)->ArgName("rational")->Arg(0)->Arg(1);

// The second argument is the increment t. Raising the degree must keep the continuity at the 96
// simple interior knots, so each goes to multiplicity 1 + t: t = 1 gives degree 4 with 5 + 96 * 2
// = 197 control points, t = 3 gives degree 6 with 7 + 96 * 4 = 391.
void BM_DegreeElevate(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const int t = static_cast<int>(state.range(1));
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        return N_toocde(&c.curve, t, &out, stack, stack);
    });
}
BENCHMARK(BM_DegreeElevate)->ArgNames({"rational", "t"})->ArgsProduct({{0, 1}, {1, 3}});

// One call fills both halves, so each output record is initialised before it, and closing the
// single stack record ends the work of both.
void BM_CurveSplit(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec left;
        CurveRec right;
        U_inicur(&left);
        U_inicur(&right);
        return N_toocsp(&c.curve, kSplitAt, &left, &right, stack);
    });
}
BENCHMARK(BM_CurveSplit)->ArgName("rational")->Arg(0)->Arg(1);

// Both ends lie inside spans, so the curve has to be cut twice.
void BM_CurveSegment(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec out;
        U_inicur(&out);
        return N_toocsg(&c.curve, kSegmentFrom, kSegmentTo, &out, stack, stack);
    });
}
BENCHMARK(BM_CurveSegment)->ArgName("rational")->Arg(0)->Arg(1);

// The 96 distinct interior knots separate 97 spans, hence 97 cubic pieces. The call hands back the
// array of curve records itself, which is why no output record is initialised here.
void BM_BezierDecomposition(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    runOnFreshStack(state, [&](MemStackRec* stack) {
        CurveRec** pieces = nullptr;
        int32_t last = 0;
        return N_toocdc(&c.curve, &pieces, &last, stack);
    });
}
BENCHMARK(BM_BezierDecomposition)->ArgName("rational")->Arg(0)->Arg(1);

#ifdef VK_BENCH_PEERS

// OpenCASCADE changes the curve it is given: each call works on a fresh copy.
template <class Change>
void runOnOcctCopy(benchmark::State& state, Change change) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const Handle(Geom_BSplineCurve) curve = vk::test::toOcct(c);
    for (auto _ : state) {
        // Copy returns the general geometry type, so the handle is cast back. Without a fresh copy
        // the changes would pile up from one iteration to the next. The handle is reference
        // counted, so the copy is also released within the timed loop.
        Handle(Geom_BSplineCurve) copy = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
        change(copy);
        benchmark::DoNotOptimize(copy->NbPoles());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Occt_InsertKnot(benchmark::State& state) {
    runOnOcctCopy(state, [](Handle(Geom_BSplineCurve) & c) { c->InsertKnot(kInsertAt, 1); });
}
BENCHMARK(BM_Occt_InsertKnot)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Occt_InsertKnots100(benchmark::State& state) {
    const std::vector<double> X = refinementKnots();
    // These arrays count from 1, so X[0] goes to knots(1). They are filled before the loop and
    // their conversion is not timed.
    TColStd_Array1OfReal knots(1, kRefineCount);
    TColStd_Array1OfInteger mults(1, kRefineCount);
    for (int i = 0; i < kRefineCount; ++i) {
        knots(i + 1) = X[i];
        mults(i + 1) = 1;
    }
    runOnOcctCopy(state,
                  [&](Handle(Geom_BSplineCurve) & c) { c->InsertKnots(knots, mults, 0.0, true); });
}
BENCHMARK(BM_Occt_InsertKnots100)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Occt_IncreaseDegree(benchmark::State& state) {
    const int t = static_cast<int>(state.range(1));
    // IncreaseDegree takes the degree to reach: t = 3 asks for 6.
    runOnOcctCopy(state, [t](Handle(Geom_BSplineCurve) & c) { c->IncreaseDegree(kCubic + t); });
}
BENCHMARK(BM_Occt_IncreaseDegree)->ArgNames({"rational", "t"})->ArgsProduct({{0, 1}, {1, 3}});

// A split is two segments, each on its own copy.
void BM_Occt_SplitBySegments(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const Handle(Geom_BSplineCurve) curve = vk::test::toOcct(c);
    for (auto _ : state) {
        // Segment trims its curve in place, so the second half needs a copy that the first trim
        // has not touched. The time therefore includes two copies.
        Handle(Geom_BSplineCurve) left = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
        Handle(Geom_BSplineCurve) right = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
        left->Segment(0.0, kSplitAt);
        right->Segment(kSplitAt, 1.0);
        benchmark::DoNotOptimize(left->NbPoles() + right->NbPoles());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_SplitBySegments)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Occt_Segment(benchmark::State& state) {
    runOnOcctCopy(state,
                  [](Handle(Geom_BSplineCurve) & c) { c->Segment(kSegmentFrom, kSegmentTo); });
}
BENCHMARK(BM_Occt_Segment)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Occt_BezierDecomposition(benchmark::State& state) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    const Handle(Geom_BSplineCurve) curve = vk::test::toOcct(c);
    for (auto _ : state) {
        // The converter works on its own copy of the curve, so the same source can serve every
        // iteration. Arcs are counted from 1.
        GeomConvert_BSplineCurveToBezierCurve convert(curve);
        benchmark::DoNotOptimize(convert.Arc(1)->NbPoles());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_BezierDecomposition)->ArgName("rational")->Arg(0)->Arg(1);

// SINTEF's kernel makes a new curve, which the loop frees.
template <class Make>
void runSisl(benchmark::State& state, Make make) {
    TestCurve c;
    mainRoadCurve(state.range(0) != 0, &c);
    SISLCurve* curve = vk::test::toSisl(c);
    for (auto _ : state) {
        // Both pointers start at null in every iteration: a call with one result leaves the other
        // untouched, and a pointer kept from the last round would be freed twice.
        SISLCurve* made = nullptr;
        SISLCurve* other = nullptr;
        int status = 0;
        make(curve, &made, &other, &status);
        benchmark::DoNotOptimize(made);
        if (made != nullptr) {
            freeCurve(made);
        }
        if (other != nullptr) {
            freeCurve(other);
        }
    }
    // The source curve is a plain pointer owned here, shared by all iterations and freed once
    // after them.
    freeCurve(curve);
    state.SetItemsProcessed(state.iterations());
}

void BM_Sisl_InsertKnot(benchmark::State& state) {
    runSisl(state, [](SISLCurve* c, SISLCurve** made, SISLCurve**, int* status) {
        s1017(c, made, kInsertAt, status);
    });
}
BENCHMARK(BM_Sisl_InsertKnot)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Sisl_InsertKnots100(benchmark::State& state) {
    // Not const, because s1018 takes its knot list through a plain double pointer.
    std::vector<double> X = refinementKnots();
    runSisl(state, [&](SISLCurve* c, SISLCurve** made, SISLCurve**, int* status) {
        s1018(c, X.data(), kRefineCount, made, status);
    });
}
BENCHMARK(BM_Sisl_InsertKnots100)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Sisl_RaiseOrder(benchmark::State& state) {
    const int t = static_cast<int>(state.range(1));
    runSisl(state, [t](SISLCurve* c, SISLCurve** made, SISLCurve**, int* status) {
        // This kernel counts in orders, one more than the degree: t = 1 asks for order 5, t = 3
        // for order 7.
        s1750(c, kCubic + t + 1, made, status);
    });
}
BENCHMARK(BM_Sisl_RaiseOrder)->ArgNames({"rational", "t"})->ArgsProduct({{0, 1}, {1, 3}});

void BM_Sisl_Split(benchmark::State& state) {
    runSisl(state, [](SISLCurve* c, SISLCurve** made, SISLCurve** other, int* status) {
        // The one call here that fills both results; runSisl frees the two.
        s1710(c, kSplitAt, made, other, status);
    });
}
BENCHMARK(BM_Sisl_Split)->ArgName("rational")->Arg(0)->Arg(1);

void BM_Sisl_Segment(benchmark::State& state) {
    runSisl(state, [](SISLCurve* c, SISLCurve** made, SISLCurve**, int* status) {
        s1712(c, kSegmentFrom, kSegmentTo, made, status);
    });
}
BENCHMARK(BM_Sisl_Segment)->ArgName("rational")->Arg(0)->Arg(1);

#endif

}  // namespace
