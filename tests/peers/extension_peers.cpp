// The natural curve extension compared with SINTEF's spline library, whose s1233 continues the
// polynomial end pieces of a non-rational curve: on seeded random curves of degrees 1 to 6, both
// ends, our extension by a length and the kernel's extension agree point for point over the
// whole new part, at the same parameters. The kernel is an outside oracle only.
#include <gtest/gtest.h>

#include <sisl.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_extension.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::CurveShape;
using vk::test::TestCurve;

// Agreement of points, relative to the size of the control polygon.
constexpr double kPointTolerance = 1e-9;

PointRec sislPoint(SISLCurve* curve, double u) {
    double point[3] = {0.0, 0.0, 0.0};
    int left = 0;
    int status = 0;
    s1221(curve, 0, u, &left, point, &status);
    EXPECT_GE(status, 0);
    return PointRec{point[0], point[1], point[2]};
}

TEST(ExtensionPeers, NaturalExtensionRunsOnAsTheKernelsPolynomialContinuation) {
    unsigned seed = 1233;
    for (int degree = 1; degree <= 6; ++degree) {
        for (const int16_t end : {1, 2}) {
            for (int trial = 0; trial < 4; ++trial) {
                SCOPED_TRACE(::testing::Message()
                             << "degree " << degree << " end " << end << " trial " << trial);
                std::mt19937 rng(seed++);
                CurveShape shape;
                shape.degree = degree;
                shape.points = degree + 4 + trial;
                TestCurve curve;
                vk::test::randomCurve(rng, shape, &curve);
                MemStackRec stack;
                N_inurbs(&stack);
                CurveRec out;
                U_inicur(&out);
                ASSERT_EQ(N_curxcd(&curve.curve, 0.2, 2, end, 4, &out, &stack, &stack), 0);
                const double u0 = curve.knots.front();
                const double u1 = curve.knots.back();
                const double newStart = out.knots->knots[0];
                const double newEnd = out.knots->knots[out.knots->last];
                // The kernel stretches the parameter interval by the factor given; ask for more
                // than our extension reached, then compare over ours.
                const double reach = end == 1 ? u0 - newStart : newEnd - u1;
                const double factor = 1.5 * reach / (u1 - u0);
                SISLCurve* sisl = vk::test::toSisl(curve);
                SISLCurve* extended = nullptr;
                int status = 0;
                s1233(sisl, end == 1 ? factor : 0.0, end == 1 ? 0.0 : factor, &extended, &status);
                ASSERT_GE(status, 0);
                ASSERT_NE(extended, nullptr);
                ASSERT_LE(extended->et[extended->ik - 1], std::min(u0, newStart) + 1e-12);
                ASSERT_GE(extended->et[extended->in], std::max(u1, newEnd) - 1e-12);
                const double size = vk::test::polygonSize(curve);
                for (int k = 0; k <= 50; ++k) {
                    const double u = end == 1 ? newStart + (u0 - newStart) * k / 50.0
                                              : u1 + (newEnd - u1) * k / 50.0;
                    PointRec ours{};
                    ASSERT_EQ(N_curevn(&out, u, SPAN_RIGHT, &ours), 0);
                    EXPECT_LE(vk::test::distance(ours, sislPoint(extended, u)),
                              kPointTolerance * size)
                        << "u " << u;
                }
                freeCurve(extended);
                freeCurve(sisl);
                N_enurbs(&stack);
            }
        }
    }
}

}  // namespace
