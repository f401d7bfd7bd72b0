// Knot insertion and refinement: curves, surfaces and functions keep their shape, the new knots
// are where they belong, and in-place calls replace the record's storage only on success.
#include "nurbs/tools/knot_insert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_utils.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::curveDeviation;
using vk::test::errorIs;
using vk::test::knotsOf;
using vk::test::makeCurve;
using vk::test::makeSurface;
using vk::test::ScopedStack;
using vk::test::Shape;
using vk::test::TestCurve;

// Inserts knots one value at a time (N_toocki, N_tooski) or as a sorted list (N_toocrf, N_toocfr,
// N_toosrf) and checks that the result keeps the input's shape within this bound, with exactly the
// expected knots. The routines also check one another: a refined curve against repeated single
// insertions, a function against the x coordinates of its curve, a surface against the curves of
// its rows and columns. Other tests cover refusals, which must record the right error and leave
// the output untouched, and in-place calls, whose input record may change only on success.
constexpr double kShapeTolerance = 1e-12;

const Shape kShapes[] = {{1, false, false}, {2, true, false},  {3, false, true}, {3, true, false},
                         {4, true, true},   {5, false, false}, {7, true, false}};

// Compares exactly, which suits knots because an inserted value is stored as the same double that
// was passed in. NaN equals nothing and counts as 0.
int multiplicity(const std::vector<double>& U, double u) {
    return static_cast<int>(std::count(U.begin(), U.end(), u));
}

// Builds the expected knot vector by appending r copies of u and sorting, independently of how the
// library finds the span. U is taken by value, so the caller's vector stays as it was; r = 0
// returns it unchanged.
std::vector<double> withInserted(std::vector<double> U, double u, int r) {
    U.insert(U.end(), r, u);
    std::sort(U.begin(), U.end());
    return U;
}

// Every admissible number of insertions, at a new value and at each distinct interior knot.
TEST(KnotInsertion, CurveKeepsItsShapeAndMarkers) {
    unsigned seed = 1;
    for (const Shape& s : kShapes) {
        TestCurve c;
        makeCurve(s, seed++, &c);
        const int p = s.degree;
        // Skips the p + 1 clamped knots at both ends, where insertion is refused. The set keeps
        // each interior value once, so a double knot is not tried twice. For a cubic with 11 knots
        // the indices 4 to 6 remain.
        std::set<double> where(c.knots.begin() + p + 1, c.knots.end() - p - 1);
        where.insert(0.37);
        for (double u : where) {
            const int mult = multiplicity(c.knots, u);
            // A value may stand at most p times, so p - mult more copies fit: a double knot of a
            // cubic takes r = 0 and 1, a new value 0 to 3. A knot that already has multiplicity p
            // is tried with r = 0 only.
            for (int r = 0; r <= p - mult; ++r) {
                ScopedStack stack;
                CurveRec out;
                U_inicur(&out);
                ASSERT_EQ(N_toocki(&c.curve, u, r, &out, stack.get(), stack.get()), 0);
                // Each inserted knot brings one control point and leaves the degree alone, which
                // keeps the number of knots equal to points + degree + 1.
                EXPECT_EQ(out.polygon->last, c.polygon.last + r);
                EXPECT_EQ(out.degree, p);
                EXPECT_EQ(knotsOf(out), withInserted(c.knots, u, r));
                EXPECT_LT(curveDeviation(&c.curve, &out), kShapeTolerance)
                    << "degree " << p << " u " << u << " r " << r;
                EXPECT_EQ(U_iscurr(&out), s.rational ? 1 : 0);
                EXPECT_EQ(U_iscur3(&out), s.planar ? 0 : 1);
            }
        }
    }
}

TEST(KnotInsertion, RefusesParametersAndCountsOutsideTheLimits) {
    TestCurve c;
    c.knots = {0, 0, 0, 0, 0.3, 0.5, 0.5, 1, 1, 1, 1};
    // The points are all the same because only the parameter and the count are judged here; 7
    // points of degree 3 fit the 11 knots.
    c.points.resize(7, WeightedPointRec{1, 2, 3, NONRATIONAL_MARK});
    c.link(3);
    struct Case {
        double u;
        int r;
    };
    // In order: both end knots, a value outside the range, 2 + 2 and 1 + 3 copies where a cubic
    // allows 3, a negative count, four copies of a new value, and NaN.
    const Case refused[] = {{0.0, 1}, {1.0, 1},  {-0.1, 1}, {0.5, 2},
                            {0.3, 3}, {0.4, -1}, {0.4, 4},  {NAN, 1}};
    for (const Case& k : refused) {
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        EXPECT_EQ(N_toocki(&c.curve, k.u, k.r, &out, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_PARAM, "N_TOOCKI")) << k.u << " " << k.r;
        EXPECT_EQ(U_iscurn(&out), 1);
    }
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    // The largest counts still allowed at the same two knots: 2 + 1 and 1 + 2 both reach exactly
    // 3.
    EXPECT_EQ(N_toocki(&c.curve, 0.5, 1, &out, stack.get(), stack.get()), 0);
    CurveRec other;
    U_inicur(&other);
    EXPECT_EQ(N_toocki(&c.curve, 0.3, 2, &other, stack.get(), stack.get()), 0);
}

TEST(KnotInsertion, SetUpOutputMustHaveRoom) {
    TestCurve c;
    makeCurve({3, false, false}, 5, &c);
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    // The output gets room for the input's own sizes and no more. One insertion needs one point
    // and one knot beyond that and is refused without touching the sizes, while r = 0 fits.
    ASSERT_EQ(U_getcur(&out, c.polygon.last, 3, c.knotRecord.last, stack.get()), 0);
    EXPECT_EQ(N_toocki(&c.curve, 0.41, 1, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_STORAGE, "N_TOOCKI"));
    EXPECT_EQ(out.polygon->last, c.polygon.last);
    EXPECT_EQ(N_toocki(&c.curve, 0.41, 0, &out, stack.get(), stack.get()), 0);
}

TEST(KnotInsertion, RefusesRecordsWhoseSizesDisagreeAndMissingOutputs) {
    TestCurve c;
    makeCurve({3, false, false}, 6, &c);
    // One knot too few for the points and the degree, so the record contradicts itself until the
    // count is restored below.
    c.knotRecord.last -= 1;
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    EXPECT_EQ(N_toocki(&c.curve, 0.41, 1, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCKI"));
    // The curve's own knots serve as the list. They contain end knots, which would be a parameter
    // error, so ERR_INPUT shows that the curve is checked before the list's values.
    EXPECT_EQ(N_toocrf(&c.curve, &c.knotRecord, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCRF"));
    // No output record, or no stack for it.
    c.knotRecord.last += 1;
    EXPECT_EQ(N_toocki(&c.curve, 0.41, 1, nullptr, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCKI"));
    EXPECT_EQ(N_toocki(&c.curve, 0.41, 1, &out, stack.get(), nullptr), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCKI"));
    // In place the new storage belongs on the input stack, so a missing input stack is refused
    // even though an output stack is given.
    EXPECT_EQ(N_toocki(&c.curve, 0.41, 1, &c.curve, nullptr, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCKI"));
    EXPECT_EQ(U_iscurn(&out), 1);
    EXPECT_EQ(knotsOf(c.curve), c.knots);
}

// In place the record ends on new arrays of the input stack, and the old ones are released
// there; r = 0 gives fresh storage with the same values.
TEST(KnotInsertion, InPlaceReplacesTheStorageOnTheInputStack) {
    TestCurve c;
    makeCurve({3, true, false}, 7, &c);
    for (int r : {0, 2}) {
        ScopedStack in;
        ScopedStack other;
        CurveRec work = vk::test::copyOnStack(c.curve, in.get());
        // Kept for comparison only; after the call these arrays have been released and must not be
        // read.
        const WeightedPointRec* oldPoints = work.polygon->points;
        const double* oldKnots = work.knots->knots;
        // Counted after the copy is made and just before the call, so the difference is the work
        // of N_toocki alone.
        const int64_t liveBefore = vk::nurbs::LiveHeapRequests();
        // The two stacks differ on purpose: the result must land on the one that owns the input,
        // and the other must stay empty.
        ASSERT_EQ(N_toocki(&work, 0.61, r, &work, in.get(), other.get()), 0);
        EXPECT_NE(work.polygon->points, oldPoints);
        EXPECT_NE(work.knots->knots, oldKnots);
        // The old shells and arrays went, the new ones came: the same number of blocks.
        EXPECT_EQ(vk::nurbs::LiveHeapRequests(), liveBefore);
        EXPECT_EQ(work.polygon->last, c.polygon.last + r);
        EXPECT_LT(curveDeviation(&c.curve, &work), kShapeTolerance);
        if (r == 0) {
            EXPECT_EQ(vk::test::pointsOf(work).size(), c.points.size());
            for (size_t i = 0; i < c.points.size(); ++i) {
                EXPECT_TRUE(vk::test::samePoint(work.polygon->points[i], c.points[i]));
            }
        }
        // Nothing was put on the other stack.
        for (const MemNodeRec* head : other.get()->heads) {
            EXPECT_EQ(head, nullptr);
        }
    }
}

// Each heap request of an in-place call refused in turn: every failure leaves the record's
// pointers, sizes and values as they were.
TEST(KnotInsertion, InPlaceFailureLeavesTheRecordAsItWas) {
    TestCurve c;
    makeCurve({4, true, false}, 8, &c);
    // Has no upper limit of its own: it ends when k is larger than the number of heap requests in
    // the call, so that nothing fails and the status is 0.
    for (int64_t k = 1;; ++k) {
        ScopedStack in;
        CurveRec work = vk::test::copyOnStack(c.curve, in.get());
        const CurveRec before = work;
        // The values are copied out because the record copy above shares its arrays with work and
        // would change along with them.
        const std::vector<WeightedPointRec> points = vk::test::pointsOf(work);
        // Set after the stack copy, so that the setup's own requests do not use up the count, and
        // cleared before the checks run.
        vk::nurbs::FailHeapRequest(k);
        const int16_t status = N_toocki(&work, 0.52, 2, &work, in.get(), in.get());
        vk::nurbs::FailHeapRequest(0);
        if (status == 0) {
            // Success at k = 1 would mean that the call made no heap request and no failure was
            // tried at all.
            EXPECT_GT(k, 1);
            break;
        }
        EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
        EXPECT_EQ(work.polygon, before.polygon);
        EXPECT_EQ(work.knots, before.knots);
        EXPECT_EQ(work.polygon->points, before.polygon->points);
        EXPECT_EQ(work.polygon->last, c.polygon.last);
        EXPECT_EQ(knotsOf(work), c.knots);
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_TRUE(vk::test::samePoint(work.polygon->points[i], points[i]));
        }
    }
}

// ---- Refinement.

std::vector<double> randomList(std::mt19937& rng, const std::vector<double>& U, int p, int count) {
    std::uniform_real_distribution<double> where(0.0, 1.0);
    std::vector<double> X;
    bool repeat = false;
    while (static_cast<int>(X.size()) < count) {
        double x = where(rng);
        if (repeat) {
            x = X.back();  // repeated values are inserted every time
        }
        // Updated before the tests that may reject x. A repeat that is refused, as at degree 1
        // where a second copy is too many, is therefore followed by a fresh draw instead of the
        // same value forever. An empty X never sets the flag, so X.back() is not reached without
        // an element.
        repeat = !repeat && X.size() % 3 == 1;
        if (x <= 0.0 || x >= 1.0) {
            continue;
        }
        std::vector<double> trial = X;
        trial.push_back(x);
        // Counts the copies already in the knots together with those in the list including x,
        // since the limit p holds for the sum.
        if (multiplicity(U, x) + static_cast<int>(std::count(trial.begin(), trial.end(), x)) > p) {
            continue;
        }
        X.push_back(x);
    }
    std::sort(X.begin(), X.end());
    return X;
}

// Refinement gives the same knots and control points as the single insertions one by one.
TEST(KnotRefinement, AgreesWithSingleInsertionsAndKeepsTheShape) {
    unsigned seed = 20;
    for (const Shape& s : kShapes) {
        TestCurve c;
        makeCurve(s, seed, &c);
        std::mt19937 rng(seed++);
        const int p = s.degree;
        for (int count : {1, 2, 7, 20}) {
            std::vector<double> X = randomList(rng, c.knots, p, count);
            // The record stores the index of the last entry, not the number of entries.
            KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
            ScopedStack stack;
            CurveRec refined;
            U_inicur(&refined);
            ASSERT_EQ(N_toocrf(&c.curve, &list, &refined, stack.get(), stack.get()), 0);
            CurveRec single = vk::test::copyOnStack(c.curve, stack.get());
            for (double x : X) {
                // Each insertion works in place on the result of the one before, so a value listed
                // twice is inserted twice.
                ASSERT_EQ(N_toocki(&single, x, 1, &single, stack.get(), stack.get()), 0);
            }
            // These two have to stop the test, because the loop below indexes both polygons by the
            // size of the refined one.
            ASSERT_EQ(knotsOf(refined), knotsOf(single));
            ASSERT_EQ(refined.polygon->last, single.polygon->last);
            double worst = 0.0;
            for (int i = 0; i <= refined.polygon->last; ++i) {
                const WeightedPointRec& a = refined.polygon->points[i];
                const WeightedPointRec& b = single.polygon->points[i];
                // On a planar curve z holds a marker and on a non-rational one w does, so their
                // differences are left out and the markers are checked by themselves below. The
                // coordinates may differ by rounding, as the two routes calculate in a different
                // order.
                worst = std::max({worst, std::fabs(a.x - b.x), std::fabs(a.y - b.y),
                                  s.planar ? 0.0 : std::fabs(a.z - b.z),
                                  s.rational ? std::fabs(a.w - b.w) : 0.0});
                EXPECT_EQ(a.w == NONRATIONAL_MARK, !s.rational);
                EXPECT_EQ(a.z == PLANAR_MARK, s.planar);
            }
            EXPECT_LT(worst, 1e-12) << "degree " << p << " count " << count;
            EXPECT_LT(curveDeviation(&c.curve, &refined), kShapeTolerance);
        }
    }
}

TEST(KnotRefinement, RefusesEmptyListsAndEndKnots) {
    TestCurve c;
    makeCurve({3, false, false}, 30, &c);
    ScopedStack stack;
    CurveRec work = vk::test::copyOnStack(c.curve, stack.get());
    const CurveRec before = work;
    // Each list has one acceptable value beside the bad one: the start knot, the end knot and a
    // value past the end. One bad entry must be enough to refuse the whole list.
    std::vector<double> ends[] = {{0.0, 0.5}, {0.5, 1.0}, {0.2, 1.5}};
    for (std::vector<double>& X : ends) {
        KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
        EXPECT_EQ(N_toocrf(&work, &list, &work, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_PARAM, "N_TOOCRF"));
    }
    double one = 0.5;
    // A last index of -1 means no entries. The pointer is a real one, so the count is the only
    // reason for the refusal.
    KnotVectorRec empty{-1, &one};
    EXPECT_EQ(N_toocrf(&work, &empty, &work, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCRF"));
    EXPECT_EQ(N_toocrf(&work, nullptr, &work, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCRF"));
    EXPECT_EQ(work.polygon, before.polygon);
    EXPECT_EQ(work.polygon->points, before.polygon->points);
    EXPECT_EQ(knotsOf(work), c.knots);
}

// Lists the scheme is not made for (unsorted, NaN inside, multiplicities above the degree) give
// no valid curve, but the call stays within its arrays (the sanitizer run shows it) and any
// refusal is a recorded error.
TEST(KnotRefinement, HostileListsStayWithinTheArrays) {
    TestCurve c;
    makeCurve({3, true, false}, 31, &c);
    std::vector<double> lists[] = {{0.9, 0.1},      {0.2, NAN, 0.3},      {0.5, 0.5, 0.5, 0.5, 0.5},
                                   {0.8, 0.2, 0.7}, {0.1, 0.9, 0.1, 0.9}, {0.3, 0.2, 0.1}};
    for (std::vector<double>& X : lists) {
        ScopedStack stack;
        KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
        CurveRec out;
        U_inicur(&out);
        // Clears the error left by an earlier round, which would otherwise satisfy the check
        // below. A return of 0 is accepted too, as only staying within the arrays is asked for.
        E_clrerr();
        if (N_toocrf(&c.curve, &list, &out, stack.get(), stack.get()) != 0) {
            EXPECT_NE(vk::nurbs::LastErrorCode(), 0);
        }
    }
}

// On a knot vector that is not clamped a list can lie past the last span; the scheme would then
// read new knots beyond the end of the output's knot vector, which is refused.
TEST(KnotRefinement, RefusesListsThatWouldLeadPastTheKnots) {
    TestCurve c;
    // 8 knots, 5 points, degree 2, with no repeated end knots: the curve is defined from U[2] =
    // 0.2 to U[5] = 0.5, although the vector runs on to 0.7. Both values tried below lie in that
    // tail, inside the vector but past the last span.
    c.knots = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    c.points.resize(5, WeightedPointRec{1, 2, 3, NONRATIONAL_MARK});
    c.link(2);
    // 0.55 would write one point past the output's polygon, 0.65 read two knots past its end.
    for (double x : {0.55, 0.65}) {
        KnotVectorRec list{0, &x};
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        EXPECT_EQ(N_toocrf(&c.curve, &list, &out, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCRF")) << x;
    }
}

// A value of the list that, with its copies in the list and in the knots, would stand more than
// p times would break the curve apart and leave no valid record: it is refused with ERR_KNOTS
// before anything is written, for curves, functions and both directions of surfaces alike,
// while a list that reaches exactly p still refines the curve without changing it.
TEST(KnotRefinement, RefusesListsThatRaiseAMultiplicityAboveTheDegree) {
    // A cubic, and a piecewise constant that steps once at each interior knot; each also as the
    // function of its x coordinates.
    TestCurve cubic;
    // At degree 3 the simple knot 0.3 has room for two more copies and the double knot 0.5 for
    // one; the table below tries both sides of each limit.
    cubic.knots = {0, 0, 0, 0, 0.3, 0.5, 0.5, 1, 1, 1, 1};
    cubic.points = {
        WeightedPointRec{0, 0, 0, NONRATIONAL_MARK},  WeightedPointRec{1, 2, 0, NONRATIONAL_MARK},
        WeightedPointRec{2, -1, 1, NONRATIONAL_MARK}, WeightedPointRec{3, 3, 0, NONRATIONAL_MARK},
        WeightedPointRec{4, 0, 2, NONRATIONAL_MARK},  WeightedPointRec{5, 1, 0, NONRATIONAL_MARK},
        WeightedPointRec{6, 0, 0, NONRATIONAL_MARK}};
    cubic.link(3);
    TestCurve steps;
    // Degree 0 with two points and three knots. Here the limit is one copy of a value, as the last
    // rows of the table show: a new step is accepted once, and a second copy is refused.
    steps.knots = {0, 0.5, 1};
    steps.points = {WeightedPointRec{0, 0, 0, NONRATIONAL_MARK},
                    WeightedPointRec{1, 1, 0, NONRATIONAL_MARK}};
    steps.link(0);
    struct Case {
        TestCurve* curve;
        std::vector<double> X;
        bool refused;
    };
    const Case cases[] = {
        {&cubic, {0.5, 0.5}, true},            // a double knot raised to 4
        {&cubic, {0.5}, false},                // ... and to 3
        {&cubic, {0.2, 0.3, 0.3, 0.3}, true},  // a simple knot raised to 4
        {&cubic, {0.2, 0.3, 0.3}, false},      // ... and to 3
        {&cubic, {0.7, 0.7, 0.7, 0.7}, true},  // a new value four times
        {&cubic, {0.7, 0.7, 0.7}, false},      // ... and three times
        {&cubic, {0.1, 0.5, 0.5, 0.9}, true},  // inside the list, not at its ends
        {&steps, {0.25}, false},               // a new step
        {&steps, {0.25, 0.25}, true},          // ... twice
        {&steps, {0.5}, true},                 // a second copy of a step
    };
    for (const Case& k : cases) {
        // A copy that can be written to, since the table is const and the list record holds a
        // plain pointer.
        std::vector<double> X = k.X;
        KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
        SCOPED_TRACE(::testing::PrintToString(k.X));
        CurveRec& curve = k.curve->curve;
        std::vector<double> values;
        for (const WeightedPointRec& q : k.curve->points) {
            values.push_back(q.x);
        }
        ValueListRec valueList{static_cast<int32_t>(values.size()) - 1, values.data()};
        // The function uses the curve's own knot record and takes the x coordinates as its values,
        // so both face the same list under the same limit.
        CurveFuncRec function{&valueList, curve.degree, curve.knots};
        ScopedStack stack;
        CurveRec work = vk::test::copyOnStack(curve, stack.get());
        const CurveRec before = work;
        CurveRec out;
        U_inicur(&out);
        CurveFuncRec functionOut;
        U_inicfn(&functionOut);
        // The same refusal is asked for three times: with a separate output, in place, and for the
        // function, whose error has to carry its own routine's name.
        if (k.refused) {
            EXPECT_EQ(N_toocrf(&curve, &list, &out, stack.get(), stack.get()), 1);
            EXPECT_TRUE(errorIs(ERR_KNOTS, "N_TOOCRF"));
            EXPECT_EQ(U_iscurn(&out), 1);
            EXPECT_EQ(N_toocrf(&work, &list, &work, stack.get(), stack.get()), 1);
            EXPECT_TRUE(errorIs(ERR_KNOTS, "N_TOOCRF"));
            EXPECT_EQ(work.polygon->points, before.polygon->points);
            EXPECT_EQ(work.knots->knots, before.knots->knots);
            EXPECT_EQ(knotsOf(work), k.curve->knots);
            EXPECT_EQ(N_toocfr(&function, &list, &functionOut, stack.get(), stack.get()), 1);
            EXPECT_TRUE(errorIs(ERR_KNOTS, "N_TOOCFR"));
            EXPECT_EQ(U_iscfnn(&functionOut), 1);
        } else {
            ASSERT_EQ(N_toocrf(&curve, &list, &out, stack.get(), stack.get()), 0);
            // The expected knots are the old ones merged with the list by sorting, again without
            // using the library.
            std::vector<double> expected = k.curve->knots;
            expected.insert(expected.end(), X.begin(), X.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(knotsOf(out), expected);
            EXPECT_LT(curveDeviation(&curve, &out), kShapeTolerance);
            EXPECT_EQ(N_toocfr(&function, &list, &functionOut, stack.get(), stack.get()), 0);
        }
    }

    vk::test::TestSurface surface;
    makeSurface(44, true, &surface);
    for (int16_t dir : {1, 2}) {
        SCOPED_TRACE(dir);
        const std::vector<double>& U = dir == 1 ? surface.knotsU : surface.knotsV;
        const int p = dir == 1 ? surface.surface.degreeU : surface.surface.degreeV;
        // The first p + 1 knots are the clamped start, so this is the first interior one.
        const double interior = U[p + 1];
        const int s = multiplicity(U, interior);
        for (int extra : {0, 1}) {
            // extra = 0 fills the knot up to exactly p, and extra = 1 goes one beyond. With p = 3
            // and a simple knot that is 2 copies accepted and 3 refused.
            std::vector<double> X(static_cast<size_t>(p - s + extra), interior);
            // A knot that already stands p times leaves nothing to insert for extra = 0, and an
            // empty list would be refused for another reason.
            if (X.empty()) {
                continue;
            }
            KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
            ScopedStack stack;
            SurfaceRec out;
            U_inisur(&out);
            if (extra == 1) {
                EXPECT_EQ(N_toosrf(&surface.surface, &list, dir, &out, stack.get(), stack.get()),
                          1);
                EXPECT_TRUE(errorIs(ERR_KNOTS, "N_TOOSRF"));
                EXPECT_EQ(U_issurn(&out), 1);
            } else {
                ASSERT_EQ(N_toosrf(&surface.surface, &list, dir, &out, stack.get(), stack.get()),
                          0);
                EXPECT_LT(vk::test::surfaceDeviation(&surface.surface, &out), kShapeTolerance);
            }
            // A single insertion of as many copies is held to the same bound.
            SurfaceRec inserted;
            U_inisur(&inserted);
            const auto r = static_cast<int32_t>(X.size());
            if (extra == 1) {
                EXPECT_EQ(N_tooski(&surface.surface, interior, r, dir, &inserted, stack.get(),
                                   stack.get()),
                          1);
                // The bound is the same but the error is not: too many copies are a parameter
                // error for an insertion and a knot error for a refinement.
                EXPECT_TRUE(errorIs(ERR_PARAM, "N_TOOSKI"));
                EXPECT_EQ(U_issurn(&inserted), 1);
            } else {
                EXPECT_EQ(N_tooski(&surface.surface, interior, r, dir, &inserted, stack.get(),
                                   stack.get()),
                          0);
            }
        }
    }
}

// A function refined as the x coordinates of a non-rational curve.
TEST(KnotRefinement, FunctionsRefineLikeTheirCurve) {
    TestCurve c;
    makeCurve({4, false, false}, 32, &c);
    std::vector<double> values;
    for (const WeightedPointRec& q : c.points) {
        values.push_back(q.x);
    }
    ValueListRec valueList{static_cast<int32_t>(values.size()) - 1, values.data()};
    CurveFuncRec function{&valueList, 4, &c.knotRecord};
    std::vector<double> X = {0.11, 0.11, 0.5, 0.77, 0.9};
    KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
    ScopedStack stack;
    CurveRec refined;
    U_inicur(&refined);
    ASSERT_EQ(N_toocrf(&c.curve, &list, &refined, stack.get(), stack.get()), 0);
    CurveFuncRec out;
    U_inicfn(&out);
    ASSERT_EQ(N_toocfr(&function, &list, &out, stack.get(), stack.get()), 0);
    ASSERT_EQ(out.values->last, refined.polygon->last);
    for (int i = 0; i <= out.values->last; ++i) {
        // Exact equality: the function must go through the same arithmetic as the x coordinate of
        // the non-rational curve, not merely come close.
        EXPECT_EQ(out.values->values[i], refined.polygon->points[i].x);
    }
    EXPECT_EQ(knotsOf(out.knots), knotsOf(refined));
    // In place, with the old arrays of the function released from its stack.
    CurveFuncRec work;
    U_inicfn(&work);
    // Storage is set up with the input's sizes and filled by hand, so that the stack given to the
    // call owns the arrays it will release.
    ASSERT_EQ(U_getcfn(&work, valueList.last, 4, c.knotRecord.last, stack.get()), 0);
    std::copy(values.begin(), values.end(), work.values->values);
    std::copy(c.knots.begin(), c.knots.end(), work.knots->knots);
    // Only its address is used later; the array is gone once the call has succeeded.
    const double* oldValues = work.values->values;
    ASSERT_EQ(N_toocfr(&work, &list, &work, stack.get(), stack.get()), 0);
    EXPECT_NE(work.values->values, oldValues);
    for (int i = 0; i <= work.values->last; ++i) {
        EXPECT_EQ(work.values->values[i], out.values->values[i]);
    }
    double none = 0.5;
    KnotVectorRec empty{-1, &none};
    // out still holds the earlier result, so the refusal comes from the empty list and not from a
    // missing output.
    EXPECT_EQ(N_toocfr(&function, &empty, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCFR"));
}

// ---- Surfaces.

TEST(SurfaceKnotInsertion, BothDirectionsKeepTheShape) {
    for (bool rational : {false, true}) {
        vk::test::TestSurface s;
        makeSurface(rational ? 41 : 40, rational, &s);
        for (int16_t dir : {1, 2}) {
            const std::vector<double>& T = dir == 1 ? s.knotsU : s.knotsV;
            // The test surface has degree 3 in u and 2 in v.
            const int d = dir == 1 ? 3 : 2;
            const double x = T[d + 1];  // an interior knot
            // As many copies as fit, which brings the knot to multiplicity d; if it is there
            // already, r is 0 and the call just copies.
            const int r = d - multiplicity(T, x);
            ScopedStack stack;
            SurfaceRec out;
            U_inisur(&out);
            ASSERT_EQ(N_tooski(&s.surface, x, r, dir, &out, stack.get(), stack.get()), 0);
            EXPECT_EQ(out.net->lastU, s.net.lastU + (dir == 1 ? r : 0));
            EXPECT_EQ(out.net->lastV, s.net.lastV + (dir == 2 ? r : 0));
            EXPECT_EQ(knotsOf(dir == 1 ? out.knotsU : out.knotsV), withInserted(T, x, r));
            // Inserting in one direction must leave the knots of the other exactly as they were.
            EXPECT_EQ(knotsOf(dir == 1 ? out.knotsV : out.knotsU), dir == 1 ? s.knotsV : s.knotsU);
            EXPECT_LT(vk::test::surfaceDeviation(&s.surface, &out), kShapeTolerance);
            // In place, on a copy.
            SurfaceRec work = vk::test::copyOnStack(s.surface, stack.get());
            // The address of the old row table, to show that the in-place call moved to new
            // storage.
            const WeightedPointRec* const* oldRows = work.net->rows;
            ASSERT_EQ(N_tooski(&work, 0.43, 1, dir, &work, stack.get(), stack.get()), 0);
            EXPECT_NE(work.net->rows, oldRows);
            EXPECT_LT(vk::test::surfaceDeviation(&s.surface, &work), kShapeTolerance);
        }
    }
}

TEST(SurfaceKnotRefinement, BothDirectionsAgreeWithTheirCurves) {
    vk::test::TestSurface s;
    makeSurface(42, true, &s);
    // Contains a double value and two close neighbours, 0.61 and 0.62, so that several new knots
    // can fall into one span.
    std::vector<double> X = {0.05, 0.3, 0.3, 0.61, 0.62, 0.95};
    KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
    for (int16_t dir : {1, 2}) {
        ScopedStack stack;
        SurfaceRec out;
        U_inisur(&out);
        ASSERT_EQ(N_toosrf(&s.surface, &list, dir, &out, stack.get(), stack.get()), 0);
        EXPECT_LT(vk::test::surfaceDeviation(&s.surface, &out), kShapeTolerance);
        // Every column (row) equals its curve refined on its own.
        const int lines = dir == 1 ? s.countV : s.countU;
        for (int line = 0; line < lines; ++line) {
            TestCurve c;
            vk::test::lineOf(s, dir, line, &c);
            CurveRec refined;
            U_inicur(&refined);
            ASSERT_EQ(N_toocrf(&c.curve, &list, &refined, stack.get(), stack.get()), 0);
            for (int i = 0; i <= refined.polygon->last; ++i) {
                EXPECT_TRUE(vk::test::samePoint(vk::test::netPoint(out, dir, line, i),
                                                refined.polygon->points[i]));
            }
        }
    }
}

TEST(SurfaceKnotInsertion, SelectorAndListErrorsComeFirst) {
    vk::test::TestSurface s;
    makeSurface(43, false, &s);
    ScopedStack stack;
    SurfaceRec out;
    U_inisur(&out);
    // Parameter, count and direction are all wrong at once; the direction must be the error that
    // is recorded. The next call corrects the direction and the end knot comes to light.
    EXPECT_EQ(N_tooski(&s.surface, 0.0, -5, 3, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSKI"));
    EXPECT_EQ(N_tooski(&s.surface, 0.0, 1, 1, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_PARAM, "N_TOOSKI"));
    double none = 0.5;
    KnotVectorRec empty{-1, &none};
    // For a refinement the empty list is reported before the bad direction, so the order is list
    // record, direction, then the values in the list.
    EXPECT_EQ(N_toosrf(&s.surface, &empty, 3, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOSRF"));
    std::vector<double> X = {0.5};
    KnotVectorRec list{0, X.data()};
    EXPECT_EQ(N_toosrf(&s.surface, &list, 3, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSRF"));
    // The list record points into X, so this changes the value that the next call sees. With a
    // valid direction the end knot is now the only fault.
    X[0] = 1.0;
    EXPECT_EQ(N_toosrf(&s.surface, &list, 2, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_PARAM, "N_TOOSRF"));
    EXPECT_EQ(U_issurn(&out), 1);
}

}  // namespace
