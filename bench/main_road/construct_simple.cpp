// Main-road construction: an arc as a rational quadratic and as a quintic B-spline, a cubic
// revolved a full turn and the least-squares plane of a point cloud, beside the kernel's arc and
// revolution converted to B-splines when the peers are installed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "nurbs/construct/circles.h"
#include "nurbs/construct/plane_fit.h"
#include "nurbs/construct/simple_surfaces.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/random_nurbs.h"

#ifdef VK_BENCH_PEERS
#include <GC_MakeArcOfCircle.hxx>
#include <GeomConvert.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include "tests/support/peer_adapters.h"
#endif

namespace {

// Used only to turn degrees into radians for the OpenCASCADE arc; the library's own arc calls take
// degrees.
constexpr double kPi = 3.14159265358979323846;
const PointRec kCentre{1.0, 2.0, 3.0};
// These two perpendicular unit vectors span the arc's plane. The OpenCASCADE circle below uses the
// same centre, x direction and normal, so both sides build the same arc.
const PointRec kX{1.0, 0.0, 0.0};
const PointRec kY{0.0, 1.0, 0.0};

// A cubic of 10 control points beside the z axis, to be revolved about it.
void profile(vk::test::TestCurve* c) {
    // The fixed seed gives both revolution benchmarks the same profile.
    std::mt19937 rng(9);
    vk::test::randomCurve(rng, vk::test::CurveShape{3, 10, false, false}, c);
    for (WeightedPointRec& q : c->points) {
        // The shift is added to the stored x without a weight factor, which fits a non-rational
        // curve. With homogeneous points it would have to be 3 * w. Changing points in place keeps
        // the curve's pointers to them valid.
        q.x += 3.0;
    }
}

void BM_ArcQuadratic(benchmark::State& state) {
    MemStackRec stack;
    // The stack is set up once, while N_enurbs at the end of each pass releases what the arc took,
    // so storage does not pile up over the iterations. The timing therefore includes taking and
    // releasing it.
    N_inurbs(&stack);
    for (auto _ : state) {
        // The record is new in each pass because the storage of the previous arc has been released
        // by then.
        CurveRec arc;
        U_inicur(&arc);
        N_conci2(&kCentre, &kX, &kY, 2.5, 30.0, 250.0, &arc, &stack);
        benchmark::DoNotOptimize(arc.polygon);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArcQuadratic);

// The quintic arc: the circle, two point inversions and the segment between them.
void BM_ArcQuintic(benchmark::State& state) {
    MemStackRec stack;
    N_inurbs(&stack);
    for (auto _ : state) {
        CurveRec arc;
        U_inicur(&arc);
        // Same centre, radius and angles as the quadratic arc, so the difference in time comes
        // from the chosen form alone.
        N_conci5(&kCentre, &kX, &kY, 2.5, 30.0, 250.0, &arc, &stack);
        benchmark::DoNotOptimize(arc.polygon);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArcQuintic);

void BM_RevolveFullTurn(benchmark::State& state) {
    vk::test::TestCurve c;
    profile(&c);
    const PointRec origin{0.0, 0.0, 0.0};
    const PointRec axis{0.0, 0.0, 1.0};
    MemStackRec stack;
    N_inurbs(&stack);
    for (auto _ : state) {
        SurfaceRec surface;
        U_inisur(&surface);
        // The axis is the z axis through the origin, and 360 degrees closes the surface.
        N_cmsrev(&c.curve, &origin, &axis, 360.0, CIRCLE_FORM_QUADRATIC, &surface, &stack);
        benchmark::DoNotOptimize(surface.net);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RevolveFullTurn);

void BM_FitPlane(benchmark::State& state) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<PointRec> points(100);
    for (PointRec& p : points) {
        const double s = coordinate(rng);
        const double t = coordinate(rng);
        // The points scatter around the plane z = 0.3 s - 0.2 t with a deviation of 0.05. For s =
        // 2 and t = 1 the height is 0.4 plus noise, so the fit has a clear answer but non-zero
        // distances.
        p = PointRec{s, t, 0.3 * s - 0.2 * t + noise(rng)};
    }
    MemStackRec stack;
    N_inurbs(&stack);
    for (auto _ : state) {
        SurfaceRec patch;
        U_inisur(&patch);
        double mean = 0.0;
        double largest = 0.0;
        // The point count goes in as the last index, 99 for 100 points.
        N_fitpln(points.data(), static_cast<int32_t>(points.size()) - 1, 1e-6, &patch, &mean,
                 &largest, &stack);
        benchmark::DoNotOptimize(mean);
        N_enurbs(&stack);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FitPlane);

#ifdef VK_BENCH_PEERS

void BM_Occt_ArcToBSpline(benchmark::State& state) {
    const gp_Circ circle(
        gp_Ax2(gp_Pnt(kCentre.x, kCentre.y, kCentre.z), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 2.5);
    for (auto _ : state) {
        // OpenCASCADE takes the angles in radians: 30 and 250 degrees become about 0.524 and
        // 4.363.
        const Handle(Geom_TrimmedCurve) arc =
            GC_MakeArcOfCircle(circle, 30.0 * kPi / 180.0, 250.0 * kPi / 180.0, Standard_True)
                .Value();
        // The conversion belongs to the timed work, since the library's arc calls deliver a
        // B-spline directly and a trimmed circle would not be the same result.
        const Handle(Geom_BSplineCurve) spline = GeomConvert::CurveToBSplineCurve(arc);
        benchmark::DoNotOptimize(spline.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_ArcToBSpline);

void BM_Occt_RevolveFullTurnToBSpline(benchmark::State& state) {
    vk::test::TestCurve c;
    profile(&c);
    // Translating the profile into an OpenCASCADE curve happens before the loop and is not timed.
    const Handle(Geom_BSplineCurve) curve = vk::test::toOcct(c);
    const gp_Ax1 axis(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    for (auto _ : state) {
        // A surface of revolution without trimming covers the full turn, which matches the 360
        // degrees of BM_RevolveFullTurn. Creating it is cheap beside the conversion that follows,
        // and both are timed.
        const Handle(Geom_SurfaceOfRevolution) revolution =
            new Geom_SurfaceOfRevolution(curve, axis);
        const Handle(Geom_BSplineSurface) spline = GeomConvert::SurfaceToBSplineSurface(revolution);
        benchmark::DoNotOptimize(spline.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Occt_RevolveFullTurnToBSpline);

#endif

}  // namespace
