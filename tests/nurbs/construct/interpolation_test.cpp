// Global interpolation: the curves pass through their points at their parameters and take the end
// derivatives given; data sampled from a curve on its own knots gives that curve back; and the
// refusals record their code and routine name.
#include "nurbs/construct/interpolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation_internal.h"
#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "tests/support/fitting_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::At;
using vk::test::CurveOnKnots;
using vk::test::Derivatives;
using vk::test::Distance;
using vk::test::ExpectError;
using vk::test::OutputCurve;
using vk::test::RandomParameters;
using vk::test::RandomPoints;
using vk::test::StoredDifference;
using vk::test::TestCurve;

// Absolute distance allowed between a curve and a data point at that point's parameter.
constexpr double kThrough = 1e-10;
// Wider than kThrough, because it compares solved control points with the original ones, and
// errors in the solve show there more strongly than on the curve.
constexpr double kRecovered = 1e-9;

// Gives the parameters that the interpolation routines derive from the same points and method, so
// that the tests can evaluate the curve where it should meet its data.
std::vector<double> Parameters(const std::vector<PointRec>& Q, int16_t method) {
    std::vector<double> t(Q.size());
    EXPECT_EQ(N_fitcpa(Q.data(), static_cast<int32_t>(Q.size()) - 1, FIT_POINTS, method, t.data()),
              0);
    return t;
}

// Runs one of the two knot builders that share this signature. The argument extra is the number of
// derivative rows, each of which adds one control point and so one knot. Six parameters at degree
// 3 with two derivatives give 6 + 3 + 1 + 2 = 12 knots.
std::vector<double> KnotsOf(int16_t (*builder)(const double*, int32_t, int16_t, KnotVectorRec*),
                            const std::vector<double>& t, int p, int extra) {
    std::vector<double> U(t.size() + p + 1 + extra);
    // The record borrows the storage of U, so the builder writes straight into the vector that is
    // returned. The last index starts at -1 and must be set by the builder, which the check below
    // confirms.
    KnotVectorRec record{-1, U.data()};
    EXPECT_EQ(
        builder(t.data(), static_cast<int32_t>(t.size()) - 1, static_cast<int16_t>(p), &record), 0);
    EXPECT_EQ(record.last + 1, static_cast<int32_t>(U.size()));
    return U;
}

// The entries of t and Q must correspond one to one. Failures are recorded and the loop goes on,
// so one run shows which points are missed.
void ExpectThrough(const CurveRec& curve, const std::vector<PointRec>& Q,
                   const std::vector<double>& t) {
    for (size_t i = 0; i < Q.size(); ++i) {
        EXPECT_LT(Distance(At(curve, t[i]), Q[i]), kThrough) << "point " << i;
    }
}

void ExpectNear(const PointRec& a, const PointRec& b, double tolerance) {
    EXPECT_LT(Distance(a, b), tolerance) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

struct DegreeMethod {
    int p;
    int16_t method;
};

// The two suites are separate fixtures because they start at different degrees: plain
// interpolation at 1, end derivatives at 2.
class GlobalInterpolation : public ::testing::TestWithParam<DegreeMethod> {};
class EndDerivativeInterpolation : public ::testing::TestWithParam<DegreeMethod> {};

TEST_P(GlobalInterpolation, PassesThroughItsPointsOnAveragedKnots) {
    const auto [p, method] = GetParam();
    // The seed depends on the case alone, so an instance draws the same data whether it runs by
    // itself or with the whole suite.
    std::mt19937 rng(100 + 7 * p + method);
    // With n = p the curve is a single segment without interior knots, p + 1 adds the first
    // interior knot, and 40 gives a long banded system.
    for (const int n : {p, p + 1, p + 7, 40}) {
        SCOPED_TRACE("n " + std::to_string(n));
        const std::vector<PointRec> Q = RandomPoints(rng, n + 1);
        OutputCurve out;
        ASSERT_EQ(N_fitgci(Q.data(), n, static_cast<int16_t>(p), method, &out.curve, &out.stack),
                  0);
        const std::vector<double> t = Parameters(Q, method);
        // Exact equality is meant: the routine is expected to use the same builder on the same
        // parameters, so no rounding difference can arise.
        EXPECT_EQ(out.knots(), KnotsOf(N_fitkni, t, p, 0));
        // Stops the test on a wrong size, because the loop below indexes the control points up to
        // n.
        ASSERT_EQ(out.last(), n);
        for (int i = 0; i <= n; ++i) {
            // Plain points must give a curve that is marked as nonrational at each control point,
            // not one with weights of 1.
            EXPECT_EQ(out.point(i).w, NONRATIONAL_MARK);
        }
        ExpectThrough(out.curve, Q, t);
    }
}

TEST_P(EndDerivativeInterpolation, TakesTheEndDerivativesGiven) {
    const auto [p, method] = GetParam();
    std::mt19937 rng(200 + 7 * p + method);
    // Two derivatives supply two of the equations, so n may be as low as p - 2, but two points are
    // still needed. Degree 5 starts at n = 3, degree 2 at n = 1.
    for (const int n : {std::max(1, p - 2), p, p + 9}) {
        SCOPED_TRACE("n " + std::to_string(n));
        const std::vector<PointRec> Q = RandomPoints(rng, n + 1);
        const std::vector<PointRec> D = RandomPoints(rng, 2);
        OutputCurve out;
        ASSERT_EQ(N_fitgcd(Q.data(), n, static_cast<int16_t>(p), D[0], D[1], method, &out.curve,
                           &out.stack),
                  0);
        const std::vector<double> t = Parameters(Q, method);
        // Two extra knots, one for each end derivative.
        EXPECT_EQ(out.knots(), KnotsOf(N_fitknd, t, p, 2));
        ExpectThrough(out.curve, Q, t);
        // Entry 1 is the first derivative with respect to the parameter, so both its length and
        // its direction must match.
        ExpectNear(Derivatives(out.curve, 0.0)[1], D[0], 1e-9);
        ExpectNear(Derivatives(out.curve, 1.0)[1], D[1], 1e-9);

        // Tangent directions are given the length of the data polyline.
        PointRec T0{2.0 * D[0].x, 2.0 * D[0].y, 2.0 * D[0].z};
        // The start tangent is twice D[0]. Since only its direction should count, the doubling
        // must leave no trace in the curve.
        OutputCurve tangents;
        ASSERT_EQ(N_fitgct(Q.data(), n, static_cast<int16_t>(p), T0, D[1], method, &tangents.curve,
                           &tangents.stack),
                  0);
        // The length of the polygon through the data points, summed over its n chords.
        double length = 0.0;
        for (int i = 0; i < n; ++i) {
            length += Distance(Q[i], Q[i + 1]);
        }
        // Scales the given tangent to the polyline length. With a length of 10 and a tangent of
        // length 4 the factor is 2.5, and the expected derivative has length 10 whatever length
        // was passed in.
        const double s0 = length / Distance(T0, PointRec{0, 0, 0});
        const double s1 = length / Distance(D[1], PointRec{0, 0, 0});
        ExpectThrough(tangents.curve, Q, t);
        // The expected derivative is as long as the polyline, so the tolerance is scaled by the
        // same length.
        ExpectNear(Derivatives(tangents.curve, 0.0)[1], PointRec{s0 * T0.x, s0 * T0.y, s0 * T0.z},
                   1e-9 * length);
        ExpectNear(Derivatives(tangents.curve, 1.0)[1],
                   PointRec{s1 * D[1].x, s1 * D[1].y, s1 * D[1].z}, 1e-9 * length);
    }
}

// Combines each degree from lowest to 5 with the three parameter methods: 15 cases from degree 1,
// 12 from degree 2.
std::vector<DegreeMethod> DegreesAndMethods(int lowest) {
    std::vector<DegreeMethod> cases;
    for (int p = lowest; p <= 5; ++p) {
        for (const int16_t method : {FIT_UNIFORM, FIT_CHORD_LENGTH, FIT_CENTRIPETAL}) {
            cases.push_back(DegreeMethod{p, method});
        }
    }
    return cases;
}

// Test names may hold only letters, digits and underscores and must be unique within a suite, so
// the name is built from the two numbers of the case.
std::string DegreeMethodName(const ::testing::TestParamInfo<DegreeMethod>& info) {
    return "p" + std::to_string(info.param.p) + "_method" + std::to_string(info.param.method);
}

INSTANTIATE_TEST_SUITE_P(Degrees, GlobalInterpolation, ::testing::ValuesIn(DegreesAndMethods(1)),
                         DegreeMethodName);
// Starts at degree 2, since the end derivative routine refuses degree 1.
INSTANTIATE_TEST_SUITE_P(Degrees, EndDerivativeInterpolation,
                         ::testing::ValuesIn(DegreesAndMethods(2)), DegreeMethodName);

// The data rows' span search, which starts from the previous row's span, gives the spans and the
// basis values of the basis routine bit for bit: on knots of every multiplicity, at knots, at the
// ends, after jumps over many spans and after a step back.
TEST(Interpolation, DataRowBasisIsTheBasisRoutines) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int p = 1; p <= 6; ++p) {
        const std::vector<double> knots = vk::test::randomKnots(rng, 30, p, p, 0.0, 1.0);
        // The record holds a non-const pointer, hence the cast on the const vector. The same knots
        // serve both routines that are compared.
        const KnotVectorRec U{static_cast<int32_t>(knots.size()) - 1,
                              const_cast<double*>(knots.data())};
        std::vector<double> u = {0.0};
        for (int k = 0; k < 60; ++k) {
            u.push_back(unit(rng));
        }
        // Adds the knots themselves, repeated ones included, because a parameter exactly on a knot
        // is where two span searches would most easily disagree.
        u.insert(u.end(), knots.begin(), knots.end());
        // Ascending order imitates the data rows of an interpolation, where the search normally
        // moves forward from the span before.
        std::sort(u.begin(), u.end());
        // A jump back and one far ahead.
        u.insert(u.begin() + 40, {0.1, 0.95});
        // The second pass takes the version with the degree fixed at compile time, which is used
        // here up to degree 3. Above that both passes run the general version.
        for (const bool fixed : {false, true}) {
            // No earlier row exists at the start of a pass. From then on each call reads the span
            // left by the call before and overwrites it, so the order of the parameters is part of
            // the test.
            int32_t span = -1;
            for (const double x : u) {
                std::vector<double> fast(p + 1);
                std::vector<double> plain(p + 1);
                int32_t plainSpan = 0;
                // The plain routine searches afresh for each parameter and serves as the
                // reference.
                ASSERT_EQ(
                    N_kntalb(&U, static_cast<int16_t>(p), x, SPAN_RIGHT, plain.data(), &plainSpan),
                    0);
                const bool found =
                    fixed && p <= 3
                        ? vk::nurbs::WithFixedDegree(
                              p,
                              [&](auto degree) {
                                  // The degree arrives as a type, and its value becomes the
                                  // template argument. The argument 0 in the other branch selects
                                  // the version that reads the degree at run time.
                                  return vk::nurbs::BasisAfter<decltype(degree)::value>(
                                      &U, static_cast<int16_t>(p), x, fast.data(), &span);
                              })
                        : vk::nurbs::BasisAfter<0>(&U, static_cast<int16_t>(p), x, fast.data(),
                                                   &span);
                ASSERT_TRUE(found);
                EXPECT_EQ(span, plainSpan) << "at " << x;
                // Compared without tolerance: the two routines have to carry out the same
                // arithmetic, not merely agree closely.
                EXPECT_EQ(fast, plain) << "at " << x;
            }
        }
    }
}

// The chord-length parameters are 0, 0.5 and 1. At 0.5 the quadratic basis is 0.25, 0.5, 0.25, so
// 0.5 * P1 + 0.25 * 2 = 1 gives P1.x = 1, and the control points are the data points.
TEST(Interpolation, CollinearPointsGiveTheirLine) {
    const std::vector<PointRec> Q = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    OutputCurve out;
    ASSERT_EQ(N_fitgci(Q.data(), 2, 2, FIT_CHORD_LENGTH, &out.curve, &out.stack), 0);
    EXPECT_EQ(out.knots(), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    for (int i = 0; i <= 2; ++i) {
        EXPECT_NEAR(out.point(i).x, Q[i].x, 1e-15);
        // Exact zeros, because a right-hand side of zeros passes through the solve without
        // rounding.
        EXPECT_EQ(out.point(i).y, 0.0);
        EXPECT_EQ(out.point(i).z, 0.0);
    }
}

// At degree 1 each data parameter is a knot where one basis function is 1 and the others are 0.
// The control points are therefore the data points, and exact equality can be asked.
TEST(Interpolation, DegreeOneTakesThePointsAsTheyAre) {
    std::mt19937 rng(3);
    const std::vector<PointRec> Q = RandomPoints(rng, 6);
    OutputCurve out;
    ASSERT_EQ(N_fitgci(Q.data(), 5, 1, FIT_CENTRIPETAL, &out.curve, &out.stack), 0);
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(out.point(i).x, Q[i].x);
        EXPECT_EQ(out.point(i).z, Q[i].z);
        EXPECT_EQ(out.point(i).w, NONRATIONAL_MARK);
    }
    ExpectThrough(out.curve, Q, Parameters(Q, FIT_CENTRIPETAL));
}

// Data of a curve on knots built from random parameters: its points at the parameters (as
// stored, homogeneous for a rational curve) and its first derivatives at both ends.
struct SampledCurve {
    TestCurve curve;
    // Filled by the test before it builds knots and calls sample. It must be in ascending order,
    // since its first and last entries are taken as the ends of the curve.
    std::vector<double> t;
    // The same data is kept twice: as plain points and, in stored, as the homogeneous records. The
    // kind of the test case decides which of the two is handed to the routine.
    std::vector<PointRec> points;
    std::vector<WeightedPointRec> stored;
    std::array<PointRec, 2> ends{};
    std::array<WeightedPointRec, 2> storedEnds{};

    // Makes a random curve on the given knots and reads its data off at the parameters in t. The
    // results are appended, so it may be called only once for each object.
    void sample(std::mt19937& rng, const std::vector<double>& knots, int p, bool rational) {
        CurveOnKnots(rng, knots, p, rational, &curve);
        for (const double u : t) {
            points.push_back(At(curve.curve, u));
            // Orders 0 and 1 of the curve in stored coordinates: h[0] is the point, h[1] the first
            // derivative. For a rational curve these are not divided by the weight.
            std::array<WeightedPointRec, 2> h{};
            EXPECT_EQ(N_currdr(&curve.curve, u, SPAN_RIGHT, 1, h.data()), 0);
            stored.push_back(h[0]);
        }
        for (int e = 0; e < 2; ++e) {
            // Entry 0 of ends belongs to the first parameter and entry 1 to the last, the same
            // indexing that the end method uses.
            ends[e] = Derivatives(curve.curve, e == 0 ? t.front() : t.back())[1];
            std::array<WeightedPointRec, 2> h{};
            EXPECT_EQ(
                N_currdr(&curve.curve, e == 0 ? t.front() : t.back(), SPAN_RIGHT, 1, h.data()), 0);
            storedEnds[e] = h[1];
        }
    }
    // The routines take untyped data together with a kind, so the pointer has to match the kind
    // passed beside it. It points into this object and is valid only while the object lives and
    // its vectors do not grow.
    const void* data(int16_t kind) const {
        return kind == FIT_POINTS ? static_cast<const void*>(points.data())
                                  : static_cast<const void*>(stored.data());
    }
    // Picks the end derivative in the same coordinates as the data: e is 0 for the start and 1 for
    // the end.
    const void* end(int16_t kind, int e) const {
        return kind == FIT_POINTS ? static_cast<const void*>(&ends[e])
                                  : static_cast<const void*>(&storedEnds[e]);
    }
    // The solved control points equal the curve's, in the stored coordinates of the kind.
    void expectRecovered(const OutputCurve& out, int16_t kind) const {
        // A wrong count ends this helper at once, before the loop reads control points that may
        // not exist.
        ASSERT_EQ(out.last() + 1, static_cast<int32_t>(curve.points.size()));
        // The knots come from the caller and are not recomputed, so they must come back unchanged.
        EXPECT_EQ(out.knots(), curve.knots);
        for (size_t j = 0; j < curve.points.size(); ++j) {
            const WeightedPointRec& got = out.point(static_cast<int32_t>(j));
            WeightedPointRec want = curve.points[j];
            if (kind == FIT_POINTS) {
                EXPECT_EQ(got.w, NONRATIONAL_MARK);
            }
            EXPECT_LT(StoredDifference(got, want), kRecovered) << "control point " << j;
        }
    }
};

struct KnotCase {
    int p;
    int n;
    int16_t kind;
};

// Degrees 2 to 5, two sizes and two kinds give 16 cases. At degree 2 the sizes are 3 and 7 on
// either side of 2p = 4; at degree 5 they are 6 and 13 around 10.
std::vector<KnotCase> KnotCases() {
    std::vector<KnotCase> cases;
    for (int p = 2; p <= 5; ++p) {
        // n below and above 2p: the narrow and the wide band of the caller's knots.
        for (const int n : {p + 1, 2 * p + 3}) {
            for (const int16_t kind : {FIT_POINTS, FIT_CONTROL_POINTS}) {
                cases.push_back(KnotCase{p, n, kind});
            }
        }
    }
    return cases;
}

class CallerKnots : public ::testing::TestWithParam<KnotCase> {};

// The sampled curve satisfies the same equations on the same knots and parameters. If the system
// is regular its solution is unique, so the solved control points must be those of the sampled
// curve.
TEST_P(CallerKnots, PointsOfACurveGiveItBack) {
    const auto [p, n, kind] = GetParam();
    std::mt19937 rng(17 * p + n + kind);
    SampledCurve data;
    data.t = RandomParameters(rng, n);
    // The homogeneous kind gets a rational curve, so that the weights vary and have to be
    // recovered too.
    data.sample(rng, KnotsOf(N_fitkni, data.t, p, 0), p, kind == FIT_CONTROL_POINTS);
    // Borrows the knots of the sampled curve, which has to outlive the call.
    KnotVectorRec U{static_cast<int32_t>(data.curve.knots.size()) - 1, data.curve.knots.data()};
    OutputCurve out;
    ASSERT_EQ(N_fitciu(data.data(kind), n, kind, data.t.data(), &U, static_cast<int16_t>(p),
                       &out.curve, &out.stack),
              0);
    data.expectRecovered(out, kind);
}

TEST_P(CallerKnots, PointsAndEndDerivativesOfACurveGiveItBack) {
    const auto [p, n, kind] = GetParam();
    std::mt19937 rng(19 * p + n + kind);
    SampledCurve data;
    data.t = RandomParameters(rng, n);
    // The knots leave room for both derivatives, so the curve has n + 3 control points, as many as
    // there are equations.
    data.sample(rng, KnotsOf(N_fitknd, data.t, p, 2), p, kind == FIT_CONTROL_POINTS);
    KnotVectorRec U{static_cast<int32_t>(data.curve.knots.size()) - 1, data.curve.knots.data()};
    OutputCurve out;
    // The data and both derivatives are passed in the same kind. Mixing plain and homogeneous
    // records would make the routine misread the memory.
    ASSERT_EQ(N_fitcdu(data.data(kind), n, kind, data.t.data(), &U, static_cast<int16_t>(p),
                       data.end(kind, 0), data.end(kind, 1), &out.curve, &out.stack),
              0);
    data.expectRecovered(out, kind);
}

// One derivative is given at one end only, and both choices are tried on data of their own, since
// the knots depend on the end.
TEST_P(CallerKnots, PointsAndOneEndDerivativeOfACurveGiveItBack) {
    const auto [p, n, kind] = GetParam();
    for (const int16_t end : {FIT_AT_START, FIT_AT_END}) {
        SCOPED_TRACE(end == FIT_AT_START ? "start" : "end");
        std::mt19937 rng(23 * p + n + kind + end);
        SampledCurve data;
        data.t = RandomParameters(rng, n);
        // The n + 1 points and one derivative make n + 2 control points, and p + 1 more knots
        // complete the vector. For p 2 and n 3 that is 8 knots.
        std::vector<double> knots(n + p + 3);
        KnotVectorRec built{-1, knots.data()};
        // This builder also takes the end, which does not fit the signature of KnotsOf, so it is
        // called directly.
        ASSERT_EQ(N_fitknt(data.t.data(), n, static_cast<int16_t>(p), end, &built), 0);
        data.sample(rng, knots, p, kind == FIT_CONTROL_POINTS);
        KnotVectorRec U{static_cast<int32_t>(knots.size()) - 1, data.curve.knots.data()};
        OutputCurve out;
        ASSERT_EQ(
            N_fitctu(data.data(kind), n, kind, data.t.data(), &U, static_cast<int16_t>(p),
                     data.end(kind, end == FIT_AT_START ? 0 : 1), end, &out.curve, &out.stack),
            0);
        data.expectRecovered(out, kind);
    }
}

// The name carries degree, size and kind, the three values that tell the cases apart.
INSTANTIATE_TEST_SUITE_P(Knots, CallerKnots, ::testing::ValuesIn(KnotCases()),
                         [](const ::testing::TestParamInfo<KnotCase>& info) {
                             return "p" + std::to_string(info.param.p) + "_n" +
                                    std::to_string(info.param.n) + "_kind" +
                                    std::to_string(info.param.kind);
                         });

// The inner control points follow from the end derivatives: P1 is (0, 0, 0) + (3, 0, 0) / 3 = (1,
// 0, 0), and P2 is (3, 1, 0) - (0, 6, 3) / 3 = (3, -1, -1).
TEST(Interpolation, SingleBezierSegmentWithBothDerivatives) {
    const std::vector<PointRec> Q = {{0, 0, 0}, {3, 1, 0}};
    const PointRec D0{3, 0, 0};
    const PointRec D1{0, 6, 3};
    OutputCurve out;
    ASSERT_EQ(N_fitgcd(Q.data(), 1, 3, D0, D1, FIT_CHORD_LENGTH, &out.curve, &out.stack), 0);
    EXPECT_EQ(out.knots(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    // P1 - P0 = D0 / 3 and P3 - P2 = D1 / 3.
    EXPECT_NEAR(out.point(1).x, 1.0, 1e-15);
    EXPECT_NEAR(out.point(1).y, 0.0, 1e-15);
    EXPECT_NEAR(out.point(2).x, 3.0, 1e-15);
    EXPECT_NEAR(out.point(2).y, -1.0, 1e-15);
    EXPECT_NEAR(out.point(2).z, -1.0, 1e-15);
}

// Degree 2 with one end derivative on the caller's knots: each data row goes to the columns of
// the span its parameter lies in. Where that span leaves the band the call is refused, instead
// of a curve that misses its points.
TEST(Interpolation, OneDerivativeRowsFollowTheirSpans) {
    const std::vector<PointRec> Q = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 0}};
    const PointRec D{1, 1, 1};
    // Eight knots serve degree 2 with five control points: four data points and one derivative. A
    // parameter in the span that starts at knot i uses columns i - 2 to i, so 0.6 in span 3 uses
    // columns 1 to 3 and 0.9 in span 4 uses columns 2 to 4.
    std::vector<double> knots = {0, 0, 0, 0.5, 0.8, 1, 1, 1};
    KnotVectorRec U{7, knots.data()};
    // t[1] in [0.5, 0.8) and t[2] in [0.8, 1): the spans of rows 2 and 3.
    const std::vector<double> matching = {0.0, 0.6, 0.9, 1.0};
    OutputCurve out;
    ASSERT_EQ(N_fitctu(Q.data(), 3, FIT_POINTS, matching.data(), &U, 2, &D, FIT_AT_START,
                       &out.curve, &out.stack),
              0);
    ExpectThrough(out.curve, Q, matching);
    ExpectNear(Derivatives(out.curve, 0.0)[1], D, 1e-12);
    // t[1] = 0.2 lies in the span [0, 0.5), whose first basis function belongs to column 0.
    const std::vector<double> early = {0.0, 0.2, 0.9, 1.0};
    // A fresh output, so the curve made above cannot influence the refused call.
    OutputCurve refused;
    E_clrerr();
    EXPECT_EQ(N_fitctu(Q.data(), 3, FIT_POINTS, early.data(), &U, 2, &D, FIT_AT_START,
                       &refused.curve, &refused.stack),
              1);
    ExpectError(ERR_INPUT, "N_FITCTU");
}

// Coincident data cannot be parameterised by length: every routine that measures it reports the
// same singular system.
TEST(Interpolation, CoincidentDataFailsTheSameWayEveryTime) {
    const PointRec D{1, 0, 0};
    for (const int n : {2, 5, 12}) {
        for (const int16_t p : {1, 2, 3}) {
            for (const int16_t method : {FIT_CHORD_LENGTH, FIT_CENTRIPETAL}) {
                SCOPED_TRACE("n " + std::to_string(n) + " p " + std::to_string(p));
                const std::vector<PointRec> Q(n + 1, PointRec{0.5, -1.0, 2.0});
                // With n below p the routine would stop at the size check with another code, so
                // that combination, n 2 with p 3, is left out.
                if (n >= p) {
                    OutputCurve out;
                    E_clrerr();
                    EXPECT_EQ(N_fitgci(Q.data(), n, p, method, &out.curve, &out.stack), 1);
                    ExpectError(ERR_DIVISION, "N_FITGCI");
                }
                // The derivative and tangent routines need degree 2 at least. Their two extra
                // equations make even n 2 with p 3 large enough.
                if (p >= 2) {
                    OutputCurve derivatives;
                    E_clrerr();
                    EXPECT_EQ(N_fitgcd(Q.data(), n, p, D, D, method, &derivatives.curve,
                                       &derivatives.stack),
                              1);
                    ExpectError(ERR_DIVISION, "N_FITGCD");
                    OutputCurve tangents;
                    E_clrerr();
                    EXPECT_EQ(
                        N_fitgct(Q.data(), n, p, D, D, method, &tangents.curve, &tangents.stack),
                        1);
                    // The tangent routine records the name of the derivative routine, not one of
                    // its own.
                    ExpectError(ERR_DIVISION, "N_FITGCD");
                }
            }
        }
    }
    // Uniform parameters do not measure the points: the curve is the point itself.
    const std::vector<PointRec> Q(5, PointRec{0.5, -1.0, 2.0});
    // The control points of a curve that stays at one point all coincide, so evaluation at a
    // parameter between the data must give that point back.
    OutputCurve out;
    ASSERT_EQ(N_fitgci(Q.data(), 4, 3, FIT_UNIFORM, &out.curve, &out.stack), 0);
    ExpectNear(At(out.curve, 0.3), Q[0], 1e-15);
}

TEST(Interpolation, Refusals) {
    std::mt19937 rng(9);
    const std::vector<PointRec> Q = RandomPoints(rng, 6);
    // Two equal neighbours have a chord of length zero and so the same parameter. The total length
    // is still positive, which means the parameters can be computed and the fault shows only as
    // two equal rows in the factoring.
    std::vector<PointRec> repeated = Q;
    repeated[1] = repeated[0];
    const PointRec D{1, 2, 3};
    const PointRec zero{0, 0, 0};
    const std::vector<double> t = {0, 0.2, 0.4, 0.6, 0.8, 0.9};
    std::vector<double> plain = KnotsOf(N_fitkni, t, 3, 0);
    KnotVectorRec U{static_cast<int32_t>(plain.size()) - 1, plain.data()};
    // Claims one knot fewer over the same storage, so only the count is wrong for the call.
    KnotVectorRec shortU{U.last - 1, plain.data()};
    std::vector<double> both = KnotsOf(N_fitknd, t, 3, 2);
    KnotVectorRec UD{static_cast<int32_t>(both.size()) - 1, both.data()};
    // Room for 11 knots: six points, one derivative and p + 1 = 4 more.
    std::vector<double> one(t.size() + 5);
    KnotVectorRec UT{-1, one.data()};
    ASSERT_EQ(N_fitknt(t.data(), 5, 3, FIT_AT_END, &UT), 0);
    // The points stay distinct, but the second and third share the parameter 0.2. That makes two
    // equal rows on knots that are themselves in order.
    const std::vector<double> twice = {0, 0.2, 0.2, 0.6, 0.8, 0.9};
    // The value 1.5 lies beyond the end of the knots, so no span contains it.
    const std::vector<double> outside = {0, 0.2, 1.5, 0.6, 0.8, 0.9};

    // Many of these calls differ from a valid one in a single argument, which ties the recorded
    // code and routine name to one rule.
    const std::vector<vk::test::Refusal> cases = {
        {"gci degree 0",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgci(Q.data(), 5, 0, 2, c, s); }, ERR_INPUT,
         "N_FITGCI"},
        {"gci n < p",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgci(Q.data(), 2, 3, 2, c, s); }, ERR_INPUT,
         "N_FITGCI"},
        {"gci method",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgci(Q.data(), 5, 3, 5, c, s); }, ERR_OPTION,
         "N_FITCPA"},
        {"gci two rows at one parameter",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgci(repeated.data(), 5, 3, 2, c, s); },
         ERR_DIVISION, "M_LUDCMP"},
        {"ciu degree 0",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitciu(Q.data(), 5, 1, t.data(), &U, 0, c, s);
         },
         ERR_INPUT, "N_FITCIU"},
        {"ciu knot count",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitciu(Q.data(), 5, 1, t.data(), &shortU, 3, c, s);
         },
         ERR_INPUT, "N_FITCIU"},
        {"ciu kind at degree 1",
         [&](CurveRec* c, MemStackRec* s) {
             // Degree 1 needs its own knots of matching length; otherwise the call would stop at
             // the knot count before the kind is looked at.
             std::vector<double> linear = KnotsOf(N_fitkni, t, 1, 0);
             KnotVectorRec L{static_cast<int32_t>(linear.size()) - 1, linear.data()};
             return N_fitciu(Q.data(), 5, 3, t.data(), &L, 1, c, s);
         },
         ERR_OPTION, "N_FITCIU"},
        {"ciu kind",
         [&](CurveRec* c, MemStackRec* s) {
             // The same invalid kind as at degree 1, but here it is noticed in the back
             // substitution, so the recorded name is M_FORBAC.
             return N_fitciu(Q.data(), 5, 3, t.data(), &U, 3, c, s);
         },
         ERR_OPTION, "M_FORBAC"},
        {"ciu parameter outside",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitciu(Q.data(), 5, 1, outside.data(), &U, 3, c, s);
         },
         ERR_PARAM, "N_KNTALB"},
        {"ciu two rows at one parameter",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitciu(Q.data(), 5, 1, twice.data(), &U, 3, c, s);
         },
         ERR_DIVISION, "M_LUDCMP"},
        {"gcd degree 1",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgcd(Q.data(), 5, 1, D, D, 2, c, s); },
         ERR_INPUT, "N_FITGCD"},
        {"gcd one point",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgcd(Q.data(), 0, 2, D, D, 2, c, s); },
         ERR_INPUT, "N_FITGCD"},
        {"gcd degree above n + 2",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgcd(Q.data(), 1, 4, D, D, 2, c, s); },
         ERR_INPUT, "N_FITGCD"},
        {"gct zero tangent",
         [&](CurveRec* c, MemStackRec* s) { return N_fitgct(Q.data(), 5, 3, D, zero, 2, c, s); },
         ERR_DEGENERATE, "G_VECNIP"},
        {"cdu degree 1",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitcdu(Q.data(), 5, 1, t.data(), &UD, 1, &D, &D, c, s);
         },
         ERR_INPUT, "N_FITCDU"},
        {"cdu knot count",
         [&](CurveRec* c, MemStackRec* s) {
             // U has the 10 knots of plain interpolation, while two derivatives at degree 3 need
             // 12.
             return N_fitcdu(Q.data(), 5, 1, t.data(), &U, 3, &D, &D, c, s);
         },
         ERR_INPUT, "N_FITCDU"},
        {"cdu kind, after factoring",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitcdu(Q.data(), 5, 3, t.data(), &UD, 3, &D, &D, c, s);
         },
         ERR_OPTION, "N_FITCDU"},
        {"cdu kind on a singular system",
         [&](CurveRec* c, MemStackRec* s) {
             // Both the kind and the system are bad here. The division error wins, which shows
             // that the matrix is factored before the kind is tested.
             return N_fitcdu(Q.data(), 5, 3, twice.data(), &UD, 3, &D, &D, c, s);
         },
         ERR_DIVISION, "M_LUDCMP"},
        {"ctu kind",
         [&](CurveRec* c, MemStackRec* s) {
             // This routine reports a bad kind as bad input, unlike the two above, which give the
             // option code.
             return N_fitctu(Q.data(), 5, 3, t.data(), &UT, 3, &D, FIT_AT_END, c, s);
         },
         ERR_INPUT, "N_FITCTU"},
        {"ctu end",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitctu(Q.data(), 5, 1, t.data(), &UT, 3, &D, 3, c, s);
         },
         ERR_INPUT, "N_FITCTU"},
        {"ctu degree 1",
         [&](CurveRec* c, MemStackRec* s) {
             return N_fitctu(Q.data(), 5, 1, t.data(), &UT, 1, &D, FIT_AT_END, c, s);
         },
         ERR_INPUT, "N_FITCTU"},
        {"ctu knot count",
         [&](CurveRec* c, MemStackRec* s) {
             // The 10 knots of U are one short of the 11 that a single derivative needs.
             return N_fitctu(Q.data(), 5, 1, t.data(), &U, 3, &D, FIT_AT_END, c, s);
         },
         ERR_INPUT, "N_FITCTU"},
    };
    vk::test::ExpectRefusals(cases);
}

TEST(Interpolation, SizesAreTestedBeforeTheOutput) {
    std::mt19937 rng(4);
    const std::vector<PointRec> Q = RandomPoints(rng, 4);
    // Too few points: the output stays empty.
    OutputCurve empty;
    E_clrerr();
    EXPECT_EQ(N_fitgci(Q.data(), 2, 3, FIT_CHORD_LENGTH, &empty.curve, &empty.stack), 1);
    ExpectError(ERR_INPUT, "N_FITGCI");
    // A null polygon and degree -1 are the state of an output that has not been set up, so the
    // refused call did not allocate anything.
    EXPECT_EQ(empty.curve.polygon, nullptr);
    EXPECT_EQ(empty.curve.degree, -1);
    // A set-up output that is too small is refused by the output check, but a knot vector of
    // the wrong length is found first.
    OutputCurve small;
    // Room for a last control point index of 1 at degree 1, whereas the cubic through four points
    // needs index 3.
    ASSERT_EQ(U_getcur(&small.curve, 1, 1, 3, &small.stack), 0);
    E_clrerr();
    EXPECT_EQ(N_fitgci(Q.data(), 3, 3, FIT_CHORD_LENGTH, &small.curve, &small.stack), 1);
    ExpectError(ERR_STORAGE, "N_FITGCI");
    // Four control points at degree 3 need 8 knots, and this vector has 7. The output is too small
    // as well, so the code recorded tells which check comes first.
    std::vector<double> knots(7, 0.0);
    KnotVectorRec U{6, knots.data()};
    const std::vector<double> t = {0, 0.3, 0.6, 1};
    E_clrerr();
    EXPECT_EQ(N_fitciu(Q.data(), 3, FIT_POINTS, t.data(), &U, 3, &small.curve, &small.stack), 1);
    ExpectError(ERR_INPUT, "N_FITCIU");
    // After two refused calls the output still has its original size.
    EXPECT_EQ(small.curve.polygon->last, 1);
}

}  // namespace
