// Main-road patch construction: the Coons patch of a bicubic Bezier patch's own boundary and
// cross-derivative data, and the N-sided patches of a curved triangle and of a square.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "nurbs/construct/coons_patch.h"
#include "nurbs/construct/cross_boundary.h"
#include "nurbs/construct/n_sided_patch.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/segments.h"
#include "tests/support/random_nurbs.h"

namespace {

// A bicubic Bezier patch over [0, 1]^2 with random heights.
void bezierPatch(vk::test::TestSurface* patch) {
    // A fixed seed, so each run measures the same patch.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> height(-1.0, 1.0);
    patch->countU = 4;
    patch->countV = 4;
    patch->knotsU = {0, 0, 0, 0, 1, 1, 1, 1};
    patch->knotsV = patch->knotsU;
    // The v index runs fastest: point (i, j) is stored at 4 * i + j. Equal steps in x and y make
    // the patch a height field with x = 3u and y = 3v.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            patch->points.push_back({double(i), double(j), height(rng), NONRATIONAL_MARK});
        }
    }
    patch->link(3, 3);
}

void BM_CoonsPatch(benchmark::State& state) {
    vk::test::TestSurface patch;
    bezierPatch(&patch);
    // This stack record holds the eight input curves, so it stays open until the loop is over,
    // while the other one is emptied in each iteration.
    MemStackRec data;
    N_inurbs(&data);
    std::array<CurveRec, 8> c{};
    for (CurveRec& curve : c) {
        U_inicur(&curve);
    }
    SurfaceRec* s = &patch.surface;
    // Even places take a boundary curve and the odd place after it the cross-derivative data of
    // the same side, in the order u start, u end, v start, v end that N_ascbbc is given below. As
    // all come from one surface, neighbouring boundaries meet at its corners.
    N_tooscx(s, 0.0, 2, &c[0], &data);
    N_symcbn(s, BOUNDARY_U_START, &c[1], &data);
    N_tooscx(s, 1.0, 2, &c[2], &data);
    N_symcbn(s, BOUNDARY_U_END, &c[3], &data);
    N_tooscx(s, 0.0, 1, &c[4], &data);
    N_symcbn(s, BOUNDARY_V_START, &c[5], &data);
    N_tooscx(s, 1.0, 1, &c[6], &data);
    N_symcbn(s, BOUNDARY_V_END, &c[7], &data);
    MemStackRec stack;
    N_inurbs(&stack);
    for (auto _ : state) {
        SurfaceRec out;
        U_inisur(&out);
        const int16_t status = N_ascbbc(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                        COONS_CHECK_CORNERS, &out, &data, &stack);
        benchmark::DoNotOptimize(status);
        N_enurbs(&stack);
    }
    N_enurbs(&data);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoonsPatch);

// Cubic sides through the corners, lifted out of their plane.
struct Loop {
    // The records further down point into these vectors. A copied Loop would still point into the
    // vectors of its source, so pass it by reference.
    std::vector<std::vector<WeightedPointRec>> points;
    std::vector<std::vector<double>> knots;
    std::vector<PolygonRec> polygons;
    std::vector<KnotVectorRec> knotRecords;
    std::vector<CurveRec> curves;
    std::vector<CurveRec*> records;

    explicit Loop(const std::vector<PointRec>& corners) {
        // All outer vectors get their final size before any address is taken; growing one later
        // could move its elements and leave the records dangling.
        const size_t n = corners.size();
        points.resize(n);
        knots.assign(n, {0, 0, 0, 0, 1, 1, 1, 1});
        polygons.resize(n);
        knotRecords.resize(n);
        curves.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const PointRec& a = corners[i];
            // The remainder closes the loop: with three corners, side 2 runs from corner 2 back to
            // corner 0.
            const PointRec& b = corners[(i + 1) % n];
            for (int k = 0; k <= 3; ++k) {
                const double t = k / 3.0;
                // Only the two inner control points are raised, so sides still meet exactly at the
                // corners. From (0, 0, 0) to (2, 0, 0) the heights are 0, 0.3, 0.3, 0, and the
                // side peaks at 0.75 * 0.3 = 0.225.
                const double lift = k == 0 || k == 3 ? 0.0 : 0.3;
                points[i].push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y),
                                     a.z + t * (b.z - a.z) + lift, NONRATIONAL_MARK});
            }
            // Counts are given as last indices: 3 for four points, 7 for eight knots. The side's
            // points are complete by now, so their address is final.
            polygons[i] = {3, points[i].data()};
            knotRecords[i] = {7, knots[i].data()};
            curves[i] = {&polygons[i], 3, &knotRecords[i]};
        }
        for (CurveRec& c : curves) {
            records.push_back(&c);
        }
    }
};

void BM_NSidedPatches(benchmark::State& state, std::vector<PointRec> corners) {
    Loop loop(corners);
    MemStackRec stack;
    N_inurbs(&stack);
    for (auto _ : state) {
        PointRec centre{};
        PointRec normal{};
        // Reset in each iteration, since N_enurbs ends the life of what the previous call put on
        // the stack record.
        SurfaceRec** patches = nullptr;
        const int16_t status =
            N_ascnpi(loop.records.data(), nullptr, static_cast<int32_t>(corners.size()) - 1, 0.1,
                     &centre, &normal, NSIDED_COMPUTE_CENTRE, &patches, &stack, &stack);
        benchmark::DoNotOptimize(status);
        N_enurbs(&stack);
    }
    // One item is a whole set of patches around the loop, not a single patch.
    state.SetItemsProcessed(state.iterations());
}
// The corners go round anticlockwise in the plane z = 0.
BENCHMARK_CAPTURE(BM_NSidedPatches, CurvedTriangle,
                  std::vector<PointRec>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
BENCHMARK_CAPTURE(BM_NSidedPatches, CurvedSquare,
                  std::vector<PointRec>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});

}  // namespace
