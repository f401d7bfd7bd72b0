// Removal of single curve knots and of all removable knots: inserted knots come out again and
// give back the curve they were inserted into, a real corner stays, removal within a tolerance
// keeps the curve within it, weights leaving [0.001, 100] refuse a removal, and a call that fails
// in place leaves the caller's curve as it was.
#include "nurbs/tools/knot_removal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/knot_removal_all.h"
#include "nurbs/tools/knot_removal_internal.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/reference_knot_insertion.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory_internal.h"

namespace {

using vk::test::CurveShape;
using vk::test::TestCurve;

void expectError(int32_t code, const char* name) {
    EXPECT_EQ(vk::nurbs::LastErrorCode(), code);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), name);
}

PointRec pointAt(const CurveRec* c, double u) {
    PointRec point{};
    EXPECT_EQ(N_curevn(c, u, SPAN_RIGHT, &point), 0);
    return point;
}

double distance(const PointRec& a, const PointRec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Largest distance between two curves on the same parameter range at evenly spaced samples.
double deviation(const CurveRec* a, const CurveRec* b, int samples = 2001) {
    const double u0 = a->knots->knots[0];
    const double u1 = a->knots->knots[a->knots->last];
    double worst = 0.0;
    for (int k = 0; k <= samples; ++k) {
        const double u = u0 + (u1 - u0) * k / samples;
        worst = std::max(worst, distance(pointAt(a, u), pointAt(b, u)));
    }
    return worst;
}

// Largest difference of stored coordinates between two polygons of equal size.
double pointGap(const CurveRec* a, const CurveRec* b) {
    EXPECT_EQ(a->polygon->last, b->polygon->last);
    double worst = 0.0;
    for (int32_t k = 0; k <= std::min(a->polygon->last, b->polygon->last); ++k) {
        const WeightedPointRec& p = a->polygon->points[k];
        const WeightedPointRec& q = b->polygon->points[k];
        worst = std::max({worst, std::fabs(p.x - q.x), std::fabs(p.y - q.y)});
        EXPECT_EQ(p.z == PLANAR_MARK, q.z == PLANAR_MARK);
        EXPECT_EQ(p.w == NONRATIONAL_MARK, q.w == NONRATIONAL_MARK);
        if (p.z != PLANAR_MARK) {
            worst = std::max(worst, std::fabs(p.z - q.z));
        }
        if (p.w != NONRATIONAL_MARK) {
            worst = std::max(worst, std::fabs(p.w - q.w));
        }
    }
    return worst;
}

std::vector<double> knotsOf(const CurveRec* c) {
    return std::vector<double>(c->knots->knots, c->knots->knots + c->knots->last + 1);
}

// Interior knot values of a knot vector, each once.
std::vector<double> distinctInterior(const std::vector<double>& U, int p) {
    std::vector<double> values;
    for (size_t k = p + 1; k + p + 1 < U.size(); ++k) {
        if (values.empty() || values.back() != U[k]) {
            values.push_back(U[k]);
        }
    }
    return values;
}

// Largest stored coordinate of a polygon, the scale of its rounding.
double scaleOf(const CurveRec& c) {
    double scale = 1.0;
    for (int32_t k = 0; k <= c.polygon->last; ++k) {
        const WeightedPointRec& q = c.polygon->points[k];
        scale = std::max({scale, std::fabs(q.x), std::fabs(q.y)});
        if (q.z != PLANAR_MARK) {
            scale = std::max(scale, std::fabs(q.z));
        }
        if (q.w != NONRATIONAL_MARK) {
            scale = std::max(scale, std::fabs(q.w));
        }
    }
    return scale;
}

// A TestCurve holding the points and knots a record shows now.
void fromRecord(const CurveRec& c, TestCurve* d) {
    d->points.assign(c.polygon->points, c.polygon->points + c.polygon->last + 1);
    d->knots = knotsOf(&c);
    d->link(c.degree);
}

int multiplicity(const std::vector<double>& U, double u) {
    return static_cast<int>(std::count(U.begin(), U.end(), u));
}

class KnotRemovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        E_clrerr();
        N_inurbs(&stack_);
    }
    void TearDown() override {
        vk::nurbs::FailHeapRequest(0);
        N_enurbs(&stack_);
    }
    MemStackRec stack_{};
};

// ---- Inserted knots are removed again and the curve comes back.

struct InsertionCase {
    int degree;
    bool rational;
    bool planar;
    int times;            // copies inserted
    bool atExistingKnot;  // on a knot of the curve, or inside a span
};

std::vector<InsertionCase> insertionCases() {
    std::vector<InsertionCase> cases;
    for (int degree : {1, 2, 3, 4, 5, 7}) {
        for (const bool rational : {false, true}) {
            for (int times = 1; times <= degree; ++times) {
                cases.push_back(InsertionCase{degree, rational, times % 2 == 0, times, false});
                if (times < degree) {
                    cases.push_back(InsertionCase{degree, rational, false, times, true});
                }
            }
        }
    }
    return cases;
}

TEST_F(KnotRemovalTest, InsertedKnotsAreRemovedAndTheCurveRestored) {
    unsigned seed = 11;
    for (const InsertionCase& k : insertionCases()) {
        SCOPED_TRACE(::testing::Message()
                     << "degree " << k.degree << " rational " << k.rational << " times " << k.times
                     << " existing " << k.atExistingKnot);
        std::mt19937 rng(seed++);
        TestCurve original;
        CurveShape shape;
        shape.degree = k.degree;
        shape.points = k.degree + 6;
        shape.rational = k.rational;
        shape.planar = k.planar;
        // Room for the inserted copies next to an existing knot.
        shape.maxMultiplicity = std::max(1, k.degree - k.times);
        vk::test::randomCurve(rng, shape, &original);
        double u = 0.5 * (original.knots[k.degree] + original.knots[k.degree + 1]);
        if (k.atExistingKnot) {
            u = original.knots[k.degree + 1];
        }
        const int before = multiplicity(original.knots, u);
        ASSERT_LE(before + k.times, k.degree);
        TestCurve inserted;
        vk::test::copyCurve(original, &inserted);
        vk::test::insertKnot(&inserted, u, k.times);
        const double size = scaleOf(original.curve);

        // The bound of every inserted copy is zero up to rounding.
        const int32_t r =
            static_cast<int32_t>(std::upper_bound(inserted.knots.begin(), inserted.knots.end(), u) -
                                 inserted.knots.begin()) -
            1;
        double bound = -1.0;
        ASSERT_EQ(N_toocrb(&inserted.curve, r, before + k.times, &bound), 0);
        EXPECT_LT(bound, 1e-12 * size);

        // Separate output: the input stays, out is the original curve.
        CurveRec out;
        U_inicur(&out);
        int32_t removed = -1;
        ASSERT_EQ(N_toocrm(&inserted.curve, u, k.times + 2, 1e-9, &removed, &out, &stack_), 0);
        EXPECT_EQ(removed, k.times);
        EXPECT_EQ(knotsOf(&out), original.knots);
        EXPECT_LT(pointGap(&out, &original.curve), 1e-12 * size);
        EXPECT_EQ(inserted.points.size(), static_cast<size_t>(inserted.polygon.last) + 1);

        // Greedy removal finds exactly the inserted copies.
        CurveRec all;
        U_inicur(&all);
        ASSERT_EQ(N_toocra(&inserted.curve, 1e-9, &all, &stack_), 0);
        EXPECT_EQ(knotsOf(&all), original.knots);
        EXPECT_LT(pointGap(&all, &original.curve), 1e-12 * size);

        // In place: the record itself shrinks to the original.
        ASSERT_EQ(N_toocrm(&inserted.curve, u, k.times, 1e-9, &removed, &inserted.curve, &stack_),
                  0);
        EXPECT_EQ(removed, k.times);
        EXPECT_EQ(knotsOf(&inserted.curve), original.knots);
        EXPECT_LT(pointGap(&inserted.curve, &original.curve), 1e-12 * size);
    }
}

// ---- Corners stay.

// A quadratic with a C0 joint at u = 0.5: the polygon turns a right angle at P[2].
void corner(TestCurve* c) {
    c->points = {{0, 0, 0, NONRATIONAL_MARK},
                 {1, 0, 0, NONRATIONAL_MARK},
                 {2, 0, 0, NONRATIONAL_MARK},
                 {2, 1, 0, NONRATIONAL_MARK},
                 {2, 2, 0, NONRATIONAL_MARK}};
    c->knots = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    c->link(2);
}

TEST_F(KnotRemovalTest, RealCornerIsRefused) {
    TestCurve c;
    corner(&c);
    double bound = -1.0;
    ASSERT_EQ(N_toocrb(&c.curve, 4, 2, &bound), 0);
    // The joint lies at distance sqrt(2)/2 from the midpoint of its neighbours.
    EXPECT_NEAR(bound, std::sqrt(0.5), 1e-14);
    int32_t removed = -1;
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_toocrm(&c.curve, 0.5, 2, 1e-3, &removed, &out, &stack_), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(knotsOf(&out), c.knots);
    EXPECT_EQ(pointGap(&out, &c.curve), 0.0);
    CurveRec all;
    U_inicur(&all);
    ASSERT_EQ(N_toocra(&c.curve, 1e-3, &all, &stack_), 0);
    EXPECT_EQ(knotsOf(&all), c.knots);

    // The same joint on the straight line between its neighbours is only a double knot.
    c.points[2] = WeightedPointRec{1.5, 0.5, 0, NONRATIONAL_MARK};
    ASSERT_EQ(N_toocrm(&c.curve, 0.5, 1, 1e-12, &removed, &out, &stack_), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_LT(deviation(&out, &c.curve), 1e-14);
}

// ---- Removal within a tolerance stays within it.

// A curve of many knots near a smooth one: random coarse curve, refined, control points moved
// by noise of the given size.
void noisyRefined(std::mt19937& rng, int degree, bool rational, double noise, TestCurve* c) {
    CurveShape shape;
    shape.degree = degree;
    shape.points = degree + 3;
    shape.rational = rational;
    shape.maxMultiplicity = 1;
    vk::test::randomCurve(rng, shape, c);
    for (int k = 1; k < 24; ++k) {
        const double u = (k + 0.3) / 24.0;
        if (std::find(c->knots.begin(), c->knots.end(), u) == c->knots.end()) {
            vk::test::insertKnot(c, u, 1 + k % std::min(2, degree));
        }
    }
    std::uniform_real_distribution<double> jitter(-noise, noise);
    for (WeightedPointRec& q : c->points) {
        const double w = rational ? q.w : 1.0;
        q.x += w * jitter(rng);
        q.y += w * jitter(rng);
        q.z += w * jitter(rng);
    }
    c->link(degree);
}

TEST_F(KnotRemovalTest, RemovalWithinToleranceStaysWithinIt) {
    unsigned seed = 3;
    for (int degree = 1; degree <= 5; ++degree) {
        for (const bool rational : {false, true}) {
            for (const double tol : {1e-3, 1e-2}) {
                SCOPED_TRACE(::testing::Message()
                             << "degree " << degree << " rational " << rational << " tol " << tol);
                std::mt19937 rng(seed++);
                TestCurve c;
                noisyRefined(rng, degree, rational, 2e-4, &c);
                CurveRec all;
                U_inicur(&all);
                ASSERT_EQ(N_toocra(&c.curve, tol, &all, &stack_), 0);
                EXPECT_LT(all.polygon->last, c.polygon.last);
                EXPECT_LE(deviation(&all, &c.curve), tol * (1 + 1e-9));

                // One value at a time, as often as it goes, each call on the last result and
                // within tol of the curve it was given.
                TestCurve work;
                vk::test::copyCurve(c, &work);
                int total = 0;
                for (const double u : distinctInterior(c.knots, degree)) {
                    TestCurve given;
                    fromRecord(work.curve, &given);
                    int32_t removed = 0;
                    ASSERT_EQ(N_toocrm(&work.curve, u, degree, tol, &removed, &work.curve, &stack_),
                              0);
                    total += removed;
                    EXPECT_LE(deviation(&work.curve, &given.curve), tol * (1 + 1e-9));
                }
                EXPECT_GT(total, 0);
            }
        }
    }
}

}  // namespace

namespace {

// ---- Weights: a removal whose new weights leave [0.001, 100] is refused, whatever the tolerance.

// A rational quadratic with one knot at 0.5, stored homogeneous with weights w. Removing the
// knot extrapolates the weights to 2 w1 - w0 and 2 w2 - w3.
void weighted(const std::vector<double>& w, TestCurve* c) {
    const std::vector<PointRec> E = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
    c->points.clear();
    for (size_t k = 0; k < E.size(); ++k) {
        c->points.push_back(WeightedPointRec{w[k] * E[k].x, w[k] * E[k].y, w[k] * E[k].z, w[k]});
    }
    c->knots = {0, 0, 0, 0.5, 1, 1, 1};
    c->link(2);
}

TEST_F(KnotRemovalTest, NewWeightsOutsideTheRangeRefuseTheRemoval) {
    struct Case {
        std::vector<double> weights;
        int removed;
    };
    const Case cases[] = {
        {{1, 2, 2, 1}, 1},                  // new weights 3 and 3
        {{100, 100, 100, 100}, 1},          // 100 exactly is allowed
        {{0.001, 0.001, 0.001, 0.001}, 1},  // and so is 0.001
        {{1, 60, 2, 1}, 0},                 // 119 on the left
        {{1, 2, 99.5, 1}, 0},               // the blend of 3 and 198 on the right: 100.5
        {{1, 0.5, 2, 1}, 0},                // 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "w1 " << k.weights[1] << " w2 " << k.weights[2]);
        TestCurve c;
        weighted(k.weights, &c);
        CurveRec out;
        U_inicur(&out);
        int32_t removed = -1;
        ASSERT_EQ(N_toocrm(&c.curve, 0.5, 1, DBL_MAX, &removed, &out, &stack_), 0);
        EXPECT_EQ(removed, k.removed);
        CurveRec all;
        U_inicur(&all);
        ASSERT_EQ(N_toocra(&c.curve, DBL_MAX, &all, &stack_), 0);
        EXPECT_EQ(all.polygon->last, 3 - k.removed);
    }
    // The same points without weights lose the knot.
    TestCurve plain;
    weighted({1, 60, 2, 1}, &plain);
    for (WeightedPointRec& q : plain.points) {
        q.w = NONRATIONAL_MARK;
    }
    CurveRec out;
    U_inicur(&out);
    int32_t removed = -1;
    ASSERT_EQ(N_toocrm(&plain.curve, 0.5, 1, DBL_MAX, &removed, &out, &stack_), 0);
    EXPECT_EQ(removed, 1);
}

// ---- The rational tolerance: scaled by wmin / (1 + dmax), dmax measured from the centroid.

TEST_F(KnotRemovalTest, RationalToleranceShrinksWithTheSpreadOfThePoints) {
    std::mt19937 rng(21);
    TestCurve plain;
    noisyRefined(rng, 3, false, 1e-3, &plain);
    TestCurve unit;
    vk::test::copyCurve(plain, &unit);
    for (WeightedPointRec& q : unit.points) {
        q.w = 1.0;
    }
    double wmin = 0.0;
    double wmax = 0.0;
    double dmin = 0.0;
    double dmax = 0.0;
    N_curmwp(&unit.curve, &wmin, &wmax, &dmin, &dmax);
    ASSERT_EQ(wmin, 1.0);
    ASSERT_GT(dmax, 0.1);
    const double u = plain.knots[5];
    // The smallest tolerance at which the plain curve loses one copy of u, by bisection.
    const auto removes = [&](TestCurve& c, double tol) {
        CurveRec out;
        U_inicur(&out);
        int32_t removed = -1;
        EXPECT_EQ(N_toocrm(&c.curve, u, 1, tol, &removed, &out, &stack_), 0);
        return removed == 1;
    };
    double lo = 0.0;
    double hi = 1.0;
    ASSERT_TRUE(removes(plain, hi));
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (lo + hi);
        (removes(plain, mid) ? hi : lo) = mid;
    }
    ASSERT_GT(hi, 0.0);
    EXPECT_FALSE(removes(unit, hi * (1 + dmax) * 0.999));
    EXPECT_TRUE(removes(unit, hi * (1 + dmax) * 1.001));
}

TEST_F(KnotRemovalTest, ExtremeWeightsAndSpreads) {
    TestCurve c;
    c.points = {{0, 0, 0, 1}, {4, 0, 0, 2}, {0, 1.5, 0, 0.5}, {0, 0, 1.5, 0.5}};
    c.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    c.link(3);
    double wmin = 0.0;
    double wmax = 0.0;
    double dmin = 0.0;
    double dmax = 0.0;
    // Euclidean points (0,0,0), (2,0,0), (0,3,0), (0,0,3): centroid (0.5, 0.75, 0.75).
    N_curmwp(&c.curve, &wmin, &wmax, &dmin, &dmax);
    EXPECT_EQ(wmin, 0.5);
    EXPECT_EQ(wmax, 2.0);
    EXPECT_NEAR(dmin, std::sqrt(0.25 + 2 * 0.5625), 1e-15);
    EXPECT_NEAR(dmax, std::sqrt(0.25 + 0.5625 + 2.25 * 2.25), 1e-15);

    // Non-rational and planar: the weights are marked, the distances still measured.
    c.points = {{0, 0, PLANAR_MARK, NONRATIONAL_MARK},
                {2, 0, PLANAR_MARK, NONRATIONAL_MARK},
                {2, 2, PLANAR_MARK, NONRATIONAL_MARK},
                {0, 2, PLANAR_MARK, NONRATIONAL_MARK}};
    N_curmwp(&c.curve, &wmin, &wmax, &dmin, &dmax);
    EXPECT_EQ(wmin, NONRATIONAL_MARK);
    EXPECT_EQ(wmax, NONRATIONAL_MARK);
    EXPECT_NEAR(dmin, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(dmax, std::sqrt(2.0), 1e-15);
}

// ---- Single removal: what it refuses, and what it leaves alone.

// A cubic with knots 0.25, 0.5 (double) and 0.75, random points.
void cubic(TestCurve* c) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    c->points.clear();
    for (int k = 0; k < 8; ++k) {
        c->points.push_back(
            WeightedPointRec{coordinate(rng), coordinate(rng), coordinate(rng), NONRATIONAL_MARK});
    }
    c->knots = {0, 0, 0, 0, 0.25, 0.5, 0.5, 0.75, 1, 1, 1, 1};
    c->link(3);
}

TEST_F(KnotRemovalTest, SingleRemovalRefusals) {
    TestCurve c;
    cubic(&c);
    for (const double u : {0.0, 1.0, -0.5, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        E_clrerr();
        CurveRec out;
        U_inicur(&out);
        int32_t removed = -7;
        EXPECT_EQ(N_toocrm(&c.curve, u, 1, DBL_MAX, &removed, &out, &stack_), 1);
        expectError(ERR_PARAM, "N_TOOCRM");
        EXPECT_EQ(removed, -7);
        EXPECT_EQ(U_iscurn(&out), 1);
    }
    // An out record that cannot hold the input.
    CurveRec small;
    U_inicur(&small);
    ASSERT_EQ(U_getcur(&small, 6, 3, 10, &stack_), 0);
    int32_t removed = -7;
    EXPECT_EQ(N_toocrm(&c.curve, 0.5, 1, DBL_MAX, &removed, &small, &stack_), 1);
    expectError(ERR_STORAGE, "N_TOOCRM");
    EXPECT_EQ(removed, -7);
    // Sizes that do not agree.
    c.knotRecord.last = 10;
    EXPECT_EQ(N_toocrm(&c.curve, 0.5, 1, DBL_MAX, &removed, &c.curve, &stack_), 1);
    expectError(ERR_INPUT, "N_TOOCRM");
    double bound = -3.0;
    EXPECT_EQ(N_toocrb(&c.curve, 6, 2, &bound), 1);
    expectError(ERR_INPUT, "N_TOOCRB");
    EXPECT_EQ(bound, -3.0);
    c.link(3);

    // (r, s) that name no interior knot would take the sweeps outside the arrays.
    std::vector<WeightedPointRec> scratch(7);
    for (const auto& rs :
         std::vector<std::pair<int, int>>{{3, 1}, {8, 1}, {6, 4}, {6, 0}, {4, 2}}) {
        E_clrerr();
        EXPECT_EQ(N_toocrb(&c.curve, rs.first, rs.second, &bound), 1);
        expectError(ERR_INPUT, "N_TOOCRB");
        EXPECT_EQ(N_toocrb0(&c.curve, rs.first, rs.second, &bound, scratch.data()), 1);
        expectError(ERR_INPUT, "N_TOOCRB0");
        EXPECT_EQ(bound, -3.0);
    }
    // No scratch: refused, nothing recorded.
    E_clrerr();
    EXPECT_EQ(N_toocrb0(&c.curve, 6, 2, &bound, nullptr), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), 0);
    // Both forms agree.
    double inScratch = 0.0;
    ASSERT_EQ(N_toocrb(&c.curve, 6, 2, &bound), 0);
    ASSERT_EQ(N_toocrb0(&c.curve, 6, 2, &inScratch, scratch.data()), 0);
    EXPECT_EQ(bound, inScratch);
    // The scratch cannot be had.
    vk::nurbs::FailHeapRequest(1);
    double untouched = -3.0;
    EXPECT_EQ(N_toocrb(&c.curve, 6, 2, &untouched), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
    EXPECT_EQ(untouched, -3.0);
    vk::nurbs::FailHeapRequest(0);
}

TEST_F(KnotRemovalTest, NothingToRemoveGivesACopy) {
    TestCurve c;
    cubic(&c);
    struct Case {
        double u;
        int num;
    };
    // Not a knot; no removal asked for; a negative count.
    for (const Case& k : {Case{0.3, 2}, Case{0.5, 0}, Case{0.5, -1}}) {
        CurveRec out;
        U_inicur(&out);
        int32_t removed = -7;
        ASSERT_EQ(N_toocrm(&c.curve, k.u, k.num, DBL_MAX, &removed, &out, &stack_), 0);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(knotsOf(&out), c.knots);
        EXPECT_EQ(pointGap(&out, &c.curve), 0.0);
    }
    // More removals asked for than there are copies: every copy goes, no more.
    CurveRec out;
    U_inicur(&out);
    int32_t removed = -7;
    ASSERT_EQ(N_toocrm(&c.curve, 0.5, 9, DBL_MAX, &removed, &out, &stack_), 0);
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(knotsOf(&out), (std::vector<double>{0, 0, 0, 0, 0.25, 0.75, 1, 1, 1, 1}));
}

// Knots over [0, 1e6]: the maximum searches, whose tolerance is 1e-5 of the knot range, then
// ask for a slope below 10 where no basis function rises above 1, and fail. A copy inserted onto
// an original knot goes; the original copy behind it cannot, the search made for it fails, and
// that only ends the removals: the call succeeds with the one removal made.
TEST_F(KnotRemovalTest, FailedMaximumSearchesDoNotFailTheRemoval) {
    std::mt19937 rng(4);
    TestCurve original;
    CurveShape shape;
    shape.degree = 3;
    shape.points = 9;
    shape.maxMultiplicity = 1;
    shape.end = 1e6;
    vk::test::randomCurve(rng, shape, &original);
    TestCurve inserted;
    vk::test::copyCurve(original, &inserted);
    const double u = original.knots[5];
    vk::test::insertKnot(&inserted, u, 1);
    CurveRec out;
    U_inicur(&out);
    int32_t removed = -7;
    EXPECT_EQ(N_toocrm(&inserted.curve, u, 2, 1e-6, &removed, &out, &stack_), 0);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_STREQ(vk::nurbs::LastErrorName(), "N_KNTMAX");
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(knotsOf(&out), original.knots);
    EXPECT_LT(pointGap(&out, &original.curve), 1e-9);

    // Greedy removal widens its factors to the bounds 0 and 1 and goes on: with a removal made it
    // succeeds; with none, a failed last search is its result, the curve unchanged.
    CurveRec all;
    U_inicur(&all);
    EXPECT_EQ(N_toocra(&inserted.curve, 1e-6, &all, &stack_), 0);
    EXPECT_EQ(knotsOf(&all), original.knots);
    CurveRec none;
    U_inicur(&none);
    EXPECT_EQ(N_toocra(&original.curve, 1e-6, &none, &stack_), 1);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_NO_CONVERGENCE);
    EXPECT_EQ(knotsOf(&none), original.knots);
    EXPECT_EQ(pointGap(&none, &original.curve), 0.0);
}

// ---- In place, a call that fails leaves the caller's curve exactly as it was.

struct Snapshot {
    WeightedPointRec* points;
    double* knots;
    int32_t n;
    int32_t m;
    std::vector<WeightedPointRec> values;
    std::vector<double> knotValues;

    explicit Snapshot(const CurveRec& c)
        : points(c.polygon->points),
          knots(c.knots->knots),
          n(c.polygon->last),
          m(c.knots->last),
          values(c.polygon->points, c.polygon->points + c.polygon->last + 1),
          knotValues(c.knots->knots, c.knots->knots + c.knots->last + 1) {}

    void expectSame(const CurveRec& c) const {
        EXPECT_EQ(c.polygon->points, points);
        EXPECT_EQ(c.knots->knots, knots);
        ASSERT_EQ(c.polygon->last, n);
        ASSERT_EQ(c.knots->last, m);
        EXPECT_EQ(knotsOf(&c), knotValues);
        for (int32_t k = 0; k <= n; ++k) {
            EXPECT_EQ(c.polygon->points[k].x, values[k].x);
            EXPECT_EQ(c.polygon->points[k].w, values[k].w);
        }
    }
};

TEST_F(KnotRemovalTest, FailedInPlaceCallsLeaveTheCurveAsItWas) {
    std::mt19937 rng(9);
    for (const bool rational : {false, true}) {
        TestCurve original;
        CurveShape shape;
        shape.degree = 3;
        shape.points = 10;
        shape.rational = rational;
        shape.maxMultiplicity = 1;
        vk::test::randomCurve(rng, shape, &original);
        TestCurve inserted;
        vk::test::copyCurve(original, &inserted);
        vk::test::insertKnot(&inserted, 0.5 * (original.knots[5] + original.knots[6]), 1);
        vk::test::insertKnot(&inserted, 0.5 * (original.knots[7] + original.knots[8]), 2);
        bool succeeded = false;
        for (int64_t k = 1; !succeeded && k < 200; ++k) {
            SCOPED_TRACE(::testing::Message() << "rational " << rational << " request " << k);
            // The curve's arrays on the caller's stack, as the library's own records have them.
            CurveRec curve;
            U_inicur(&curve);
            ASSERT_EQ(U_curcop(&inserted.curve, &curve, &stack_), 0);
            const Snapshot before(curve);
            vk::nurbs::FailHeapRequest(k);
            const int16_t status = N_toocra(&curve, 1e-9, &curve, &stack_);
            vk::nurbs::FailHeapRequest(0);
            if (status != 0) {
                EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
                before.expectSame(curve);
                continue;
            }
            succeeded = true;
            EXPECT_EQ(knotsOf(&curve), original.knots);
            EXPECT_LT(pointGap(&curve, &original.curve), 1e-12 * scaleOf(original.curve));
            EXPECT_NE(curve.polygon->points, before.points);
        }
        EXPECT_TRUE(succeeded);
    }
}

// The single removal has nothing to allocate but its scratch, which it takes before touching
// the curve.
TEST_F(KnotRemovalTest, SingleRemovalInPlaceWithoutScratchChangesNothing) {
    TestCurve c;
    cubic(&c);
    vk::test::insertKnot(&c, 0.6, 1);
    const Snapshot before(c.curve);
    int32_t removed = -7;
    vk::nurbs::FailHeapRequest(1);
    EXPECT_EQ(N_toocrm(&c.curve, 0.6, 1, 1e-9, &removed, &c.curve, &stack_), 1);
    vk::nurbs::FailHeapRequest(0);
    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY);
    EXPECT_EQ(removed, -7);
    before.expectSame(c.curve);
    ASSERT_EQ(N_toocrm(&c.curve, 0.6, 1, 1e-9, &removed, &c.curve, &stack_), 0);
    EXPECT_EQ(removed, 1);
    // In place the arrays stay; only the sizes shrink.
    EXPECT_EQ(c.curve.polygon->points, before.points);
    EXPECT_EQ(c.curve.polygon->last, before.n - 1);
}

// In place, the old arrays leave the caller's stack once the exactly sized ones are in.
TEST_F(KnotRemovalTest, InPlaceGreedyRemovalReleasesTheOldArrays) {
    static std::set<const void*> released;
    released.clear();
    TestCurve c;
    cubic(&c);
    vk::test::insertKnot(&c, 0.6, 1);
    CurveRec curve;
    U_inicur(&curve);
    ASSERT_EQ(U_curcop(&c.curve, &curve, &stack_), 0);
    const WeightedPointRec* oldPoints = curve.polygon->points;
    const double* oldKnots = curve.knots->knots;
    vk::nurbs::ObserveBlockReleases([](const void* block) { released.insert(block); });
    ASSERT_EQ(N_toocra(&curve, 1e-9, &curve, &stack_), 0);
    vk::nurbs::ObserveBlockReleases(nullptr);
    EXPECT_EQ(curve.polygon->last, 7);
    EXPECT_EQ(curve.knots->last, 11);
    EXPECT_EQ(released.count(oldPoints), 1u);
    EXPECT_EQ(released.count(oldKnots), 1u);
}

// ---- The elimination on the columns of a net, as the surface removal runs it.

// A net whose every column is the same curve, scaled per column: a table of sweep factors made
// once gives each column what the curve's own sweep gives it, and an accepted pass closes up
// every column alike.
TEST_F(KnotRemovalTest, NetColumnsEliminateLikeTheirCurve) {
    TestCurve c;
    cubic(&c);
    vk::test::insertKnot(&c, 0.6, 2);
    const int32_t n = c.polygon.last;
    const int32_t p = 3;
    constexpr int32_t kColumns = 3;
    std::vector<WeightedPointRec> cells;
    for (int32_t k = 0; k <= n; ++k) {
        for (int32_t j = 0; j < kColumns; ++j) {
            WeightedPointRec q = c.points[k];
            q.x *= j + 1.0;
            cells.push_back(q);
        }
    }
    std::vector<WeightedPointRec*> rows;
    for (int32_t k = 0; k <= n; ++k) {
        rows.push_back(cells.data() + k * kColumns);
    }
    const double u = 0.6;
    const int32_t r = 8;  // last copy of 0.6
    const int32_t s = 2;
    std::vector<double> U = c.knots;
    for (int32_t t = 0; t < s; ++t) {
        const vk::nurbs::SweepPlan plan = vk::nurbs::PlanSweep(U.data(), p, u, r, s, t);
        std::vector<vk::nurbs::SweepStep> table;
        for (int32_t k = 0; k < plan.steps; ++k) {
            table.push_back(vk::nurbs::StepAt(U.data(), p, u, t, plan.first + k, plan.last - k));
        }
        std::vector<WeightedPointRec> curveTemp(2 * p + 1);
        std::vector<WeightedPointRec> columnTemp(2 * p + 1);
        const vk::nurbs::PolygonLine curveLine{c.points.data()};
        vk::nurbs::EliminateLine(plan, vk::nurbs::StepsOnTheSpot{U.data(), p, u, t}, curveLine,
                                 curveTemp.data());
        EXPECT_LT(vk::nurbs::CandidateGap(plan, t, curveLine, curveTemp.data()), 1e-13);
        for (int32_t j = 0; j < kColumns; ++j) {
            const vk::nurbs::NetColumn column{rows.data(), j};
            vk::nurbs::EliminateLine(plan, vk::nurbs::StepTable{table.data()}, column,
                                     columnTemp.data());
            for (int32_t k = 0; k <= plan.last + 1 - plan.off; ++k) {
                EXPECT_NEAR(columnTemp[k].x, (j + 1.0) * curveTemp[k].x, 1e-12);
                EXPECT_EQ(columnTemp[k].y, curveTemp[k].y);
            }
            vk::nurbs::WriteBack(plan, t, columnTemp.data(), column);
        }
        vk::nurbs::WriteBack(plan, t, curveTemp.data(), curveLine);
        vk::nurbs::ShiftOut(U.data(), static_cast<int32_t>(U.size()) - 1 - t, r - t);
    }
    vk::nurbs::CloseUp(vk::nurbs::PolygonLine{c.points.data()}, n, p, r, s, s);
    for (int32_t j = 0; j < kColumns; ++j) {
        vk::nurbs::CloseUp(vk::nurbs::NetColumn{rows.data(), j}, n, p, r, s, s);
        for (int32_t k = 0; k <= n - s; ++k) {
            EXPECT_NEAR(rows[k][j].x, (j + 1.0) * c.points[k].x, 1e-12);
            EXPECT_EQ(rows[k][j].z, c.points[k].z);
        }
    }
    // The curve closed up this way is the curve before the insertion.
    TestCurve restored;
    restored.points.assign(c.points.begin(), c.points.begin() + n - s + 1);
    restored.knots.assign(U.begin(), U.end() - s);
    restored.link(p);
    TestCurve before;
    cubic(&before);
    EXPECT_LT(deviation(&restored.curve, &before.curve), 1e-13);
}

// ---- Greedy removal.

TEST_F(KnotRemovalTest, GreedyRemovalEdges) {
    // A single Bezier segment: nothing to remove, the copy equals the input.
    TestCurve bezier;
    bezier.points = {{0, 0, 0, NONRATIONAL_MARK},
                     {1, 2, 0, NONRATIONAL_MARK},
                     {3, 2, 0, NONRATIONAL_MARK},
                     {4, 0, 0, NONRATIONAL_MARK}};
    bezier.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    bezier.link(3);
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_toocra(&bezier.curve, DBL_MAX, &out, &stack_), 0);
    EXPECT_EQ(knotsOf(&out), bezier.knots);
    EXPECT_EQ(pointGap(&out, &bezier.curve), 0.0);

    // Knots inserted into it all go, back to the one segment, and the run stops there even
    // with room to spare.
    TestCurve refined;
    vk::test::copyCurve(bezier, &refined);
    vk::test::insertKnot(&refined, 0.3, 2);
    vk::test::insertKnot(&refined, 0.7, 3);
    CurveRec all;
    U_inicur(&all);
    ASSERT_EQ(N_toocra(&refined.curve, 1e-9, &all, &stack_), 0);
    EXPECT_EQ(knotsOf(&all), bezier.knots);
    EXPECT_LT(pointGap(&all, &bezier.curve), 1e-13);

    // An out record with room to spare comes back exactly sized.
    CurveRec roomy;
    U_inicur(&roomy);
    ASSERT_EQ(U_getcur(&roomy, 20, 3, 24, &stack_), 0);
    ASSERT_EQ(N_toocra(&refined.curve, 1e-9, &roomy, &stack_), 0);
    EXPECT_EQ(roomy.polygon->last, 3);
    EXPECT_EQ(roomy.knots->last, 7);

    // Refusals: too small an out record, sizes that disagree, a run longer than the degree.
    CurveRec small;
    U_inicur(&small);
    ASSERT_EQ(U_getcur(&small, 3, 3, 7, &stack_), 0);
    EXPECT_EQ(N_toocra(&refined.curve, 1e-9, &small, &stack_), 1);
    expectError(ERR_STORAGE, "N_TOOCRA");
    EXPECT_EQ(N_toocrd(&refined.curve, 1e-9, 3, 1, &small, &stack_), 1);
    expectError(ERR_STORAGE, "N_TOOCRD");
    TestCurve broken;
    broken.points.assign(6, WeightedPointRec{0, 0, 0, NONRATIONAL_MARK});
    broken.knots = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1};
    broken.link(2);
    EXPECT_EQ(N_toocra(&broken.curve, 1e-9, &broken.curve, &stack_), 1);
    expectError(ERR_INPUT, "N_TOOCRA");
    broken.knotRecord.last = 7;
    EXPECT_EQ(N_toocrd(&broken.curve, 1e-9, 0, 0, &broken.curve, &stack_), 1);
    expectError(ERR_INPUT, "N_TOOCRD");
}

TEST_F(KnotRemovalTest, ProtectedEndsKeepTheirKnots) {
    // A cubic on 0.25, 0.5, 0.75 with removable knots inserted next to the start (last index
    // p + 1), in the middle, and next to the end (last index n).
    TestCurve original;
    cubic(&original);
    original.knots = {0, 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, 1};
    original.points.pop_back();
    original.link(3);
    TestCurve c;
    vk::test::copyCurve(original, &c);
    vk::test::insertKnot(&c, 0.1, 1);
    vk::test::insertKnot(&c, 0.6, 1);
    vk::test::insertKnot(&c, 0.9, 1);
    struct Case {
        int16_t mode;
        int32_t count;
        std::vector<double> kept;
    };
    const Case cases[] = {
        {0, 5, {}},                      // no protection
        {3, 0, {}},                      // both ends, but no knot positions
        {1, 1, {0.1}},                   // the start's first position
        {2, 1, {0.9}},                   // the end's last position
        {3, 1, {0.1, 0.9}},              // both
        {3, 2, {0.1, 0.25, 0.75, 0.9}},  // only the middle knot may go
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << k.mode << " count " << k.count);
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(N_toocrd(&c.curve, 1e-9, k.mode, k.count, &out, &stack_), 0);
        std::vector<double> expected = original.knots;
        for (const double u : k.kept) {
            if (std::find(expected.begin(), expected.end(), u) == expected.end()) {
                expected.insert(std::upper_bound(expected.begin(), expected.end(), u), u);
            }
        }
        EXPECT_EQ(knotsOf(&out), expected);
        EXPECT_LT(deviation(&out, &c.curve), 1e-12);
    }
}

}  // namespace
