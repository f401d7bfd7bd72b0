// What the main-road benchmarks share: the main road's curve, one 100-point cubic that the
// evaluation, knot, length and removal benchmarks all measure, so that their numbers speak of the
// same work, and the loop of a call that writes a new record on a fresh stack record. A header,
// not a source: the benchmark program compiles every source in this folder.
#ifndef VK_BENCH_MAIN_ROAD_MAIN_ROAD_SUPPORT_H
#define VK_BENCH_MAIN_ROAD_MAIN_ROAD_SUPPORT_H

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "nurbs/core/memory.h"
#include "nurbs/core/records.h"
#include "tests/support/random_nurbs.h"

namespace vk::bench {

inline constexpr int kMainRoadPoints = 100;
inline constexpr int kMainRoadDegree = 3;

// Clamped cubic with uniform interior knots on [0, 1], its control points along a wavy helix,
// with weights from 0.5 to 2 when rational. The seed is fixed: every run builds the same curve.
inline void mainRoadCurve(bool rational, vk::test::TestCurve* c) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    c->knots.assign(kMainRoadDegree + 1, 0.0);
    const int interior = kMainRoadPoints - kMainRoadDegree - 1;
    for (int i = 1; i <= interior; ++i) {
        c->knots.push_back(static_cast<double>(i) / (interior + 1));
    }
    c->knots.insert(c->knots.end(), kMainRoadDegree + 1, 1.0);
    c->points.clear();
    for (int j = 0; j < kMainRoadPoints; ++j) {
        const double t = 0.25 * j;
        const double x = std::cos(t) + noise(rng);
        const double y = std::sin(t) + noise(rng);
        const double z = 0.05 * j + noise(rng);
        const double w = rational ? weight(rng) : 1.0;
        c->points.push_back(rational ? WeightedPointRec{w * x, w * y, w * z, w}
                                     : WeightedPointRec{x, y, z, NONRATIONAL_MARK});
    }
    c->link(kMainRoadDegree);
}

// Runs call once per iteration on a stack record opened and closed around it, so that every
// iteration pays for its own allocations and leaves nothing behind.
template <class Call>
void runOnFreshStack(benchmark::State& state, Call call) {
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        benchmark::DoNotOptimize(call(&stack));
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace vk::bench

#endif
