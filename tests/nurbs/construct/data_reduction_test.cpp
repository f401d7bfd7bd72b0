// Data reduction by knot removal: the error bound kept for each data point really bounds how far
// the reduced curve has moved there and stays within the tolerance; exactly removable knots go
// without cost, protected ends keep their knots, and the refusals record code and routine name.
#include "nurbs/construct/data_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/knot_insert.h"
#include "tests/support/fitting_support.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/refused_requests.h"

namespace {

using vk::test::At;
using vk::test::Distance;
using vk::test::ExpectError;
using vk::test::OutputCurve;
using vk::test::TestCurve;

// Either form, the plain one without protection.
int16_t Reduce(bool protectedForm, CurveRec* curve, const double* t, double* e, int32_t r, double E,
               int16_t mode = 0, int32_t c = 0) {
    return protectedForm ? N_fitcrd(curve, t, e, r, E, mode, c) : N_fitcra(curve, t, e, r, E);
}

// A smooth curve of degree p (one Bezier segment of random points) carried by many extra simple
// knots, its control points then shaken by up to `shake`, and data sampled from it: both ends
// and `count` parameters in between.
struct Fixture {
    TestCurve bezier;
    OutputCurve refined;
    std::vector<double> t;
    std::vector<PointRec> data;

    Fixture(std::mt19937& rng, int p, int extraKnots, double shake, int count) {
        bezier.knots.assign(p + 1, 0.0);
        bezier.knots.insert(bezier.knots.end(), p + 1, 1.0);
        for (int i = 0; i <= p; ++i) {
            bezier.points.push_back(vk::test::randomControlPoint(rng, false, false));
        }
        bezier.link(p);
        std::vector<double> inside;
        for (int i = 1; i <= extraKnots; ++i) {
            inside.push_back(static_cast<double>(i) / (extraKnots + 1));
        }
        const KnotVectorRec X{static_cast<int32_t>(inside.size()) - 1, inside.data()};
        EXPECT_EQ(extraKnots == 0
                      ? U_curcop(&bezier.curve, &refined.curve, &refined.stack)
                      : N_toocrf(&bezier.curve, &X, &refined.curve, &refined.stack, &refined.stack),
                  0);
        std::uniform_real_distribution<double> jitter(-shake, shake);
        for (int j = 0; j <= refined.last(); ++j) {
            WeightedPointRec& q = refined.curve.polygon->points[j];
            q.x += jitter(rng);
            q.y += jitter(rng);
            q.z += jitter(rng);
        }
        for (int l = 0; l <= count + 1; ++l) {
            t.push_back(static_cast<double>(l) / (count + 1));
            data.push_back(At(refined.curve, t.back()));
        }
    }
    int32_t r() const { return static_cast<int32_t>(t.size()) - 1; }
};

TEST(DataReduction, ErrorBoundsHoldTheReducedCurveNearEveryDatum) {
    std::mt19937 rng(104);
    for (const bool protectedForm : {false, true}) {
        for (int p = 1; p <= 5; ++p) {
            for (const double E : {1e-4, 1e-2, 0.3}) {
                SCOPED_TRACE(::testing::Message()
                             << "protected " << protectedForm << " p " << p << " E " << E);
                Fixture f(rng, p, 12, 2e-3, 150);
                const int32_t before = f.refined.last();
                std::vector<double> e(f.t.size(), 0.0);
                ASSERT_EQ(Reduce(protectedForm, &f.refined.curve, f.t.data(), e.data(), f.r(), E),
                          0);
                const CurveRec& c = f.refined.curve;
                EXPECT_EQ(c.knots->last, c.polygon->last + p + 1);
                if (E >= 0.3) {
                    EXPECT_LT(c.polygon->last, before);
                }
                for (int32_t l = 1; l < f.r(); ++l) {
                    EXPECT_LE(e[l], E);
                    EXPECT_LE(Distance(At(c, f.t[l]), f.data[l]), e[l] + 1e-12) << "datum " << l;
                }
                EXPECT_EQ(e[0], 0.0);
                EXPECT_EQ(e[f.r()], 0.0);
            }
        }
    }
}

TEST(DataReduction, KnotsOfAKnotInsertedBezierGoWithoutCost) {
    std::mt19937 rng(5);
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(::testing::Message() << "p " << p);
        Fixture f(rng, p, 7, 0.0, 40);
        std::vector<double> e(f.t.size(), 0.0);
        ASSERT_EQ(N_fitcra(&f.refined.curve, f.t.data(), e.data(), f.r(), 1e-12), 0);
        ASSERT_EQ(f.refined.last(), p);
        EXPECT_EQ(f.refined.curve.knots->last, 2 * p + 1);
        for (int j = 0; j <= p; ++j) {
            EXPECT_LT(vk::test::StoredDifference(f.refined.point(j), f.bezier.points[j]), 1e-12);
        }
        for (double x : e) {
            EXPECT_LE(x, 1e-12);
        }
    }
}

// Degree 1 through evenly spaced points on a line, on knots of exact binary fractions: every
// removal bound is exactly 0, so even E = 0 takes every knot; one corner stops what touches it.
TEST(DataReduction, ZeroToleranceTakesOnlyExactRemovals) {
    for (const bool corner : {false, true}) {
        TestCurve line;
        line.knots = {0, 0, 0.25, 0.5, 0.75, 1, 1};
        for (int j = 0; j <= 4; ++j) {
            line.points.push_back(
                WeightedPointRec{double(j), corner && j == 2 ? 1.0 : 0.0, 0, NONRATIONAL_MARK});
        }
        line.link(1);
        const std::vector<double> t = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1};
        std::vector<double> e(t.size(), 0.0);
        ASSERT_EQ(N_fitcra(&line.curve, t.data(), e.data(), 8, 0.0), 0);
        // The corner's own knot and its neighbours' (whose removal would cut it) all stay.
        EXPECT_EQ(line.curve.polygon->last, corner ? 4 : 1);
        EXPECT_EQ(std::count(e.begin(), e.end(), 0.0), 9);
    }
}

// Data that no knot's removal reaches (every parameter at the start) hold nothing back: every
// knot goes and no error grows.
TEST(DataReduction, DataOutOfReachHoldNothing) {
    std::mt19937 rng(21);
    for (const bool protectedForm : {false, true}) {
        Fixture f(rng, 3, 6, 1e-2, 10);
        const std::vector<double> t(7, 0.0);
        std::vector<double> e(7, 0.0);
        ASSERT_EQ(Reduce(protectedForm, &f.refined.curve, t.data(), e.data(), 6, 0.0), 0);
        EXPECT_EQ(f.refined.last(), 3);
        EXPECT_EQ(e, std::vector<double>(7, 0.0));
    }
}

TEST(DataReduction, ProtectedEndsKeepTheirKnots) {
    struct Case {
        int16_t mode;
        bool keepsFirst;
        bool keepsLast;
    };
    const Case cases[] = {{KEEP_START_KNOTS, true, false},
                          {KEEP_END_KNOTS, false, true},
                          {KEEP_BOTH_ENDS_KNOTS, true, true},
                          {0, false, false}};
    std::mt19937 rng(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        Fixture f(rng, 3, 6, 0.0, 60);
        const std::vector<double> before = f.refined.knots();
        const double firstInterior = before[4];
        const double lastInterior = before[before.size() - 5];
        std::vector<double> e(f.t.size(), 0.0);
        ASSERT_EQ(N_fitcrd(&f.refined.curve, f.t.data(), e.data(), f.r(), 1e-10, c.mode, 1), 0);
        const std::vector<double> after = f.refined.knots();
        const auto has = [&](double u) {
            return std::find(after.begin(), after.end(), u) != after.end();
        };
        EXPECT_EQ(has(firstInterior), c.keepsFirst);
        EXPECT_EQ(has(lastInterior), c.keepsLast);
        // Everything between the protected knots is exactly removable and goes.
        EXPECT_EQ(f.refined.last(), 3 + int(c.keepsFirst) + int(c.keepsLast));
    }
}

TEST(DataReduction, ABezierCurveComesBackUnchanged) {
    std::mt19937 rng(3);
    Fixture f(rng, 3, 0, 0.0, 10);
    OutputCurve copy;
    ASSERT_EQ(U_curcop(&f.refined.curve, &copy.curve, &copy.stack), 0);
    std::vector<double> e(f.t.size(), 0.0);
    for (const bool protectedForm : {false, true}) {
        ASSERT_EQ(Reduce(protectedForm, &f.refined.curve, f.t.data(), e.data(), f.r(), 10.0), 0);
        ASSERT_EQ(f.refined.last(), 3);
        EXPECT_EQ(f.refined.knots(), copy.knots());
        for (int j = 0; j <= 3; ++j) {
            EXPECT_EQ(vk::test::StoredDifference(f.refined.point(j), copy.point(j)), 0.0);
        }
    }
}

TEST(DataReduction, Refusals) {
    std::mt19937 rng(11);
    for (const bool protectedForm : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "protected " << protectedForm);
        const char* name = protectedForm ? "N_FITCRD" : "N_FITCRA";
        Fixture f(rng, 2, 3, 1e-3, 8);
        std::vector<double> e(f.t.size(), 0.0);

        E_clrerr();
        EXPECT_EQ(Reduce(protectedForm, nullptr, f.t.data(), e.data(), f.r(), 1.0), 1);
        ExpectError(ERR_INPUT, name);

        CurveRec wrongSizes = f.refined.curve;
        KnotVectorRec knots = *f.refined.curve.knots;
        knots.last -= 1;
        wrongSizes.knots = &knots;
        E_clrerr();
        EXPECT_EQ(Reduce(protectedForm, &wrongSizes, f.t.data(), e.data(), f.r(), 1.0), 1);
        ExpectError(ERR_INPUT, name);

        // An interior run longer than the degree has no removal bound.
        TestCurve run;
        run.knots = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1};
        for (int j = 0; j < 6; ++j) {
            run.points.push_back(vk::test::randomControlPoint(rng, false, false));
        }
        run.link(2);
        E_clrerr();
        EXPECT_EQ(Reduce(protectedForm, &run.curve, f.t.data(), e.data(), f.r(), 1.0), 1);
        ExpectError(ERR_INPUT, name);
    }
}

// Every refused heap request fails the call with the allocator's error and leaves nothing behind.
TEST(DataReduction, RefusedHeapRequests) {
    std::mt19937 rng(12);
    Fixture f(rng, 3, 5, 1e-3, 30);
    for (const bool protectedForm : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "protected " << protectedForm);
        CurveRec copy;
        std::vector<double> e;
        vk::test::DriveRefusedHeapRequests(
            [&](MemStackRec* stack) {
                U_inicur(&copy);
                if (U_curcop(&f.refined.curve, &copy, stack) != 0) {
                    return int16_t{1};
                }
                e.assign(f.t.size(), 0.0);
                return Reduce(protectedForm, &copy, f.t.data(), e.data(), f.r(), 0.05);
            },
            [] {}, [&] { EXPECT_LT(copy.polygon->last, f.refined.last()); });
    }
}

}  // namespace
