// Evaluation, derivatives and closest points compared with two independent NURBS kernels
// (OpenCASCADE and SINTEF's spline library) on seeded random curves and surfaces: degrees 1 to 5,
// rational and not, 3-D and planar, interior knots of every multiplicity up to the degree. The
// kernels are outside oracles only.
#include <gtest/gtest.h>

#include <sisl.h>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/surface_eval.h"
#include "nurbs/tools/closest_point_curve.h"
#include "nurbs/tools/closest_point_surface.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::CurveShape;
using vk::test::TestCurve;

constexpr int kMaxOrder = 3;
// Agreement of points and derivatives, relative to the size of the control polygon.
constexpr double kEvaluationTolerance = 1e-11;
// Closest points: never farther than a peer's by more than this, relative to the model size.
constexpr double kClosestTolerance = 1e-9;

struct CurveCase {
    int degree;
    bool rational;
    bool planar;
    unsigned seed;
};

std::vector<CurveCase> curveCases() {
    std::vector<CurveCase> cases;
    unsigned seed = 1;
    for (int degree = 1; degree <= 5; ++degree) {
        for (const bool rational : {false, true}) {
            for (const bool planar : {false, true}) {
                for (int k = 0; k < 3; ++k) {
                    cases.push_back(CurveCase{degree, rational, planar, seed++});
                }
            }
        }
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<CurveCase>& info) {
    const CurveCase& c = info.param;
    return "p" + std::to_string(c.degree) + (c.rational ? "_rational" : "_plain") +
           (c.planar ? "_planar" : "_3d") + "_seed" + std::to_string(c.seed);
}

// A parameter with the side to evaluate on.
struct Evaluation {
    double u;
    int16_t side;
};

class CurvePeerTest : public ::testing::TestWithParam<CurveCase> {
protected:
    void SetUp() override {
        const CurveCase& c = GetParam();
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> count(c.degree + 1, c.degree + 9);
        vk::test::randomCurve(
            rng, CurveShape{c.degree, count(rng), c.rational, c.planar, 0, 0.0, 1.0}, &curve_);
        size_ = vk::test::polygonSize(curve_);
        occt_ = vk::test::toOcct(curve_);
        sisl_ = vk::test::toSisl(curve_);
        // Random parameters, then every knot from both sides (the ends from inside only).
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 0; k < 25; ++k) {
            evaluations_.push_back(Evaluation{unit(rng), SPAN_RIGHT});
        }
        const std::vector<double>& U = curve_.knots;
        for (size_t i = 0; i < U.size(); ++i) {
            if (i > 0 && U[i] == U[i - 1]) {
                continue;
            }
            if (U[i] < U.back()) {
                evaluations_.push_back(Evaluation{U[i], SPAN_RIGHT});
            }
            if (U[i] > U.front()) {
                evaluations_.push_back(Evaluation{U[i], SPAN_LEFT});
            }
        }
    }
    void TearDown() override { freeCurve(sisl_); }

    TestCurve curve_;
    double size_ = 0.0;
    Handle(Geom_BSplineCurve) occt_;
    SISLCurve* sisl_ = nullptr;
    std::vector<Evaluation> evaluations_;
};

// Points and derivatives up to order 3 agree with both kernels, on the side asked for. The
// tolerance of order k is scaled by the largest derivative of that order the peers give, so
// that it measures relative agreement (derivatives of rational curves run to large values).
TEST_P(CurvePeerTest, PointsAndDerivativesAgree) {
    for (const Evaluation& e : evaluations_) {
        PointRec ours[kMaxOrder + 1];
        ASSERT_EQ(N_curder(&curve_.curve, e.u, e.side, kMaxOrder, ours), 0) << e.u;
        PointRec point{};
        ASSERT_EQ(N_curevn(&curve_.curve, e.u, e.side, &point), 0);

        const std::array<PointRec, kMaxOrder + 1> occt =
            vk::test::occtDerivatives(occt_, e.u, e.side);
        const std::array<PointRec, kMaxOrder + 1> sisl =
            vk::test::sislDerivatives(sisl_, e.u, e.side);
        for (int k = 0; k <= kMaxOrder; ++k) {
            const double scale = std::max(size_, std::max(vk::test::length(occt[k]), 1.0));
            const double tolerance = kEvaluationTolerance * scale;
            EXPECT_LT(vk::test::distance(ours[k], occt[k]), tolerance)
                << "order " << k << " at u = " << e.u << " side " << e.side << " (OpenCASCADE)";
            EXPECT_LT(vk::test::distance(ours[k], sisl[k]), tolerance)
                << "order " << k << " at u = " << e.u << " side " << e.side << " (SISL)";
        }
        EXPECT_LT(vk::test::distance(point, occt[0]), kEvaluationTolerance * size_);
        EXPECT_LT(vk::test::distance(point, sisl[0]), kEvaluationTolerance * size_);
        if (GetParam().planar) {
            EXPECT_EQ(point.z, 0.0);
        }
    }
}

// The global closest point is never farther than either kernel's answer, for points in and
// around the box of the control points; the cache is reused across the queries.
TEST_P(CurvePeerTest, ClosestPointsNoFartherThanPeers) {
    std::mt19937 rng(GetParam().seed + 1000);
    const BoxRec box = vk::test::controlBox(curve_);
    const double margin = 0.5 * size_;
    std::uniform_real_distribution<double> x(box.xmin - margin, box.xmax + margin);
    std::uniform_real_distribution<double> y(box.ymin - margin, box.ymax + margin);
    std::uniform_real_distribution<double> z(box.zmin - margin, box.zmax + margin);
    MemStackRec stack;
    N_inurbs(&stack);
    ClosestPointCacheRec cache;
    U_inigcp(&cache);
    for (int k = 0; k < 20; ++k) {
        const PointRec P{x(rng), y(rng), GetParam().planar ? 0.0 : z(rng)};
        double u = 0;
        PointRec C{};
        int16_t found = 0;
        ASSERT_EQ(N_gprgcp(&curve_.curve, &P, -1.0, 1e-10, 1e-8, &cache, &u, &C, &found, &stack),
                  0);
        ASSERT_EQ(found, 1);
        const double ours = vk::test::distance(C, P);
        const double occt = vk::test::occtClosestDistance(occt_, P);
        const double sisl = vk::test::sislClosestDistance(sisl_, P);
        EXPECT_LE(ours, occt + kClosestTolerance * size_) << "query " << k << " (OpenCASCADE)";
        EXPECT_LE(ours, sisl + kClosestTolerance * size_) << "query " << k << " (SISL)";
    }
    N_enurbs(&stack);
}

INSTANTIATE_TEST_SUITE_P(RandomCurves, CurvePeerTest, ::testing::ValuesIn(curveCases()), caseName);

// ---- Surfaces.

using vk::test::SurfaceShape;
using vk::test::TestSurface;

struct SurfaceCase {
    int degreeU;
    int degreeV;
    bool rational;
    bool planar;
    unsigned seed;
};

std::vector<SurfaceCase> surfaceCases() {
    std::vector<SurfaceCase> cases;
    unsigned seed = 100;
    for (int degree = 1; degree <= 5; ++degree) {
        for (const bool rational : {false, true}) {
            for (const bool planar : {false, true}) {
                cases.push_back(SurfaceCase{degree, degree, rational, planar, seed++});
                cases.push_back(SurfaceCase{degree, degree % 5 + 1, rational, planar, seed++});
            }
        }
    }
    return cases;
}

std::string surfaceCaseName(const ::testing::TestParamInfo<SurfaceCase>& info) {
    const SurfaceCase& c = info.param;
    return "p" + std::to_string(c.degreeU) + "q" + std::to_string(c.degreeV) +
           (c.rational ? "_rational" : "_plain") + (c.planar ? "_planar" : "_3d") + "_seed" +
           std::to_string(c.seed);
}

struct SurfaceEvaluation {
    double u;
    double v;
    int16_t sideU;
    int16_t sideV;
};

// Parameters of one direction to look at: the interior knots from both sides and the ends from
// inside, each with its side.
std::vector<std::pair<double, int16_t>> knotParameters(const std::vector<double>& U) {
    std::vector<std::pair<double, int16_t>> out;
    for (size_t i = 0; i < U.size(); ++i) {
        if (i > 0 && U[i] == U[i - 1]) {
            continue;
        }
        if (U[i] < U.back()) {
            out.emplace_back(U[i], SPAN_RIGHT);
        }
        if (U[i] > U.front()) {
            out.emplace_back(U[i], SPAN_LEFT);
        }
    }
    return out;
}

class SurfacePeerTest : public ::testing::TestWithParam<SurfaceCase> {
protected:
    void SetUp() override {
        const SurfaceCase& c = GetParam();
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> extraU(1, 5);
        std::uniform_int_distribution<int> extraV(1, 5);
        vk::test::randomSurface(rng,
                                SurfaceShape{c.degreeU, c.degreeV, c.degreeU + extraU(rng),
                                             c.degreeV + extraV(rng), c.rational, c.planar},
                                &surface_);
        size_ = vk::test::diagonal(vk::test::boxOf(surface_.points));
        occt_ = vk::test::toOcct(surface_);
        sisl_ = vk::test::toSisl(surface_);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 0; k < 25; ++k) {
            evaluations_.push_back(SurfaceEvaluation{unit(rng), unit(rng), SPAN_RIGHT, SPAN_RIGHT});
        }
        for (const auto& [u, side] : knotParameters(surface_.knotsU)) {
            evaluations_.push_back(SurfaceEvaluation{u, unit(rng), side, SPAN_RIGHT});
        }
        for (const auto& [v, side] : knotParameters(surface_.knotsV)) {
            evaluations_.push_back(SurfaceEvaluation{unit(rng), v, SPAN_RIGHT, side});
        }
        const auto knotsU = knotParameters(surface_.knotsU);
        const auto knotsV = knotParameters(surface_.knotsV);
        for (size_t k = 0; k < std::min(knotsU.size(), knotsV.size()); ++k) {
            evaluations_.push_back(SurfaceEvaluation{knotsU[k].first, knotsV[k].first,
                                                     knotsU[k].second, knotsV[k].second});
        }
    }
    void TearDown() override {
        freeSurf(sisl_);
        N_surder_free();
    }

    TestSurface surface_;
    double size_ = 0.0;
    Handle(Geom_BSplineSurface) occt_;
    SISLSurf* sisl_ = nullptr;
    std::vector<SurfaceEvaluation> evaluations_;
};

// Points and partial derivatives S(k,l), k + l <= 3, agree with both kernels on the sides asked
// for; the tolerance of each entry scales with the largest of the polygon size and the entry's
// size, as for curves.
TEST_P(SurfacePeerTest, PointsAndDerivativesAgree) {
    for (const SurfaceEvaluation& e : evaluations_) {
        std::array<std::array<PointRec, 4>, 4> table{};
        PointRec* rows[4] = {table[0].data(), table[1].data(), table[2].data(), table[3].data()};
        ASSERT_EQ(N_surder(&surface_.surface, e.u, e.v, e.sideU, e.sideV, 0, 3, 3, rows), 0)
            << e.u << " " << e.v;
        PointRec point{};
        ASSERT_EQ(N_surevn(&surface_.surface, e.u, e.v, e.sideU, e.sideV, &point), 0);
        const vk::test::SurfaceDerivatives occt =
            vk::test::occtSurfaceDerivatives(occt_, e.u, e.v, e.sideU, e.sideV);
        const vk::test::SurfaceDerivatives sisl =
            vk::test::sislSurfaceDerivatives(sisl_, e.u, e.v, e.sideU, e.sideV);
        for (int k = 0; k <= 3; ++k) {
            for (int l = 0; k + l <= 3; ++l) {
                const double scale = std::max(size_, std::max(vk::test::length(occt[k][l]), 1.0));
                const double tolerance = kEvaluationTolerance * scale;
                EXPECT_LT(vk::test::distance(table[k][l], occt[k][l]), tolerance)
                    << "S(" << k << "," << l << ") at (" << e.u << ", " << e.v << ") sides "
                    << e.sideU << e.sideV << " (OpenCASCADE)";
                EXPECT_LT(vk::test::distance(table[k][l], sisl[k][l]), tolerance)
                    << "S(" << k << "," << l << ") at (" << e.u << ", " << e.v << ") sides "
                    << e.sideU << e.sideV << " (SISL)";
            }
        }
        EXPECT_LT(vk::test::distance(point, occt[0][0]), kEvaluationTolerance * size_);
    }
}

// Nearest point found with our routines the way a caller does it: the surface inversion is
// local, so it starts from the nearest points of a parameter grid.
class GridSeededInversion {
public:
    explicit GridSeededInversion(const TestSurface& s) : surface_(&s.surface) {
        grid_.resize((kGrid + 1) * (kGrid + 1));
        for (int i = 0; i <= kGrid; ++i) {
            for (int j = 0; j <= kGrid; ++j) {
                EXPECT_EQ(N_surevn(surface_, parameter(i), parameter(j), SPAN_RIGHT, SPAN_RIGHT,
                                   &grid_[i * (kGrid + 1) + j]),
                          0);
            }
        }
    }

    double nearestDistance(const PointRec& P) const {
        std::vector<std::pair<double, int>> order;
        for (size_t g = 0; g < grid_.size(); ++g) {
            order.emplace_back(vk::test::distance(grid_[g], P), static_cast<int>(g));
        }
        std::partial_sort(order.begin(), order.begin() + kSeeds, order.end());
        double best = order[0].first;
        for (int s = 0; s < kSeeds; ++s) {
            const int g = order[s].second;
            double u = 0;
            double v = 0;
            PointRec S{};
            N_gprsin(surface_, &P, parameter(g / (kGrid + 1)), parameter(g % (kGrid + 1)), 1e-12,
                     1e-10, &u, &v, &S);
            best = std::min(best, vk::test::distance(S, P));
        }
        return best;
    }

private:
    static constexpr int kGrid = 40;
    static constexpr int kSeeds = 8;
    static double parameter(int i) { return static_cast<double>(i) / kGrid; }

    const SurfaceRec* surface_;
    std::vector<PointRec> grid_;
};

// Random query points in and around the box of a surface's control points; `spread` scales
// the margin around the box in x and y (the sheets lie across x and y).
std::vector<PointRec> surfaceQueries(const TestSurface& s, unsigned seed, int count,
                                     double spread = 1.0) {
    std::mt19937 rng(seed);
    const BoxRec box = vk::test::boxOf(s.points);
    const double margin = 0.3 * vk::test::diagonal(box);
    // A negative spread shrinks the range, never past the middle of the box.
    const auto range = [&](double lo, double hi, double grow) {
        const double mid = 0.5 * (lo + hi);
        return std::uniform_real_distribution<double>(std::min(mid, lo - grow),
                                                      std::max(mid, hi + grow));
    };
    auto x = range(box.xmin, box.xmax, spread * margin);
    auto y = range(box.ymin, box.ymax, spread * margin);
    auto z = range(box.zmin, box.zmax, margin);
    std::vector<PointRec> out;
    for (int k = 0; k < count; ++k) {
        const double px = x(rng);
        const double py = y(rng);
        out.push_back(PointRec{px, py, z(rng)});
    }
    return out;
}

// A random surface that is at least C1 (degrees 2 and more, interior multiplicities below the
// degree), of the case's kind.
void smoothSurface(const SurfaceCase& c, TestSurface* out) {
    std::mt19937 rng(c.seed + 500);
    const int p = std::max(2, c.degreeU);
    const int q = std::max(2, c.degreeV);
    vk::test::randomSurface(
        rng, SurfaceShape{p, q, p + 4, q + 4, c.rational, c.planar, std::min(p, q) - 1}, out);
}

// Where the nearest point lies inside a surface that is at least C1 (degrees 2 and more, interior
// multiplicities below the degree), the grid-seeded inversion is never farther than either
// kernel. Queries whose nearest point the global kernel finds on the boundary are left to the
// next test.
TEST_P(SurfacePeerTest, InteriorClosestPointsNoFartherThanPeers) {
    const SurfaceCase& c = GetParam();
    TestSurface smooth;
    smoothSurface(c, &smooth);
    const double size = vk::test::diagonal(vk::test::boxOf(smooth.points));
    const Handle(Geom_BSplineSurface) occt = vk::test::toOcct(smooth);
    SISLSurf* sisl = vk::test::toSisl(smooth);
    const GridSeededInversion ours(smooth);
    int compared = 0;
    for (const PointRec& P : surfaceQueries(smooth, c.seed + 1000, 20, -0.5)) {
        double u = 0;
        double v = 0;
        const double sislDistance = vk::test::sislClosestDistance(sisl, P, &u, &v);
        constexpr double kEdge = 1e-6;
        if (u < kEdge || u > 1 - kEdge || v < kEdge || v > 1 - kEdge) {
            continue;
        }
        const double found = ours.nearestDistance(P);
        EXPECT_LE(found, sislDistance + kClosestTolerance * size) << "(SISL)";
        EXPECT_LE(found, vk::test::occtClosestDistance(occt, P) + kClosestTolerance * size)
            << "(OpenCASCADE)";
        ++compared;
    }
    freeSurf(sisl);
    EXPECT_GT(compared, 0);
}

// On the same surfaces, for points in and around the box, nearest points on edges and at corners
// included.
TEST_P(SurfacePeerTest, SmoothSurfaceClosestPointsNoFartherThanPeers) {
    const SurfaceCase& c = GetParam();
    TestSurface smooth;
    smoothSurface(c, &smooth);
    const double size = vk::test::diagonal(vk::test::boxOf(smooth.points));
    const Handle(Geom_BSplineSurface) occt = vk::test::toOcct(smooth);
    SISLSurf* sisl = vk::test::toSisl(smooth);
    const GridSeededInversion ours(smooth);
    int onEdges = 0;
    for (const PointRec& P : surfaceQueries(smooth, c.seed + 1000, 20)) {
        double u = 0;
        double v = 0;
        const double sislDistance = vk::test::sislClosestDistance(sisl, P, &u, &v);
        const double found = ours.nearestDistance(P);
        EXPECT_LE(found, sislDistance + kClosestTolerance * size) << "(SISL)";
        EXPECT_LE(found, vk::test::occtClosestDistance(occt, P) + kClosestTolerance * size)
            << "(OpenCASCADE)";
        if (u == 0.0 || u == 1.0 || v == 0.0 || v == 1.0) {
            ++onEdges;
        }
    }
    freeSurf(sisl);
    // The queries reach beyond the box, so some nearest points lie on the boundary.
    EXPECT_GT(onEdges, 0);
}

// The same comparison on the random surfaces with knots of every multiplicity: nearest points on
// creases (knot lines of multiplicity equal to the degree, across which the surface has a corner;
// every interior knot line of degree 1) included.
TEST_P(SurfacePeerTest, AllClosestPointsNoFartherThanPeers) {
    const GridSeededInversion ours(surface_);
    for (const PointRec& P : surfaceQueries(surface_, GetParam().seed + 1000, 20)) {
        const double found = ours.nearestDistance(P);
        EXPECT_LE(found, vk::test::occtClosestDistance(occt_, P) + kClosestTolerance * size_)
            << "(OpenCASCADE)";
        EXPECT_LE(found, vk::test::sislClosestDistance(sisl_, P) + kClosestTolerance * size_)
            << "(SISL)";
    }
}

INSTANTIATE_TEST_SUITE_P(RandomSurfaces, SurfacePeerTest, ::testing::ValuesIn(surfaceCases()),
                         surfaceCaseName);

}  // namespace
