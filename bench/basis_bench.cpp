// Speed of the span search and the non-zero basis functions, the first step of every
// evaluation.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "nurbs/core/basis.h"

namespace {

// Clamped knots of the given degree over `spans` unit spans.
std::vector<double> ClampedKnots(int degree, int spans) {
    // The loop below adds one more 0 and one more end value, so both end knots get multiplicity
    // degree + 1. Degree 3 over 10 spans gives 3 + 11 + 3 = 17 knots.
    std::vector<double> knots(degree, 0.0);
    for (int i = 0; i <= spans; ++i) {
        knots.push_back(i);
    }
    knots.insert(knots.end(), degree, static_cast<double>(spans));
    return knots;
}

// The fixed seed gives the same 1024 parameters on each run, so timings stay comparable. They are
// drawn from [0, end), the domain of the clamped knots.
std::vector<double> Parameters(double end) {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> uniform(0.0, end);
    std::vector<double> parameters(1024);
    for (double& u : parameters) {
        u = uniform(random);
    }
    return parameters;
}

void BM_BasisFunctions(benchmark::State& state) {
    const int degree = static_cast<int>(state.range(0));
    const int spans = static_cast<int>(state.range(1));
    std::vector<double> values = ClampedKnots(degree, spans);
    // The record takes the index of the last knot, not the count, and points into values, which
    // must not grow or go away while knots is in use.
    const KnotVectorRec knots = {static_cast<int32_t>(values.size()) - 1, values.data()};
    const std::vector<double> parameters = Parameters(spans);
    // Degree 29, the highest registered below, has 30 non-zero functions and fills this array; a
    // higher degree would need a larger one.
    std::array<double, 30> basis{};
    int32_t span = 0;
    size_t k = 0;
    for (auto _ : state) {
        N_kntalb(&knots, static_cast<int16_t>(degree), parameters[k], SPAN_RIGHT, basis.data(),
                 &span);
        benchmark::DoNotOptimize(basis.data());
        benchmark::DoNotOptimize(span);
        k = (k + 1) % parameters.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BasisFunctions)->Args({3, 10})->Args({3, 1000})->Args({5, 100})->Args({29, 10});

void BM_SpanSearch(benchmark::State& state) {
    const int spans = static_cast<int>(state.range(0));
    std::vector<double> values = ClampedKnots(3, spans);
    const KnotVectorRec knots = {static_cast<int32_t>(values.size()) - 1, values.data()};
    const std::vector<double> parameters = Parameters(spans);
    int32_t span = 0;
    size_t k = 0;
    for (auto _ : state) {
        // The search runs without the function values. Degree 3 with 10 and 1000 spans is also
        // registered for BM_BasisFunctions, so the two can be compared.
        N_kntfsp(&knots, 3, parameters[k], SPAN_RIGHT, &span);
        benchmark::DoNotOptimize(span);
        k = (k + 1) % parameters.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpanSearch)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
