// Lengths of curves and Bezier segments against closed forms and a quadrature of |C'|,
// arc-length knot vectors of curves and surfaces (breaks at their lengths, equal parameter steps
// of equal length where the speed is constant, unchanged knots after a failure in place), and
// the second-derivative bound.
#include "nurbs/tools/curve_length.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/bezier.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/curve_transform.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/segments.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::nurbs::FailHeapRequest;
using vk::nurbs::LastErrorCode;
using vk::test::errorIs;
using vk::test::knotsOf;
using vk::test::ScopedStack;
using vk::test::TestCurve;
using vk::test::TestSurface;

constexpr double kPi = 3.14159265358979323846;
constexpr double kSentinel = 123456.75;

void makeCurve(TestCurve* c, int degree, const std::vector<PointRec>& points,
               const std::vector<double>& weights, std::vector<double> knots) {
    c->points.clear();
    for (size_t j = 0; j < points.size(); ++j) {
        const PointRec& e = points[j];
        const double w = weights.empty() ? 1.0 : weights[j];
        c->points.push_back({w * e.x, w * e.y, w * e.z, weights.empty() ? NONRATIONAL_MARK : w});
    }
    c->knots = std::move(knots);
    c->link(degree);
}

// The rational quarter circle of radius r in the xy plane, on [0, 1].
void quarterCircle(TestCurve* c, double r) {
    makeCurve(c, 2, {{r, 0, 0}, {r, r, 0}, {0, r, 0}}, {1.0, std::sqrt(0.5), 1.0},
              {0, 0, 0, 1, 1, 1});
}

// The unit circle of nine points: four rational quarters joined at double knots.
void ninePointCircle(TestCurve* c) {
    const double s = std::sqrt(0.5);
    const double xy[9][2] = {{1, 0},   {1, 1},  {0, 1},  {-1, 1}, {-1, 0},
                             {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
    std::vector<PointRec> points;
    std::vector<double> weights;
    for (int j = 0; j < 9; ++j) {
        points.push_back({xy[j][0], xy[j][1], 0.0});
        weights.push_back(j % 2 ? s : 1.0);
    }
    makeCurve(c, 2, points, weights, {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1});
}

double speed(const CurveRec* curve, double t) {
    std::array<PointRec, 2> d{};
    EXPECT_EQ(N_curder(curve, t, SPAN_RIGHT, 1, d.data()), 0);
    return std::sqrt(d[1].x * d[1].x + d[1].y * d[1].y + d[1].z * d[1].z);
}

// The length from a to b by 10-point Gauss-Legendre on 16 pieces of every knot span: far more
// accurate than any tolerance asked of the routine on these smooth spans.
double referenceLength(const CurveRec* curve, double a, double b) {
    static const double x[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                                0.8650633666889845, 0.9739065285171717};
    static const double w[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                                0.1494513491505806, 0.0666713443086881};
    const double* U = curve->knots->knots;
    std::vector<double> breaks{a};
    for (int32_t k = 0; k <= curve->knots->last; ++k) {
        if (U[k] > breaks.back() && U[k] < b) {
            breaks.push_back(U[k]);
        }
    }
    breaks.push_back(b);
    double total = 0.0;
    for (size_t s = 0; s + 1 < breaks.size(); ++s) {
        for (int piece = 0; piece < 16; ++piece) {
            const double lo = breaks[s] + (breaks[s + 1] - breaks[s]) * piece / 16;
            const double hi = breaks[s] + (breaks[s + 1] - breaks[s]) * (piece + 1) / 16;
            const double mid = 0.5 * (lo + hi);
            const double half = 0.5 * (hi - lo);
            for (int k = 0; k < 5; ++k) {
                total += half * w[k] *
                         (speed(curve, mid - half * x[k]) + speed(curve, mid + half * x[k]));
            }
        }
    }
    return total;
}

double extentOf(const CurveRec& curve) {
    double extent = 0.0;
    EXPECT_EQ(N_curext(&curve, &extent), 0);
    return extent;
}

double lengthOf(CurveRec* curve, double a, double b, double tol, int16_t mode) {
    double length = kSentinel;
    EXPECT_EQ(N_gprcle(curve, a, b, tol, mode, &length), 0);
    return length;
}

class CurveLength : public ::testing::Test {
protected:
    void SetUp() override { E_clrerr(); }
    void TearDown() override { FailHeapRequest(0); }
};

// Straight curves and circular arcs are measured in closed form, whatever the mode.
TEST_F(CurveLength, LinesAndArcsInClosedForm) {
    TestCurve line;
    // Unevenly spaced along a chord of length 3 in general position, on uneven knots.
    const PointRec P0{0.5, -1.0, 2.0};
    const PointRec D{2.0 / 3.0, 2.0 / 3.0, -1.0 / 3.0};
    std::vector<PointRec> points;
    for (double s : {0.0, 0.4, 2.1, 3.0}) {
        points.push_back({P0.x + s * D.x, P0.y + s * D.y, P0.z + s * D.z});
    }
    makeCurve(&line, 3, points, {}, {-1, -1, -1, -1, 2, 2, 2, 2});
    TestCurve quarter;
    quarterCircle(&quarter, 2.0);
    TestCurve circle;
    ninePointCircle(&circle);
    const struct {
        CurveRec* curve;
        double expected;
    } cases[] = {{&line.curve, 3.0}, {&quarter.curve, kPi}, {&circle.curve, 2.0 * kPi}};
    for (const auto& c : cases) {
        const double* U = c.curve->knots->knots;
        const double end = U[c.curve->knots->last];
        for (int mode : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "expected " << c.expected << " mode " << mode);
            EXPECT_NEAR(lengthOf(c.curve, U[0], end, 1e-3, static_cast<int16_t>(mode)), c.expected,
                        1e-12);
        }
    }
    // A part of the circle across two joins is an arc as well; its parameters are not
    // proportional to the angle, so the quadrature tells its length.
    EXPECT_NEAR(lengthOf(&circle.curve, 0.1, 0.6, 1e-3, 1),
                referenceLength(&circle.curve, 0.1, 0.6), 1e-12);
}

// Free-form curves of several degrees, rational and not, to an absolute and to a relative
// tolerance; a length is the sum of the lengths of its parts.
TEST_F(CurveLength, FreeFormWithinTheTolerance) {
    std::mt19937 rng(4116);
    for (int degree : {2, 3, 5}) {
        for (bool rational : {false, true}) {
            vk::test::CurveShape shape;
            shape.degree = degree;
            shape.points = 12;
            shape.rational = rational;
            TestCurve c;
            vk::test::randomCurve(rng, shape, &c);
            SCOPED_TRACE(testing::Message() << "degree " << degree << " rational " << rational);
            const double whole = referenceLength(&c.curve, 0.0, 1.0);
            // Ten halvings of a segment reach about a millionth of its polygon's excess over its
            // chord; finer tolerances are refused (see RefusalsAndLimits).
            for (double tol : {1e-2, 1e-4}) {
                EXPECT_NEAR(lengthOf(&c.curve, 0.0, 1.0, tol, LENGTH_TOL_ABSOLUTE), whole, tol);
                const double relative = lengthOf(&c.curve, 0.0, 1.0, tol, LENGTH_TOL_RELATIVE);
                EXPECT_NEAR(relative, whole, tol * extentOf(c.curve));
            }
            const double left = lengthOf(&c.curve, 0.0, 0.37, 1e-4, LENGTH_TOL_ABSOLUTE);
            const double right = lengthOf(&c.curve, 0.37, 1.0, 1e-4, LENGTH_TOL_ABSOLUTE);
            EXPECT_NEAR(left, referenceLength(&c.curve, 0.0, 0.37), 1e-4);
            EXPECT_NEAR(left + right, whole, 2e-4);
        }
    }
}

TEST_F(CurveLength, RefusalsAndLimits) {
    TestCurve c;
    vk::test::CurveShape shape;
    std::mt19937 rng(7);
    vk::test::randomCurve(rng, shape, &c);
    double length = kSentinel;

    // Ends within 1e-12: nothing is evaluated, not even a record that cannot be read.
    CurveRec unreadable = c.curve;
    unreadable.polygon = nullptr;
    EXPECT_EQ(N_gprcle(&unreadable, 0.5, 0.5 + 5e-13, 1e-6, 9, &length), 0);
    EXPECT_EQ(length, 0.0);

    EXPECT_EQ(N_gprcle(&c.curve, 0.6, 0.4, 1e-6, 1, &length), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCSG"));
    EXPECT_EQ(N_gprcle(&c.curve, -0.5, 0.4, 1e-6, 1, &length), 1);
    EXPECT_TRUE(errorIs(ERR_PARAM, "N_KNTFSP"));
    EXPECT_EQ(N_gprcle(&c.curve, 0.0, 1.0, 1e-6, 3, &length), 1);
    EXPECT_TRUE(errorIs(ERR_OPTION, "N_GPRCLE"));
    EXPECT_EQ(N_gprcle(&c.curve, 0.0, 1.0, 1e-6, 1, nullptr), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_GPRCLE"));

    // A tolerance no ten halvings reach: status 1 without a code, the segments before summed.
    E_clrerr();
    length = kSentinel;
    EXPECT_EQ(N_gprcle(&c.curve, 0.0, 1.0, 1e-200, 1, &length), 1);
    EXPECT_EQ(LastErrorCode(), ERR_NONE);
    EXPECT_GE(length, 0.0);
    EXPECT_LT(length, referenceLength(&c.curve, 0.0, 1.0));

    // Every refused heap request fails the call with ERR_MEMORY, until none is refused.
    const double expected = lengthOf(&c.curve, 0.0, 1.0, 1e-3, 1);
    for (int k = 1; k < 1000; ++k) {
        E_clrerr();
        FailHeapRequest(k);
        length = kSentinel;
        const int16_t status = N_gprcle(&c.curve, 0.0, 1.0, 1e-3, 1, &length);
        FailHeapRequest(0);
        if (status == 0) {
            EXPECT_EQ(length, expected);
            break;
        }
        ASSERT_EQ(LastErrorCode(), ERR_MEMORY) << "request " << k;
    }
}

// A quadratic Bezier segment against the closed form of its length; the halving limit.
TEST_F(CurveLength, BezierSegment) {
    const WeightedPointRec P[3] = {
        {0, 0, 0, NONRATIONAL_MARK}, {1, 2, 0, NONRATIONAL_MARK}, {3, 0, 0, NONRATIONAL_MARK}};
    // |B'(t)| = |2 (A t + B)| with A = P0 - 2 P1 + P2, B = P1 - P0.
    const double ax = 1.0, ay = -4.0, bx = 1.0, by = 2.0;
    const auto primitive = [&](double t) {
        // Integral of 2 sqrt(a t^2 + b t + c) by the standard closed form.
        const double a = ax * ax + ay * ay;
        const double b = 2.0 * (ax * bx + ay * by);
        const double c = bx * bx + by * by;
        const double q = std::sqrt(a * t * t + b * t + c);
        const double u = 2.0 * a * t + b;
        return 2.0 * (u * q / (4.0 * a) + (4.0 * a * c - b * b) / (8.0 * std::pow(a, 1.5)) *
                                              std::log(2.0 * std::sqrt(a) * q + u));
    };
    const double exact = primitive(1.0) - primitive(0.0);
    for (double tol : {1e-2, 1e-4}) {
        double length = kSentinel;
        EXPECT_EQ(B_arclen(P, 2, tol, &length), 0);
        EXPECT_NEAR(length, exact, tol);
    }
    // Ten halvings leave pieces whose polygons exceed their chords by more than this.
    double length = kSentinel;
    E_clrerr();
    EXPECT_EQ(B_arclen(P, 2, 1e-9, &length), 1);
    EXPECT_EQ(LastErrorCode(), ERR_NONE);
    EXPECT_EQ(length, kSentinel);
}

// B_arclen is half of what B_reclen sums at twice the tolerance, to the last bit, and fails
// where it fails: random segments of degrees 1 to 7, rational and planar too, at tolerances on
// both sides of the halving limit.
TEST_F(CurveLength, BezierSegmentIsHalfTheRecursiveSum) {
    std::mt19937 rng(3119);
    for (int p = 1; p <= 7; ++p) {
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<WeightedPointRec> P;
            for (int j = 0; j <= p; ++j) {
                P.push_back(vk::test::randomControlPoint(rng, kind == 1, kind == 2));
            }
            for (double tol : {1e-1, 1e-3, 1e-5, 1e-7, 1e-9}) {
                double sum = 0.0;
                double budget = 2.0 * tol;
                const int16_t expected = B_reclen(P.data(), static_cast<int16_t>(p), &budget, &sum);
                double length = kSentinel;
                EXPECT_EQ(B_arclen(P.data(), static_cast<int16_t>(p), tol, &length), expected);
                EXPECT_EQ(length, expected == 0 ? 0.5 * sum : kSentinel)
                    << "degree " << p << " kind " << kind << " tol " << tol;
            }
        }
    }
}

// A cubic of simple interior knots: only the end is a break, so the knots are the old ones
// mapped linearly onto [0, L]; the control points stay; in place and into a separate record.
TEST_F(CurveLength, ArcLengthKnotsOfSimpleKnots) {
    std::mt19937 rng(31);
    vk::test::CurveShape shape;
    shape.points = 9;
    shape.maxMultiplicity = 1;
    shape.start = -1.0;
    shape.end = 3.0;
    TestCurve c;
    vk::test::randomCurve(rng, shape, &c);
    const std::vector<double> old = c.knots;
    const double L = lengthOf(&c.curve, -1.0, 3.0, 1e-4, LENGTH_TOL_RELATIVE);
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_gprcap(&c.curve, 1e-4, &out, stack.get()), 0);
    EXPECT_EQ(c.knots, old);
    const std::vector<double> knots = knotsOf(out);
    ASSERT_EQ(knots.size(), old.size());
    for (size_t k = 0; k < old.size(); ++k) {
        EXPECT_NEAR(knots[k], (old[k] + 1.0) / 4.0 * L, 1e-14 * L) << k;
    }
    EXPECT_EQ(knots.front(), 0.0);
    EXPECT_EQ(knots.back(), L);
    EXPECT_EQ(vk::test::pointsOf(out).size(), c.points.size());
    for (size_t j = 0; j < c.points.size(); ++j) {
        EXPECT_TRUE(vk::test::samePoint(out.polygon->points[j], c.points[j]));
    }
    ASSERT_EQ(N_gprcap(&c.curve, 1e-4, &c.curve, stack.get()), 0);
    EXPECT_EQ(c.knots, knots);
    // The new parameterisation measures its own length.
    EXPECT_NEAR(lengthOf(&c.curve, 0.0, L, 1e-4, 2), L, 2e-4 * extentOf(c.curve));
}

// Knots of multiplicity p are breaks: each gets the length from the start to it, and the simple
// knots between two breaks are mapped linearly between them.
TEST_F(CurveLength, ArcLengthKnotsAtBreaks) {
    std::mt19937 rng(5);
    TestCurve c;
    std::vector<PointRec> points;
    for (int j = 0; j < 9; ++j) {
        std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
        points.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
    }
    // A break at 0.4 (triple), simple knots at 0.2 and 0.7, rational.
    makeCurve(&c, 3, points, {1, 2, 0.5, 1, 3, 1, 0.7, 1, 1.5},
              {0, 0, 0, 0, 0.2, 0.4, 0.4, 0.4, 0.7, 1, 1, 1, 1});
    const double tol = 1e-5;
    const double extentTol = tol * extentOf(c.curve);
    const double toBreak = referenceLength(&c.curve, 0.0, 0.4);
    const double whole = referenceLength(&c.curve, 0.0, 1.0);
    ASSERT_EQ(N_gprcap(&c.curve, tol, &c.curve, nullptr), 0);
    const std::vector<double>& k = c.knots;
    EXPECT_NEAR(k[5], toBreak, 2 * extentTol);
    EXPECT_EQ(k[5], k[6]);
    EXPECT_EQ(k[6], k[7]);
    EXPECT_NEAR(k[4], 0.2 / 0.4 * k[5], 1e-15);
    EXPECT_NEAR(k[8], k[5] + (0.7 - 0.4) / (1.0 - 0.4) * (k[9] - k[5]), 1e-15);
    EXPECT_NEAR(k[9], whole, 2 * extentTol);
}

// Where every Bezier piece runs at constant speed (evenly spaced collinear control points), the
// arc-length knots make equal parameter steps equal lengths everywhere.
TEST_F(CurveLength, EqualStepsEqualLengths) {
    const PointRec corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 1}, {-1, 3, 1}};
    for (int degree : {1, 3}) {
        std::vector<PointRec> points{corners[0]};
        std::vector<double> knots(degree + 1, 0.0);
        for (int leg = 0; leg < 3; ++leg) {
            const PointRec& a = corners[leg];
            const PointRec& b = corners[leg + 1];
            for (int j = 1; j <= degree; ++j) {
                const double s = static_cast<double>(j) / degree;
                points.push_back(
                    {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)});
            }
            // Uneven parameter lengths of the legs.
            const double at = 0.1 + 0.3 * leg * leg;
            if (leg < 2) {
                knots.insert(knots.end(), degree, at);
            }
        }
        knots.insert(knots.end(), degree + 1, 1.5);
        TestCurve c;
        makeCurve(&c, degree, points, {}, knots);
        SCOPED_TRACE(testing::Message() << "degree " << degree);
        ASSERT_EQ(N_gprcap(&c.curve, 1e-4, &c.curve, nullptr), 0);
        const double L = c.knots.back();
        EXPECT_NEAR(L, 2.0 + std::sqrt(2.0) + std::sqrt(13.0), 1e-12);
        for (int step = 1; step <= 20; ++step) {
            const double t = step == 20 ? L : L * step / 20.0;
            EXPECT_NEAR(referenceLength(&c.curve, 0.0, t), t, 1e-12);
        }
    }
}

TEST_F(CurveLength, ArcLengthKnotsRefusals) {
    std::mt19937 rng(8);
    vk::test::CurveShape shape;
    TestCurve c;
    vk::test::randomCurve(rng, shape, &c);
    ScopedStack stack;
    CurveRec small;
    U_inicur(&small);
    ASSERT_EQ(U_getcur(&small, 5, 3, 9, stack.get()), 0);
    EXPECT_EQ(N_gprcap(&c.curve, 1e-4, &small, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_STORAGE, "N_GPRCAP"));
    CurveRec unreadable = c.curve;
    unreadable.knots = nullptr;
    EXPECT_EQ(N_gprcap(&unreadable, 1e-6, &unreadable, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_GPRCAP"));

    // A failure in place leaves every knot as it was: lengths that cannot be reached, and
    // every refused heap request.
    const std::vector<double> old = c.knots;
    EXPECT_EQ(N_gprcap(&c.curve, 1e-200, &c.curve, stack.get()), 1);
    EXPECT_EQ(c.knots, old);
    for (int k = 1; k < 1000; ++k) {
        FailHeapRequest(k);
        const int16_t status = N_gprcap(&c.curve, 1e-4, &c.curve, stack.get());
        FailHeapRequest(0);
        if (status == 0) {
            break;
        }
        ASSERT_EQ(LastErrorCode(), ERR_MEMORY);
        ASSERT_EQ(c.knots, old) << "request " << k;
    }
}

// A curve, or a piece between two breaks, without length has no arc-length parameter: its knots
// would fall together with the breaks into runs longer than the degree allows. Such a call is
// refused with nothing written; a short piece that has a length keeps a valid knot vector.
TEST_F(CurveLength, ArcLengthKnotsNeedALength) {
    struct Case {
        const char* what;
        int degree;
        std::vector<PointRec> points;
        std::vector<double> knots;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a point",
         3,
         {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
         {0, 0, 0, 0, 1, 1, 1, 1},
         true},
        {"a polyline with a repeated point",
         1,
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}},
         {0, 0, 1, 2, 3, 3},
         true},
        {"a quadratic whose first piece stands still",
         2,
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
         {0, 0, 0, 0.5, 0.5, 1, 1, 1},
         true},
        {"a polyline with a short leg",
         1,
         {{0, 0, 0}, {1, 0, 0}, {1, 1e-6, 0}, {2, 1, 0}},
         {0, 0, 1, 2, 3, 3},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestCurve c;
        makeCurve(&c, k.degree, k.points, {}, k.knots);
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        if (!k.refused) {
            ASSERT_EQ(N_gprcap(&c.curve, 1e-6, &out, stack.get()), 0);
            EXPECT_EQ(E_kntdef(out.knots, out.degree, "TEST"), 0);
            continue;
        }
        E_clrerr();
        EXPECT_EQ(N_gprcap(&c.curve, 1e-6, &out, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_DEGENERATE, "N_GPRCAP"));
        EXPECT_EQ(U_iscurn(&out), 1);
        const double* storage = c.curve.knots->knots;
        EXPECT_EQ(N_gprcap(&c.curve, 1e-6, &c.curve, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_DEGENERATE, "N_GPRCAP"));
        EXPECT_EQ(c.curve.knots->knots, storage);
        EXPECT_EQ(c.knots, k.knots);
    }
}

// A surface with a collapsed edge still gets arc-length knots (the edge counts with length 0 in
// the mean); a surface without length in a direction has none and is refused as a whole.
TEST_F(CurveLength, SurfaceArcLengthKnotsNeedALength) {
    struct Case {
        const char* what;
        std::vector<PointRec> points;  // 2 x 2, u index outer
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a collapsed edge", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false},
        {"no length along v", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, true},
        {"a point", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestSurface s;
        s.countU = 2;
        s.countV = 2;
        s.knotsU = {0, 0, 1, 1};
        s.knotsV = {0, 0, 1, 1};
        for (const PointRec& e : k.points) {
            s.points.push_back({e.x, e.y, e.z, NONRATIONAL_MARK});
        }
        s.link(1, 1);
        ScopedStack stack;
        SurfaceRec out;
        U_inisur(&out);
        if (!k.refused) {
            ASSERT_EQ(N_gprsap(&s.surface, 1e-6, &out, stack.get()), 0);
            EXPECT_EQ(E_kntdef(out.knotsU, out.degreeU, "TEST"), 0);
            EXPECT_EQ(E_kntdef(out.knotsV, out.degreeV, "TEST"), 0);
            // The isocurves along u have lengths 1 and sqrt 2, those along v 0 and 1.
            const double u = 0.5 * (1.0 + std::sqrt(2.0));
            EXPECT_EQ(knotsOf(out.knotsU), (std::vector<double>{0, 0, u, u}));
            EXPECT_EQ(knotsOf(out.knotsV), (std::vector<double>{0, 0, 0.5, 0.5}));
            continue;
        }
        E_clrerr();
        EXPECT_EQ(N_gprsap(&s.surface, 1e-6, &out, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_DEGENERATE, "N_GPRSAP"));
        EXPECT_EQ(U_issurn(&out), 1);
        EXPECT_EQ(N_gprsap(&s.surface, 1e-6, &s.surface, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_DEGENERATE, "N_GPRSAP"));
        EXPECT_EQ(s.knotsU, (std::vector<double>{0, 0, 1, 1}));
        EXPECT_EQ(s.knotsV, (std::vector<double>{0, 0, 1, 1}));
    }
}

// A translational surface S(u, v) = C(u) + D(v): every isocurve along u is a translate of C, so
// U' is C's arc-length knot vector, and V' likewise D's. Nets that are not square, both ways
// round, in place and separate.
TEST_F(CurveLength, SurfaceArcLengthKnots) {
    std::mt19937 rng(44);
    for (const auto& sizes :
         {std::array<int, 2>{4, 5}, std::array<int, 2>{5, 4}, std::array<int, 2>{3, 7}}) {
        const int pu = 2;
        const int pv = 3;
        const int nu = sizes[0] + (sizes[0] <= pu ? pu : 0);
        const int nv = sizes[1] + (sizes[1] <= pv ? pv : 0);
        vk::test::CurveShape su;
        su.degree = pu;
        su.points = nu;
        TestCurve C;
        vk::test::randomCurve(rng, su, &C);
        vk::test::CurveShape sv;
        sv.degree = pv;
        sv.points = nv;
        TestCurve D;
        vk::test::randomCurve(rng, sv, &D);
        TestSurface s;
        s.countU = nu;
        s.countV = nv;
        s.knotsU = C.knots;
        s.knotsV = D.knots;
        for (int i = 0; i < nu; ++i) {
            for (int j = 0; j < nv; ++j) {
                s.points.push_back({C.points[i].x + D.points[j].x, C.points[i].y + D.points[j].y,
                                    C.points[i].z + D.points[j].z, NONRATIONAL_MARK});
            }
        }
        s.link(pu, pv);
        SCOPED_TRACE(testing::Message() << nu << " x " << nv);
        const double tol = 1e-4;
        ASSERT_EQ(N_gprcap(&C.curve, tol, &C.curve, nullptr), 0);
        ASSERT_EQ(N_gprcap(&D.curve, tol, &D.curve, nullptr), 0);
        ScopedStack stack;
        SurfaceRec out;
        U_inisur(&out);
        const std::vector<WeightedPointRec> net = s.points;
        const std::vector<double> oldU = s.knotsU;
        ASSERT_EQ(N_gprsap(&s.surface, tol, &out, stack.get()), 0);
        EXPECT_EQ(s.knotsU, oldU);
        const std::vector<double> U = knotsOf(out.knotsU);
        const std::vector<double> V = knotsOf(out.knotsV);
        ASSERT_EQ(U.size(), C.knots.size());
        ASSERT_EQ(V.size(), D.knots.size());
        for (size_t k = 0; k < U.size(); ++k) {
            EXPECT_NEAR(U[k], C.knots[k], 1e-12) << "u knot " << k;
        }
        for (size_t k = 0; k < V.size(); ++k) {
            EXPECT_NEAR(V[k], D.knots[k], 1e-12) << "v knot " << k;
        }
        for (int i = 0; i < nu; ++i) {
            for (int j = 0; j < nv; ++j) {
                EXPECT_TRUE(vk::test::samePoint(out.net->rows[i][j], net[i * nv + j]));
            }
        }
        ASSERT_EQ(N_gprsap(&s.surface, tol, &s.surface, stack.get()), 0);
        EXPECT_EQ(s.knotsU, U);
        EXPECT_EQ(s.knotsV, V);
    }
}

TEST_F(CurveLength, SurfaceArcLengthKnotsRefusals) {
    std::mt19937 rng(45);
    vk::test::SurfaceShape shape;
    shape.pointsU = 4;
    shape.pointsV = 6;
    shape.degreeU = 2;
    TestSurface s;
    vk::test::randomSurface(rng, shape, &s);
    ScopedStack stack;
    SurfaceRec small;
    U_inisur(&small);
    ASSERT_EQ(U_getsur(&small, 3, 4, 2, 3, 6, 8, stack.get()), 0);
    EXPECT_EQ(N_gprsap(&s.surface, 1e-4, &small, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_STORAGE, "N_GPRSAP"));
    SurfaceRec unreadable = s.surface;
    unreadable.net = nullptr;
    EXPECT_EQ(N_gprsap(&unreadable, 1e-6, &unreadable, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_GPRSAP"));

    const std::vector<double> oldU = s.knotsU;
    const std::vector<double> oldV = s.knotsV;
    EXPECT_EQ(N_gprsap(&s.surface, 1e-200, &s.surface, stack.get()), 1);
    EXPECT_EQ(s.knotsU, oldU);
    EXPECT_EQ(s.knotsV, oldV);
    for (int k = 1; k < 1000; ++k) {
        FailHeapRequest(k);
        const int16_t status = N_gprsap(&s.surface, 1e-4, &s.surface, stack.get());
        FailHeapRequest(0);
        if (status == 0) {
            break;
        }
        ASSERT_EQ(LastErrorCode(), ERR_MEMORY);
        ASSERT_EQ(s.knotsU, oldU) << "request " << k;
        ASSERT_EQ(s.knotsV, oldV) << "request " << k;
    }

    // Degree 0 has no Greville abscissae.
    TestSurface flat;
    flat.countU = 2;
    flat.countV = 3;
    flat.knotsU = {0, 0, 1, 1};
    flat.knotsV = {0, 0.3, 0.6, 1};
    for (int k = 0; k < 6; ++k) {
        flat.points.push_back({1.0 * k, 0.5 * k, 0.0, NONRATIONAL_MARK});
    }
    flat.link(1, 0);
    EXPECT_EQ(N_gprsap(&flat.surface, 1e-6, &flat.surface, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_DEGREE, "N_KNTAND"));
}

// The bound is the largest |C''| at p + 1 even parameters of every piece: a cubic's C'' is
// linear on each piece, so that is its true maximum; a parabola's is constant; lines have none.
TEST_F(CurveLength, SecondDerivativeBound) {
    std::mt19937 rng(9);
    vk::test::CurveShape shape;
    shape.points = 11;
    TestCurve cubic;
    vk::test::randomCurve(rng, shape, &cubic);
    double dense = 0.0;
    for (int k = 0; k <= 4000; ++k) {
        std::array<PointRec, 3> d{};
        ASSERT_EQ(N_curder(&cubic.curve, k / 4000.0, SPAN_RIGHT, 2, d.data()), 0);
        dense = std::max(dense, std::sqrt(d[2].x * d[2].x + d[2].y * d[2].y + d[2].z * d[2].z));
    }
    double bound = kSentinel;
    ASSERT_EQ(N_curbsd(&cubic.curve, &bound), 0);
    EXPECT_GE(bound, dense * (1 - 1e-12));
    EXPECT_LE(bound, dense * 1.01);

    TestCurve parabola;
    makeCurve(&parabola, 2, {{0, 0, 0}, {1, 2, 0}, {3, 0, 1}}, {}, {0, 0, 0, 2, 2, 2});
    ASSERT_EQ(N_curbsd(&parabola.curve, &bound), 0);
    // C'' = 2 (P0 - 2 P1 + P2) / 2^2 on [0, 2].
    EXPECT_NEAR(bound, 0.5 * std::sqrt(1.0 + 16.0 + 1.0), 1e-14);

    TestCurve polyline;
    makeCurve(&polyline, 1, {{0, 0, 0}, {1, 2, 0}, {3, 0, 1}, {3, 3, 3}}, {}, {0, 0, 1, 2, 3, 3});
    ASSERT_EQ(N_curbsd(&polyline.curve, &bound), 0);
    EXPECT_EQ(bound, 0.0);

    CurveRec unreadable = cubic.curve;
    unreadable.polygon = nullptr;
    bound = kSentinel;
    EXPECT_EQ(N_curbsd(&unreadable, &bound), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCDC"));
    EXPECT_EQ(bound, kSentinel);
}

}  // namespace
