// Evaluation, derivatives and closest points compared with two independent NURBS kernels
// (OpenCASCADE and SINTEF's spline library) on seeded random curves: degrees 1 to 5, rational
// and not, 3-D and planar, interior knots of every multiplicity up to the degree. The kernels
// are outside oracles only.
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
#include "nurbs/tools/closest_point_curve.h"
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

}  // namespace
