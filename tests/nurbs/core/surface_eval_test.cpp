// Surface points, partial derivatives, the derivative scratch table and unit normals.
#include "nurbs/core/surface_eval.h"
#include "nurbs/core/surface_eval_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "tests/nurbs/core/surface_test_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::nurbs::testing::clampedKnots;
using vk::nurbs::testing::distance;
using vk::nurbs::testing::dotProduct;
using vk::nurbs::testing::kSentinel;
using vk::nurbs::testing::makeSphereOctant;
using vk::nurbs::testing::makeUnitSquare;
using vk::nurbs::testing::makeWavySurface;
using vk::nurbs::testing::nonRational;
using vk::nurbs::testing::norm;
using vk::nurbs::testing::sentinelPoint;
using vk::nurbs::testing::Table;
using vk::nurbs::testing::TestSurface;

using PointTable = Table<PointRec>;

// The name shows which routine reported: many failures of the surface functions are raised in the
// basis routines they call and keep those names, N_KNTALB or N_KNTFSP for instance.
void expectError(int32_t code, const char* name) {
    EXPECT_EQ(LastErrorCode(), code);
    EXPECT_STREQ(LastErrorName(), name);
}

// The point starts as a sentinel and the status check does not stop the test, so after a failed
// call the caller's comparisons see the sentinel instead of stale or unset coordinates.
PointRec evaluate(const SurfaceRec* s, double u, double v, int16_t side_u = SPAN_RIGHT,
                  int16_t side_v = SPAN_RIGHT) {
    PointRec point{kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(N_surevn(s, u, v, side_u, side_v, &point), 0) << "at " << u << ", " << v;
    return point;
}

// The full table of derivatives up to order `order` in each direction.
PointTable derivatives(const SurfaceRec* s, double u, double v, int order,
                       int16_t side_u = SPAN_RIGHT, int16_t side_v = SPAN_RIGHT) {
    // Indices run from 0 to `order` in both directions, entry (k, l) being the derivative taken k
    // times in u and l times in v. Mode 0 asks for the whole rectangle, so after a successful call
    // no sentinel remains.
    PointTable table(order, order, sentinelPoint());
    EXPECT_EQ(N_surder(s, u, v, side_u, side_v, 0, order, order, table.rows()), 0)
        << "at " << u << ", " << v;
    return table;
}

// The scratch table is process-wide: every test starts and ends without one, so that the
// allocation checks do not depend on the order the tests run in, and nothing stays allocated.
class SurfaceEval : public ::testing::Test {
protected:
    // Without a table at the start, the first derivative call of a test has to allocate one, which
    // the allocation counts below build on.
    void SetUp() override {
        N_surder_free();
        E_clrerr();
    }
    void TearDown() override {
        // Both refusal hooks are process-wide as well. They are switched off here, -1 and 0
        // meaning no refusal, because an ASSERT that fails between arming and disarming leaves the
        // test at once and would let the refusal reach the next one.
        vk::nurbs::FailSurfaceDerivativeScratchBlock(-1);
        vk::nurbs::FailHeapRequest(0);
        N_surder_free();
    }
};

// ---- Points ---------------------------------------------------------------------------------

TEST_F(SurfaceEval, CornersAreTheCornerControlPointsWithEitherSide) {
    for (const bool rational : {false, true}) {
        const auto surface = makeWavySurface(rational);
        const SurfaceRec* s = surface->rec();
        const int n = surface->lastU();
        const int m = surface->lastV();
        const struct {
            double u, v;
            int i, j;
        } corners[] = {{0, 0, 0, 0}, {1, 0, n, 0}, {0, 1, 0, m}, {1, 1, n, m}};
        // At a corner of a clamped surface a single basis function in each direction is 1 and the
        // others are 0, so the point is that corner's control point. At 0 there is no span to the
        // left and at 1 none to the right, yet both sides must give the same answer.
        for (const auto& c : corners) {
            PointRec expected;
            // The net stores weighted coordinates, x times w and so on, so a rational control
            // point has to be divided by its weight before it can be compared with a surface
            // point.
            const WeightedPointRec P = surface->at(c.i, c.j);
            expected =
                rational ? PointRec{P.x / P.w, P.y / P.w, P.z / P.w} : PointRec{P.x, P.y, P.z};
            for (const int16_t side_u : {SPAN_RIGHT, SPAN_LEFT}) {
                for (const int16_t side_v : {SPAN_RIGHT, SPAN_LEFT}) {
                    const PointRec point = evaluate(s, c.u, c.v, side_u, side_v);
                    EXPECT_DOUBLE_EQ(point.x, expected.x);
                    EXPECT_DOUBLE_EQ(point.y, expected.y);
                    EXPECT_DOUBLE_EQ(point.z, expected.z);
                }
            }
        }
    }
}

TEST_F(SurfaceEval, RationalSphereOctantLiesOnTheUnitSphere) {
    const auto octant = makeSphereOctant();
    // An 11 by 11 grid that includes all four edges. Rounding may carry a coordinate that should
    // be 0 slightly below it, hence the bounds of -1e-15 for the three signs.
    for (int a = 0; a <= 10; ++a) {
        for (int b = 0; b <= 10; ++b) {
            const PointRec point = evaluate(octant->rec(), a / 10.0, b / 10.0);
            EXPECT_NEAR(norm(point), 1.0, 1e-14);
            EXPECT_GE(point.x, -1e-15);
            EXPECT_GE(point.y, -1e-15);
            EXPECT_GE(point.z, -1e-15);
        }
    }
    // The equator's middle and the pole.
    const PointRec middle = evaluate(octant->rec(), 0.0, 0.5);
    EXPECT_NEAR(middle.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(middle.y, std::sqrt(0.5), 1e-15);
    // At u = 1 the whole row of the surface collapses into the pole, so the v of 0.3 is arbitrary.
    const PointRec pole = evaluate(octant->rec(), 1.0, 0.3);
    EXPECT_NEAR(distance(pole, PointRec{0, 0, 1}), 0.0, 1e-15);
}

TEST_F(SurfaceEval, PlanarNetGivesZeroHeightAndTheSameXY) {
    for (const bool rational : {false, true}) {
        // The second argument asks for a planar net. Its points carry a mark in place of z, and
        // the evaluator has to answer with a z of exactly 0 while x and y come out as for the
        // spatial net.
        const auto spatial = makeWavySurface(rational, false);
        const auto planar = makeWavySurface(rational, true);
        for (const double u : {0.0, 0.17, 0.5, 0.83, 1.0}) {
            for (const double v : {0.0, 0.4, 0.91}) {
                const PointRec a = evaluate(spatial->rec(), u, v);
                const PointRec b = evaluate(planar->rec(), u, v);
                EXPECT_EQ(b.z, 0.0);
                EXPECT_DOUBLE_EQ(a.x, b.x);
                EXPECT_DOUBLE_EQ(a.y, b.y);
            }
        }
    }
}

TEST_F(SurfaceEval, HighestDegreeOfThePointArraysReproducesALinearNet) {
    // Degree 29 in u with x = i/29 on the control points gives x = u (linear precision).
    const int p = 29;
    // With no interior knots the u direction is one Bezier segment of 30 control points. In v the
    // surface is linear with y = j, so y = v. Degree 29 is the last one N_surevn accepts; degree
    // 30 is refused in a later test.
    TestSurface bezier(
        p, 1, clampedKnots(p, {}), {0, 0, 1, 1},
        [p](int i, int j) {
            return PointRec{double(i) / p, double(j), 0.0};
        },
        nonRational);
    for (const double u : {0.0, 0.25, 0.6, 1.0}) {
        const PointRec point = evaluate(bezier.rec(), u, 0.5);
        EXPECT_NEAR(point.x, u, 1e-14);
        EXPECT_NEAR(point.y, 0.5, 1e-15);
    }
}

// Every pair of degrees, equal (which evaluation may treat on paths of their own) or not,
// rational or not, planar or not, on knots with repeated values: the point is the tensor sum of
// the basis functions' multiples of the control points, taken row by row, divided by its weight.
TEST_F(SurfaceEval, PointsAreTheRowByRowSumOfTheBasisFunctionsAtEveryDegreePair) {
    // A fixed seed, so each run builds the same knots, nets and parameters.
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int degreePairs[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {2, 3}, {3, 1}, {1, 5}};
    for (const auto& degrees : degreePairs) {
        const int p = degrees[0];
        const int q = degrees[1];
        // Knot k lies in the range from k/6 to (k + 0.5)/6, so the values ascend and stay inside
        // (0, 1). Its multiplicity 1 + k % degree runs through 1 to degree: for degree 3 the five
        // knots are repeated 2, 3, 1, 2 and 3 times.
        auto knots = [&](int degree) {
            std::vector<double> interior;
            for (int k = 1; k <= 5; ++k) {
                interior.insert(interior.end(), 1 + k % degree, (k + 0.5 * unit(rng)) / 6.0);
            }
            return clampedKnots(degree, interior);
        };
        const std::vector<double> U = knots(p);
        const std::vector<double> V = knots(q);
        for (const bool rational : {false, true}) {
            for (const bool planar : {false, true}) {
                TestSurface s(
                    p, q, U, V,
                    [&](int, int) {
                        return PointRec{2 * unit(rng) - 1, 2 * unit(rng) - 1, 2 * unit(rng) - 1};
                    },
                    [&](int, int) { return rational ? 0.2 + 4.8 * unit(rng) : NONRATIONAL_MARK; },
                    planar);
                // The parameters in each direction are its knots followed by 12 random values.
                // Because v is read from the back of its list, the first knots of u meet random
                // values of v, and random values of u meet knots of v.
                std::vector<double> us = U;
                std::vector<double> vs = V;
                for (int k = 0; k < 12; ++k) {
                    us.push_back(unit(rng));
                    vs.push_back(unit(rng));
                }
                for (size_t k = 0; k < us.size() && k < vs.size(); ++k) {
                    for (const int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
                        const double u = us[k];
                        const double v = vs[vs.size() - 1 - k];
                        SCOPED_TRACE(testing::Message()
                                     << "p = " << p << ", q = " << q << ", rational " << rational
                                     << ", planar " << planar << ", at " << u << ", " << v);
                        std::vector<double> Nu(p + 1), Nv(q + 1);
                        int32_t su = 0, sv = 0;
                        // N_kntalb returns the span index and the p + 1 basis functions that can
                        // be non-zero there. Function i of them belongs to control point su - p +
                        // i, which is how the net is indexed below.
                        ASSERT_EQ(N_kntalb(s.rec()->knotsU, p, u, side, Nu.data(), &su), 0);
                        ASSERT_EQ(N_kntalb(s.rec()->knotsV, q, v, side, Nv.data(), &sv), 0);
                        double A[4] = {0, 0, 0, 0};
                        for (int i = 0; i <= p; ++i) {
                            // Each row is summed along v first and then scaled by its u function.
                            // The order counts: the comparison at the end is exact, and adding the
                            // same products in another order could round differently.
                            double B[4] = {0, 0, 0, 0};
                            for (int j = 0; j <= q; ++j) {
                                const WeightedPointRec& P = s.at(su - p + i, sv - q + j);
                                B[0] += Nv[j] * P.x;
                                B[1] += Nv[j] * P.y;
                                // The marks in z and w are not numbers to sum. A planar net
                                // contributes a height of 0, a non-rational one a weight of 1,
                                // which is then not used for a division.
                                B[2] += Nv[j] * (planar ? 0.0 : P.z);
                                B[3] += Nv[j] * (rational ? P.w : 1.0);
                            }
                            for (int c = 0; c < 4; ++c) {
                                A[c] += Nu[i] * B[c];
                            }
                        }
                        PointRec point{kSentinel, kSentinel, kSentinel};
                        ASSERT_EQ(N_surevn(s.rec(), u, v, side, side, &point), 0);
                        // Exact equality, not a tolerance: whatever path a degree pair takes
                        // through the evaluator, it has to keep this summation order.
                        EXPECT_EQ(point.x, rational ? A[0] / A[3] : A[0]);
                        EXPECT_EQ(point.y, rational ? A[1] / A[3] : A[1]);
                        EXPECT_EQ(point.z, rational ? A[2] / A[3] : A[2]);
                    }
                }
            }
        }
    }
}

// A net that mixes marked and unmarked points (not a well-formed record): a marker met in the
// sum makes the point so.
TEST_F(SurfaceEval, AMarkerInTheSumMakesThePointSo) {
    const std::vector<double> U = clampedKnots(1, {});
    TestSurface s(
        1, 1, U, U,
        [](int i, int j) {
            return PointRec{1.0 + i, 2.0 + j, 3.0 + i + j};
        },
        [](int, int) { return 2.0; });
    // All weights are 2 and at (0.5, 0.5) each of the four points counts a quarter, so x and y are
    // the plain averages 1.5 and 2.5. The single planar mark is enough to turn the whole height
    // into 0.
    s.at(1, 1).z = PLANAR_MARK;
    PointRec point = evaluate(s.rec(), 0.5, 0.5);
    EXPECT_DOUBLE_EQ(point.x, 1.5);
    EXPECT_DOUBLE_EQ(point.y, 2.5);
    EXPECT_EQ(point.z, 0.0);
    // One non-rational mark now switches off the division for all four points, although three
    // still carry a weight. The stored x values 2, 2, 4, 4 average to 3 and the stored y values 4,
    // 6, 4, 6 to 5, twice the earlier point.
    s.at(0, 1).w = NONRATIONAL_MARK;
    point = evaluate(s.rec(), 0.5, 0.5);
    // Non-rational: the stored (weighted) coordinates are summed and not divided.
    EXPECT_DOUBLE_EQ(point.x, 0.25 * (2 * 1 + 2 * 1 + 2 * 2 + 2 * 2));
    EXPECT_DOUBLE_EQ(point.y, 0.25 * (2 * 2 + 2 * 3 + 2 * 2 + 2 * 3));
    EXPECT_EQ(point.z, 0.0);
}

TEST_F(SurfaceEval, PointFailures) {
    const auto surface = makeWavySurface(false);
    const SurfaceRec* s = surface->rec();
    PointRec point = sentinelPoint();
    const struct {
        double u, v;
        int16_t side_u, side_v;
        int32_t code;
        const char* name;
    } cases[] = {
        {1.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, ERR_PARAM, "N_KNTALB"},
        {0.5, -0.1, SPAN_RIGHT, SPAN_RIGHT, ERR_PARAM, "N_KNTALB"},
        {std::nan(""), 0.5, SPAN_RIGHT, SPAN_RIGHT, ERR_PARAM, "N_KNTALB"},
        {0.5, 0.5, 0, SPAN_RIGHT, ERR_OPTION, "N_KNTFSP"},
        {0.5, 0.5, SPAN_RIGHT, 3, ERR_OPTION, "N_KNTFSP"},
    };
    // The errors keep the names of the basis routines that found them. A bad parameter is reported
    // by N_KNTALB, a bad side by N_KNTFSP, and in both cases the output point is left as it was.
    for (const auto& c : cases) {
        E_clrerr();
        EXPECT_EQ(N_surevn(s, c.u, c.v, c.side_u, c.side_v, &point), 1);
        expectError(c.code, c.name);
        EXPECT_EQ(point.x, kSentinel);
    }
}

TEST_F(SurfaceEval, DegreesBeyondTheWorkArraysAndUnreadableRecordsFail) {
    // Degree 30 in u, 29 in v: the point arrays hold degree 29, the derivative tables 28.
    TestSurface u30(
        30, 1, clampedKnots(30, {}), {0, 0, 1, 1},
        [](int i, int j) {
            return PointRec{double(i), double(j), 0.0};
        },
        nonRational);
    TestSurface v29(
        1, 29, {0, 0, 1, 1}, clampedKnots(29, {}),
        [](int i, int j) {
            return PointRec{double(i), double(j), 0.0};
        },
        nonRational);
    PointRec point = sentinelPoint();
    PointTable table(1, 1, sentinelPoint());
    // Only x carries the sentinel; that is enough to see whether an entry was written.
    Table<WeightedPointRec> weighted(1, 1, WeightedPointRec{kSentinel, 0, 0, 0});
    PointRec tu, tv, normal;

    EXPECT_EQ(N_surevn(u30.rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point), 1);
    expectError(ERR_DEGREE, "N_SUREVN");
    // The limits differ by routine: degree 29 is still good for a point but already too high for
    // the derivatives. N_surnor falls under the lower limit, and its error bears the name
    // N_SURDER.
    EXPECT_EQ(N_surevn(v29.rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point), 0);
    EXPECT_EQ(N_surder(v29.rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, table.rows()), 1);
    expectError(ERR_DEGREE, "N_SURDER");
    EXPECT_EQ(N_surrdr(v29.rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, weighted.rows()), 1);
    expectError(ERR_DEGREE, "N_SURRDR");
    EXPECT_EQ(N_surnor(v29.rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal), 1);
    expectError(ERR_DEGREE, "N_SURDER");
    EXPECT_EQ(table.at(0, 0).x, kSentinel);
    EXPECT_EQ(weighted.at(0, 0).x, kSentinel);
    // The degree is tested before any scratch is allocated. The fixture freed the table at the
    // start, so a block present here would have come from one of the refused calls.
    EXPECT_FALSE(vk::nurbs::SurfaceDerivativeScratchNow().blocks[3]);

    // A net too small for its knot vectors, a missing net, a negative degree.
    const auto wavy = makeWavySurface(false);
    // These are shallow copies of a good record with one thing changed in each. They still point
    // into the net and knots of `wavy`, and shortNet also into the local fewerRows, so both must
    // outlive the calls.
    SurfaceRec shortNet = *wavy->rec();
    NetRec fewerRows = *shortNet.net;
    fewerRows.lastU -= 1;
    shortNet.net = &fewerRows;
    SurfaceRec noNet = *wavy->rec();
    noNet.net = nullptr;
    SurfaceRec negative = *wavy->rec();
    negative.degreeV = -1;
    // Each routine must recognise the bad record itself and report it under its own name before
    // following the net pointer or reading a row that is not there. The u of 0.99 lies towards the
    // end where the dropped row belongs.
    for (const SurfaceRec* bad : {&shortNet, &noNet, &negative}) {
        EXPECT_EQ(N_surevn(bad, 0.99, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point), 1);
        expectError(ERR_INPUT, "N_SUREVN");
        EXPECT_EQ(N_surder(bad, 0.99, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, table.rows()), 1);
        expectError(ERR_INPUT, "N_SURDER");
        EXPECT_EQ(N_surrdr(bad, 0.99, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, weighted.rows()), 1);
        expectError(ERR_INPUT, "N_SURRDR");
        EXPECT_EQ(N_surnor(bad, 0.99, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal), 1);
        expectError(ERR_INPUT, "N_SURNOR");
    }
    EXPECT_EQ(N_surevn(wavy->rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, nullptr), 1);
    expectError(ERR_INPUT, "N_SUREVN");
    EXPECT_EQ(N_surder(wavy->rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, nullptr), 1);
    expectError(ERR_INPUT, "N_SURDER");
}

// ---- Derivatives ----------------------------------------------------------------------------

// Every derivative up to order 3 in each direction against the central difference of the one
// below it (and the point against N_surevn), away from the knots where the surface is smooth.
TEST_F(SurfaceEval, DerivativesMatchCentralDifferences) {
    // A central difference has an error of the order h^2 = 1e-10 times a higher derivative, plus
    // rounding of about 1e-16 / h = 1e-11 times the size of the values. The tolerance of 1e-5
    // leaves room for large higher derivatives.
    const double h = 1e-5;
    const int order = 3;
    for (const bool rational : {false, true}) {
        const auto surface = makeWavySurface(rational);
        const SurfaceRec* s = surface->rec();
        for (const auto& uv : {std::pair{0.13, 0.21}, std::pair{0.41, 0.55}, std::pair{0.77, 0.9},
                               std::pair{0.62, 0.08}}) {
            const double u = uv.first;
            const double v = uv.second;
            // Five tables: the centre and its neighbours at a distance of h in each direction.
            // They supply the differences for all entries at once.
            PointTable at = derivatives(s, u, v, order);
            PointTable uPlus = derivatives(s, u + h, v, order);
            PointTable uMinus = derivatives(s, u - h, v, order);
            PointTable vPlus = derivatives(s, u, v + h, order);
            PointTable vMinus = derivatives(s, u, v - h, order);
            const PointRec point = evaluate(s, u, v);
            EXPECT_NEAR(distance(at.at(0, 0), point), 0.0, 1e-14);
            for (int k = 0; k <= order; ++k) {
                for (int l = 0; l <= order; ++l) {
                    // The allowance is relative for derivatives larger than 1 and absolute for
                    // smaller ones, where a relative bound would ask for digits the difference
                    // does not have.
                    const double scale = std::max(1.0, norm(at.at(k, l)));
                    // S(k, l) is the u derivative of S(k - 1, l) and the v derivative of S(k, l -
                    // 1). Mixed entries are therefore checked along both routes, and S(0, 0) is
                    // tied to N_surevn instead.
                    if (k > 0) {
                        const PointRec& a = uPlus.at(k - 1, l);
                        const PointRec& b = uMinus.at(k - 1, l);
                        const PointRec diff{(a.x - b.x) / (2 * h), (a.y - b.y) / (2 * h),
                                            (a.z - b.z) / (2 * h)};
                        EXPECT_LT(distance(diff, at.at(k, l)), 1e-5 * scale)
                            << "rational " << rational << " S(" << k << "," << l << ") in u";
                    }
                    if (l > 0) {
                        const PointRec& a = vPlus.at(k, l - 1);
                        const PointRec& b = vMinus.at(k, l - 1);
                        const PointRec diff{(a.x - b.x) / (2 * h), (a.y - b.y) / (2 * h),
                                            (a.z - b.z) / (2 * h)};
                        EXPECT_LT(distance(diff, at.at(k, l)), 1e-5 * scale)
                            << "rational " << rational << " S(" << k << "," << l << ") in v";
                    }
                }
            }
            // Above the degree (3 in u, 2 in v) a non-rational surface has no derivatives.
            if (!rational) {
                // The entries with l = 3 lie above the degree in v and must be exactly 0. On a
                // rational surface the division by the weight function keeps them from vanishing,
                // so only the polynomial case is tested.
                for (int k = 0; k <= order; ++k) {
                    EXPECT_EQ(norm(at.at(k, 3)), 0.0);
                }
            }
        }
    }
}

TEST_F(SurfaceEval, SidesGiveTheOneSidedDerivativesAtADoubleKnot) {
    // u = 0.5 is a double knot of the cubic direction: the surface is C1 there, S(2,0) jumps.
    for (const bool rational : {false, true}) {
        const auto surface = makeWavySurface(rational);
        const SurfaceRec* s = surface->rec();
        // The one-sided tables at the knot are compared with ordinary evaluations 1e-9 before and
        // after it. Over that distance a smooth piece changes very little, well within 1e-6 of its
        // scale, while the wrong side would show the jump in S(2,0).
        PointTable right = derivatives(s, 0.5, 0.3, 2, SPAN_RIGHT);
        PointTable left = derivatives(s, 0.5, 0.3, 2, SPAN_LEFT);
        PointTable before = derivatives(s, 0.5 - 1e-9, 0.3, 2);
        PointTable after = derivatives(s, 0.5 + 1e-9, 0.3, 2);
        for (int k = 0; k <= 2; ++k) {
            for (int l = 0; l <= 2; ++l) {
                const double scale = std::max(1.0, norm(right.at(k, l)));
                EXPECT_LT(distance(left.at(k, l), before.at(k, l)), 1e-6 * scale);
                EXPECT_LT(distance(right.at(k, l), after.at(k, l)), 1e-6 * scale);
            }
        }
        EXPECT_LT(distance(left.at(1, 0), right.at(1, 0)), 1e-12 * norm(right.at(1, 0)));
        // The second derivatives must really differ. Otherwise the comparisons above would also
        // pass if the side were ignored.
        EXPECT_GT(distance(left.at(2, 0), right.at(2, 0)), 1e-3);
    }
}

TEST_F(SurfaceEval, ModeSelectsTheTriangleOrTheRectangle) {
    const auto surface = makeWavySurface(true);
    const SurfaceRec* s = surface->rec();
    PointTable full = derivatives(s, 0.35, 0.45, 2);
    // Only mode 1 together with equal orders gives the triangle k + l <= du. Mode 1 with orders 2
    // and 1 falls back to the rectangle, and so do the other modes tried, 0, 7 and -1.
    const struct {
        int16_t mode;
        int du, dv;
        bool triangle;
    } cases[] = {{1, 2, 2, true},  {1, 2, 1, false}, {0, 2, 2, false},
                 {7, 2, 2, false}, {1, 1, 1, true},  {-1, 1, 2, false}};
    for (const auto& c : cases) {
        // The table is 3 by 3 whatever the request, so an entry written outside the requested
        // shape lands in a sentinel and is noticed.
        PointTable table(2, 2, sentinelPoint());
        ASSERT_EQ(N_surder(s, 0.35, 0.45, SPAN_RIGHT, SPAN_RIGHT, c.mode, c.du, c.dv, table.rows()),
                  0);
        for (int k = 0; k <= 2; ++k) {
            for (int l = 0; l <= 2; ++l) {
                // For mode 1 with orders 2 and 2, S(1,1) is written since 1 + 1 <= 2, while S(1,2)
                // and S(2,2) keep the sentinel. With orders 1 and 1 just S(0,0), S(1,0) and S(0,1)
                // are written.
                const bool written = k <= c.du && l <= c.dv && (!c.triangle || k + l <= c.du);
                if (written) {
                    EXPECT_NEAR(distance(table.at(k, l), full.at(k, l)), 0.0,
                                1e-12 * std::max(1.0, norm(full.at(k, l))));
                } else {
                    EXPECT_EQ(table.at(k, l).x, kSentinel) << "mode " << c.mode << " " << k << l;
                }
            }
        }
    }
}

TEST_F(SurfaceEval, SecondNameGivesTheSameTable) {
    const auto surface = makeWavySurface(true);
    PointTable first(2, 2, sentinelPoint());
    PointTable second(2, 2, sentinelPoint());
    ASSERT_EQ(N_surder(surface->rec(), 0.7, 0.2, SPAN_LEFT, SPAN_RIGHT, 1, 2, 2, first.rows()), 0);
    ASSERT_EQ(N_surder1(surface->rec(), 0.7, 0.2, SPAN_LEFT, SPAN_RIGHT, 1, 2, 2, second.rows()),
              0);
    for (int k = 0; k <= 2; ++k) {
        for (int l = 0; l <= 2; ++l) {
            // Compares the bytes, so the two names have to agree in every digit and even in the
            // sign of a zero.
            EXPECT_EQ(std::memcmp(&first.at(k, l), &second.at(k, l), sizeof(PointRec)), 0);
        }
    }
}

TEST_F(SurfaceEval, DerivativeFailures) {
    const auto plain = makeWavySurface(false);
    const auto rational = makeWavySurface(true);
    const struct {
        bool rational;
        double u, v;
        int16_t side;
        int32_t du, dv;
        int32_t code;
        const char* name;
    } cases[] = {
        {false, 1.5, 0.5, SPAN_RIGHT, 1, 1, ERR_PARAM, "N_KNTABD"},
        {true, 0.5, -1.0, SPAN_RIGHT, 1, 1, ERR_PARAM, "N_KNTASD"},
        {false, 0.5, 0.5, SPAN_RIGHT, 6, 1, ERR_DERIV_ORDER, "N_KNTABD"},
        {true, 0.5, 0.5, SPAN_RIGHT, 1, 6, ERR_DERIV_ORDER, "N_KNTASD"},
        {false, 2.0, 0.5, SPAN_RIGHT, 6, 6, ERR_PARAM, "N_KNTABD"},
        {true, 0.5, 0.5, SPAN_RIGHT, 1000000000, 1000000000, ERR_DERIV_ORDER, "N_KNTASD"},
        {false, 0.45, 0.5, 0, 1, 1, ERR_OPTION, "N_KNTFSP"},
        {false, 0.5, 0.5, SPAN_RIGHT, -1, 1, ERR_INPUT, "N_SURDER"},
    };
    // The rational and non-rational rows reach different basis routines, N_KNTASD and N_KNTABD,
    // and the names follow. The row with u = 2 and order 6 has two errors and must report the
    // parameter, which fixes the order of the tests. A negative order is caught by N_surder
    // itself.
    for (const auto& c : cases) {
        E_clrerr();
        PointTable table(2, 2, sentinelPoint());
        const SurfaceRec* s = c.rational ? rational->rec() : plain->rec();
        EXPECT_EQ(N_surder(s, c.u, c.v, c.side, c.side, 0, c.du, c.dv, table.rows()), 1);
        expectError(c.code, c.name);
        EXPECT_EQ(table.at(0, 0).x, kSentinel);
    }
    // Orders are tested before the scratch is sized for them.
    EXPECT_LE(vk::nurbs::SurfaceDerivativeScratchNow().du, 1);
}

// ---- The scratch table ----------------------------------------------------------------------

TEST_F(SurfaceEval, ScratchIsReplacedWhenACallNeedsMoreAndReusedOtherwise) {
    using vk::nurbs::SurfaceDerivativeScratchNow;
    // The table has to be large enough in four sizes: the orders du and dv and the degrees p and
    // q. The steps below change one group at a time and watch when it is replaced.
    const auto cubic = makeWavySurface(false);  // p = 3, q = 2
    const SurfaceRec* s = cubic->rec();
    PointTable table(2, 2, sentinelPoint());
    // The counter runs on for the whole process, so the test works with differences from this
    // starting value.
    const int64_t start = SurfaceDerivativeScratchNow().allocations;

    ASSERT_EQ(N_surder(s, 0.3, 0.3, SPAN_RIGHT, SPAN_RIGHT, 1, 1, 1, table.rows()), 0);
    auto state = SurfaceDerivativeScratchNow();
    // The count goes up by one for the whole set of blocks, not once for each block.
    EXPECT_EQ(state.allocations, start + 1);
    EXPECT_EQ(state.du, 1);
    EXPECT_EQ(state.p, 3);
    EXPECT_EQ(state.q, 2);

    ASSERT_EQ(N_surder(s, 0.3, 0.3, SPAN_RIGHT, SPAN_RIGHT, 1, 2, 2, table.rows()), 0);
    state = SurfaceDerivativeScratchNow();
    EXPECT_EQ(state.allocations, start + 2);
    EXPECT_EQ(state.du, 2);
    EXPECT_EQ(state.dv, 2);

    // Smaller orders and the same degrees fit: no allocation, the sizes stay.
    for (int repeat = 0; repeat < 3; ++repeat) {
        // Both calls fit into the table made for orders 2 and 2, the first as a triangle and the
        // second with different orders, so the six calls leave the counter where it was.
        ASSERT_EQ(N_surder(s, 0.6, 0.1, SPAN_RIGHT, SPAN_RIGHT, 1, 1, 1, table.rows()), 0);
        ASSERT_EQ(N_surder(s, 0.6, 0.1, SPAN_RIGHT, SPAN_RIGHT, 0, 2, 0, table.rows()), 0);
    }
    state = SurfaceDerivativeScratchNow();
    EXPECT_EQ(state.allocations, start + 2);
    EXPECT_EQ(state.du, 2);

    // A higher degree with lower orders replaces it by exactly this call's sizes.
    TestSurface quintic(
        5, 1, clampedKnots(5, {0.5}), {0, 0, 1, 1},
        [](int i, int j) {
            return PointRec{double(i), double(j), double(i * j)};
        },
        nonRational);
    ASSERT_EQ(N_surder(quintic.rec(), 0.3, 0.3, SPAN_RIGHT, SPAN_RIGHT, 1, 1, 1, table.rows()), 0);
    state = SurfaceDerivativeScratchNow();
    EXPECT_EQ(state.allocations, start + 3);
    // The order falls from 2 back to 1: the new table takes the sizes of this call and does not
    // keep the larger of old and new. Going back to the cubic surface with order 2 therefore means
    // another replacement.
    EXPECT_EQ(state.du, 1);
    EXPECT_EQ(state.dv, 1);
    EXPECT_EQ(state.p, 5);
    EXPECT_EQ(state.q, 1);

    // The results after all the replacing are still right.
    PointTable fresh = derivatives(s, 0.6, 0.1, 2);
    // The second table is computed in newly allocated scratch. Equal bytes show that the results
    // do not depend on what earlier calls left in the blocks.
    N_surder_free();
    PointTable again = derivatives(s, 0.6, 0.1, 2);
    for (int k = 0; k <= 2; ++k) {
        for (int l = 0; l <= 2; ++l) {
            EXPECT_EQ(std::memcmp(&fresh.at(k, l), &again.at(k, l), sizeof(PointRec)), 0);
        }
    }
}

TEST_F(SurfaceEval, FreeingTheScratchIsHarmlessAnyTime) {
    using vk::nurbs::SurfaceDerivativeScratchNow;
    // The fixture has already freed the table, so both calls find nothing to free.
    N_surder_free();
    N_surder_free();
    auto state = SurfaceDerivativeScratchNow();
    for (const bool block : state.blocks) {
        EXPECT_FALSE(block);
    }
    // A freed table must also report sizes of 0; sizes left over from before would make the next
    // call believe that its request fits.
    EXPECT_EQ(state.du + state.dv + state.p + state.q, 0);

    const auto surface = makeWavySurface(true);
    PointTable before = derivatives(surface->rec(), 0.25, 0.75, 1);
    N_surder_free();
    N_surder_free();
    // Read after the freeing, so the next call must raise it by exactly one, and its result must
    // match the earlier one byte for byte.
    const int64_t count = SurfaceDerivativeScratchNow().allocations;
    PointTable after = derivatives(surface->rec(), 0.25, 0.75, 1);
    EXPECT_EQ(SurfaceDerivativeScratchNow().allocations, count + 1);
    EXPECT_EQ(std::memcmp(&before.at(1, 1), &after.at(1, 1), sizeof(PointRec)), 0);
}

TEST_F(SurfaceEval, MissingScratchBlockFailsAndTheNextCallRetries) {
    using vk::nurbs::SurfaceDerivativeScratchNow;
    const auto surface = makeWavySurface(false);
    for (int block = 0; block < 4; ++block) {
        N_surder_free();
        // Refuses one block of the four, a different one in each pass. The hook is not reset
        // before the second call, which still succeeds, so it works for a single refusal.
        vk::nurbs::FailSurfaceDerivativeScratchBlock(block);
        PointTable table(1, 1, sentinelPoint());
        E_clrerr();
        EXPECT_EQ(N_surder(surface->rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, table.rows()),
                  1);
        expectError(ERR_MEMORY, "N_SURDER");
        // The failure comes before any result is written.
        EXPECT_EQ(table.at(0, 0).x, kSentinel);
        EXPECT_FALSE(SurfaceDerivativeScratchNow().blocks[block]);

        // The blocks obtained stay; the next call frees them and allocates all four again.
        const int64_t count = SurfaceDerivativeScratchNow().allocations;
        EXPECT_EQ(N_surder(surface->rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, table.rows()),
                  0);
        EXPECT_EQ(SurfaceDerivativeScratchNow().allocations, count + 1);
        EXPECT_LT(distance(table.at(0, 0), evaluate(surface->rec(), 0.5, 0.5)), 1e-15);
    }
}

// ---- Homogeneous derivatives ----------------------------------------------------------------

TEST_F(SurfaceEval, HomogeneousDerivativesOfANonRationalNetAreTheEuclideanOnes) {
    const auto surface = makeWavySurface(false);
    PointTable euclidean = derivatives(surface->rec(), 0.3, 0.6, 2);
    // The homogeneous table holds four coordinates per entry: the derivatives of the weighted x,
    // y, z and of the weight.
    Table<WeightedPointRec> homogeneous(2, 2, WeightedPointRec{kSentinel, 0, 0, 0});
    ASSERT_EQ(
        N_surrdr(surface->rec(), 0.3, 0.6, SPAN_RIGHT, SPAN_RIGHT, 0, 2, 2, homogeneous.rows()), 0);
    for (int k = 0; k <= 2; ++k) {
        for (int l = 0; l <= 2; ++l) {
            const WeightedPointRec& d = homogeneous.at(k, l);
            const double scale = std::max(1.0, norm(euclidean.at(k, l)));
            // The mark appears in the derivatives too, not only in S(0,0). A caller recognises a
            // non-rational result from any entry and must not take w for the derivative of a
            // weight.
            EXPECT_EQ(d.w, NONRATIONAL_MARK);
            EXPECT_NEAR(distance(PointRec{d.x, d.y, d.z}, euclidean.at(k, l)), 0.0, 1e-12 * scale);
        }
    }
}

TEST_F(SurfaceEval, HomogeneousDerivativesGiveTheEuclideanOnesByTheQuotientRule) {
    const auto surface = makeWavySurface(true);
    // The pair with u = 0.5 lies on the double knot; both calls take the right side there, so they
    // describe the same piece of the surface.
    for (const auto& uv : {std::pair{0.2, 0.3}, std::pair{0.5, 0.65}, std::pair{0.93, 0.05}}) {
        PointTable S = derivatives(surface->rec(), uv.first, uv.second, 1);
        Table<WeightedPointRec> A(1, 1, WeightedPointRec{kSentinel, 0, 0, 0});
        ASSERT_EQ(N_surrdr(surface->rec(), uv.first, uv.second, SPAN_RIGHT, SPAN_RIGHT, 1, 1, 1,
                           A.rows()),
                  0);
        // With A = w*S: S = A/w, S_u = (A_u - w_u S)/w, S_v likewise.
        const double w = A.at(0, 0).w;
        // Differentiating A = w*S gives A_u = w_u S + w S_u, solved here for S_u. The argument d
        // is an entry of the homogeneous table, so d.w is the derivative of the weight and not the
        // weight itself.
        auto quotient = [&](const WeightedPointRec& d, const PointRec& s) {
            return PointRec{(d.x - d.w * s.x) / w, (d.y - d.w * s.y) / w, (d.z - d.w * s.z) / w};
        };
        const PointRec point{A.at(0, 0).x / w, A.at(0, 0).y / w, A.at(0, 0).z / w};
        EXPECT_LT(distance(point, S.at(0, 0)), 1e-13);
        EXPECT_LT(distance(quotient(A.at(1, 0), point), S.at(1, 0)), 1e-12 * norm(S.at(1, 0)));
        EXPECT_LT(distance(quotient(A.at(0, 1), point), S.at(0, 1)), 1e-12 * norm(S.at(0, 1)));
        // Mode 1 with equal orders leaves the mixed entry alone.
        EXPECT_EQ(A.at(1, 1).x, kSentinel);
    }
}

TEST_F(SurfaceEval, HomogeneousDerivativesKeepThePlanarMark) {
    for (const bool rational : {false, true}) {
        const auto surface = makeWavySurface(rational, true);
        Table<WeightedPointRec> A(2, 2, WeightedPointRec{kSentinel, 0, 0, 0});
        ASSERT_EQ(N_surrdr(surface->rec(), 0.4, 0.4, SPAN_RIGHT, SPAN_RIGHT, 0, 2, 2, A.rows()), 0);
        for (int k = 0; k <= 2; ++k) {
            for (int l = 0; l <= 2; ++l) {
                // The planar mark stands in each z, derivatives included, and the non-rational
                // mark in w exactly when the net is non-rational: the two marks are independent.
                // N_surder, tested below, returns a plain 0 for z instead.
                EXPECT_EQ(A.at(k, l).z, PLANAR_MARK);
                EXPECT_EQ(A.at(k, l).w == NONRATIONAL_MARK, !rational);
            }
        }
        PointTable S = derivatives(surface->rec(), 0.4, 0.4, 2);
        EXPECT_EQ(S.at(1, 1).z, 0.0);
    }
}

TEST_F(SurfaceEval, HomogeneousDerivativeFailures) {
    const auto surface = makeWavySurface(true);
    const struct {
        double u, v;
        int32_t du;
        int32_t code;
        const char* name;
    } cases[] = {
        {1.01, 0.5, 1, ERR_PARAM, "N_SURRDR"},
        {0.5, -0.01, 1, ERR_PARAM, "N_SURRDR"},
        {0.5, 0.5, 6, ERR_DERIV_ORDER, "N_KNTABD"},
        {0.5, 0.5, -2, ERR_INPUT, "N_SURRDR"},
    };
    // N_surrdr tests the parameter itself and reports it under its own name, unlike N_surder,
    // whose basis routine does so. An order that is too high is still found by N_KNTABD, here for
    // a rational surface as well.
    for (const auto& c : cases) {
        E_clrerr();
        Table<WeightedPointRec> A(2, 2, WeightedPointRec{kSentinel, 0, 0, 0});
        EXPECT_EQ(N_surrdr(surface->rec(), c.u, c.v, SPAN_RIGHT, SPAN_RIGHT, 0, c.du, 1, A.rows()),
                  1);
        expectError(c.code, c.name);
        EXPECT_EQ(A.at(0, 0).x, kSentinel);
    }
    // No stack memory for the table.
    Table<WeightedPointRec> A(1, 1, WeightedPointRec{kSentinel, 0, 0, 0});
    // The first heap request is refused, so the call cannot get its work table. The refusal is
    // lifted straight after the call, before the checks run.
    vk::nurbs::FailHeapRequest(1);
    EXPECT_EQ(N_surrdr(surface->rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, A.rows()), 1);
    vk::nurbs::FailHeapRequest(0);
    EXPECT_EQ(LastErrorCode(), ERR_MEMORY);
    // rfind with position 0 can only match at the start, so this asks for a name beginning with
    // S_GET. The error keeps the name of the allocating routine and is not renamed to N_SURRDR.
    EXPECT_EQ(std::string(LastErrorName()).rfind("S_GET", 0), 0u) << LastErrorName();
}

// ---- Normals --------------------------------------------------------------------------------

TEST_F(SurfaceEval, NormalOfTheUnitSquareIsZ) {
    const auto square = makeUnitSquare();
    PointRec point, tu, tv, normal;
    ASSERT_EQ(N_surnor(square->rec(), 0.3, 0.8, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal),
              0);
    // The square is S(u, v) = (u, v, 0), so the point repeats the parameters, the tangents are the
    // x and y axes and their cross product is z.
    EXPECT_NEAR(distance(point, PointRec{0.3, 0.8, 0}), 0.0, 1e-15);
    EXPECT_NEAR(distance(tu, PointRec{1, 0, 0}), 0.0, 1e-15);
    EXPECT_NEAR(distance(tv, PointRec{0, 1, 0}), 0.0, 1e-15);
    EXPECT_NEAR(distance(normal, PointRec{0, 0, 1}), 0.0, 1e-15);
}

TEST_F(SurfaceEval, NormalsAreUnitAndOrthogonalToBothPartialDerivatives) {
    for (const bool rational : {false, true}) {
        const auto surface = makeWavySurface(rational);
        // A 7 by 7 grid with the edges and corners included, and with u = 0.5, the double knot,
        // among its lines.
        for (int a = 0; a <= 6; ++a) {
            for (int b = 0; b <= 6; ++b) {
                const double u = a / 6.0;
                const double v = b / 6.0;
                PointRec point, tu, tv, normal;
                ASSERT_EQ(N_surnor(surface->rec(), u, v, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv,
                                   &normal),
                          0);
                // The raw first derivatives serve as the reference: N_surnor hands out normalised
                // tangents, from which the lengths cannot be recovered.
                PointTable S = derivatives(surface->rec(), u, v, 1);
                EXPECT_NEAR(norm(normal), 1.0, 1e-14);
                EXPECT_NEAR(norm(tu), 1.0, 1e-14);
                EXPECT_NEAR(norm(tv), 1.0, 1e-14);
                EXPECT_NEAR(dotProduct(normal, S.at(1, 0)), 0.0, 1e-13 * norm(S.at(1, 0)));
                EXPECT_NEAR(dotProduct(normal, S.at(0, 1)), 0.0, 1e-13 * norm(S.at(0, 1)));
                // The product of a unit vector with S_u equals the length of S_u only when both
                // point the same way, so a tangent with the wrong sign fails here although it
                // would pass the length check.
                EXPECT_NEAR(dotProduct(tu, S.at(1, 0)), norm(S.at(1, 0)), 1e-13 * norm(S.at(1, 0)));
                EXPECT_LT(distance(point, S.at(0, 0)), 1e-15 * std::max(1.0, norm(point)));
            }
        }
    }
}

TEST_F(SurfaceEval, SphereNormalsAreRadial) {
    const auto octant = makeSphereOctant();
    // The pairs stay away from u = 1, the pole, where the tangent along the parallel vanishes and
    // no normal can be formed.
    for (const auto& uv : {std::pair{0.1, 0.2}, std::pair{0.5, 0.5}, std::pair{0.9, 0.99}}) {
        PointRec point, tu, tv, normal;
        ASSERT_EQ(N_surnor(octant->rec(), uv.first, uv.second, SPAN_RIGHT, SPAN_RIGHT, &point, &tu,
                           &tv, &normal),
                  0);
        // u runs up the meridian, v east along the parallel: tu x tv points inwards.
        EXPECT_NEAR(distance(normal, PointRec{-point.x, -point.y, -point.z}), 0.0, 1e-13);
    }
}

TEST_F(SurfaceEval, NormalFailures) {
    const auto square = makeUnitSquare();
    PointRec point, tu, tv, normal;
    const struct {
        double u, v;
        int32_t code;
        const char* name;
    } outside[] = {{-0.5, 0.5, ERR_PARAM, "N_SURNOR"}, {0.5, 1.5, ERR_PARAM, "N_SURNOR"}};
    // N_surnor reports a parameter outside the domain under its own name, not under that of a
    // basis routine.
    for (const auto& c : outside) {
        E_clrerr();
        EXPECT_EQ(
            N_surnor(square->rec(), c.u, c.v, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal),
            1);
        expectError(c.code, c.name);
    }

    // At the pole the tangent along the parallel vanishes; the point is still written.
    const auto octant = makeSphereOctant(true);
    // The sentinels show which tangents the failing call has written: tu must come back as a unit
    // vector and tv as the tiny raw tangent.
    tu = tv = sentinelPoint();
    EXPECT_EQ(N_surnor(octant->rec(), 0.0, 0.4, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal),
              1);
    expectError(ERR_DEGENERATE, "N_SURNOR");
    EXPECT_NEAR(distance(point, PointRec{0, 0, 1}), 0.0, 1e-15);
    EXPECT_NEAR(norm(tu), 1.0, 1e-14);  // normalised before the v tangent was looked at
    EXPECT_LT(norm(tv), 1e-10);

    // Parallel tangents: both directions run along x.
    TestSurface folded(
        1, 1, {0, 0, 1, 1}, {0, 0, 1, 1},
        [](int i, int j) {
            return PointRec{double(i + j), 0.0, 0.0};
        },
        nonRational);
    // Here x = u + v, so both tangents are (1, 0, 0). Neither of them vanishes; it is their cross
    // product that is zero and has to be recognised.
    EXPECT_EQ(N_surnor(folded.rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal),
              1);
    expectError(ERR_DEGENERATE, "N_SURNOR");

    // Normals allocate nothing: a refused heap changes nothing. The worker needs its table.
    vk::nurbs::FailHeapRequest(1);
    // The unchanged count says more than the success alone: not even a refused request was made
    // and worked around.
    const int64_t requests = vk::nurbs::HeapRequestCount();
    EXPECT_EQ(N_surnor(square->rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal),
              0);
    EXPECT_EQ(vk::nurbs::HeapRequestCount(), requests);
    vk::nurbs::FailHeapRequest(0);
    EXPECT_NEAR(distance(normal, PointRec{0, 0, 1}), 0.0, 1e-15);
    // The worker has no table of its own to fall back on, so a null table is an input error. It is
    // reported under N_SURNOR, the name of the outer routine.
    EXPECT_EQ(N_surnor1(square->rec(), 0.5, 0.5, SPAN_RIGHT, SPAN_RIGHT, &point, &tu, &tv, &normal,
                        nullptr),
              1);
    expectError(ERR_INPUT, "N_SURNOR");
}

// N_surnor sums its first derivatives in local arrays; the worker takes them from N_surder's
// table. Both give the same frame to rounding at every degree pair, rational and planar nets,
// both sides at the knots included; a polynomial net with a weighted point in the span (not a
// well-formed record) goes the worker's way exactly.
// Clamped knots on [0, 1] with four interior knots of multiplicities 1 .. degree.
std::vector<double> repeatedKnots(std::mt19937& rng, int degree) {
    // The jitter stays below 0.5, so knot k lies between k/5 and (k + 0.5)/5 and the values ascend
    // from at least 0.2 to below 0.9. For degree 5 the four knots are repeated 2, 3, 4 and 5
    // times.
    std::uniform_real_distribution<double> jitter(0.0, 0.5);
    std::vector<double> interior;
    for (int k = 1; k <= 4; ++k) {
        interior.insert(interior.end(), 1 + k % degree, (k + jitter(rng)) / 5.0);
    }
    return clampedKnots(degree, interior);
}

TEST_F(SurfaceEval, NormalAgreesWithTheWorkerAtEveryDegreePair) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case {
        int p, q;
        bool rational, planar;
    };
    std::vector<Case> cases;
    // Eight degree pairs, each rational or not and planar or not, make 32 surfaces. The pairs
    // include equal degrees as well as a larger degree in either direction.
    for (const auto& [p, q] :
         {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}, std::pair{4, 4}, std::pair{2, 3},
          std::pair{3, 1}, std::pair{1, 5}, std::pair{5, 2}}) {
        for (const bool rational : {false, true}) {
            cases.push_back({p, q, rational, false});
            cases.push_back({p, q, rational, true});
        }
    }
    for (const Case& c : cases) {
        const std::vector<double> U = repeatedKnots(rng, c.p);
        const std::vector<double> V = repeatedKnots(rng, c.q);
        TestSurface s(
            c.p, c.q, U, V,
            [&](int i, int j) {
                // The indices i and j dominate the random part of x and y, which is below 0.3, so
                // the control points stay in grid order and do not fold over.
                return PointRec{i + 0.3 * unit(rng), j + 0.3 * unit(rng), unit(rng)};
            },
            [&](int, int) { return c.rational ? 0.2 + 4.8 * unit(rng) : NONRATIONAL_MARK; },
            c.planar);
        // Every knot (paired with a knot of the other direction) and points between them.
        std::vector<std::pair<double, double>> at;
        for (size_t k = 0; k < U.size() && k < V.size(); ++k) {
            // V is read backwards, so the first pair is (0, 1), a corner, and the knots ascend in
            // u while they descend in v.
            at.emplace_back(U[k], V[V.size() - 1 - k]);
        }
        for (int k = 0; k < 10; ++k) {
            at.emplace_back(unit(rng), unit(rng));
        }
        for (const auto& [u, v] : at) {
            for (const int16_t side : {SPAN_RIGHT, SPAN_LEFT}) {
                SCOPED_TRACE(testing::Message() << "p = " << c.p << ", q = " << c.q << ", rational "
                                                << c.rational << ", planar " << c.planar << ", at "
                                                << u << ", " << v << ", side " << side);
                PointTable table(1, 1, sentinelPoint());
                PointRec frame[4], worker[4];
                const int16_t status =
                    N_surnor(s.rec(), u, v, side, side, &frame[0], &frame[1], &frame[2], &frame[3]);
                // The status of both must agree first, success or failure; the frames are only
                // compared when both have one.
                ASSERT_EQ(N_surnor1(s.rec(), u, v, side, side, &worker[0], &worker[1], &worker[2],
                                    &worker[3], table.rows()),
                          status);
                if (status != 0) {
                    continue;  // a tangent vanishing at a corner, for both alike
                }
                // The four entries are the point, the two unit tangents and the normal. The sums
                // are formed in different ways, so they agree to rounding and not to the last bit.
                for (int e = 0; e < 4; ++e) {
                    const double scale = std::max(1.0, norm(worker[e]));
                    EXPECT_LT(distance(frame[e], worker[e]), 1e-13 * scale) << e;
                }
                if (c.planar) {
                    EXPECT_EQ(frame[0].z, 0.0);
                }
            }
        }
    }

    auto wavy = makeWavySurface(false);
    // Gives one point of an otherwise non-rational net a real weight of 2, so that marked and
    // weighted points meet in the sums.
    wavy->at(2, 2).w = 2.0;
    wavy->at(2, 2).x *= 2.0;
    PointTable table(1, 1, sentinelPoint());
    PointRec frame[4], worker[4];
    ASSERT_EQ(N_surnor(wavy->rec(), 0.4, 0.5, SPAN_RIGHT, SPAN_RIGHT, &frame[0], &frame[1],
                       &frame[2], &frame[3]),
              0);
    ASSERT_EQ(N_surnor1(wavy->rec(), 0.4, 0.5, SPAN_RIGHT, SPAN_RIGHT, &worker[0], &worker[1],
                        &worker[2], &worker[3], table.rows()),
              0);
    // Byte equality instead of the 1e-13 used above, since for such a net N_surnor takes the same
    // route as the worker.
    EXPECT_EQ(std::memcmp(frame, worker, sizeof frame), 0);
}

TEST_F(SurfaceEval, NormalWorkerUsesTheCallersTable) {
    const auto surface = makeWavySurface(true);
    PointTable scratch(1, 1, sentinelPoint());
    PointRec point, tu, tv, normal;
    // The sides differ on purpose, right in u and left in v, so the worker is also run with a
    // mixed pair.
    ASSERT_EQ(N_surnor1(surface->rec(), 0.45, 0.35, SPAN_RIGHT, SPAN_LEFT, &point, &tu, &tv,
                        &normal, scratch.rows()),
              0);
    // The scratch holds the raw derivatives of the triangle, the corner stays untouched.
    EXPECT_EQ(std::memcmp(&point, &scratch.at(0, 0), sizeof(PointRec)), 0);
    // The normal is checked against the raw S_u left in the table, which shows that the table
    // holds this call's derivatives and not only its point.
    EXPECT_NEAR(dotProduct(normal, scratch.at(1, 0)), 0.0, 1e-13 * norm(scratch.at(1, 0)));
    EXPECT_EQ(scratch.at(1, 1).x, kSentinel);
}

}  // namespace
