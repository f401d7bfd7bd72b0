// Circles and arcs of every form compared with OpenCASCADE's arcs of circles converted to
// B-splines: at equal angles about the centre both curves give the same point, from the start of
// the arc to its end, on a tilted circle with unnormalised axes. The kernel is an outside oracle.
#include <gtest/gtest.h>

#include <GC_MakeArcOfCircle.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <cmath>
#include <functional>
#include <vector>

#include "nurbs/construct/circles.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr int kAngles = 200;

struct Vec {
    double x, y, z;
};
Vec sub(const Vec& a, const Vec& b) {
    return Vec{a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec unit(const Vec& v) {
    const double l = std::sqrt(dot(v, v));
    return Vec{v.x / l, v.y / l, v.z / l};
}
Vec cross(const Vec& a, const Vec& b) {
    return Vec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The axes are perpendicular but of lengths 5 and 2, so code that forgets to normalise them lands
// off the circle.
struct Circle {
    Vec C{-1.5, 0.25, 2.0};
    Vec X{0.0, 3.0, 4.0};
    Vec Y{2.0, 0.0, 0.0};
    double r = 1.75;

    // Angle of P from the start angle a, in [0, 360).
    double sweptTo(const Vec& P, double a) const {
        const Vec d = sub(P, C);
        // The components along the unit axes give atan2 the cosine and sine parts, so the angle
        // comes out in degrees within [-180, 180], whatever the radius.
        const double angle = std::atan2(dot(d, unit(Y)), dot(d, unit(X))) / kDeg;
        // The inner fmod can be negative, so whole turns are added before the second. With a = 30
        // and a point at -170, -200 becomes 520 and then 160.
        return std::fmod(std::fmod(angle - a, 360.0) + 720.0, 360.0);
    }
};

// The parameter in [t0, t1] at which a curve whose angle grows monotonic from a reaches a + phi.
double parameterAt(const std::function<Vec(double)>& curve, const Circle& circle, double a,
                   double phi, double t0, double t1) {
    double lo = t0;
    double hi = t1;
    // Plain bisection: 80 halvings shrink the interval to the resolution of a double, so no
    // stopping test is needed. It relies on the swept angle never falling between t0 and t1.
    for (int k = 0; k < 80; ++k) {
        const double mid = 0.5 * (lo + hi);
        double swept = circle.sweptTo(curve(mid), a);
        // Back at the start on a full circle.
        if (swept < 1e-9 && mid > 0.5 * (t0 + t1)) {
            swept = 360.0;
        }
        (swept < phi ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Angles are in degrees. The sweep is written out, not derived from b, so it states independently
// how far the arc from a to b must run.
struct PeerCase {
    int16_t form;
    double a;
    double b;
    double sweep;
};

class CirclePeerTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(CirclePeerTest, PointsAgreeAtEqualAngles) {
    const PeerCase& c = GetParam();
    const Circle circle;
    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec ours;
    U_inicur(&ours);
    const PointRec C{circle.C.x, circle.C.y, circle.C.z};
    const PointRec X{circle.X.x, circle.X.y, circle.X.z};
    const PointRec Y{circle.Y.x, circle.Y.y, circle.Y.z};
    ASSERT_EQ(N_concir(&C, &X, &Y, circle.r, c.a, c.b, c.form, &ours, &stack), 0);

    const Vec x = unit(circle.X);
    // The normal is X cross Y, which makes the peer's own Y axis equal unit(Y), so both circles
    // turn the same way.
    const Vec n = cross(x, unit(circle.Y));
    const gp_Circ peerCircle(
        gp_Ax2(gp_Pnt(C.x, C.y, C.z), gp_Dir(n.x, n.y, n.z), gp_Dir(x.x, x.y, x.z)), circle.r);
    // The end is a + sweep, not b: for 200 to 199 the peer runs from 200 to 559 degrees.
    const Handle(Geom_TrimmedCurve) arc =
        GC_MakeArcOfCircle(peerCircle, c.a * kDeg, (c.a + c.sweep) * kDeg, Standard_True).Value();
    const Handle(Geom_BSplineCurve) peer = GeomConvert::CurveToBSplineCurve(arc);

    const auto ourPoint = [&](double u) {
        PointRec P{};
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a lambda that
        // returns a value.
        EXPECT_EQ(N_curevn(&ours, u, SPAN_RIGHT, &P), 0);
        return Vec{P.x, P.y, P.z};
    };
    const auto peerPoint = [&](double t) {
        const gp_Pnt P = peer->Value(t);
        return Vec{P.X(), P.Y(), P.Z()};
    };
    const auto distance = [](const Vec& p, const Vec& q) {
        const Vec d = sub(p, q);
        return std::sqrt(dot(d, d));
    };
    // The ends of a quintic arc are found by point inversion within 1e-7.
    const bool inverted = c.form == CIRCLE_FORM_QUINTIC && c.sweep < 360.0;
    const double tolerance = (inverted ? 1e-7 : 1e-12) * circle.r;
    EXPECT_LT(distance(ourPoint(0.0), peerPoint(peer->FirstParameter())), tolerance);
    EXPECT_LT(distance(ourPoint(1.0), peerPoint(peer->LastParameter())), tolerance);
    // The ends are left out because they were compared above and their swept angle is ambiguous, 0
    // or 360, on a full circle.
    for (int k = 1; k < kAngles; ++k) {
        const double phi = c.sweep * k / kAngles;
        const double u = parameterAt(ourPoint, circle, c.a, phi, 0.0, 1.0);
        const double t =
            parameterAt(peerPoint, circle, c.a, phi, peer->FirstParameter(), peer->LastParameter());
        // Matching by angle removes differences of parametrisation. What remains is error in
        // radius or plane, so the tight bound holds for inverted arcs too.
        EXPECT_LT(distance(ourPoint(u), peerPoint(t)), 1e-11 * circle.r) << "angle " << c.a + phi;
    }
    N_enurbs(&stack);
}

std::vector<PeerCase> peerCases() {
    std::vector<PeerCase> cases;
    const struct {
        double a, b, sweep;
    } arcs[] = {{0, 90, 90},    {30, 250, 220}, {-60, 10, 70},     {200, 199, 359},
                {15, 375, 360}, {10, 130, 120}, {45, 290.5, 245.5}};
    for (const int16_t form : {CIRCLE_FORM_QUADRATIC, CIRCLE_FORM_QUARTIC, CIRCLE_FORM_QUINTIC}) {
        for (const auto& arc : arcs) {
            cases.push_back(PeerCase{form, arc.a, arc.b, arc.sweep});
        }
    }
    // Equal start and end angles must give a full circle, not an empty arc.
    cases.push_back(PeerCase{CIRCLE_FORM_QUINTIC, -100, -100, 360});
    return cases;
}

std::string peerCaseName(const ::testing::TestParamInfo<PeerCase>& info) {
    const PeerCase& c = info.param;
    const auto angle = [](double v) {
        // Test names allow no minus sign or decimal point: -60 becomes m600 and 245.5 becomes
        // 2455.
        return (v < 0 ? "m" : "") + std::to_string(static_cast<int>(std::fabs(v) * 10));
    };
    // The name omits b, so cases of one form need distinct pairs of start and sweep.
    return "form" + std::to_string(c.form) + "_from" + angle(c.a) + "_sweep" + angle(c.sweep);
}

INSTANTIATE_TEST_SUITE_P(Arcs, CirclePeerTest, ::testing::ValuesIn(peerCases()), peerCaseName);

}  // namespace
