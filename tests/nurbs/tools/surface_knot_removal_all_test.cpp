// Greedy removal of all removable surface knots: inserted knots in one or both directions come
// out and the surface is restored, the directions not asked for keep theirs, everything goes at
// a loose tolerance, refusals leave the surface alone, and a failure in place changes nothing.
#include "nurbs/tools/surface_knot_removal_all.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/knot_insert.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::nurbs::FailHeapRequest;
using vk::nurbs::LastErrorCode;
using vk::test::copyOnStack;
using vk::test::errorIs;
using vk::test::knotsOf;
using vk::test::sameSurface;
using vk::test::ScopedStack;
using vk::test::surfaceDeviation;
using vk::test::TestSurface;

void makeSurface(int seed, int pu, int pv, int nu, int nv, bool rational, TestSurface* s) {
    std::mt19937 rng(seed);
    vk::test::SurfaceShape shape;
    shape.degreeU = pu;
    shape.degreeV = pv;
    shape.pointsU = nu;
    shape.pointsV = nv;
    shape.rational = rational;
    shape.maxMultiplicity = 1;
    vk::test::randomSurface(rng, shape, s);
}

// The surface with the knots (value, times, direction) inserted one after the other, on stack.
struct Insertion {
    double x;
    int times;
    int16_t dir;
};
SurfaceRec withInsertions(SurfaceRec* surface, const std::vector<Insertion>& insertions,
                          MemStackRec* stack) {
    SurfaceRec current = copyOnStack(*surface, stack);
    for (const Insertion& i : insertions) {
        SurfaceRec next;
        U_inisur(&next);
        EXPECT_EQ(N_tooski(&current, i.x, i.times, i.dir, &next, stack, stack), 0);
        current = next;
    }
    return current;
}

class SurfaceKnotRemovalAll : public ::testing::Test {
protected:
    void SetUp() override { E_clrerr(); }
    void TearDown() override { FailHeapRequest(0); }
};

// Knots inserted in u (one of them twice) and in v come out: dir 3 takes all of them, dir 1 and
// dir 2 only their own; nets that are not square, rational and not, in place and separate.
TEST_F(SurfaceKnotRemovalAll, InsertedKnotsComeOut) {
    int seed = 300;
    for (bool rational : {false, true}) {
        for (const auto& sizes : {std::vector<int>{3, 2, 6, 8}, std::vector<int>{2, 3, 7, 5}}) {
            TestSurface s;
            makeSurface(++seed, sizes[0], sizes[1], sizes[2], sizes[3], rational, &s);
            ScopedStack stack;
            const std::vector<Insertion> uKnots{{0.31, 1, 1}, {0.77, 2, 1}};
            const std::vector<Insertion> vKnots{{0.52, 1, 2}};
            std::vector<Insertion> both = uKnots;
            both.insert(both.end(), vKnots.begin(), vKnots.end());
            SurfaceRec more = withInsertions(&s.surface, both, stack.get());
            SurfaceRec onlyV = withInsertions(&s.surface, vKnots, stack.get());
            SurfaceRec onlyU = withInsertions(&s.surface, uKnots, stack.get());
            SCOPED_TRACE(testing::Message()
                         << sizes[2] << " x " << sizes[3] << " rational " << rational);
            const struct {
                int16_t dir;
                const SurfaceRec* expected;
            } cases[] = {{3, &s.surface}, {1, &onlyV}, {2, &onlyU}};
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << "dir " << c.dir);
                SurfaceRec out;
                U_inisur(&out);
                ASSERT_EQ(N_toosra(&more, 1e-9, c.dir, &out, stack.get()), 0);
                EXPECT_EQ(out.net->lastU, c.expected->net->lastU);
                EXPECT_EQ(out.net->lastV, c.expected->net->lastV);
                EXPECT_EQ(knotsOf(out.knotsU), knotsOf(c.expected->knotsU));
                EXPECT_EQ(knotsOf(out.knotsV), knotsOf(c.expected->knotsV));
                EXPECT_LT(surfaceDeviation(&more, &out), 1e-12);
                SurfaceRec inPlace = copyOnStack(more, stack.get());
                ASSERT_EQ(N_toosra(&inPlace, 1e-9, c.dir, &inPlace, stack.get()), 0);
                EXPECT_TRUE(sameSurface(inPlace, out));
            }
        }
    }
}

// At a tolerance no deviation reaches, a non-rational surface loses every interior knot of the
// directions asked for and ends as one Bezier patch there; one patch loses nothing.
TEST_F(SurfaceKnotRemovalAll, LooseToleranceLeavesBezierPatches) {
    TestSurface s;
    makeSurface(41, 3, 2, 8, 6, false, &s);
    ScopedStack stack;
    SurfaceRec out;
    U_inisur(&out);
    ASSERT_EQ(N_toosra(&s.surface, DBL_MAX, 3, &out, stack.get()), 0);
    EXPECT_EQ(out.net->lastU, 3);
    EXPECT_EQ(out.net->lastV, 2);
    EXPECT_EQ(knotsOf(out.knotsU), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    SurfaceRec onlyU;
    U_inisur(&onlyU);
    ASSERT_EQ(N_toosra(&s.surface, DBL_MAX, 1, &onlyU, stack.get()), 0);
    EXPECT_EQ(onlyU.net->lastU, 3);
    EXPECT_EQ(onlyU.net->lastV, 5);
    EXPECT_EQ(knotsOf(onlyU.knotsV), s.knotsV);

    SurfaceRec again;
    U_inisur(&again);
    ASSERT_EQ(N_toosra(&out, DBL_MAX, 3, &again, stack.get()), 0);
    EXPECT_TRUE(sameSurface(again, out));
    // Only v knots, removed in u: a copy.
    SurfaceRec copy;
    U_inisur(&copy);
    ASSERT_EQ(N_toosra(&onlyU, 1e-9, 1, &copy, stack.get()), 0);
    EXPECT_TRUE(sameSurface(copy, onlyU));
}

// A tight tolerance keeps the knots of a random net; the result is a copy.
TEST_F(SurfaceKnotRemovalAll, NothingRemovableGivesACopy) {
    TestSurface s;
    makeSurface(43, 2, 3, 6, 7, true, &s);
    ScopedStack stack;
    SurfaceRec out;
    U_inisur(&out);
    ASSERT_EQ(N_toosra(&s.surface, 1e-9, 3, &out, stack.get()), 0);
    EXPECT_TRUE(sameSurface(out, s.surface));
}

// A net that is its own transpose (x and y exchanged) on equal knot vectors has equal removal
// bounds in u and v: with both directions asked and room for one removal only, v goes first.
TEST_F(SurfaceKnotRemovalAll, EqualBoundsGoToV) {
    std::mt19937 rng(53);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    TestSurface s;
    s.countU = 5;
    s.countV = 5;
    s.knotsU = {0, 0, 0, 0.3, 0.6, 1, 1, 1};
    s.knotsV = s.knotsU;
    s.points.resize(25);
    for (int i = 0; i < 5; ++i) {
        for (int j = i; j < 5; ++j) {
            const double a = i + jitter(rng);
            // The diagonal is its own image: x = y there.
            const double b = i == j ? a : j + jitter(rng);
            const double z = jitter(rng);
            s.points[i * 5 + j] = {a, b, z, NONRATIONAL_MARK};
            s.points[j * 5 + i] = {b, a, z, NONRATIONAL_MARK};
        }
    }
    s.link(2, 2);
    ScopedStack stack;
    int found = 0;
    for (double tol = 1e-3; tol < 10.0 && found == 0; tol *= 1.25) {
        SurfaceRec out;
        U_inisur(&out);
        ASSERT_EQ(N_toosra(&s.surface, tol, 3, &out, stack.get()), 0);
        const int lostU = s.surface.net->lastU - out.net->lastU;
        const int lostV = s.surface.net->lastV - out.net->lastV;
        if (lostU + lostV == 1) {
            EXPECT_EQ(lostV, 1) << "tol " << tol;
            found = 1;
        }
    }
    EXPECT_EQ(found, 1);
}

TEST_F(SurfaceKnotRemovalAll, Refusals) {
    TestSurface s;
    makeSurface(47, 3, 2, 6, 5, false, &s);
    ScopedStack stack;
    SurfaceRec more = withInsertions(&s.surface, {{0.4, 1, 1}, {0.6, 1, 2}}, stack.get());
    const SurfaceRec before = copyOnStack(more, stack.get());
    for (int16_t dir : {0, 4}) {
        EXPECT_EQ(N_toosra(&more, 1e-9, dir, &more, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSRA"));
        EXPECT_TRUE(sameSurface(more, before));
    }
    SurfaceRec small;
    U_inisur(&small);
    ASSERT_EQ(U_getsur(&small, 5, 5, 3, 2, 9, 8, stack.get()), 0);
    EXPECT_EQ(N_toosra(&more, 1e-9, 3, &small, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_STORAGE, "N_TOOSRA"));
    SurfaceRec unreadable = more;
    unreadable.knotsU = nullptr;
    EXPECT_EQ(N_toosra(&unreadable, 1e-9, 3, &unreadable, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOSRA"));

    // Every refused heap request fails the call in place and leaves the surface as it was.
    for (int k = 1; k < 1000; ++k) {
        SurfaceRec inPlace = copyOnStack(more, stack.get());
        FailHeapRequest(k);
        const int16_t status = N_toosra(&inPlace, 1e-9, 3, &inPlace, stack.get());
        FailHeapRequest(0);
        if (status == 0) {
            EXPECT_EQ(inPlace.net->lastU, s.surface.net->lastU);
            EXPECT_EQ(inPlace.net->lastV, s.surface.net->lastV);
            break;
        }
        ASSERT_EQ(LastErrorCode(), ERR_MEMORY) << "request " << k;
        ASSERT_TRUE(sameSurface(inPlace, before)) << "request " << k;
    }
}

}  // namespace
