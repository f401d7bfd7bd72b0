// Derivative curves compared with SISL's derivative curve (s1720) on seeded random non-rational
// curves of degrees 1 to 7 with interior knots of every multiplicity below the degree: both have
// the same number of coefficients and evaluate alike. SISL is an outside oracle only.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "nurbs/construct/symbolic_sums.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/symbolic_support.h"

namespace {

using vk::test::CurveShape;
using vk::test::TestCurve;

TEST(SymbolicPeers, DerivativeCurvesAgreeWithSisl) {
    std::mt19937 rng(61);
    for (int p = 1; p <= 7; ++p) {
        for (const bool planar : {false, true}) {
            SCOPED_TRACE(testing::Message() << "p " << p << " planar " << planar);
            CurveShape shape;
            shape.degree = p;
            shape.points = p + 8;
            shape.planar = planar;
            shape.maxMultiplicity = p > 1 ? p - 1 : 1;
            TestCurve C;
            vk::test::randomCurve(rng, shape, &C);
            MemStackRec stack;
            N_inurbs(&stack);
            CurveRec ours;
            U_inicur(&ours);
            ASSERT_EQ(N_symcnd(&C.curve, 1, &ours, &stack), 0);
            SISLCurve* curve = vk::test::toSisl(C);
            SISLCurve* peer = nullptr;
            int status = 0;
            s1720(curve, 1, &peer, &status);
            ASSERT_GE(status, 0);
            ASSERT_NE(peer, nullptr);
            EXPECT_EQ(peer->ik, ours.degree + 1);
            EXPECT_EQ(peer->in, ours.polygon->last + 1);
            for (int k = 0; k <= 200; ++k) {
                const double u = vk::test::sampleAt(0.0, 1.0, k, 201);
                const PointRec a = vk::test::evalCurve(ours, u);
                const PointRec b = vk::test::sislDerivatives(peer, u, SPAN_RIGHT)[0];
                const double scale = std::max(1.0, std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
                EXPECT_NEAR(a.x, b.x, 1e-11 * scale) << "u " << u;
                EXPECT_NEAR(a.y, b.y, 1e-11 * scale) << "u " << u;
                EXPECT_NEAR(a.z, b.z, 1e-11 * scale) << "u " << u;
            }
            freeCurve(peer);
            freeCurve(curve);
            N_enurbs(&stack);
        }
    }
}

}  // namespace
