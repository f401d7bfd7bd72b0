// Knot removal compared with OpenCASCADE's RemoveKnot on seeded random curves of degrees 1 to 7,
// rational and not, 3-D and planar: after knots inserted inside a span or onto an existing knot
// are removed again, both kernels hold the same control points, weights and knots (B-spline
// coefficients of a degree and knot vector are unique). A real corner is refused by both. The
// kernel is an outside oracle only.
#include <gtest/gtest.h>

#include <Geom_BSplineCurve.hxx>

#include <algorithm>
#include <cfloat>
#include <random>
#include <vector>

#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/knot_removal.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/reference_knot_insertion.h"

namespace {

using vk::test::CurveShape;
using vk::test::TestCurve;

// Agreement of coordinates and weights, relative to the size of the control polygon.
constexpr double kCoefficientTolerance = 1e-11;

std::vector<double> occtKnots(const Handle(Geom_BSplineCurve) & curve) {
    std::vector<double> knots;
    for (int k = 1; k <= curve->NbKnots(); ++k) {
        knots.insert(knots.end(), curve->Multiplicity(k), curve->Knot(k));
    }
    return knots;
}

// Ours and the peer's curve agree in knots exactly and in Euclidean poles and weights.
void expectSameCoefficients(const CurveRec& ours, const Handle(Geom_BSplineCurve) & peer,
                            double size) {
    ASSERT_EQ(ours.polygon->last + 1, peer->NbPoles());
    EXPECT_EQ(std::vector<double>(ours.knots->knots, ours.knots->knots + ours.knots->last + 1),
              occtKnots(peer));
    for (int32_t j = 0; j <= ours.polygon->last; ++j) {
        const WeightedPointRec& q = ours.polygon->points[j];
        const PointRec e = vk::test::euclideanOf(q);
        const gp_Pnt pole = peer->Pole(j + 1);
        EXPECT_LE(vk::test::distance(e, PointRec{pole.X(), pole.Y(), pole.Z()}),
                  kCoefficientTolerance * size)
            << "pole " << j;
        const double w = vk::test::isRational(q) ? q.w : 1.0;
        EXPECT_NEAR(w, peer->Weight(j + 1), kCoefficientTolerance * std::max(1.0, w));
    }
}

TEST(KnotRemovalPeers, InsertedKnotsComeOutAsTheyDoInOpenCascade) {
    unsigned seed = 101;
    for (int degree = 1; degree <= 7; ++degree) {
        for (const bool rational : {false, true}) {
            for (int times = 1; times <= degree; ++times) {
                for (const bool atKnot : {false, true}) {
                    if (atKnot && times == degree) {
                        continue;
                    }
                    SCOPED_TRACE(::testing::Message()
                                 << "degree " << degree << " rational " << rational << " times "
                                 << times << " at a knot " << atKnot);
                    std::mt19937 rng(seed++);
                    CurveShape shape;
                    shape.degree = degree;
                    shape.points = degree + 8;
                    shape.rational = rational;
                    shape.planar = seed % 3 == 0;
                    shape.maxMultiplicity = std::max(1, degree - times);
                    TestCurve original;
                    vk::test::randomCurve(rng, shape, &original);
                    const int at = degree + 1 + static_cast<int>(rng() % 3);
                    const double u = atKnot ? original.knots[at]
                                            : 0.5 * (original.knots[at] + original.knots[at + 1]);
                    if (u == original.knots[at + 1] || u == original.knots.back()) {
                        continue;
                    }
                    const int before = static_cast<int>(
                        std::count(original.knots.begin(), original.knots.end(), u));
                    TestCurve inserted;
                    vk::test::copyCurve(original, &inserted);
                    vk::test::insertKnot(&inserted, u, times);

                    MemStackRec stack;
                    N_inurbs(&stack);
                    CurveRec ours;
                    U_inicur(&ours);
                    int32_t removed = -1;
                    ASSERT_EQ(N_toocrm(&inserted.curve, u, times, 1e-9, &removed, &ours, &stack),
                              0);
                    EXPECT_EQ(removed, times);

                    Handle(Geom_BSplineCurve) peer = vk::test::toOcct(inserted);
                    TColStd_Array1OfReal knots(1, peer->NbKnots());
                    peer->Knots(knots);
                    const int index = vk::test::occtKnotIndex(knots, u);
                    ASSERT_GT(index, 0);
                    ASSERT_TRUE(peer->RemoveKnot(index, before, 1e-9));
                    expectSameCoefficients(ours, peer, vk::test::polygonSize(original));
                    N_enurbs(&stack);
                }
            }
        }
    }
}

TEST(KnotRemovalPeers, BothRefuseACorner) {
    // A quadratic whose polygon turns a right angle at the double knot 0.5.
    TestCurve c;
    c.points = {{0, 0, 0, NONRATIONAL_MARK},
                {1, 0, 0, NONRATIONAL_MARK},
                {2, 0, 0, NONRATIONAL_MARK},
                {2, 1, 0, NONRATIONAL_MARK},
                {2, 2, 0, NONRATIONAL_MARK}};
    c.knots = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    c.link(2);
    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec ours;
    U_inicur(&ours);
    int32_t removed = -1;
    ASSERT_EQ(N_toocrm(&c.curve, 0.5, 1, 1e-3, &removed, &ours, &stack), 0);
    EXPECT_EQ(removed, 0);
    Handle(Geom_BSplineCurve) peer = vk::test::toOcct(c);
    EXPECT_FALSE(peer->RemoveKnot(2, 1, 1e-3));
    N_enurbs(&stack);
}

}  // namespace
