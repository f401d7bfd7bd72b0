// Global interpolation compared with OpenCASCADE's interpolation on seeded random data: given the
// same parameters, the peer's own knot vector and the same end derivatives (the caller's, or
// those the peer estimates when it is given none), the interpolating curve is unique, so both
// must find the same control points. The peer is an outside oracle only.
#include <gtest/gtest.h>

#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/support/peer_adapters.h"

namespace {

using vk::test::distance;
using vk::test::fromOcct;

// Agreement of control points and curve points, relative to the size of the data.
constexpr double kAgreement = 1e-9;

struct FitCase {
    int points;
    int16_t method;
    bool derivatives;
    unsigned seed;
};

std::vector<FitCase> fitCases() {
    std::vector<FitCase> cases;
    unsigned seed = 1;
    for (const int points : {3, 4, 5, 7, 12, 31, 100}) {
        for (const int16_t method : {FIT_CHORD_LENGTH, FIT_CENTRIPETAL}) {
            for (const bool derivatives : {false, true}) {
                for (int k = 0; k < 2; ++k) {
                    cases.push_back(FitCase{points, method, derivatives, seed++});
                }
            }
        }
    }
    return cases;
}

std::string fitName(const ::testing::TestParamInfo<FitCase>& info) {
    const FitCase& c = info.param;
    return "points" + std::to_string(c.points) + "_method" + std::to_string(c.method) +
           (c.derivatives ? "_ends" : "_plain") + "_seed" + std::to_string(c.seed);
}

class InterpolationPeerTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(InterpolationPeerTest, SameParametersAndKnotsGiveTheSameCurve) {
    const FitCase& c = GetParam();
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    const int n = c.points - 1;
    std::vector<PointRec> Q(c.points);
    for (PointRec& q : Q) {
        q = PointRec{coordinate(rng), coordinate(rng), coordinate(rng)};
    }
    const PointRec D0{coordinate(rng), coordinate(rng), coordinate(rng)};
    const PointRec D1{coordinate(rng), coordinate(rng), coordinate(rng)};
    std::vector<double> t(c.points);
    ASSERT_EQ(N_fitcpa(Q.data(), n, FIT_POINTS, c.method, t.data()), 0);

    Handle(TColgp_HArray1OfPnt) points = new TColgp_HArray1OfPnt(1, c.points);
    Handle(TColStd_HArray1OfReal) parameters = new TColStd_HArray1OfReal(1, c.points);
    for (int i = 0; i < c.points; ++i) {
        points->SetValue(i + 1, gp_Pnt(Q[i].x, Q[i].y, Q[i].z));
        parameters->SetValue(i + 1, t[i]);
    }
    Handle(Geom_BSplineCurve) peer;
    try {
        GeomAPI_Interpolate interpolate(points, parameters, Standard_False, 1e-12);
        if (c.derivatives) {
            // Unscaled: the vectors are the derivatives with respect to the parameters given.
            interpolate.Load(gp_Vec(D0.x, D0.y, D0.z), gp_Vec(D1.x, D1.y, D1.z), Standard_False);
        }
        interpolate.Perform();
        ASSERT_TRUE(interpolate.IsDone());
        peer = interpolate.Curve();
    } catch (const Standard_Failure& failure) {
        FAIL() << "peer failed: " << failure.GetMessageString();
    }
    const int p = peer->Degree();
    std::vector<double> knots(peer->NbPoles() + p + 1);
    TColStd_Array1OfReal flat(1, static_cast<int>(knots.size()));
    peer->KnotSequence(flat);
    for (size_t k = 0; k < knots.size(); ++k) {
        knots[k] = flat(static_cast<int>(k) + 1);
    }
    KnotVectorRec U{static_cast<int32_t>(knots.size()) - 1, knots.data()};

    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec ours;
    U_inicur(&ours);
    // Without end derivatives the peer estimates its own and keeps n + 3 control points (for
    // more than three points); those are read back from its curve, the interior is compared.
    const bool ends = peer->NbPoles() == c.points + 2;
    ASSERT_TRUE(ends || (!c.derivatives && peer->NbPoles() == c.points));
    gp_Pnt start;
    gp_Pnt end;
    gp_Vec startDerivative;
    gp_Vec endDerivative;
    peer->D1(t.front(), start, startDerivative);
    peer->D1(t.back(), end, endDerivative);
    const PointRec E0 = c.derivatives ? D0 : fromOcct(startDerivative.XYZ());
    const PointRec E1 = c.derivatives ? D1 : fromOcct(endDerivative.XYZ());
    const int16_t status = ends ? N_fitcdu(Q.data(), n, FIT_POINTS, t.data(), &U,
                                           static_cast<int16_t>(p), &E0, &E1, &ours, &stack)
                                : N_fitciu(Q.data(), n, FIT_POINTS, t.data(), &U,
                                           static_cast<int16_t>(p), &ours, &stack);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ours.polygon->last + 1, peer->NbPoles());
    double size = 0.0;
    for (const PointRec& q : Q) {
        size = std::max(size, vk::test::length(q));
    }
    for (int j = 0; j < peer->NbPoles(); ++j) {
        const WeightedPointRec& P = ours.polygon->points[j];
        EXPECT_LT(distance(PointRec{P.x, P.y, P.z}, fromOcct(peer->Pole(j + 1).XYZ())),
                  kAgreement * size)
            << "control point " << j;
    }
    for (int k = 0; k <= 200; ++k) {
        const double u = k / 200.0;
        PointRec point{};
        ASSERT_EQ(N_curevn(&ours, u, SPAN_RIGHT, &point), 0);
        EXPECT_LT(distance(point, fromOcct(peer->Value(u).XYZ())), kAgreement * size) << "at " << u;
    }
    N_enurbs(&stack);
}

INSTANTIATE_TEST_SUITE_P(Fitting, InterpolationPeerTest, ::testing::ValuesIn(fitCases()), fitName);

}  // namespace
