// Cross-boundary derivative curves: along every side of non-rational and rational surfaces the
// curve evaluates as the surface's partial derivative across the side (N_surder); the bilinear
// patch, the non-rational surface through the rational routine, unit weights, and refusals.
#include "nurbs/construct/cross_boundary.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/symbolic_support.h"

namespace {

using vk::nurbs::LastErrorCode;
using vk::nurbs::LastErrorName;
using vk::test::evalCurve;
using vk::test::sampleAt;
using vk::test::SurfaceShape;
using vk::test::TestSurface;

using CrossBoundary = vk::test::StackTest;

constexpr int kSamples = 201;
// The order matters to the tests below: the two U sides have the smaller codes, and a comparison
// with BOUNDARY_U_END tells the directions apart.
constexpr int16_t kSides[] = {BOUNDARY_U_START, BOUNDARY_U_END, BOUNDARY_V_START, BOUNDARY_V_END};

// S_u or S_v on the side at parameter t along it.
PointRec crossPartial(const SurfaceRec& s, int16_t side, double t) {
    const double u0 = s.knotsU->knots[0];
    const double u1 = s.knotsU->knots[s.knotsU->last];
    const double v0 = s.knotsV->knots[0];
    const double v1 = s.knotsV->knots[s.knotsV->last];
    // On a side of constant u the parameter t runs along v and the partial across it is S_u; on a
    // side of constant v the roles swap.
    const bool alongV = side == BOUNDARY_U_START || side == BOUNDARY_U_END;
    const double u = alongV ? (side == BOUNDARY_U_START ? u0 : u1) : t;
    const double v = alongV ? t : (side == BOUNDARY_V_START ? v0 : v1);
    std::array<PointRec, 4> table{};
    // Lays a 2 x 2 table over the four points, indexed by the order of the derivative in u and
    // then in v. So rows[1][0] is S_u and rows[0][1] is S_v.
    std::array<PointRec*, 2> rows{table.data(), table.data() + 2};
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
    // yields a value.
    EXPECT_EQ(N_surder(&s, u, v, SPAN_RIGHT, SPAN_RIGHT, 0, 1, 1, rows.data()), 0);
    return alongV ? rows[1][0] : rows[0][1];
}

void expectTracesTheCrossPartial(const SurfaceRec& s, int16_t side, const CurveRec& c, double tol) {
    // The curve's parameter is the one that varies along the side, so a side of constant u takes
    // its range from the v knots.
    const KnotVectorRec* along =
        side == BOUNDARY_U_START || side == BOUNDARY_U_END ? s.knotsV : s.knotsU;
    const double a = along->knots[0];
    const double b = along->knots[along->last];
    for (int k = 0; k < kSamples; ++k) {
        const double t = sampleAt(a, b, k, kSamples);
        const PointRec expected = crossPartial(s, side, t);
        const PointRec got = evalCurve(c, t);
        // The tolerance is relative for long vectors and absolute for short ones: at length 50 a
        // tol of 1e-11 allows 5e-10, while near zero it stays 1e-11 instead of shrinking to
        // nothing.
        const double scale = std::max(
            1.0,
            std::sqrt(expected.x * expected.x + expected.y * expected.y + expected.z * expected.z));
        EXPECT_NEAR(got.x, expected.x, tol * scale) << "t " << t;
        EXPECT_NEAR(got.y, expected.y, tol * scale) << "t " << t;
        EXPECT_NEAR(got.z, expected.z, tol * scale) << "t " << t;
    }
}

TEST_F(CrossBoundary, CurvesTraceTheCrossPartialsOnEverySide) {
    const SurfaceShape shapes[] = {
        {3, 2, 6, 5, false}, {2, 3, 4, 7, false, false, 1}, {1, 4, 3, 6, false},
        {2, 2, 5, 5, true},  {3, 2, 5, 6, true, false, 1},  {2, 3, 4, 6, true, true},
    };
    std::mt19937 rng(13);
    for (const SurfaceShape& shape : shapes) {
        TestSurface S;
        vk::test::randomSurface(rng, shape, &S);
        for (const int16_t side : kSides) {
            SCOPED_TRACE(testing::Message() << "degrees " << shape.degreeU << ", " << shape.degreeV
                                            << " rational " << shape.rational << " side " << side);
            // q is the degree along the side, so the shape of degrees 3 and 2 has q = 2 on the U
            // sides and q = 3 on the V sides.
            const int q = side <= BOUNDARY_U_END ? shape.degreeV : shape.degreeU;
            CurveRec c;
            U_inicur(&c);
            ASSERT_EQ(N_symcbr(&S.surface, side, &c, &stack), 0) << LastErrorName();
            // The rational derivative is (A_u w - A w_u) / w^2, with A the weighted points.
            // Numerator and denominator are products of two functions of degree q, hence 2q: 4 for
            // q = 2. Without weights it is a difference of two rows of control points and keeps
            // degree q.
            EXPECT_EQ(c.degree, shape.rational ? 2 * q : q);
            EXPECT_EQ(U_iscurr(&c), shape.rational ? 1 : 0);
            expectTracesTheCrossPartial(S.surface, side, c, 1e-11);
            if (!shape.rational) {
                CurveRec direct;
                U_inicur(&direct);
                ASSERT_EQ(N_symcbn(&S.surface, side, &direct, &stack), 0);
                ASSERT_EQ(direct.polygon->last, c.polygon->last);
                for (int32_t i = 0; i <= c.polygon->last; ++i) {
                    // Compared exactly, because for a non-rational surface the rational routine
                    // must give the result of the plain one, not merely a close value.
                    EXPECT_EQ(direct.polygon->points[i].x, c.polygon->points[i].x);
                    EXPECT_EQ(direct.polygon->points[i].z, c.polygon->points[i].z);
                }
            }
        }
    }
}

TEST_F(CrossBoundary, TheBilinearPatchGivesTheLineOfItsEdgeDifferences) {
    TestSurface S;
    S.countU = 2;
    S.countV = 2;
    // Points are listed with v varying fastest, so the first two form the row u = 0 and the last
    // two the row u = 1.
    S.points = {{0, 0, 0, NONRATIONAL_MARK},
                {0, 1, 1, NONRATIONAL_MARK},
                {2, 0, 1, NONRATIONAL_MARK},
                {1, 3, 0, NONRATIONAL_MARK}};
    S.knotsU = {0, 0, 1, 1};
    S.knotsV = {0, 0, 1, 1};
    S.link(1, 1);
    CurveRec c;
    U_inicur(&c);
    ASSERT_EQ(N_symcbn(&S.surface, BOUNDARY_U_START, &c, &stack), 0);
    ASSERT_EQ(c.degree, 1);
    ASSERT_EQ(c.polygon->last, 1);
    const WeightedPointRec& a = c.polygon->points[0];
    const WeightedPointRec& b = c.polygon->points[1];
    // The factor degree / knot span is 1 / 1, so the curve's points are plain row differences: (2,
    // 0, 1) - (0, 0, 0) = (2, 0, 1) and (1, 3, 0) - (0, 1, 1) = (1, 2, -1). Small integers make
    // exact comparison possible.
    EXPECT_EQ(a.x, 2.0);
    EXPECT_EQ(a.y, 0.0);
    EXPECT_EQ(a.z, 1.0);
    EXPECT_EQ(b.x, 1.0);
    EXPECT_EQ(b.y, 2.0);
    EXPECT_EQ(b.z, -1.0);
    EXPECT_EQ(a.w, NONRATIONAL_MARK);
    EXPECT_EQ(std::vector<double>(c.knots->knots, c.knots->knots + 4),
              (std::vector<double>{0, 0, 1, 1}));
}

TEST_F(CrossBoundary, UnitWeightsGiveARationalCurveOfTheSameVectors) {
    std::mt19937 rng(29);
    TestSurface plain;
    vk::test::randomSurface(rng, {3, 2, 5, 4, false}, &plain);
    TestSurface unit;
    // Drawn with the same shape to get vectors and records of the right sizes; its points and
    // knots are then overwritten with those of plain.
    vk::test::randomSurface(rng, {3, 2, 5, 4, false}, &unit);
    unit.points = plain.points;
    unit.knotsU = plain.knotsU;
    unit.knotsV = plain.knotsV;
    for (WeightedPointRec& P : unit.points) {
        // A weight of 1 instead of the mark makes the surface rational without moving it. Then w =
        // 1 and w_u = 0, so the quotient reduces to the plain S_u.
        P.w = 1.0;
    }
    unit.link(3, 2);
    for (const int16_t side : kSides) {
        CurveRec direct;
        CurveRec rational;
        U_inicur(&direct);
        U_inicur(&rational);
        ASSERT_EQ(N_symcbn(&plain.surface, side, &direct, &stack), 0);
        ASSERT_EQ(N_symcbr(&unit.surface, side, &rational, &stack), 0);
        EXPECT_EQ(rational.degree, 2 * direct.degree);
        EXPECT_EQ(U_iscurr(&rational), 1);
        // The two curves differ in degree, so their control points cannot be compared and the
        // values are.
        for (int k = 0; k < kSamples; ++k) {
            const double t = sampleAt(0.0, 1.0, k, kSamples);
            const PointRec a = evalCurve(direct, t);
            const PointRec b = evalCurve(rational, t);
            EXPECT_NEAR(a.x, b.x, 1e-12);
            EXPECT_NEAR(a.y, b.y, 1e-12);
            EXPECT_NEAR(a.z, b.z, 1e-12);
        }
    }
}

TEST_F(CrossBoundary, RefusalsCarryTheirCodeAndName) {
    std::mt19937 rng(37);
    TestSurface plain;
    vk::test::randomSurface(rng, {2, 2, 4, 4, false}, &plain);
    TestSurface rational;
    vk::test::randomSurface(rng, {2, 2, 4, 4, true}, &rational);
    TestSurface high;
    vk::test::randomSurface(rng, {2, 15, 4, 16, true}, &high);
    TestSurface broken;
    vk::test::randomSurface(rng, {2, 2, 4, 4, false}, &broken);
    // With degree 2 a last knot index of 5 would fit a highest point index of 5 - 2 - 1 = 2 in v,
    // fewer points than the net has. Only the record is altered, after the surface is complete.
    broken.knotRecordV.last = 5;

    struct Case {
        const char* what;
        SurfaceRec* surface;
        int16_t side;
        int code;
        const char* name;
        bool rationalRoutine;
    };
    // The name shows which routine refused. A non-rational surface is passed on before its side is
    // tested, so side 0 is reported by N_SYMCBN even through the rational routine. Degree 15 is
    // refused further down, where the product would reach degree 30.
    const Case cases[] = {
        {"side 5, non-rational", &plain.surface, 5, ERR_INPUT, "N_SYMCBN", false},
        {"side 0, non-rational, through the rational routine", &plain.surface, 0, ERR_INPUT,
         "N_SYMCBN", true},
        {"side 5, rational", &rational.surface, 5, ERR_INPUT, "N_SYMCBR", true},
        {"sizes disagree", &broken.surface, 1, ERR_INPUT, "N_SYMCBN", false},
        {"degree 15 along the side", &high.surface, 1, ERR_DEGREE, "N_SYMPFC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous error, so that a code and name left by the case before cannot
        // satisfy the checks below; several cases expect the same ones.
        E_clrerr();
        CurveRec out;
        U_inicur(&out);
        const int16_t status = c.rationalRoutine ? N_symcbr(c.surface, c.side, &out, &stack)
                                                 : N_symcbn(c.surface, c.side, &out, &stack);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_STREQ(LastErrorName(), c.name);
        // A refused call must leave the output as empty as U_inicur made it.
        EXPECT_EQ(U_iscurn(&out), 1);
    }
}

TEST_F(CrossBoundary, EveryRefusedHeapRequestFailsCleanly) {
    std::mt19937 rng(59);
    TestSurface S;
    vk::test::randomSurface(rng, {2, 3, 4, 5, true}, &S);
    // The surface is rational so that the longer route with its products is the one tried. out is
    // new in every call and takes its memory from local, so nothing of a failed attempt reaches
    // the next.
    vk::test::expectCleanHeapFailures([&](MemStackRec* local) {
        CurveRec out;
        U_inicur(&out);
        return N_symcbr(&S.surface, BOUNDARY_V_END, &out, local);
    });
}

}  // namespace
