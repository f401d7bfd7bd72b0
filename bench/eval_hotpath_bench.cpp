// The pieces of point evaluation on their own: the span search on knot vectors of different
// spacing (beside plain bisection on the same knots), the basis functions and curve points by
// degree, points on knots and from the left, derivatives by order and surface derivatives.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/surface_eval.h"

namespace {

// Fixed for all curves here, so a change of degree changes the work per point but hardly the
// length of the knot vector.
constexpr int kPoints = 100;
constexpr size_t kQueries = 1024;

// The values double as benchmark arguments and are cast back to Spacing inside the benchmarks.
enum Spacing { kUniform, kRandom, kClustered };

// A clamped knot vector of degree p for kPoints control points on [0, 1]: uniform interior
// knots, randomly spaced ones (as chord lengths give), or runs of close knots between wide gaps.
std::vector<double> knotVector(int p, Spacing spacing) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // A clamped vector has kPoints + p + 1 knots, of which 2 * (p + 1) are at the ends. For p = 3
    // that leaves 96 interior knots out of 104, and so 97 spans.
    const int interior = kPoints - p - 1;
    std::vector<double> steps(interior + 1);
    for (int i = 0; i <= interior; ++i) {
        // In the clustered case seven steps out of ten shrink to about a thousandth and the next
        // three stay wide. The random factor of 0.5 to 1.5 keeps the steps positive, so the knots
        // strictly increase.
        steps[i] = spacing == kUniform  ? 1.0
                   : spacing == kRandom ? 0.1 + unit(rng)
                                        : ((i % 10 < 7) ? 1e-3 : 1.0) * (0.5 + unit(rng));
    }
    double total = 0.0;
    for (const double s : steps) {
        total += s;
    }
    std::vector<double> U(p + 1, 0.0);
    double t = 0.0;
    // One step more than there are interior knots was summed into total, and the loop leaves it
    // out. It is the gap before the end knot 1: for uniform cubic knots the values run from 1/97
    // to 96/97.
    for (int i = 0; i < interior; ++i) {
        t += steps[i];
        U.push_back(t / total);
    }
    U.insert(U.end(), p + 1, 1.0);
    return U;
}

// The seed is fixed, so the benchmarks that use these parameters, bisection and library search
// among them, get the same sequence.
std::vector<double> parameters() {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> u(kQueries);
    for (double& v : u) {
        v = unit(rng);
    }
    return u;
}

// A curve over owned storage: a wavy helix of kPoints control points.
struct Curve {
    // The two vectors own the data; the records below only point into them.
    std::vector<double> knots;
    std::vector<WeightedPointRec> points;
    KnotVectorRec knotRecord{};
    PolygonRec polygon{};
    CurveRec record{};
    Curve(int p, Spacing spacing, bool rational) : knots(knotVector(p, spacing)) {
        for (int j = 0; j < kPoints; ++j) {
            // The weight stays between 0.5 and 1.5, so it never reaches zero and the rational
            // points are well defined.
            const double w = rational ? 1.0 + 0.5 * std::sin(0.7 * j) : 1.0;
            const double x = std::cos(0.25 * j);
            const double y = std::sin(0.25 * j);
            const double z = 0.05 * j;
            points.push_back(rational ? WeightedPointRec{w * x, w * y, w * z, w}
                                      : WeightedPointRec{x, y, z, NONRATIONAL_MARK});
        }
        // The records are linked only after the last push_back, since a growing vector may move
        // its storage and leave the pointers dangling. Both take last indices: 99 for the polygon.
        knotRecord = {static_cast<int32_t>(knots.size()) - 1, knots.data()};
        polygon = {kPoints - 1, points.data()};
        record = {&polygon, static_cast<int16_t>(p), &knotRecord};
    }
    // A copy would carry records that still point into the source object's vectors. Deleting the
    // copy constructor also keeps the compiler from supplying a move constructor.
    Curve(const Curve&) = delete;
};

void BM_SpanSearch(benchmark::State& state) {
    const std::vector<double> U = knotVector(3, static_cast<Spacing>(state.range(0)));
    // The cast is needed because the record holds a non-const knot pointer while U is const.
    const KnotVectorRec knots{static_cast<int32_t>(U.size()) - 1, const_cast<double*>(U.data())};
    const std::vector<double> u = parameters();
    size_t k = 0;
    int32_t span = 0;
    for (auto _ : state) {
        N_kntfsp(&knots, 3, u[k], SPAN_RIGHT, &span);
        benchmark::DoNotOptimize(span);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpanSearch)->ArgName("spacing")->Arg(kUniform)->Arg(kRandom)->Arg(kClustered);

// Plain bisection over the same knots, for comparison with the library's search.
void BM_SpanBisection(benchmark::State& state) {
    const int p = 3;
    const std::vector<double> U = knotVector(p, static_cast<Spacing>(state.range(0)));
    const int32_t m = static_cast<int32_t>(U.size()) - 1;
    const std::vector<double> u = parameters();
    size_t k = 0;
    for (auto _ : state) {
        // The search keeps U[low] <= u < U[high]. It holds at the start because U[p] is 0, U[m -
        // p] is 1 and the parameters lie in [0, 1). For 104 knots the bracket runs from 3 to 100,
        // so at most seven halvings leave one span.
        int32_t low = p;
        int32_t high = m - p;
        while (high - low > 1) {
            const int32_t mid = (low + high) / 2;
            // A parameter equal to U[mid] moves low up, so a point on a knot belongs to the span
            // that starts there, the choice made when searching from the right.
            if (u[k] < U[mid]) {
                high = mid;
            } else {
                low = mid;
            }
        }
        benchmark::DoNotOptimize(low);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpanBisection)->ArgName("spacing")->Arg(kUniform)->Arg(kRandom)->Arg(kClustered);

void BM_BasisFunctions(benchmark::State& state) {
    const int16_t p = static_cast<int16_t>(state.range(0));
    const std::vector<double> U = knotVector(p, kRandom);
    const KnotVectorRec knots{static_cast<int32_t>(U.size()) - 1, const_cast<double*>(U.data())};
    const std::vector<double> u = parameters();
    size_t k = 0;
    // Degree p needs p + 1 entries, so the registered degrees up to 5 use at most 6 of the 8.
    std::array<double, 8> basis{};
    int32_t span = 0;
    for (auto _ : state) {
        N_kntalb(&knots, p, u[k], SPAN_RIGHT, basis.data(), &span);
        benchmark::DoNotOptimize(basis);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BasisFunctions)->ArgName("degree")->DenseRange(1, 5);

void BM_CurvePointByDegree(benchmark::State& state) {
    const Curve c(static_cast<int>(state.range(0)), kRandom, false);
    const std::vector<double> u = parameters();
    size_t k = 0;
    PointRec point{};
    for (auto _ : state) {
        N_curevn(&c.record, u[k], SPAN_RIGHT, &point);
        benchmark::DoNotOptimize(point);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurvePointByDegree)->ArgName("degree")->DenseRange(1, 5);

// Cubic points exactly on the interior knots, taken from the left.
void BM_CurvePointOnKnotsFromTheLeft(benchmark::State& state) {
    const Curve c(3, kRandom, false);
    // Dropping p + 1 = 4 knots at each end leaves the 96 interior ones. The clamped start must go,
    // as no span lies to its left.
    std::vector<double> u(c.knots.begin() + 4, c.knots.end() - 4);
    size_t k = 0;
    PointRec point{};
    for (auto _ : state) {
        N_curevn(&c.record, u[k], SPAN_LEFT, &point);
        benchmark::DoNotOptimize(point);
        // This wraps at u.size(), since there are 96 parameters here and not kQueries.
        k = (k + 1) % u.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurvePointOnKnotsFromTheLeft);

void BM_CurveDerivativesByOrder(benchmark::State& state) {
    const Curve c(3, kRandom, state.range(1) != 0);
    const int32_t order = static_cast<int32_t>(state.range(0));
    const std::vector<double> u = parameters();
    size_t k = 0;
    // The result holds the point itself followed by the derivatives, so the highest order
    // registered, 3, needs 4 entries.
    std::array<PointRec, 4> ders{};
    for (auto _ : state) {
        N_curder(&c.record, u[k], SPAN_RIGHT, order, ders.data());
        benchmark::DoNotOptimize(ders);
        k = (k + 1) % kQueries;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurveDerivativesByOrder)
    ->ArgNames({"order", "rational"})
    ->ArgsProduct({{1, 2, 3}, {0, 1}});

// First partial derivatives of a bicubic 20 x 20 surface (the work of a normal).
void BM_SurfaceFirstDerivatives(benchmark::State& state) {
    constexpr int kNet = 20;
    // The knots are 4 zeros, 16 interior values i/17 and 4 ones: 24 in all, which is kNet + 3 + 1.
    std::vector<double> U(4, 0.0);
    for (int i = 1; i < kNet - 3; ++i) {
        U.push_back(static_cast<double>(i) / (kNet - 3));
    }
    U.insert(U.end(), 4, 1.0);
    const bool rational = state.range(0) != 0;
    std::vector<WeightedPointRec> points;
    std::vector<WeightedPointRec*> rows(kNet);
    for (int i = 0; i < kNet; ++i) {
        for (int j = 0; j < kNet; ++j) {
            const double w = rational ? 1.0 + 0.3 * std::sin(0.5 * i + 0.4 * j) : 1.0;
            const double z = std::sin(0.5 * i) * std::cos(0.3 * j);
            points.push_back(rational ? WeightedPointRec{w * i, w * j, w * z, w}
                                      : WeightedPointRec{1.0 * i, 1.0 * j, z, NONRATIONAL_MARK});
        }
    }
    // The row pointers are taken after the points are complete, because push_back may move the
    // block while it grows.
    for (int i = 0; i < kNet; ++i) {
        rows[i] = points.data() + i * kNet;
    }
    KnotVectorRec knots{static_cast<int32_t>(U.size()) - 1, U.data()};
    NetRec net{kNet - 1, kNet - 1, rows.data()};
    // Both directions can share one knot record because the net is square, both degrees are 3 and
    // the surface is only evaluated.
    const SurfaceRec surface{&net, 3, 3, &knots, &knots};
    const std::vector<double> u = parameters();
    std::array<PointRec, 4> entries{};
    // The table is an array of row pointers: row 0 starts at entries[0] and row 1 at entries[2],
    // which leaves two slots per row for orders 0 and 1.
    std::array<PointRec*, 2> table{entries.data(), entries.data() + 2};
    size_t k = 0;
    for (auto _ : state) {
        // The second parameter is read from the far end of the same list. As k and 1023 - k are
        // never equal, u and v come from different draws.
        N_surder(&surface, u[k], u[kQueries - 1 - k], SPAN_RIGHT, SPAN_RIGHT, DERIV_TABLE_TRIANGLE,
                 1, 1, table.data());
        benchmark::DoNotOptimize(entries);
        k = (k + 1) % kQueries;
    }
    // Called once after the loop, so its cost stays out of the timing.
    N_surder_free();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceFirstDerivatives)->ArgName("rational")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
