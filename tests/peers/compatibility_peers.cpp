// Compatibility of curve sets compared with OpenCASCADE's section profiler on seeded random sets
// of two to four curves of degrees 1 to 7 on one interval, rational and not, with interior knots
// of every multiplicity: both kernels give every curve the same degree, knots, control points
// and weights, these up to a factor per curve (B-spline coefficients of a degree and knot vector
// are unique). The kernel is an
// outside oracle only.
#include <gtest/gtest.h>

#include <GeomFill_Profiler.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/compatibility.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::TestCurve;

// Agreement of coordinates and weights, relative to the size of the control polygon.
constexpr double kCoefficientTolerance = 1e-11;

double weight(const WeightedPointRec& q) {
    return vk::test::isRational(q) ? q.w : 1.0;
}

TEST(CompatibilityPeers, CurveSetsComeOutAsFromTheSectionProfiler) {
    std::mt19937 rng(140);
    std::uniform_int_distribution<int> degree(1, 7);
    std::uniform_int_distribution<int> count(2, 4);
    for (int trial = 0; trial < 24; ++trial) {
        SCOPED_TRACE(trial);
        const bool rational = trial % 2 == 1;
        std::vector<std::unique_ptr<TestCurve>> curves;
        const int members = count(rng);
        for (int k = 0; k < members; ++k) {
            vk::test::CurveShape shape;
            shape.degree = degree(rng);
            shape.points = shape.degree + 1 + static_cast<int>(rng() % 9);
            shape.rational = rational && k == members - 1;
            shape.planar = false;
            curves.push_back(std::make_unique<TestCurve>());
            vk::test::randomCurve(rng, shape, curves.back().get());
        }
        GeomFill_Profiler profiler;
        double size = 0.0;
        for (const auto& c : curves) {
            profiler.AddCurve(vk::test::toOcct(*c));
            size = std::max(size, vk::test::polygonSize(*c));
        }
        profiler.Perform(1e-8);

        MemStackRec stack;
        N_inurbs(&stack);
        std::vector<CurveRec> works(curves.size());
        std::vector<CurveRec*> set;
        for (size_t k = 0; k < curves.size(); ++k) {
            U_inicur(&works[k]);
            ASSERT_EQ(U_curcop(&curves[k]->curve, &works[k], &stack), 0);
            set.push_back(&works[k]);
        }
        ASSERT_EQ(N_toocco(set.data(), members - 1, &stack), 0);

        TColStd_Array1OfReal knots(1, profiler.NbKnots());
        TColStd_Array1OfInteger mults(1, profiler.NbKnots());
        profiler.KnotsAndMults(knots, mults);
        std::vector<double> peerKnots;
        for (int k = 1; k <= profiler.NbKnots(); ++k) {
            peerKnots.insert(peerKnots.end(), mults(k), knots(k));
        }
        const int n = profiler.NbPoles();
        for (size_t k = 0; k < curves.size(); ++k) {
            const CurveRec& ours = works[k];
            ASSERT_EQ(ours.degree, profiler.Degree());
            ASSERT_EQ(ours.polygon->last + 1, n);
            const std::vector<double> U(ours.knots->knots,
                                        ours.knots->knots + ours.knots->last + 1);
            ASSERT_EQ(U.size(), peerKnots.size());
            for (size_t i = 0; i < U.size(); ++i) {
                EXPECT_NEAR(U[i], peerKnots[i], 1e-12) << "knot " << i;
            }
            TColgp_Array1OfPnt poles(1, n);
            TColStd_Array1OfReal weights(1, n);
            profiler.Poles(static_cast<int>(k) + 1, poles);
            profiler.Weights(static_cast<int>(k) + 1, weights);
            for (int j = 0; j < n; ++j) {
                const WeightedPointRec& q = ours.polygon->points[j];
                const PointRec e = vk::test::euclideanOf(q);
                const gp_Pnt& pole = poles(j + 1);
                EXPECT_LE(vk::test::distance(e, PointRec{pole.X(), pole.Y(), pole.Z()}),
                          kCoefficientTolerance * size)
                    << "curve " << k << ", pole " << j;
                // Weights are unique up to one factor per curve, which the peer normalises.
                const double w = weight(q) / weight(ours.polygon->points[0]);
                const double peer = weights(j + 1) / weights(1);
                EXPECT_NEAR(w, peer, kCoefficientTolerance * std::max(1.0, w))
                    << "curve " << k << ", weight " << j;
            }
        }
        N_enurbs(&stack);
    }
}

}  // namespace
