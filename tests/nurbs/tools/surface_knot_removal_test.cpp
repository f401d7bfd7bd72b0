// Removal of surface knots: knots inserted into nets that are not square come out again in both
// directions and the surface is restored; a bound over lines is the largest bound of the line
// curves; a pass that one line refuses is refused for all; refusals, the rational tolerance and
// the clean-up pass.
#include "nurbs/tools/surface_knot_removal.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_length.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/knot_removal.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::copyOnStack;
using vk::test::errorIs;
using vk::test::knotsOf;
using vk::test::sameSurface;
using vk::test::ScopedStack;
using vk::test::surfaceDeviation;
using vk::test::TestSurface;

constexpr double kSentinel = 123456.75;

struct Shape {
    int pu, pv, nu, nv;
};

void makeSurface(int seed, const Shape& shape, bool rational, TestSurface* s) {
    std::mt19937 rng(seed);
    vk::test::SurfaceShape ss;
    ss.degreeU = shape.pu;
    ss.degreeV = shape.pv;
    ss.pointsU = shape.nu;
    ss.pointsV = shape.nv;
    ss.rational = rational;
    ss.maxMultiplicity = 1;
    vk::test::randomSurface(rng, ss, s);
}

// The surface with x inserted `times` times in direction dir, on stack.
SurfaceRec inserted(SurfaceRec* surface, double x, int times, int16_t dir, MemStackRec* stack) {
    SurfaceRec out;
    U_inisur(&out);
    EXPECT_EQ(N_tooski(surface, x, times, dir, &out, stack, stack), 0);
    return out;
}

// The sizes and knots of the original, and its shape within 1e-12.
void expectRestored(const SurfaceRec& got, const SurfaceRec& original) {
    EXPECT_EQ(got.net->lastU, original.net->lastU);
    EXPECT_EQ(got.net->lastV, original.net->lastV);
    EXPECT_EQ(knotsOf(got.knotsU), knotsOf(original.knotsU));
    EXPECT_EQ(knotsOf(got.knotsV), knotsOf(original.knotsV));
    EXPECT_LT(surfaceDeviation(&original, &got), 1e-12);
}

class SurfaceKnotRemoval : public ::testing::Test {
protected:
    void SetUp() override { E_clrerr(); }
};

// Knots inserted once or twice in u or in v, into 5 x 7 and 7 x 4 nets of unequal degrees,
// rational and not, come out again by value (within a tolerance and without a test), in place
// and into a separate record, and leave the surface as it was.
TEST_F(SurfaceKnotRemoval, InsertedKnotsComeOutAgain) {
    const Shape shapes[] = {{3, 2, 5, 7}, {2, 3, 7, 4}};
    int seed = 100;
    for (const Shape& shape : shapes) {
        for (bool rational : {false, true}) {
            for (int16_t dir : {1, 2}) {
                for (int times : {1, 2}) {
                    SCOPED_TRACE(testing::Message()
                                 << shape.nu << " x " << shape.nv << " dir " << dir << " times "
                                 << times << " rational " << rational);
                    TestSurface s;
                    makeSurface(++seed, shape, rational, &s);
                    ScopedStack stack;
                    const double x = 0.43;
                    SurfaceRec more = inserted(&s.surface, x, times, dir, stack.get());

                    SurfaceRec out;
                    U_inisur(&out);
                    int32_t removed = -1;
                    ASSERT_EQ(N_toosrm(&more, x, 5, 1e-9, dir, &removed, &out, stack.get()), 0);
                    EXPECT_EQ(removed, times);
                    expectRestored(out, s.surface);

                    SurfaceRec inPlace = copyOnStack(more, stack.get());
                    ASSERT_EQ(
                        N_toosrm(&inPlace, x, times, 1e-9, dir, &removed, &inPlace, stack.get()),
                        0);
                    EXPECT_EQ(removed, times);
                    expectRestored(inPlace, s.surface);

                    SurfaceRec forced;
                    U_inisur(&forced);
                    ASSERT_EQ(N_toosrp(&more, x, times, dir, &forced, stack.get()), 0);
                    expectRestored(forced, s.surface);
                    inPlace = copyOnStack(more, stack.get());
                    ASSERT_EQ(N_toosrp(&inPlace, x, times, dir, &inPlace, stack.get()), 0);
                    expectRestored(inPlace, s.surface);
                }
            }
        }
    }
}

// The bound over lines is the largest bound of the lines' own curves (columns for u, rows for
// v), raised from its entry value; DBL_MAX enters as -1.
TEST_F(SurfaceKnotRemoval, BoundOverLines) {
    TestSurface s;
    makeSurface(7, {3, 2, 6, 5}, true, &s);
    const SurfaceRec& S = s.surface;
    for (int16_t dir : {1, 2}) {
        const bool alongU = dir == 1;
        const int32_t r = alongU ? 4 : 3;  // the first interior knot, simple
        const int32_t lines = alongU ? S.net->lastV : S.net->lastU;
        double largest = -1.0;
        for (int32_t k = 0; k <= lines; ++k) {
            vk::test::TestCurve line;
            const int32_t count = alongU ? S.net->lastU + 1 : S.net->lastV + 1;
            for (int32_t i = 0; i < count; ++i) {
                line.points.push_back(alongU ? S.net->rows[i][k] : S.net->rows[k][i]);
            }
            line.knots = alongU ? s.knotsU : s.knotsV;
            line.link(alongU ? S.degreeU : S.degreeV);
            double b = 0.0;
            ASSERT_EQ(N_toocrb(&line.curve, r, 1, &b), 0);
            largest = std::max(largest, b);
        }
        SCOPED_TRACE(testing::Message() << "dir " << dir);
        ASSERT_GT(largest, 0.0);
        double bound = DBL_MAX;
        ASSERT_EQ(N_toosrb(&S, r, 1, 0, lines, dir, &bound), 0);
        EXPECT_NEAR(bound, largest, 1e-15 * largest);
        bound = 2.0 * largest;
        ASSERT_EQ(N_toosrb(&S, r, 1, 0, lines, dir, &bound), 0);
        EXPECT_EQ(bound, 2.0 * largest);
        bound = DBL_MAX;
        ASSERT_EQ(N_toosrb(&S, r, 1, 3, 2, dir, &bound), 0);
        EXPECT_EQ(bound, -1.0);
    }
    double bound = DBL_MAX;
    EXPECT_EQ(N_toosrb(&S, 4, 1, 0, 2, 3, &bound), 1);
    EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSRB"));
    EXPECT_EQ(bound, -1.0);
    bound = kSentinel;
    EXPECT_EQ(N_toosrb(&S, 2, 1, 0, 2, 1, &bound), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOSRB"));
    EXPECT_EQ(N_toosrb(&S, 4, 1, 0, 9, 1, &bound), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOSRB"));
    EXPECT_EQ(bound, kSentinel);
}

// A knot that every line but one could lose: the pass is refused for the whole surface, and no
// line changes; with room enough all lines lose it.
TEST_F(SurfaceKnotRemoval, OneLineRefusesForAll) {
    TestSurface s;
    makeSurface(9, {3, 3, 6, 6}, false, &s);
    ScopedStack stack;
    const double x = 0.57;
    SurfaceRec more = inserted(&s.surface, x, 1, 1, stack.get());
    // Column 2's points around the new knot move off the surface.
    int32_t span = 0;
    for (int32_t k = 0; k < more.knotsU->last; ++k) {
        if (more.knotsU->knots[k] == x) {
            span = k;
        }
    }
    more.net->rows[span - 1][2].z += 1e-3;
    SurfaceRec out;
    U_inisur(&out);
    int32_t removed = -1;
    ASSERT_EQ(N_toosrm(&more, x, 1, 1e-7, 1, &removed, &out, stack.get()), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(sameSurface(out, more));
    SurfaceRec loose;
    U_inisur(&loose);
    ASSERT_EQ(N_toosrm(&more, x, 1, 1e-2, 1, &removed, &loose, stack.get()), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(loose.net->lastU, s.surface.net->lastU);
    EXPECT_LT(surfaceDeviation(&more, &loose), 1e-2);
}

TEST_F(SurfaceKnotRemoval, Refusals) {
    TestSurface s;
    makeSurface(11, {2, 3, 5, 6}, false, &s);
    ScopedStack stack;
    SurfaceRec more = inserted(&s.surface, 0.6, 1, 2, stack.get());
    const double v = 0.6;
    SurfaceRec out;
    U_inisur(&out);
    int32_t removed = -7;
    for (int16_t dir : {0, 3}) {
        EXPECT_EQ(N_toosrm(&more, v, 1, 1e-9, dir, &removed, &out, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSRM"));
        EXPECT_EQ(N_toosrp(&more, v, 1, dir, &out, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSRP"));
    }
    for (double at : {0.0, 1.0, 1.5}) {
        EXPECT_EQ(N_toosrm(&more, at, 1, 1e-9, 2, &removed, &out, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_PARAM, "N_TOOSRM"));
        EXPECT_EQ(N_toosrp(&more, at, 1, 2, &out, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_PARAM, "N_TOOSRP"));
    }
    EXPECT_EQ(removed, -7);
    SurfaceRec small;
    U_inisur(&small);
    ASSERT_EQ(U_getsur(&small, 4, 5, 2, 3, 7, 9, stack.get()), 0);
    EXPECT_EQ(N_toosrm(&more, v, 1, 1e-9, 2, &removed, &small, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_STORAGE, "N_TOOSRM"));
    EXPECT_EQ(N_toosrp(&more, v, 1, 2, &small, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_STORAGE, "N_TOOSRP"));
    EXPECT_EQ(removed, -7);

    // More copies than the knot has: N_toosrp refuses and changes nothing, N_toosrm takes s.
    SurfaceRec inPlace = copyOnStack(more, stack.get());
    EXPECT_EQ(N_toosrp(&inPlace, v, 2, 2, &inPlace, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_KNOTS, "N_TOOSRP"));
    EXPECT_TRUE(sameSurface(inPlace, more));
    ASSERT_EQ(N_toosrm(&inPlace, v, 4, 1e-9, 2, &removed, &inPlace, stack.get()), 0);
    EXPECT_EQ(removed, 1);

    // A value that is not a knot, or no removal asked: a copy.
    SurfaceRec copy;
    U_inisur(&copy);
    ASSERT_EQ(N_toosrm(&more, 0.55, 3, 1.0, 2, &removed, &copy, stack.get()), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(sameSurface(copy, more));
    SurfaceRec none;
    U_inisur(&none);
    ASSERT_EQ(N_toosrp(&more, v, 0, 2, &none, stack.get()), 0);
    EXPECT_TRUE(sameSurface(none, more));

    // Without a test every copy goes, whatever the surface loses.
    SurfaceRec forced;
    U_inisur(&forced);
    const double u = s.knotsU[3];
    ASSERT_EQ(N_toosrp(&s.surface, u, 1, 1, &forced, stack.get()), 0);
    EXPECT_EQ(forced.net->lastU, s.surface.net->lastU - 1);
    EXPECT_GT(surfaceDeviation(&s.surface, &forced), 1e-3);
}

// Knots over [0, 1e6] in u: the maximum searches (tolerance 1e-5 of the range) fail. A copy
// inserted onto an original knot goes, the original behind it cannot; the failed search only
// ends the passes, and the call succeeds with the one removal made.
TEST_F(SurfaceKnotRemoval, FailedMaximumSearchesDoNotFailTheRemoval) {
    TestSurface s;
    makeSurface(13, {3, 2, 7, 5}, false, &s);
    for (double& k : s.knotsU) {
        k *= 1e6;
    }
    ScopedStack stack;
    const double u = s.knotsU[4];
    SurfaceRec more = inserted(&s.surface, u, 1, 1, stack.get());
    SurfaceRec out;
    U_inisur(&out);
    int32_t removed = -1;
    EXPECT_EQ(N_toosrm(&more, u, 2, 1e-6, 1, &removed, &out, stack.get()), 0);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(knotsOf(out.knotsU), s.knotsU);
    EXPECT_LT(surfaceDeviation(&s.surface, &out), 1e-9);
}

// A removal that passes any tolerance but would write a weight outside [0.001, 100] is refused
// on every line, while the removal without a test makes it.
TEST_F(SurfaceKnotRemoval, WeightsOutsideTheRangeRefuseThePass) {
    TestSurface s;
    makeSurface(29, {2, 2, 6, 5}, true, &s);
    // One heavy point next to the first interior u knot pulls the new weights past 100.
    WeightedPointRec& heavy = s.surface.net->rows[2][3];
    const double scale = 99.0 / heavy.w;
    heavy = {heavy.x * scale, heavy.y * scale, heavy.z * scale, 99.0};
    ScopedStack stack;
    const double x = s.knotsU[3];
    SurfaceRec forced;
    U_inisur(&forced);
    ASSERT_EQ(N_toosrp(&s.surface, x, 1, 1, &forced, stack.get()), 0);
    double wmax = 0.0;
    for (int32_t i = 0; i <= forced.net->lastU; ++i) {
        for (int32_t j = 0; j <= forced.net->lastV; ++j) {
            wmax = std::max(wmax, forced.net->rows[i][j].w);
        }
    }
    ASSERT_GT(wmax, 100.0);
    SurfaceRec out;
    U_inisur(&out);
    int32_t removed = -1;
    ASSERT_EQ(N_toosrm(&s.surface, x, 1, DBL_MAX, 1, &removed, &out, stack.get()), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(sameSurface(out, s.surface));
}

// With all weights 1 a rational net's tolerance is tol / (1 + dmax), dmax the largest distance
// of a control point from the origin: the same surface moved far away keeps its knot.
TEST_F(SurfaceKnotRemoval, RationalToleranceShrinksAwayFromTheOrigin) {
    TestSurface s;
    makeSurface(17, {2, 2, 5, 5}, false, &s);
    for (WeightedPointRec& q : s.points) {
        q.w = 1.0;
    }
    ScopedStack stack;
    const double x = 0.35;
    SurfaceRec more = inserted(&s.surface, x, 1, 2, stack.get());
    more.net->rows[2][2].x += 1e-4;
    int32_t r = 0;
    for (int32_t k = 0; k < more.knotsV->last; ++k) {
        if (more.knotsV->knots[k] == x) {
            r = k;
        }
    }
    double gap = DBL_MAX;
    ASSERT_EQ(N_toosrb(&more, r, 1, 0, more.net->lastU, 2, &gap), 0);
    const double tol = 5.0 * gap;
    SurfaceRec far = copyOnStack(more, stack.get());
    for (int32_t i = 0; i <= far.net->lastU; ++i) {
        for (int32_t j = 0; j <= far.net->lastV; ++j) {
            far.net->rows[i][j].x += 1000.0;
        }
    }
    int32_t removed = -1;
    SurfaceRec out;
    U_inisur(&out);
    ASSERT_EQ(N_toosrm(&more, x, 1, tol, 2, &removed, &out, stack.get()), 0);
    EXPECT_EQ(removed, 1);
    ASSERT_EQ(N_toosrm(&far, x, 1, tol, 2, &removed, &far, stack.get()), 0);
    EXPECT_EQ(removed, 0);
}

// The clean-up gives arc-length knots first, then removes what it can: a surface without
// interior knots is just reparameterised; a knot inserted into a cubic net (a linear map of the
// knots keeps it removable) comes out again.
TEST_F(SurfaceKnotRemoval, CleanUp) {
    ScopedStack stack;
    TestSurface patch;
    makeSurface(19, {3, 2, 4, 3}, false, &patch);
    SurfaceRec arc;
    U_inisur(&arc);
    ASSERT_EQ(N_gprsap(&patch.surface, 0.001, &arc, stack.get()), 0);
    SurfaceRec out;
    U_inisur(&out);
    ASSERT_EQ(N_tooscl(&patch.surface, 1e-9, 3, &out, stack.get()), 0);
    EXPECT_TRUE(sameSurface(out, arc));

    TestSurface s;
    makeSurface(23, {3, 3, 6, 7}, false, &s);
    SurfaceRec more = inserted(&s.surface, 0.62, 1, 1, stack.get());
    SurfaceRec clean;
    U_inisur(&clean);
    ASSERT_EQ(N_tooscl(&more, 1e-9, 1, &clean, stack.get()), 0);
    EXPECT_EQ(clean.net->lastU, s.surface.net->lastU);
    EXPECT_EQ(clean.net->lastV, s.surface.net->lastV);
    SurfaceRec arcMore;
    U_inisur(&arcMore);
    ASSERT_EQ(N_gprsap(&more, 0.001, &arcMore, stack.get()), 0);
    EXPECT_LT(surfaceDeviation(&arcMore, &clean), 1e-12);

    SurfaceRec untouched = copyOnStack(more, stack.get());
    EXPECT_EQ(N_tooscl(&untouched, 1e-9, 4, &untouched, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSCL"));
    EXPECT_TRUE(sameSurface(untouched, more));
}

}  // namespace
