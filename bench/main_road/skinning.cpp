// Main-road speed of skinning: ten sections of the 100-point cubic kind (rational and not), a
// cubic across them, open and closed into a ring; beside the loft of SINTEF's spline library
// through the same non-rational sections at the same parameters (VK_BENCH_PEERS), which
// interpolates on knots of its own rule. Each iteration writes a new surface on a stack record
// opened and closed in the loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "nurbs/construct/skinning.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/random_nurbs.h"

#ifdef VK_BENCH_PEERS
#include "tests/support/peer_adapters.h"
#include "tests/support/skinning_support.h"
#endif

namespace {

using vk::test::TestCurve;

constexpr int kPoints = 100;
constexpr int kCubic = 3;
constexpr int kSections = 10;
constexpr double kPi = 3.14159265358979323846;

// Section j of the main road: a wavy cubic of 100 control points on uniform knots, placed round
// a circle (a ring when the last section repeats the first) or stacked along the z axis.
void section(int j, bool rational, bool ring, TestCurve* c) {
    std::mt19937 rng(5 + j);
    std::uniform_real_distribution<double> noise(-0.2, 0.2);
    c->knots.assign(kCubic + 1, 0.0);
    const int interior = kPoints - kCubic - 1;
    for (int i = 1; i <= interior; ++i) {
        c->knots.push_back(static_cast<double>(i) / (interior + 1));
    }
    c->knots.insert(c->knots.end(), kCubic + 1, 1.0);
    const int at = ring ? j % (kSections - 1) : j;
    const double a = 2.0 * kPi * at / (kSections - 1);
    c->points.clear();
    for (int i = 0; i < kPoints; ++i) {
        const double t = 0.25 * i;
        double x = std::cos(t) + noise(rng);
        double y = std::sin(t) + noise(rng);
        double z = 0.05 * i;
        if (ring) {
            x += 8.0 * std::cos(a);
            y += 8.0 * std::sin(a);
        } else {
            z += 3.0 * j;
        }
        const double w = rational ? 1.0 + 0.3 * std::sin(0.7 * i + 0.5 * at) : 1.0;
        c->points.push_back(rational ? WeightedPointRec{w * x, w * y, w * z, w}
                                     : WeightedPointRec{x, y, z, NONRATIONAL_MARK});
    }
    c->link(kCubic);
}

struct Road {
    std::vector<std::unique_ptr<TestCurve>> curves;
    std::vector<CurveRec*> records;
    Road(bool rational, bool ring) {
        for (int j = 0; j < kSections; ++j) {
            curves.push_back(std::make_unique<TestCurve>());
            section(j, rational, ring, curves.back().get());
            records.push_back(&curves.back()->curve);
        }
    }
};

void BM_Skin10Sections(benchmark::State& state) {
    const bool rational = state.range(0) != 0;
    const bool ring = state.range(1) != 0;
    Road road(rational, ring);
    for (auto _ : state) {
        MemStackRec stack;
        N_inurbs(&stack);
        SurfaceRec out;
        U_inisur(&out);
        const int16_t status = N_ascgsk(road.records.data(), kSections - 1, 0, ring ? 1 : 0, kCubic,
                                        SKIN_ACROSS_IN_V, &out, &stack, &stack);
        if (status != 0) {
            state.SkipWithError("skinning failed");
        }
        benchmark::DoNotOptimize(out.net);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Skin10Sections)->ArgNames({"rational", "closed"})->ArgsProduct({{0, 1}, {0, 1}});

#ifdef VK_BENCH_PEERS
void BM_Sisl_Loft10Sections(benchmark::State& state) {
    Road road(false, false);
    std::vector<SISLCurve*> curves;
    for (const auto& c : road.curves) {
        curves.push_back(vk::test::toSisl(*c));
    }
    std::vector<double> t = vk::test::ChordLengthAcross(road.records);
    std::vector<int> types(kSections, 1);
    for (auto _ : state) {
        SISLSurf* loft = nullptr;
        double* parameters = nullptr;
        int status = 0;
        s1539(kSections, curves.data(), types.data(), t.data(), 0.0, 1, kCubic + 1, 0, &loft,
              &parameters, &status);
        if (status < 0) {
            state.SkipWithError("loft failed");
        }
        benchmark::DoNotOptimize(loft);
        freeSurf(loft);
        free(parameters);
    }
    for (SISLCurve* c : curves) {
        freeCurve(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sisl_Loft10Sections);
#endif

}  // namespace
