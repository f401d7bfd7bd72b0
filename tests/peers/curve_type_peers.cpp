// Classification of circles and lines made by another kernel: OpenCASCADE's arcs of circles and
// segments, turned into B-spline curves by its own conversions (rational quadratic pieces, and
// the higher-degree quasi-angular form), are recognised with the data of the circle or segment
// they came from. OpenCASCADE is an outside oracle only.
#include <gtest/gtest.h>

#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <cmath>
#include <random>
#include <vector>

#include "nurbs/tools/curve_type.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::TestCurve;

constexpr double kPi = 3.14159265358979323846;

// The B-spline curve as a record: poles weighted, knots written out by multiplicity.
void fromOcct(const Handle(Geom_BSplineCurve) & curve, TestCurve* c) {
    c->points.clear();
    c->knots.clear();
    for (int i = 1; i <= curve->NbPoles(); ++i) {
        const gp_Pnt P = curve->Pole(i);
        if (curve->IsRational()) {
            const double w = curve->Weight(i);
            c->points.push_back({w * P.X(), w * P.Y(), w * P.Z(), w});
        } else {
            c->points.push_back({P.X(), P.Y(), P.Z(), NONRATIONAL_MARK});
        }
    }
    for (int i = 1; i <= curve->NbKnots(); ++i) {
        c->knots.insert(c->knots.end(), curve->Multiplicity(i), curve->Knot(i));
    }
    c->link(curve->Degree());
}

PointRec pointOf(const gp_XYZ& v) {
    return PointRec{v.X(), v.Y(), v.Z()};
}

double distance(const PointRec& a, const PointRec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

struct Classified {
    int16_t status = -1;
    int16_t type = -1;
    PointRec A{}, B{}, X{}, Y{};
    double radius = 0.0;
    double angle = 0.0;
};

Classified classify(const TestCurve& c, double tol) {
    Classified r;
    r.status = N_curtyp(&c.curve, tol, &r.A, &r.B, &r.X, &r.Y, &r.radius, &r.angle, &r.type);
    return r;
}

TEST(CurveTypePeers, OcctArcsAreArcsOfTheirCircle) {
    std::mt19937 rng(20261227);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    std::uniform_real_distribution<double> size(0.1, 10.0);
    std::uniform_real_distribution<double> sweep(5.0, 355.0);
    for (int trial = 0; trial < 60; ++trial) {
        const gp_Pnt centre(coordinate(rng), coordinate(rng), coordinate(rng));
        gp_Dir normal(coordinate(rng), coordinate(rng), coordinate(rng) + 0.01);
        const double radius = size(rng);
        const double degrees = trial % 10 == 0 ? 360.0 : sweep(rng);
        const gp_Circ circle(gp_Ax2(centre, normal), radius);
        const Convert_ParameterisationType forms[] = {Convert_TgtThetaOver2, Convert_QuasiAngular,
                                                      Convert_RationalC1};
        const Convert_ParameterisationType form = forms[trial % 3];
        Handle(Geom_BSplineCurve) spline;
        if (degrees == 360.0) {
            spline = GeomConvert::CurveToBSplineCurve(new Geom_Circle(circle), form);
        } else {
            const Handle(Geom_TrimmedCurve) arc =
                GC_MakeArcOfCircle(circle, 0.0, degrees * kPi / 180.0, Standard_True).Value();
            spline = GeomConvert::CurveToBSplineCurve(arc, form);
        }
        // A closed circle comes back periodic, and not clamped once made non-periodic; the
        // record wants clamped knots.
        if (spline->IsPeriodic()) {
            spline->SetNotPeriodic();
            spline->Segment(0.0, 2.0 * kPi);
        }
        TestCurve c;
        fromOcct(spline, &c);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << degrees << " degrees, form "
                                        << form << ", degree " << spline->Degree());
        const Classified r = classify(c, 1e-9 * 2.0 * radius);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.type, CURVE_TYPE_ARC);
        const double close = 1e-10 * radius;
        EXPECT_LT(distance(r.A, pointOf(centre.XYZ())), close);
        EXPECT_NEAR(r.radius, radius, close);
        EXPECT_LT(distance(r.B, pointOf(circle.Axis().Direction().XYZ())), 1e-10);
        EXPECT_LT(distance(r.X, pointOf(circle.XAxis().Direction().XYZ())), 1e-10);
        EXPECT_LT(distance(r.Y, pointOf(circle.YAxis().Direction().XYZ())), 1e-10);
        EXPECT_NEAR(r.angle, degrees, 1e-8);
    }
}

// Segments raised in degree and given interior knots (OpenCASCADE's own knot insertion keeps the
// polygon straight but spaces it unevenly) stay lines with their ends.
TEST(CurveTypePeers, OcctSegmentsAreLines) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    std::uniform_real_distribution<double> where(0.05, 0.95);
    for (int degree = 1; degree <= 5; ++degree) {
        const gp_Pnt a(coordinate(rng), coordinate(rng), coordinate(rng));
        const gp_Pnt b(coordinate(rng), coordinate(rng), coordinate(rng));
        Handle(Geom_BSplineCurve) spline =
            GeomConvert::CurveToBSplineCurve(GC_MakeSegment(a, b).Value());
        spline->IncreaseDegree(degree);
        const double first = spline->FirstParameter();
        const double last = spline->LastParameter();
        for (int k = 0; k < 3; ++k) {
            spline->InsertKnot(first + (last - first) * where(rng), 1 + k % degree);
        }
        TestCurve c;
        fromOcct(spline, &c);
        SCOPED_TRACE(testing::Message() << "degree " << degree);
        const Classified r = classify(c, 1e-9 * a.Distance(b));
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.type, CURVE_TYPE_LINE);
        EXPECT_LT(distance(r.A, pointOf(a.XYZ())), 1e-12);
        EXPECT_LT(distance(r.B, pointOf(b.XYZ() - a.XYZ())), 1e-12);
    }
}

}  // namespace
