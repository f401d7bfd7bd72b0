// Curve lengths against two independent kernels: OpenCASCADE's GCPnts_AbscissaPoint::Length
// (whole curves and pieces, at 1e-11) and SINTEF's s1240 (whole curves, at 1e-8), both far
// tighter than the tolerance asked of us, on seeded random curves of degrees 1 to 5, rational and
// not, with interior knots of every multiplicity. A tolerance that ten halvings of a segment cannot
// reach is refused without an error code; as the library's callers do, the comparison then asks
// again ten times looser. The kernels are outside oracles only.
#include <gtest/gtest.h>

#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>

#include <cmath>
#include <random>

#include "nurbs/core/curve_transform.h"
#include "nurbs/tools/curve_length.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::TestCurve;

constexpr double kPeerTolerance = 1e-11;
// s1240 refines polygons: 1e-8 is what it reaches in tens of milliseconds.
constexpr double kSislTolerance = 1e-8;

struct Measured {
    double length = 0.0;
    double tol = 0.0;  // the absolute tolerance the length was found to
};

// Our length from a to b, starting at `relative` of the piece's extent and loosening tenfold
// while the halving limit refuses, up to 1e-2.
Measured ours(CurveRec* curve, double a, double b, double relative) {
    double extent = 0.0;
    EXPECT_EQ(N_curext(curve, &extent), 0);
    Measured m;
    for (double tol = relative; tol <= 1e-2 * (1 + 1e-9); tol *= 10) {
        if (N_gprcle(curve, a, b, tol * extent, LENGTH_TOL_ABSOLUTE, &m.length) == 0) {
            m.tol = tol * extent;
            return m;
        }
    }
    ADD_FAILURE() << "no length up to 1e-2 of the extent";
    return m;
}

double sislLength(const TestCurve& c) {
    SISLCurve* curve = vk::test::toSisl(c);
    double length = 0.0;
    int status = 0;
    s1240(curve, kSislTolerance, &length, &status);
    freeCurve(curve);
    EXPECT_GE(status, 0);
    return length;
}

TEST(CurveLengthPeers, RandomCurvesAgainstBothKernels) {
    std::mt19937 rng(20261227);
    for (int trial = 0; trial < 40; ++trial) {
        vk::test::CurveShape shape;
        shape.degree = 1 + trial % 5;
        shape.points = shape.degree + 2 + trial % 7;
        shape.rational = trial % 2 == 1;
        shape.maxMultiplicity = trial % 3 == 0 ? 0 : 1;
        TestCurve c;
        vk::test::randomCurve(rng, shape, &c);
        SCOPED_TRACE(testing::Message()
                     << "trial " << trial << " degree " << shape.degree << " points "
                     << shape.points << " rational " << shape.rational);
        GeomAdaptor_Curve adaptor(vk::test::toOcct(c));
        const double occt = GCPnts_AbscissaPoint::Length(adaptor, kPeerTolerance);
        const double sisl = sislLength(c);
        ASSERT_NEAR(occt, sisl, 1e-7 * occt) << "the kernels disagree";
        for (double relative : {1e-3, 1e-5}) {
            const Measured m = ours(&c.curve, 0.0, 1.0, relative);
            EXPECT_NEAR(m.length, occt, m.tol);
            EXPECT_NEAR(m.length, sisl, m.tol + 1e-7 * sisl);
        }
        // Pieces between parameters that are not knots.
        std::uniform_real_distribution<double> where(0.0, 1.0);
        double a = where(rng);
        double b = where(rng);
        if (a > b) {
            std::swap(a, b);
        }
        if (b - a > 1e-3) {
            const Measured m = ours(&c.curve, a, b, 1e-5);
            EXPECT_NEAR(m.length, GCPnts_AbscissaPoint::Length(adaptor, a, b, kPeerTolerance),
                        m.tol);
        }
    }
}

// The arc-length knots: the length OpenCASCADE measures up to each break of the new knot vector
// is the break's value.
TEST(CurveLengthPeers, ArcLengthBreaksAreOcctLengths) {
    std::mt19937 rng(4116);
    for (int trial = 0; trial < 20; ++trial) {
        vk::test::CurveShape shape;
        shape.degree = 2 + trial % 3;
        shape.points = 9;
        shape.rational = trial % 2 == 0;
        TestCurve c;
        vk::test::randomCurve(rng, shape, &c);
        const std::vector<double> old = c.knots;
        GeomAdaptor_Curve adaptor(vk::test::toOcct(c));
        const double tol = 1e-3;
        double extent = 0.0;
        ASSERT_EQ(N_curext(&c.curve, &extent), 0);
        ASSERT_EQ(N_gprcap(&c.curve, tol, &c.curve, nullptr), 0);
        const int p = shape.degree;
        for (size_t k = p + 1; k + 1 < old.size(); ++k) {
            // The last copy of a run of multiplicity p or more is a break.
            size_t first = k;
            while (first > 0 && old[first - 1] == old[k]) {
                --first;
            }
            if (old[k + 1] == old[k] || k - first + 1 < static_cast<size_t>(p) ||
                old[k] == old.back()) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "trial " << trial << " break " << old[k]);
            // Each break adds the length of one more piece, each to its own tolerance.
            EXPECT_NEAR(c.knots[k], GCPnts_AbscissaPoint::Length(adaptor, 0.0, old[k], 1e-12),
                        10 * tol * extent);
        }
        EXPECT_NEAR(c.knots.back(), GCPnts_AbscissaPoint::Length(adaptor, 1e-12), tol * extent);
    }
}

}  // namespace
