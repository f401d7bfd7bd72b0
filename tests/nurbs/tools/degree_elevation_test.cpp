// Degree elevation: the raised curve or surface has the same shape, every distinct knot gains t
// in multiplicity, and the limits of the degree and the knot vector are kept.
#include "nurbs/tools/degree_elevation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"
#include "nurbs/core/memory_internal.h"

namespace {

using vk::test::curveDeviation;
using vk::test::errorIs;
using vk::test::knotsOf;
using vk::test::makeCurve;
using vk::test::makeSurface;
using vk::test::ScopedStack;
using vk::test::Shape;
using vk::test::TestCurve;

// Elevates random and hand-made curves and surfaces with N_toocde and N_toosde and compares each
// result with its input by knot multiplicities, sizes and deviation. The input stays untouched as
// the reference: in-place runs work on a copy that lives on a ScopedStack. Knot vectors are
// reduced to maps from value to count, so the expected vector is the input's map with t added to
// each count. Refusals are checked by return value 1 and the recorded error, and heap requests are
// failed one after another to show that a failed in-place call leaves the record alone.
std::map<double, int> multiplicities(const std::vector<double>& U) {
    std::map<double, int> counts;
    for (double u : U) {
        ++counts[u];
    }
    return counts;
}

// Keys are compared as exact doubles, so a knot that moved by one rounding step shows up as an
// extra key and fails. With t = 1, {0, 0, 0.5, 1, 1} must give the counts 0:3, 0.5:2, 1:3. The
// order of the knots is not seen here.
void expectKnotsGain(const std::vector<double>& before, const std::vector<double>& after, int t) {
    std::map<double, int> expected = multiplicities(before);
    for (auto& entry : expected) {
        entry.second += t;
    }
    EXPECT_EQ(multiplicities(after), expected);
}

const Shape kShapes[] = {{1, false, false}, {2, true, false}, {3, false, true},
                         {3, true, false},  {5, true, true},  {7, true, false}};

TEST(CurveDegreeElevation, KeepsTheShapeAndRaisesEveryKnot) {
    unsigned seed = 100;
    for (const Shape& s : kShapes) {
        TestCurve c;
        makeCurve(s, seed++, &c);
        // The number of non-empty spans decides how many points are gained. With spans + 1
        // distinct knots the vector grows by t * (spans + 1), the degree takes t of that, and t *
        // spans new points remain. A cubic with one simple interior knot has 2 spans, so t = 1
        // takes the last point index from 4 to 6.
        int32_t spans = 0;
        N_kntnsp(&c.knotRecord, static_cast<int16_t>(s.degree), &spans);
        for (int t : {1, 2, 3}) {
            for (bool inPlace : {false, true}) {
                ScopedStack stack;
                // A fresh copy for each run, since the in-place call replaces its storage and
                // c.curve must stay the shape to compare with.
                CurveRec work = vk::test::copyOnStack(c.curve, stack.get());
                CurveRec separate;
                U_inicur(&separate);
                CurveRec* out = inPlace ? &work : &separate;
                ASSERT_EQ(N_toocde(&work, t, out, stack.get(), stack.get()), 0);
                EXPECT_EQ(out->degree, s.degree + t);
                EXPECT_EQ(out->polygon->last, c.polygon.last + t * spans);
                expectKnotsGain(c.knots, knotsOf(*out), t);
                EXPECT_LT(curveDeviation(&c.curve, out), 1e-12)
                    << "degree " << s.degree << " t " << t;
                // Elevation must neither add nor drop the markers: a non-rational curve stays
                // non-rational and a planar one stays planar.
                EXPECT_EQ(U_iscurr(out), s.rational ? 1 : 0);
                EXPECT_EQ(U_iscur3(out), s.planar ? 0 : 1);
            }
        }
    }
}

// A high degree with single and triple interior knots, where removing the inserted knots again
// needs the knot of each removal step.
TEST(CurveDegreeElevation, HighDegreeWithMixedMultiplicitiesKeepsItsShape) {
    // 11 + 8 + 11 = 30 knots at degree 10 leave 30 - 10 - 1 = 19 points. The interior values 0.2,
    // 0.4, 0.6 and 0.8 cut the range into 5 spans, so t = 1 adds 5 points.
    TestCurve c;
    c.knots.assign(11, 0.0);
    for (double u : {0.2, 0.4, 0.6, 0.6, 0.6, 0.8, 0.8, 0.8}) {
        c.knots.push_back(u);
    }
    c.knots.insert(c.knots.end(), 11, 1.0);
    std::mt19937 rng(110);
    for (bool rational : {false, true}) {
        c.points.clear();
        for (int i = 0; i < 19; ++i) {
            c.points.push_back(vk::test::randomControlPoint(rng, rational, false));
        }
        // Linked again after each refill, because the record has to describe the vectors as they
        // are now. The generator runs on, so the rational pass gets other points than the first.
        c.link(10);
        ScopedStack stack;
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(N_toocde(&c.curve, 1, &out, stack.get(), stack.get()), 0);
        EXPECT_EQ(out.polygon->last, 18 + 5);
        EXPECT_LT(curveDeviation(&c.curve, &out), 1e-10);
    }
}

// Three points of degree 2 with no interior knot form one segment, on [0.5, 2] instead of the unit
// range. With t = 0 the knots and points must come back exactly, without a tolerance. With t = 4
// the degree is 6, so both end knots stand 7 times and the single span adds 4 points.
TEST(CurveDegreeElevation, ZeroCopiesAndSingleSegmentsGrowByT) {
    TestCurve c;
    c.knots = {0.5, 0.5, 0.5, 2, 2, 2};
    std::mt19937 rng(111);
    for (int i = 0; i < 3; ++i) {
        c.points.push_back(vk::test::randomControlPoint(rng, true, false));
    }
    c.link(2);
    ScopedStack stack;
    CurveRec copy;
    U_inicur(&copy);
    ASSERT_EQ(N_toocde(&c.curve, 0, &copy, stack.get(), stack.get()), 0);
    EXPECT_EQ(knotsOf(copy), c.knots);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(vk::test::samePoint(copy.polygon->points[i], c.points[i]));
    }
    CurveRec raised;
    U_inicur(&raised);
    ASSERT_EQ(N_toocde(&c.curve, 4, &raised, stack.get(), stack.get()), 0);
    EXPECT_EQ(raised.polygon->last, 2 + 4);
    EXPECT_EQ(knotsOf(raised),
              (std::vector<double>{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 2, 2, 2, 2, 2, 2, 2}));
    EXPECT_LT(curveDeviation(&c.curve, &raised), 1e-12);
}

TEST(CurveDegreeElevation, DegreeLimitsAndKnotVectorsAreChecked) {
    TestCurve c;
    c.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    std::mt19937 rng(112);
    for (int i = 0; i < 5; ++i) {
        c.points.push_back(vk::test::randomControlPoint(rng, false, false));
    }
    c.link(3);
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    // 3 + 25 = 28 is the highest degree accepted here; 26 would give 29 and is refused in the loop
    // below, as is a negative t.
    ASSERT_EQ(N_toocde(&c.curve, 25, &out, stack.get(), stack.get()), 0);
    EXPECT_EQ(out.degree, 28);
    EXPECT_LT(curveDeviation(&c.curve, &out), 1e-11);
    for (int t : {26, -1}) {
        CurveRec refused;
        U_inicur(&refused);
        EXPECT_EQ(N_toocde(&c.curve, t, &refused, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_DEGREE, "N_TOOCDE"));
        // A refused call leaves the output record as U_inicur set it, with nothing attached.
        EXPECT_EQ(U_iscurn(&refused), 1);
    }
    // p + 2 equal start knots.
    TestCurve bad;
    // 9 knots match 5 points of degree 3 (5 + 3 + 1), so the sizes agree and the multiplicity of
    // the start knot is what the call has to object to.
    bad.knots = {0, 0, 0, 0, 0, 1, 1, 1, 1};
    bad.points = c.points;
    bad.link(3);
    EXPECT_EQ(N_toocde(&bad.curve, 1, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_KNOTS, "N_TOOCDE"));
}

TEST(CurveDegreeElevation, InPlaceFailureLeavesTheRecordAsItWas) {
    std::mt19937 rng(113);
    vk::test::CurveShape shape;
    shape.degree = 3;
    shape.points = 12;
    shape.rational = true;
    TestCurve c;
    vk::test::randomCurve(rng, shape, &c);
    // Fails the first heap request, then the second, and so on, until k exceeds the number of
    // requests the call makes and it succeeds. Each round starts from a new stack and a new copy.
    for (int64_t k = 1;; ++k) {
        ScopedStack in;
        CurveRec work = vk::test::copyOnStack(c.curve, in.get());
        const CurveRec before = work;
        // Armed only after the copy is built, so that k counts the requests of N_toocde and not
        // those of the setup; disarmed again before the checks.
        vk::nurbs::FailHeapRequest(k);
        const int16_t status = N_toocde(&work, 2, &work, in.get(), in.get());
        vk::nurbs::FailHeapRequest(0);
        if (status == 0) {
            // On success the record must have moved to a new polygon, which shows that the old one
            // was kept until the result was ready.
            EXPECT_NE(work.polygon, before.polygon);
            break;
        }
        EXPECT_EQ(work.polygon, before.polygon);
        EXPECT_EQ(work.knots, before.knots);
        EXPECT_EQ(work.degree, 3);
        EXPECT_EQ(knotsOf(work), c.knots);
        EXPECT_LT(curveDeviation(&c.curve, &work), 1e-15);
    }
}

// ---- Surfaces.

TEST(SurfaceDegreeElevation, BothDirectionsKeepTheShape) {
    for (bool rational : {false, true}) {
        vk::test::TestSurface s;
        makeSurface(rational ? 121 : 120, rational, &s);
        for (int16_t dir : {1, 2}) {
            for (int t : {0, 1, 2}) {
                ScopedStack stack;
                SurfaceRec out;
                U_inisur(&out);
                ASSERT_EQ(N_toosde(&s.surface, t, dir, &out, stack.get(), stack.get()), 0);
                const std::vector<double>& T = dir == 1 ? s.knotsU : s.knotsV;
                KnotVectorRec raised = *(dir == 1 ? out.knotsU : out.knotsV);
                expectKnotsGain(T, knotsOf(&raised), t);
                // The knot vector of the other direction has to come through unchanged, value for
                // value.
                EXPECT_EQ(knotsOf(dir == 1 ? out.knotsV : out.knotsU),
                          dir == 1 ? s.knotsV : s.knotsU);
                EXPECT_EQ(out.degreeU, 3 + (dir == 1 ? t : 0));
                EXPECT_EQ(out.degreeV, 2 + (dir == 2 ? t : 0));
                EXPECT_LT(vk::test::surfaceDeviation(&s.surface, &out), 1e-12);
                // Each column (row) is its curve elevated on its own.
                const int lines = dir == 1 ? s.countV : s.countU;
                for (int line = 0; line < lines; line += 2) {
                    TestCurve c;
                    vk::test::lineOf(s, dir, line, &c);
                    CurveRec curve;
                    U_inicur(&curve);
                    ASSERT_EQ(N_toocde(&c.curve, t, &curve, stack.get(), stack.get()), 0);
                    for (int i = 0; i <= curve.polygon->last; ++i) {
                        EXPECT_TRUE(vk::test::samePoint(vk::test::netPoint(out, dir, line, i),
                                                        curve.polygon->points[i]));
                    }
                }
            }
        }
    }
}

TEST(SurfaceDegreeElevation, DirectionIsCheckedFirst) {
    std::mt19937 rng(122);
    vk::test::TestSurface s;
    vk::test::randomSurface(rng, vk::test::SurfaceShape{}, &s);
    ScopedStack stack;
    SurfaceRec out;
    U_inisur(&out);
    for (int16_t dir : {0, 3}) {
        // Both the degree step -1 and the direction are wrong here; the direction error must be
        // the one recorded.
        EXPECT_EQ(N_toosde(&s.surface, -1, dir, &out, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSDE"));
    }
    EXPECT_EQ(N_toosde(&s.surface, 26, 2, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_DEGREE, "N_TOOSDE"));
    EXPECT_EQ(U_issurn(&out), 1);
    // In place.
    SurfaceRec work = vk::test::copyOnStack(s.surface, stack.get());
    // Remembered before the call, because afterwards work.net points at the new net. The old
    // pointer is only compared, never followed.
    const NetRec* oldNet = work.net;
    ASSERT_EQ(N_toosde(&work, 1, 2, &work, stack.get(), stack.get()), 0);
    EXPECT_NE(work.net, oldNet);
    EXPECT_LT(vk::test::surfaceDeviation(&s.surface, &work), 1e-12);
}

}  // namespace
