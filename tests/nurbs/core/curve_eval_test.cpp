// Curve points, derivatives, homogeneous derivatives, Frenet frames and curvature, checked
// against known curves (a line, a rational quarter circle) and difference quotients.
#include "nurbs/core/curve_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "tests/support/euclidean_curve.h"

namespace {

using Curve = vk::test::EuclideanCurve;

// A cubic space curve with simple knots at 1 and 3 and a double knot at 2.
const std::vector<double> kCubicKnots = {0, 0, 0, 0, 1, 2, 2, 3, 4, 4, 4, 4};
// Eight points match the twelve knots at degree 3: 12 - 3 - 1 = 8. Changing either list means
// changing the other and the weights.
const std::vector<PointRec> kCubicPoints = {{0, 0, 0},  {1, 2, 0.5}, {2, 2.5, -1}, {3, 0, 2},
                                            {4, -1, 1}, {5, 1, 0},   {6, 3, 2},    {7, 2, -1}};
// One positive weight per point, so the weight sum that the evaluation divides by cannot reach
// zero.
const std::vector<double> kCubicWeights = {1, 0.5, 2, 1.5, 0.8, 3, 0.4, 1};

// The cosine of 45 degrees, the middle weight that turns a quadratic with a right-angled control
// polygon into an exact quarter circle.
const double kHalfRoot2 = std::sqrt(2.0) / 2.0;

double distance(const PointRec& a, const PointRec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}
double dot(const PointRec& a, const PointRec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Computes a P + b Q. Callers that need only a scaled vector pass b = 0, and sums of three terms
// are built from two calls.
PointRec combine(double a, const PointRec& P, double b, const PointRec& Q) {
    return {a * P.x + b * Q.x, a * P.y + b * Q.y, a * P.z + b * Q.z};
}

// The name is that of the routine that recorded the error, which may be an inner one: a bad side
// given to N_curevn is reported as N_KNTFSP.
void expectError(int32_t code, const char* name) {
    EXPECT_EQ(vk::nurbs::LastErrorCode(), code);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), name);
}

// A tolerance of 0 is allowed and asks for equal values.
void expectNear(const PointRec& a, const PointRec& b, double tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Returns d+1 entries, with the point itself in D[0]. The status check is non-fatal because
// gtest's fatal assertions need a void function, so after a failure the caller goes on with
// whatever the vector holds.
std::vector<PointRec> derivatives(const Curve& c, double u, int16_t side, int d) {
    std::vector<PointRec> D(d + 1);
    EXPECT_EQ(N_curder(&c.record, u, side, d, D.data()), 0) << "u=" << u;
    return D;
}

TEST(CurveEval, LineKnownValues) {
    // C(u) = (2u, 0, 0), so the point at 0.5 is (1, 0, 0) and C' is (2, 0, 0). Orders 2 and 3 lie
    // above the degree and must be filled with zeros, not left out.
    Curve line(1, {0, 0, 1, 1}, {{0, 0, 0}, {2, 0, 0}});
    PointRec P;
    ASSERT_EQ(N_curevn(&line.record, 0.5, SPAN_RIGHT, &P), 0);
    expectNear(P, {1, 0, 0}, 0, "point");
    const auto D = derivatives(line, 0.5, SPAN_RIGHT, 3);
    expectNear(D[0], {1, 0, 0}, 0, "C");
    expectNear(D[1], {2, 0, 0}, 0, "C'");
    expectNear(D[2], {0, 0, 0}, 0, "C''");
    expectNear(D[3], {0, 0, 0}, 0, "C'''");
}

TEST(CurveEval, RationalQuarterCircle) {
    Curve arc(2, {0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1, kHalfRoot2, 1});
    const PointRec origin = {0, 0, 0};
    // The step is 1/16, which is exact in binary, so the loop does reach 1.0 and both ends of the
    // arc are tested.
    for (double u = 0.0; u <= 1.0; u += 0.0625) {
        PointRec P;
        ASSERT_EQ(N_curevn(&arc.record, u, SPAN_RIGHT, &P), 0);
        EXPECT_NEAR(distance(P, origin), 1.0, 1e-15) << "u=" << u;

        // Starts at a value that no curvature can have, so an output left unwritten would be
        // noticed. A unit circle has curvature 1 and its centre of curvature is the circle's own
        // centre.
        double kappa = -1.0;
        PointRec point, tangent, centre, binormal;
        ASSERT_EQ(N_curcrv(&arc.record, u, SPAN_RIGHT, &kappa, &point, &tangent,
                           CURVATURE_WITH_CENTRE, &centre, &binormal),
                  0);
        EXPECT_NEAR(kappa, 1.0, 1e-13) << "u=" << u;
        expectNear(centre, origin, 1e-13, "centre");
        expectNear(point, P, 1e-15, "point");
        // Counter-clockwise: the tangent turns left, the binormal is +z.
        expectNear(binormal, {0, 0, 1}, 1e-15, "binormal");
        // The centre is the origin, so the point is also the radius vector and the tangent must be
        // perpendicular to it.
        EXPECT_NEAR(dot(tangent, point), 0.0, 1e-14);
        EXPECT_NEAR(std::sqrt(dot(tangent, tangent)), 1.0, 1e-15);
    }
}

// Each derivative against the difference quotient of the one below it: central inside spans,
// one-sided from the side's own span at knots.
TEST(CurveEval, DerivativesMatchDifferenceQuotients) {
    for (bool rational : {false, true}) {
        // An empty weight list makes the curve non-rational; the same shape is used throughout
        // this file.
        Curve c(3, kCubicKnots, kCubicPoints, rational ? kCubicWeights : std::vector<double>{});
        const double h = 1e-5;
        // Each parameter is at least 0.1 from a knot, far more than h, so u - h and u + h stay in
        // one polynomial piece and the quotient does not straddle a jump.
        for (double u : {0.3, 0.9, 1.4, 2.6, 3.7}) {
            const auto D = derivatives(c, u, SPAN_RIGHT, 3);
            const auto Dm = derivatives(c, u - h, SPAN_RIGHT, 3);
            const auto Dp = derivatives(c, u + h, SPAN_RIGHT, 3);
            for (int k = 1; k <= 3; ++k) {
                const PointRec q = combine(0.5 / h, Dp[k - 1], -0.5 / h, Dm[k - 1]);
                // The tolerance grows with the size of the derivative, because both the quotient's
                // rounding and its truncation error do.
                expectNear(D[k], q, 1e-5 * (1 + std::sqrt(dot(D[k], D[k]))), "central");
            }
        }
        for (double u : {1.0, 2.0, 3.0}) {
            for (int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
                // A negative step for the left side keeps all three samples in the span to the
                // left of the knot. This matters most at the double knot 2, where a cubic keeps
                // its first derivative but may jump in the second.
                const double s = (side == SPAN_RIGHT) ? h : -h;
                const auto D0 = derivatives(c, u, side, 3);
                const auto D1 = derivatives(c, u + s, side, 3);
                const auto D2 = derivatives(c, u + 2 * s, side, 3);
                for (int k = 1; k <= 3; ++k) {
                    // Second-order one-sided quotient.
                    PointRec q = combine(-1.5 / s, D0[k - 1], 2.0 / s, D1[k - 1]);
                    // The weights are -1.5, 2 and -0.5 over s, which is exact for quadratics: for
                    // f(t) = t * t at t = 0 the samples 0, s * s and 4 * s * s give 2s - 2s = 0.
                    q = combine(1.0, q, -0.5 / s, D2[k - 1]);
                    expectNear(D0[k], q, 1e-4 * (1 + std::sqrt(dot(D0[k], D0[k]))), "one-sided");
                }
            }
        }
    }
}

// Evaluation finds its span and basis functions without the basis routine; on a long knot vector
// with runs of every multiplicity it must reproduce them exactly, at and between all knots, from
// both sides.
TEST(CurveEval, PointsAreTheBasisFunctionsSumExactly) {
    const int16_t p = 3;
    std::vector<double> knots(p + 1, 0.0);
    double t = 0.0;
    for (int run = 0; run < 14; ++run) {
        // Steps of 0.5, 0.75 and 1 are exact in binary, so the knots and the midpoints taken below
        // carry no rounding. The runs cycle through 1, 2 and 3 equal knots, which makes 35 knots
        // and 31 points in all.
        t += 0.5 + 0.25 * (run % 3);
        for (int k = 0; k <= run % p; ++k) {
            knots.push_back(t);
        }
    }
    const double end = t + 1.0;
    for (int k = 0; k <= p; ++k) {
        knots.push_back(end);
    }
    const int count = static_cast<int>(knots.size()) - p - 1;
    std::vector<PointRec> points;
    for (int i = 0; i < count; ++i) {
        points.push_back({std::sin(0.7 * i), std::cos(1.3 * i), 0.1 * i});
    }
    Curve c(p, knots, points);
    std::vector<double> params;
    // Takes each knot and the midpoint to the next one. Inside a run the midpoint is the knot
    // again, so some parameters are merely repeated. The loop stops before the last knot, which is
    // added afterwards.
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
        params.push_back(knots[i]);
        params.push_back(0.5 * (knots[i] + knots[i + 1]));
    }
    params.push_back(end);
    for (double u : params) {
        for (int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
            double basis[p + 1];
            int32_t span = 0;
            ASSERT_EQ(N_kntalb(&c.knotRecord, p, u, side, basis, &span), 0);
            PointRec expected = {0, 0, 0};
            for (int j = 0; j <= p; ++j) {
                // Only p+1 basis functions are non-zero on a span, and they belong to the points
                // span-p to span.
                const WeightedPointRec& P = c.points[span - p + j];
                expected.x += basis[j] * P.x;
                expected.y += basis[j] * P.y;
                expected.z += basis[j] * P.z;
            }
            PointRec P;
            ASSERT_EQ(N_curevn(&c.record, u, side, &P), 0);
            // Compared with no tolerance, so N_curevn has to arrive at the same rounded values as
            // this loop. A change that adds the terms in another order can fail here although it
            // is mathematically equal.
            EXPECT_EQ(P.x, expected.x) << "u=" << u << " side " << side;
            EXPECT_EQ(P.y, expected.y) << "u=" << u << " side " << side;
            EXPECT_EQ(P.z, expected.z) << "u=" << u << " side " << side;
            // The derivative takes the side's span, as the basis derivatives do.
            double rows[2][p + 1];
            // N_kntadb takes an array of row pointers, one row per derivative order; row 1 holds
            // the first derivatives used below.
            double* table[2] = {rows[0], rows[1]};
            ASSERT_EQ(N_kntadb(&c.knotRecord, p, u, side, 1, table, &span), 0);
            PointRec slope = {0, 0, 0};
            for (int j = 0; j <= p; ++j) {
                const WeightedPointRec& P = c.points[span - p + j];
                slope.x += rows[1][j] * P.x;
                slope.y += rows[1][j] * P.y;
            }
            const auto D = derivatives(c, u, side, 1);
            // N_curder gets a small tolerance, unlike N_curevn above: its point may be rounded
            // differently from the plain basis sum.
            EXPECT_NEAR(D[0].x, expected.x, 1e-14) << "u=" << u << " side " << side;
            EXPECT_NEAR(D[0].z, expected.z, 1e-14) << "u=" << u << " side " << side;
            EXPECT_NEAR(D[1].x, slope.x, 1e-12) << "u=" << u << " side " << side;
            EXPECT_NEAR(D[1].y, slope.y, 1e-12) << "u=" << u << " side " << side;
        }
    }
}

// |a - b| within a few units in the last place of the larger.
void expectUlps(double a, double b, const char* what) {
    // Scaling by the larger value makes the bound relative. Two zeros give a bound of 0 and still
    // pass, so a zero expectation, as for planar z, demands an exact zero.
    const double scale = std::max(std::fabs(a), std::fabs(b));
    EXPECT_LE(std::fabs(a - b), 4.0 * std::numeric_limits<double>::epsilon() * scale)
        << what << ": " << a << " vs " << b;
}

// Every degree the evaluation may treat on its own path (and one beyond), rational or not,
// planar or not, on knots with repeated values: the point is the homogeneous sum of the basis
// functions' multiples of the control points, projected, within a few units of rounding.
TEST(CurveEval, PointsAgreeWithTheHomogeneousSumAtEveryDegree) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int16_t p = 1; p <= 6; ++p) {
        std::vector<double> knots(p + 1, 0.0);
        for (int k = 1; k <= 12; ++k) {
            // Inserts 1 + k % p equal knots, so never more than p: at p = 3 the runs go 2, 3, 1, 2
            // and so on. The value lies between k and k + 0.6, which keeps the runs in increasing
            // order and below the end knot 14.
            knots.insert(knots.end(), 1 + (k % p), k + 0.6 * unit(rng));
        }
        knots.insert(knots.end(), p + 1, 14.0);
        const int count = static_cast<int>(knots.size()) - p - 1;
        std::vector<PointRec> points;
        std::vector<double> weights;
        for (int i = 0; i < count; ++i) {
            points.push_back({4 * unit(rng) - 2, 4 * unit(rng) - 2, 4 * unit(rng) - 2});
            // Weights stay between 0.2 and 5, so the division by their sum loses little accuracy.
            weights.push_back(0.2 + 4.8 * unit(rng));
        }
        for (const bool rational : {false, true}) {
            for (const bool planar : {false, true}) {
                Curve c(p, knots, points, rational ? weights : std::vector<double>{}, planar);
                // Starting from the knots tests every run from both sides, including the domain
                // ends; the random values then fall inside the spans.
                std::vector<double> params = knots;
                for (int k = 0; k < 30; ++k) {
                    params.push_back(14.0 * unit(rng));
                }
                for (const double u : params) {
                    for (const int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
                        SCOPED_TRACE(testing::Message()
                                     << "p = " << p << ", rational " << rational << ", planar "
                                     << planar << ", u = " << u << ", side " << side);
                        std::vector<double> basis(p + 1);
                        int32_t span = 0;
                        ASSERT_EQ(N_kntalb(&c.knotRecord, p, u, side, basis.data(), &span), 0);
                        // The reference is summed in homogeneous form and divided once at the end.
                        // Without weights w is the sum of the basis functions, which is 1 up to
                        // rounding, so the same division serves both cases.
                        double x = 0, y = 0, z = 0, w = 0;
                        for (int j = 0; j <= p; ++j) {
                            const WeightedPointRec& Q = c.points[span - p + j];
                            x += basis[j] * Q.x;
                            y += basis[j] * Q.y;
                            // The z of a planar curve's points holds a marker rather than a
                            // coordinate, so it must not enter the sum.
                            z += basis[j] * (planar ? 0.0 : Q.z);
                            w += basis[j] * (rational ? Q.w : 1.0);
                        }
                        PointRec P;
                        ASSERT_EQ(N_curevn(&c.record, u, side, &P), 0);
                        expectUlps(P.x, x / w, "x");
                        expectUlps(P.y, y / w, "y");
                        expectUlps(P.z, z / w, "z");
                    }
                }
            }
        }
    }
}

// Derivatives at every degree the evaluation may treat on its own path (and beyond), orders up
// to 3: without weights exactly the sums of the basis derivatives' multiples of the control
// points; with weights the quotient rule applied to the homogeneous derivatives.
TEST(CurveEval, DerivativesAgreeWithTheBasisDerivativesAtEveryDegree) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Order 3 exceeds the degree for p = 1 and p = 2, so the orders that vanish on polynomial
    // pieces are covered too.
    constexpr int kOrder = 3;
    for (int16_t p = 1; p <= 6; ++p) {
        std::vector<double> knots(p + 1, 0.0);
        for (int k = 1; k <= 10; ++k) {
            // Runs of at most p knots again, here ten of them, all below the end knot 12.
            knots.insert(knots.end(), 1 + (k % p), k + 0.6 * unit(rng));
        }
        knots.insert(knots.end(), p + 1, 12.0);
        const int count = static_cast<int>(knots.size()) - p - 1;
        std::vector<PointRec> points;
        std::vector<double> weights;
        for (int i = 0; i < count; ++i) {
            points.push_back({4 * unit(rng) - 2, 4 * unit(rng) - 2, 4 * unit(rng) - 2});
            weights.push_back(0.2 + 4.8 * unit(rng));
        }
        for (const bool rational : {false, true}) {
            Curve c(p, knots, points, rational ? weights : std::vector<double>{});
            std::vector<double> params = knots;
            for (int k = 0; k < 20; ++k) {
                params.push_back(12.0 * unit(rng));
            }
            for (const double u : params) {
                for (const int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
                    SCOPED_TRACE(testing::Message() << "p = " << p << ", rational " << rational
                                                    << ", u = " << u << ", side " << side);
                    const auto D = derivatives(c, u, side, kOrder);
                    if (!rational) {
                        std::vector<std::vector<double>> rows(kOrder + 1,
                                                              std::vector<double>(p + 1));
                        // The row pointers refer to the vectors in rows, which must not be resized
                        // while the table is in use.
                        std::vector<double*> table;
                        for (auto& row : rows) {
                            table.push_back(row.data());
                        }
                        int32_t span = 0;
                        ASSERT_EQ(N_kntadb(&c.knotRecord, p, u, side, kOrder, table.data(), &span),
                                  0);
                        for (int k = 0; k <= kOrder; ++k) {
                            PointRec sum = {0, 0, 0};
                            for (int j = 0; j <= p; ++j) {
                                const WeightedPointRec& Q = c.points[span - p + j];
                                sum.x += rows[k][j] * Q.x;
                                sum.y += rows[k][j] * Q.y;
                                sum.z += rows[k][j] * Q.z;
                            }
                            // Equality without tolerance ties N_curder to the order of summation
                            // used here when there are no weights.
                            EXPECT_EQ(D[k].x, sum.x) << "k = " << k;
                            EXPECT_EQ(D[k].y, sum.y) << "k = " << k;
                            EXPECT_EQ(D[k].z, sum.z) << "k = " << k;
                        }
                        continue;
                    }
                    // For a rational curve the derivatives of the point do not stop at the degree.
                    // At p = 1 the homogeneous second derivative is zero, yet C'' still gets -2 w'
                    // C' / w from the lower orders.
                    std::vector<WeightedPointRec> H(kOrder + 1);
                    ASSERT_EQ(N_currdr(&c.record, u, side, kOrder, H.data()), 0);
                    // C(k) = (A(k) - sum over i = 1..k of binomial(k, i) w(i) C(k - i)) / w.
                    std::vector<PointRec> C(kOrder + 1);
                    const int binomial[kOrder + 1][kOrder + 1] = {
                        {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
                    // Holds the largest magnitude so far, because each order is computed from the
                    // lower ones and inherits their rounding error.
                    double scale = 1.0;
                    for (int k = 0; k <= kOrder; ++k) {
                        PointRec v = {H[k].x, H[k].y, H[k].z};
                        for (int i = 1; i <= k; ++i) {
                            // For k = 2 the loop builds A'' - 2 w' C' - w'' C, using the C values
                            // already found, so the orders must be computed upwards from 0.
                            v = combine(1, v, -binomial[k][i] * H[i].w, C[k - i]);
                        }
                        C[k] = combine(1 / H[0].w, v, 0, v);
                        scale = std::max(scale, std::sqrt(dot(C[k], C[k])));
                        expectNear(D[k], C[k], 1e-11 * scale, "quotient rule");
                    }
                }
            }
        }
    }
}

// A polygon that mixes marked and unmarked points (not a well-formed record): a marker met in
// the span makes the sum so, as for homogeneous sums of control points.
TEST(CurveEval, AMarkerInTheSpanMakesThePointSo) {
    Curve c(1, {0, 0, 1, 2, 2}, {{1, 2, 3}, {3, 6, 9}, {5, 4, 1}}, {1, 2, 1});
    // The marks are written after construction, straight into the stored points. These hold
    // weighted coordinates: point 1 is (6, 12) with weight 2, not (3, 6), which explains the
    // numbers expected below.
    c.points[1].z = PLANAR_MARK;
    c.points[2].w = NONRATIONAL_MARK;
    PointRec P;
    // At 0.5 the span uses points 0 and 1, half of each. The planar mark sits on point 1 only and
    // must still turn z to 0 for the sum.
    ASSERT_EQ(N_curevn(&c.record, 0.5, SPAN_RIGHT, &P), 0);
    // Planar: z reads 0; rational: x and y by the weight sum 0.5 * 1 + 0.5 * 2.
    EXPECT_DOUBLE_EQ(P.x, (0.5 * 1 + 0.5 * 6) / 1.5);
    // With numbers: y = (1 + 6) / 1.5 = 14/3.
    EXPECT_DOUBLE_EQ(P.y, (0.5 * 2 + 0.5 * 12) / 1.5);
    EXPECT_EQ(P.z, 0.0);
    // At 1.5 the span uses points 1 and 2, and the non-rational mark of point 2 cancels the
    // division although point 1 has weight 2.
    ASSERT_EQ(N_curevn(&c.record, 1.5, SPAN_RIGHT, &P), 0);
    // Non-rational: the sums are taken as they stand.
    EXPECT_DOUBLE_EQ(P.x, 0.5 * 6 + 0.5 * 5);
    // With numbers: y = 6 + 2 = 8, undivided, and x is 3 + 2.5 = 5.5 in the same way.
    EXPECT_DOUBLE_EQ(P.y, 0.5 * 12 + 0.5 * 4);
    EXPECT_EQ(P.z, 0.0);
}

TEST(CurveEval, SidesAtADoubleKnot) {
    Curve c(2, {0, 0, 0, 1, 1, 2, 2, 2}, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 1}});
    // At a double knot a quadratic is continuous but may have a corner, so the side picks one of
    // two different derivatives at the same point.
    const auto right = derivatives(c, 1.0, SPAN_RIGHT, 1);
    const auto left = derivatives(c, 1.0, SPAN_LEFT, 1);
    expectNear(right[0], left[0], 1e-15, "point");
    expectNear(right[0], {2, 0, 0}, 1e-15, "interpolated point");
    // The double knot makes the curve pass through P2 with the legs' directions.
    expectNear(left[1], {2, -2, 0}, 1e-14, "left derivative");
    // Degree over span length times the leg: 2 * (P3 - P2) = 2 * (1, 2, 0) = (2, 4, 0). On the
    // left, 2 * (P2 - P1) gives (2, -2, 0).
    expectNear(right[1], {2, 4, 0}, 1e-14, "right derivative");
}

TEST(CurveEval, PointAgreesWithDerivativesAndHomogeneousForm) {
    for (bool rational : {false, true}) {
        Curve c(3, kCubicKnots, kCubicPoints, rational ? kCubicWeights : std::vector<double>{});
        // Both domain ends are tried with both sides, so a left side at 0 and a right side at 4,
        // where no span lies beyond, must still evaluate.
        for (double u : {0.0, 0.45, 1.0, 2.0, 2.2, 3.99, 4.0}) {
            for (int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
                PointRec P;
                ASSERT_EQ(N_curevn(&c.record, u, side, &P), 0);
                const auto D = derivatives(c, u, side, 2);
                expectNear(P, D[0], 1e-13, "N_curevn vs N_curder");

                std::vector<WeightedPointRec> H(3);
                ASSERT_EQ(N_currdr(&c.record, u, side, 2, H.data()), 0);
                if (!rational) {
                    // Without weights the mark stands in w at each order, not a derivative of the
                    // weight, and x, y, z are already the derivatives of the curve.
                    for (int k = 0; k <= 2; ++k) {
                        EXPECT_EQ(H[k].w, NONRATIONAL_MARK);
                        expectNear({H[k].x, H[k].y, H[k].z}, D[k], 1e-11, "non-rational");
                    }
                    continue;
                }
                // C = A / w, C' = (A' - w' C) / w, C'' = (A'' - 2 w' C' - w'' C) / w.
                const PointRec A0 = {H[0].x, H[0].y, H[0].z};
                const PointRec A1 = {H[1].x, H[1].y, H[1].z};
                const PointRec A2 = {H[2].x, H[2].y, H[2].z};
                const PointRec C0 = combine(1 / H[0].w, A0, 0, A0);
                const PointRec C1 = combine(1 / H[0].w, A1, -H[1].w / H[0].w, C0);
                // C'' has three terms, so it takes two calls: A'' and w' C' here, then w'' C in
                // the next statement.
                PointRec C2 = combine(1 / H[0].w, A2, -2 * H[1].w / H[0].w, C1);
                C2 = combine(1, C2, -H[2].w / H[0].w, C0);
                // The tolerances loosen with the order, as each result is built from the previous
                // ones and the derivatives themselves grow.
                expectNear(C0, D[0], 1e-12, "C");
                expectNear(C1, D[1], 1e-10, "C'");
                expectNear(C2, D[2], 1e-8, "C''");
            }
        }
    }
}

TEST(CurveEval, PlanarCurvesGiveZeroZAndKeepTheMarkInHomogeneousForm) {
    for (bool rational : {false, true}) {
        Curve c(3, kCubicKnots, kCubicPoints, rational ? kCubicWeights : std::vector<double>{},
                true);
        PointRec P;
        ASSERT_EQ(N_curevn(&c.record, 1.7, SPAN_RIGHT, &P), 0);
        // A point or derivative shows z = 0 exactly; the marker stored in the control points must
        // not leak into it. The homogeneous form below is the opposite case and must keep the
        // marker at each order.
        EXPECT_EQ(P.z, 0.0);
        for (const PointRec& D : derivatives(c, 1.7, SPAN_RIGHT, 3)) {
            EXPECT_EQ(D.z, 0.0);
        }
        std::vector<WeightedPointRec> H(3);
        ASSERT_EQ(N_currdr(&c.record, 1.7, SPAN_RIGHT, 2, H.data()), 0);
        for (const WeightedPointRec& h : H) {
            EXPECT_EQ(h.z, PLANAR_MARK);
        }
    }
}

TEST(CurveEval, HomogeneousDerivativesAboveTheDegreeVanish) {
    Curve c(3, kCubicKnots, kCubicPoints, kCubicWeights);
    // Eight entries for orders 0 to 7. Numerator and weight are cubic polynomials on a span, so
    // orders 4 to 7 are exactly zero, which does not hold for the derivatives of the projected
    // rational curve.
    std::vector<WeightedPointRec> H(8);
    ASSERT_EQ(N_currdr(&c.record, 2.5, SPAN_RIGHT, 7, H.data()), 0);
    for (int k = 4; k <= 7; ++k) {
        EXPECT_EQ(H[k].x, 0.0);
        EXPECT_EQ(H[k].w, 0.0);
    }
}

TEST(CurveEval, FrenetFramesAreOrthonormal) {
    for (bool rational : {false, true}) {
        Curve c(3, kCubicKnots, kCubicPoints, rational ? kCubicWeights : std::vector<double>{});
        // Includes both domain ends and the double knot at 2, where the second derivative that
        // fixes the normal depends on the side.
        for (double u : {0.0, 0.6, 1.3, 2.0, 2.7, 3.5, 4.0}) {
            PointRec P, T, N, B;
            ASSERT_EQ(N_curfre(&c.record, u, SPAN_RIGHT, &P, &T, &N, &B), 0) << "u=" << u;
            for (const PointRec* v : {&T, &N, &B}) {
                EXPECT_NEAR(dot(*v, *v), 1.0, 1e-13);
            }
            EXPECT_NEAR(dot(T, N), 0.0, 1e-13);
            EXPECT_NEAR(dot(T, B), 0.0, 1e-13);
            EXPECT_NEAR(dot(N, B), 0.0, 1e-13);
            // The derivatives serve as an independent reference for the frame's orientation:
            // orthonormal vectors alone could still point the wrong way. The point must equal D[0]
            // without tolerance.
            const auto D = derivatives(c, u, SPAN_RIGHT, 2);
            expectNear(P, D[0], 0, "point");
            // The tangent follows C', the normal turns towards C''.
            EXPECT_GT(dot(T, D[1]), 0.0);
            // The sign separates the normal from its opposite, which would pass the orthogonality
            // checks just as well.
            EXPECT_GT(dot(N, D[2]), 0.0);
            // The binormal is perpendicular to the plane of C' and C''. The bound scales with the
            // square of C'' because the vector is not normalised.
            EXPECT_NEAR(dot(B, D[2]), 0.0, 1e-10 * (1 + dot(D[2], D[2])));
        }
    }
}

TEST(CurveEval, StraightPiecesAndLowDegrees) {
    Curve line(1, {0, 0, 1, 1}, {{0, 0, 0}, {2, 0, 0}});
    // Evenly spaced points on a line make a cubic with C(u) = (3u, 3u, 3u). Its first derivative
    // is constant and its second is zero, so it has a tangent but no normal.
    Curve straight(3, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    PointRec P, T, N, B, C;
    E_clrerr();
    // Degree 1 is refused by N_curfre itself. The straight cubic passes that test and fails later,
    // which is why its error carries the name G_VECNIP.
    EXPECT_EQ(N_curfre(&line.record, 0.5, SPAN_RIGHT, &P, &T, &N, &B), 1);
    expectError(ERR_DEGREE, "N_CURFRE");
    EXPECT_EQ(N_curfre(&straight.record, 0.5, SPAN_RIGHT, &P, &T, &N, &B), 1);
    expectError(ERR_DEGENERATE, "G_VECNIP");

    double kappa = -1.0;
    // The centre lies at distance 1 / kappa, which does not exist for kappa = 0. The routine
    // fails, but the curvature has already been stored as 0.
    EXPECT_EQ(
        N_curcrv(&straight.record, 0.5, SPAN_RIGHT, &kappa, &P, &T, CURVATURE_WITH_CENTRE, &C, &B),
        1);
    expectError(ERR_DIVISION, "N_CURCRV");
    EXPECT_EQ(kappa, 0.0);
    kappa = -1.0;
    // The same curve succeeds when no centre is requested, so zero curvature is a valid result in
    // itself.
    ASSERT_EQ(N_curcrv(&straight.record, 0.5, SPAN_RIGHT, &kappa, &P, &T, 0, &C, &B), 0);
    EXPECT_EQ(kappa, 0.0);
    expectNear(P, {1.5, 1.5, 1.5}, 1e-15, "point");
    // The direction (3, 3, 3) scaled to length 1.
    const double third = 1 / std::sqrt(3.0);
    expectNear(T, {third, third, third}, 1e-15, "tangent");
}

TEST(CurveEval, Errors) {
    Curve c(3, kCubicKnots, kCubicPoints, kCubicWeights);
    PointRec P;
    // Room for orders 0 to 6, the highest order requested below.
    std::vector<PointRec> D(7);
    std::vector<WeightedPointRec> H(3);
    E_clrerr();
    EXPECT_EQ(N_curevn(&c.record, 4.5, SPAN_RIGHT, &P), 1);
    expectError(ERR_PARAM, "N_CUREVN");
    EXPECT_EQ(N_curevn(&c.record, 1.5, 0, &P), 1);
    expectError(ERR_OPTION, "N_KNTFSP");
    // Both the side 0 and the order 6 are unacceptable here; the expected code fixes that the
    // order is examined before the side.
    EXPECT_EQ(N_curder(&c.record, 1.5, 0, 6, D.data()), 1);
    expectError(ERR_DERIV_ORDER, "N_CURDER");
    // Now the parameter and the order are both out of range, and the parameter is reported first.
    // Reordering the checks in N_curder would change the codes its callers see.
    EXPECT_EQ(N_curder(&c.record, -1.0, SPAN_RIGHT, 6, D.data()), 1);
    expectError(ERR_PARAM, "N_CURDER");
    EXPECT_EQ(N_curder(&c.record, 1.5, SPAN_RIGHT, -1, D.data()), 1);
    expectError(ERR_INPUT, "N_CURDER");
    // An order within the limit lets the call get as far as the span search, which refuses the
    // side under its own name.
    EXPECT_EQ(N_curder(&c.record, 1.5, 3, 2, D.data()), 1);
    expectError(ERR_OPTION, "N_KNTFSP");
    EXPECT_EQ(N_currdr(&c.record, 4.5, SPAN_RIGHT, 2, H.data()), 1);
    expectError(ERR_PARAM, "N_CURRDR");
    EXPECT_EQ(N_currdr(&c.record, 1.5, SPAN_RIGHT, -1, H.data()), 1);
    expectError(ERR_INPUT, "N_CURRDR");
    EXPECT_EQ(N_currdr(&c.record, 1.5, 0, 2, H.data()), 1);
    expectError(ERR_OPTION, "N_KNTFSP");
    double kappa = 0;
    // The curvature routine gets its derivatives from N_curder, so the parameter error bears that
    // name and not N_CURCRV.
    EXPECT_EQ(N_curcrv(&c.record, 9.0, SPAN_RIGHT, &kappa, &P, &P, 0, &P, &P), 1);
    expectError(ERR_PARAM, "N_CURDER");

    // Records that cannot be read, or whose knots reach past the polygon.
    CurveRec empty = {nullptr, -1, nullptr};
    EXPECT_EQ(N_curevn(&empty, 0.0, SPAN_RIGHT, &P), 1);
    expectError(ERR_INPUT, "N_CUREVN");
    EXPECT_EQ(N_curder(nullptr, 0.0, SPAN_RIGHT, 1, D.data()), 1);
    expectError(ERR_INPUT, "N_CURDER");
    // The knots now call for one point more than the polygon admits to. At 3.9 the span starts at
    // knot 7 and uses points 4 to 7, while the last index has become 6.
    c.polygon.last -= 1;
    EXPECT_EQ(N_curevn(&c.record, 3.9, SPAN_RIGHT, &P), 1);
    expectError(ERR_INPUT, "N_CUREVN");
    EXPECT_EQ(N_curder(&c.record, 3.9, SPAN_RIGHT, 1, D.data()), 1);
    expectError(ERR_INPUT, "N_CURDER");
    EXPECT_EQ(N_currdr(&c.record, 3.9, SPAN_RIGHT, 1, H.data()), 1);
    expectError(ERR_INPUT, "N_CURRDR");
}

// A knot record without knots (last index below 0) is no input for a parameter range: both
// routines refuse it before reading the array (the sanitizer run sees any read before it).
TEST(CurveEval, KnotsWithoutEntriesAreRefused) {
    Curve c(1, {0, 0, 1, 1}, {{0, 0, 0}, {2, 0, 0}});
    // The knot array is still there; only the index says that it is empty.
    c.knotRecord.last = -1;
    // The value -7 cannot come from this curve, so finding it again afterwards proves that the
    // refused call wrote nothing.
    PointRec P = {-7, -7, -7};
    E_clrerr();
    EXPECT_EQ(N_curevn(&c.record, 0.0, SPAN_RIGHT, &P), 1);
    expectError(ERR_INPUT, "N_CUREVN");
    std::vector<PointRec> D(2);
    EXPECT_EQ(N_curder(&c.record, 0.0, SPAN_RIGHT, 1, D.data()), 1);
    expectError(ERR_INPUT, "N_CURDER");
    EXPECT_EQ(P.x, -7);
}

// On a knot vector that is not clamped, a parameter before the domain can fall in a span of zero
// length; the basis schemes would divide by zero there, so evaluation refuses it as the basis
// routine does, at every degree path.
TEST(CurveEval, ParametersInSpansOfZeroLengthAreRefused) {
    struct Case {
        int16_t p;
        std::vector<double> knots;
        size_t points;
    };
    // In the first case p = 2 and the domain starts at U[2] = 1, so 0.5 lies before it, though
    // above the first knot 0. The point counts follow from knots - p - 1: 5, 6 and 8. The degrees
    // differ so that separate evaluation paths are reached.
    const Case cases[] = {
        {2, {0, 1, 1, 1, 2, 3, 3, 3}, 5},
        {3, {0, 1, 1, 1, 1, 2, 3, 3, 3, 3}, 6},
        {5, {0, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "degree " << c.p);
        std::vector<PointRec> euclidean(c.points);
        for (size_t i = 0; i < c.points; ++i) {
            euclidean[i] = {double(i), double(i * i), 1.0};
        }
        Curve curve(c.p, c.knots, euclidean);
        double basis[8];
        int32_t span = -1;
        E_clrerr();
        // Establishes the reference behaviour first; without this refusal by the basis routine the
        // comparison below would mean nothing.
        ASSERT_EQ(N_kntalb(&curve.knotRecord, c.p, 0.5, SPAN_RIGHT, basis, &span), 1);
        expectError(ERR_INPUT, "N_KNTALB");
        PointRec P = {-7, -7, -7};
        // Cleared before each call, so that the error found afterwards cannot be left over from
        // the previous refusal. N_curevn reports under the basis routine's name, N_curder under
        // its own.
        E_clrerr();
        EXPECT_EQ(N_curevn(&curve.record, 0.5, SPAN_RIGHT, &P), 1);
        expectError(ERR_INPUT, "N_KNTALB");
        EXPECT_EQ(P.x, -7);
        std::vector<PointRec> D(3, PointRec{-7, -7, -7});
        E_clrerr();
        EXPECT_EQ(N_curder(&curve.record, 0.5, SPAN_RIGHT, 2, D.data()), 1);
        expectError(ERR_INPUT, "N_CURDER");
        EXPECT_EQ(D[0].x, -7);
        // Inside the domain the same curve evaluates.
        EXPECT_EQ(N_curevn(&curve.record, 2.5, SPAN_RIGHT, &P), 0);
        EXPECT_TRUE(std::isfinite(P.x));
    }
}

// The homogeneous derivatives take their table from a local stack record: a refused request
// fails the routine, and the record is closed on that path too.
TEST(CurveEval, HomogeneousDerivativesReleaseTheirScratchOnFailure) {
    Curve c(3, kCubicKnots, kCubicPoints, kCubicWeights);
    std::vector<WeightedPointRec> H(3);
    int failures = 0;
    // Makes the first heap request fail, then the second and so on, until the routine finishes
    // before reaching the chosen one. Each place where it requests memory is thus made to fail
    // once.
    for (int64_t request = 1;; ++request) {
        // Counted afresh in each round, so a leak is attributed to the request that caused it.
        const int64_t live = vk::nurbs::LiveHeapRequests();
        vk::nurbs::FailHeapRequest(request);
        E_clrerr();
        const int16_t status = N_currdr(&c.record, 1.5, SPAN_RIGHT, 2, H.data());
        // Switches the forced failure off before anything else runs, so that it cannot hit a later
        // allocation.
        vk::nurbs::FailHeapRequest(0);
        // Checked before the loop is left, so the successful round has to release its scratch as
        // well.
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live) << "request " << request;
        if (status == 0) {
            break;
        }
        ++failures;
        EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
    }
    EXPECT_GT(failures, 1);  // its own table and the basis derivatives' scratch
}

// A clamped Bezier curve of degree p on [0, 1] through the points (i, i^2, 0): its first
// derivative at 0.5 is p * (P[j+1] - P[j]) weighted by the degree p-1 Bernstein values.
Curve bezier(int16_t p) {
    // Twice p+1 knots: the first half stays 0 and the second half becomes 1, which leaves a single
    // span.
    std::vector<double> knots(2 * p + 2, 0.0);
    std::fill(knots.begin() + p + 1, knots.end(), 1.0);
    std::vector<PointRec> points;
    for (int i = 0; i <= p; ++i) {
        // The x coordinates are 0, 1, ..., p, so neighbouring points differ by 1 in x and the x
        // derivative is p everywhere, with a second derivative of 0. The constant z = 1 must come
        // back unchanged, which tests that the basis functions sum to 1.
        points.push_back({static_cast<double>(i), static_cast<double>(i * i) / p, 1.0});
    }
    return Curve(p, knots, points);
}

// Degrees beyond the fixed work arrays are refused instead of overrunning them.
TEST(CurveEval, DegreeLimitsOfTheWorkArrays) {
    PointRec P;
    std::vector<PointRec> D(3);
    {
        // x(u) = p * u exactly (the x coordinates are the Greville points times p).
        Curve c = bezier(29);
        // Degree 29 is the highest that N_curevn accepts, as the block for degree 30 shows. The
        // expected x is 29 * 0.25 = 7.25.
        ASSERT_EQ(N_curevn(&c.record, 0.25, SPAN_RIGHT, &P), 0);
        EXPECT_NEAR(P.x, 29 * 0.25, 1e-12);
        EXPECT_NEAR(P.z, 1.0, 1e-12);
        E_clrerr();
        // The derivatives stop one degree earlier than the points: the same curve that has just
        // been evaluated is refused here.
        EXPECT_EQ(N_curder(&c.record, 0.25, SPAN_RIGHT, 2, D.data()), 1);
        expectError(ERR_DEGREE, "N_CURDER");
        PointRec T, N, B;
        // The frame and the curvature both go through N_curder, so they share its limit and report
        // its name.
        EXPECT_EQ(N_curfre(&c.record, 0.25, SPAN_RIGHT, &P, &T, &N, &B), 1);
        expectError(ERR_DEGREE, "N_CURDER");
        double kappa = 0;
        EXPECT_EQ(N_curcrv(&c.record, 0.25, SPAN_RIGHT, &kappa, &P, &T, 0, &N, &B), 1);
        expectError(ERR_DEGREE, "N_CURDER");
        // The homogeneous derivatives size their table from the degree.
        std::vector<WeightedPointRec> H(3);
        // Works at the degree that N_curder refuses, so the limit there does not carry over to the
        // homogeneous form.
        ASSERT_EQ(N_currdr(&c.record, 0.25, SPAN_RIGHT, 2, H.data()), 0);
        EXPECT_NEAR(H[1].x, 29.0, 1e-10);
        EXPECT_NEAR(H[2].x, 0.0, 1e-8);
    }
    {
        // The highest degree accepted by N_curder. Together with the refusal at 29 it fixes the
        // limit from both sides.
        Curve c = bezier(28);
        ASSERT_EQ(N_curder(&c.record, 0.25, SPAN_RIGHT, 2, D.data()), 0);
        EXPECT_NEAR(D[1].x, 28.0, 1e-10);
        EXPECT_NEAR(D[2].x, 0.0, 1e-8);
    }
    {
        Curve c = bezier(30);
        E_clrerr();
        EXPECT_EQ(N_curevn(&c.record, 0.25, SPAN_RIGHT, &P), 1);
        expectError(ERR_DEGREE, "N_CUREVN");
        std::vector<WeightedPointRec> H(2);
        // The homogeneous routine still works where point evaluation has given up; entry 0 is the
        // point, 30 * 0.25 = 7.5 in x.
        ASSERT_EQ(N_currdr(&c.record, 0.25, SPAN_RIGHT, 1, H.data()), 0);
        EXPECT_NEAR(H[0].x, 30 * 0.25, 1e-10);
    }
}

}  // namespace
