// Surfaces of revolution compared with OpenCASCADE's: a seeded random curve (rational or not)
// turned about a tilted axis gives, at every curve parameter and every angle about the axis, the
// point of the kernel's surface of revolution at that angle. The kernel is an outside oracle.
#include <gtest/gtest.h>

#include <Geom_BSplineCurve.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <gp_Ax1.hxx>

#include <cmath>
#include <random>

#include "nurbs/construct/circles.h"
#include "nurbs/construct/simple_surfaces.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

PointRec sub(const PointRec& a, const PointRec& b) {
    return PointRec{a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const PointRec& a, const PointRec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
PointRec cross(const PointRec& a, const PointRec& b) {
    return PointRec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
PointRec scaled(double s, const PointRec& a) {
    return PointRec{s * a.x, s * a.y, s * a.z};
}

struct RevolutionCase {
    bool rational;
    int16_t type;
    double angle;
    unsigned seed;
};

class RevolutionPeerTest : public ::testing::TestWithParam<RevolutionCase> {};

TEST_P(RevolutionPeerTest, PointsAgreeAtEqualAngles) {
    const RevolutionCase& c = GetParam();
    std::mt19937 rng(c.seed);
    vk::test::TestCurve curve;
    vk::test::randomCurve(rng, vk::test::CurveShape{3, 8, c.rational, false}, &curve);
    const PointRec axisPoint{0.5, -0.25, 1.0};
    const PointRec axisDirection{1.0, 2.0, 2.0};  // length 3
    const PointRec d = scaled(1.0 / 3.0, axisDirection);
    // Away from the axis, so that every point turns on a circle of some size.
    for (size_t j = 0; j < curve.points.size(); ++j) {
        const PointRec shift = scaled(4.0 + j % 3, PointRec{2.0 / 3.0, 1.0 / 3.0, -2.0 / 3.0});
        WeightedPointRec& q = curve.points[j];
        const double w = c.rational ? q.w : 1.0;
        q.x += w * shift.x;
        q.y += w * shift.y;
        q.z += w * shift.z;
    }
    const Handle(Geom_BSplineCurve) peerCurve = vk::test::toOcct(curve);
    const Handle(Geom_SurfaceOfRevolution) peer = new Geom_SurfaceOfRevolution(
        peerCurve, gp_Ax1(gp_Pnt(axisPoint.x, axisPoint.y, axisPoint.z), gp_Dir(d.x, d.y, d.z)));

    MemStackRec stack;
    N_inurbs(&stack);
    SurfaceRec ours;
    U_inisur(&ours);
    ASSERT_EQ(N_cmsrev(&curve.curve, &axisPoint, &axisDirection, c.angle, c.type, &ours, &stack),
              0);
    const auto ourPoint = [&](double u, double v) {
        PointRec P{};
        EXPECT_EQ(N_surevn(&ours, u, v, SPAN_RIGHT, SPAN_RIGHT, &P), 0);
        return P;
    };
    const double size = vk::test::polygonSize(curve);
    for (int j = 0; j <= 8; ++j) {
        const double v = j / 8.0;
        // Angles count from the profile itself: the row of a quintic arc starts where point
        // inversion found the arc's start, within 1e-7 of it.
        PointRec start{};
        ASSERT_EQ(N_curevn(&curve.curve, v, SPAN_RIGHT, &start), 0);
        const PointRec fromAxis = sub(start, axisPoint);
        const PointRec onAxis = sub(start, sub(fromAxis, scaled(dot(fromAxis, d), d)));
        const PointRec X = sub(start, onAxis);
        const PointRec Y = cross(d, X);
        // The angle about the axis of a point of the row, from the row's start.
        const auto angleOf = [&](const PointRec& P) {
            const PointRec r = sub(P, onAxis);
            const double a = std::atan2(dot(r, Y), dot(r, X)) * 180.0 / kPi;
            return a < 0.0 ? a + 360.0 : a;
        };
        for (int k = 1; k < 24; ++k) {
            const double theta = c.angle * k / 24.0;
            double lo = 0.0;
            double hi = 1.0;
            for (int it = 0; it < 80; ++it) {
                const double mid = 0.5 * (lo + hi);
                double a = angleOf(ourPoint(mid, v));
                if (a < 1e-9 && mid > 0.5) {
                    a = 360.0;
                }
                (a < theta ? lo : hi) = mid;
            }
            const PointRec P = ourPoint(0.5 * (lo + hi), v);
            const gp_Pnt Q = peer->Value(theta * kPi / 180.0, v);
            EXPECT_LT(vk::test::distance(P, PointRec{Q.X(), Q.Y(), Q.Z()}), 1e-11 * size)
                << "v " << v << " angle " << theta;
        }
    }
    N_enurbs(&stack);
}

INSTANTIATE_TEST_SUITE_P(Curves, RevolutionPeerTest,
                         ::testing::Values(RevolutionCase{false, CIRCLE_FORM_QUADRATIC, 360.0, 1},
                                           RevolutionCase{true, CIRCLE_FORM_QUADRATIC, 360.0, 2},
                                           RevolutionCase{false, CIRCLE_FORM_QUADRATIC, 75.0, 3},
                                           RevolutionCase{true, CIRCLE_FORM_QUADRATIC, 250.0, 4},
                                           RevolutionCase{false, CIRCLE_FORM_QUINTIC, 360.0, 5},
                                           RevolutionCase{true, CIRCLE_FORM_QUINTIC, 360.0, 6},
                                           RevolutionCase{true, CIRCLE_FORM_QUINTIC, 130.0, 7}));

}  // namespace
