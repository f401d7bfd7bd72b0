// Compatibility of curves and surfaces: the members of a set come out with one kind, degree and
// knot vector, each with its shape (at parameters mapped onto the common interval), and a set
// that cannot be made compatible comes back as it was.
#include "nurbs/tools/compatibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "nurbs/core/curve_transform.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/knot_insert.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::copyOnStack;
using vk::test::errorIs;
using vk::test::knotsOf;
using vk::test::pointDistance;
using vk::test::ScopedStack;
using vk::test::TestCurve;
using vk::test::TestSurface;

// ---- Shapes at mapped parameters.

double mapParameter(double u, double a0, double b0, double a1, double b1) {
    // Multiplying before dividing keeps u = a0 exactly on a1, but rounding can leave u = b0
    // slightly off b1, so the samplers below handle their last sample themselves. For example, 0.5
    // on [0, 2] goes to -1 + 0.5 * 4 / 2 = 0 on [-1, 3]. The source interval must not be empty, or
    // the division is by zero.
    return a1 + (u - a0) * (b1 - a1) / (b0 - a0);
}

// Largest distance of before(u) from after(u'), u' the image of u under the linear map of
// before's interval onto after's, at 401 parameters.
double mappedCurveDeviation(const CurveRec* before, const CurveRec* after, int samples = 401) {
    // The interval is read from the outermost knots; last is the highest index, not the count.
    const double a0 = before->knots->knots[0];
    const double b0 = before->knots->knots[before->knots->last];
    const double a1 = after->knots->knots[0];
    const double b1 = after->knots->knots[after->knots->last];
    double worst = 0.0;
    for (int k = 0; k < samples; ++k) {
        // The last sample takes both interval ends as stored. Computing them could round to a
        // value just past the end, where the curve has no point.
        const bool end = k + 1 == samples;
        const double u = end ? b0 : a0 + (b0 - a0) * k / (samples - 1);
        const double t = end ? b1 : mapParameter(u, a0, b0, a1, b1);
        PointRec p{};
        PointRec q{};
        if (N_curevn(before, u, SPAN_RIGHT, &p) != 0 || N_curevn(after, t, SPAN_RIGHT, &q) != 0) {
            // An evaluation that fails counts as an infinite deviation, so the EXPECT_LT in the
            // calling test fails instead of passing on a zero point.
            return HUGE_VAL;
        }
        worst = std::max(worst, pointDistance(p, q));
    }
    return worst;
}

// Surface counterpart of mappedCurveDeviation: u and v are mapped separately, each by its own
// linear map, and a grid of 41 by 41 = 1681 points is compared by default. Only sampled points are
// checked, so the result is a lower bound of the true largest distance.
double mappedSurfaceDeviation(const SurfaceRec* before, const SurfaceRec* after, int samples = 41) {
    double ua0, ub0, va0, vb0, ua1, ub1, va1, vb1;
    U_surpar(before, &ua0, &ub0, &va0, &vb0);
    U_surpar(after, &ua1, &ub1, &va1, &vb1);
    double worst = 0.0;
    for (int i = 0; i < samples; ++i) {
        for (int j = 0; j < samples; ++j) {
            // As for curves, the last row and the last column use the stored interval ends, so
            // corners and closing edges are compared exactly at the ends.
            const bool endU = i + 1 == samples;
            const bool endV = j + 1 == samples;
            const double u = endU ? ub0 : ua0 + (ub0 - ua0) * i / (samples - 1);
            const double v = endV ? vb0 : va0 + (vb0 - va0) * j / (samples - 1);
            const double s = endU ? ub1 : mapParameter(u, ua0, ub0, ua1, ub1);
            const double t = endV ? vb1 : mapParameter(v, va0, vb0, va1, vb1);
            PointRec p{};
            PointRec q{};
            if (N_surevn(before, u, v, SPAN_RIGHT, SPAN_RIGHT, &p) != 0 ||
                N_surevn(after, s, t, SPAN_RIGHT, SPAN_RIGHT, &q) != 0) {
                return HUGE_VAL;
            }
            worst = std::max(worst, pointDistance(p, q));
        }
    }
    return worst;
}

// ---- Knot vectors.

// Distinct knots with their multiplicities, values within 1e-9 counting as one.
std::map<double, int> runs(const std::vector<double>& U) {
    std::map<double, int> out;
    // Expects sorted knots. Values are compared with the first of the run, not with their
    // neighbour, so a run cannot creep along a chain of close values. {0, 0, 0, 0.5, 1, 1, 1}
    // gives 0 three times, 0.5 once and 1 three times.
    for (size_t i = 0; i < U.size();) {
        size_t j = i;
        while (j < U.size() && std::fabs(U[j] - U[i]) < 1e-9) {
            ++j;
        }
        out[U[i]] = static_cast<int>(j - i);
        i = j;
    }
    return out;
}

// Maps a whole knot vector linearly onto [a, b], taking its first and last knots as the source
// interval. Equal knots stay equal, so multiplicities survive; the values may differ from the
// library's by rounding, which is why results are compared with a tolerance.
std::vector<double> mappedKnots(const std::vector<double>& U, double a, double b) {
    std::vector<double> out;
    for (double u : U) {
        out.push_back(mapParameter(u, U.front(), U.back(), a, b));
    }
    return out;
}

// The union of knot vectors, each distinct knot with its largest multiplicity after every
// vector's multiplicities grew by gains[k].
std::vector<double> knotUnion(const std::vector<std::vector<double>>& vectors,
                              const std::vector<int>& gains) {
    // Raising a curve's degree by g must also raise the multiplicity of its knots by g, or the
    // curve would gain smoothness it does not have. So {0, 0, 0, 0.5, 1, 1, 1} with gain 1 counts
    // as 0 four times, 0.5 twice and 1 four times before the maximum is taken.
    std::map<double, int> largest;
    for (size_t k = 0; k < vectors.size(); ++k) {
        for (const auto& run : runs(vectors[k])) {
            double key = run.first;
            // The same knot mapped from two intervals can differ in its last digits. Reusing the
            // key already seen stops it from entering the union as two knots.
            for (const auto& seen : largest) {
                if (std::fabs(seen.first - key) < 1e-9) {
                    key = seen.first;
                }
            }
            // A key not seen before starts at 0 in the map, so the first vector that has the knot
            // sets its count.
            largest[key] = std::max(largest[key], run.second + gains[k]);
        }
    }
    std::vector<double> out;
    for (const auto& run : largest) {
        out.insert(out.end(), run.second, run.first);
    }
    return out;
}

void expectKnotsNear(const std::vector<double>& got, const std::vector<double>& expected) {
    // The size check comes first because the loop indexes both vectors by got's size. A fatal
    // failure here leaves only this helper; the calling test carries on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-12) << "knot " << i;
    }
}

// Returns a copy, so a vector taken before a call can be compared with the surface after it.
std::vector<double> knotsOfDirection(const SurfaceRec& s, bool alongU) {
    return knotsOf(alongU ? s.knotsU : s.knotsV);
}

// ---- A record as it was: its storage pointers and its values.

struct CurveSnapshot {
    // Copying the record copies its pointers, not the arrays behind them. The lengths, points and
    // knots are therefore saved separately, since a change made in place would show through the
    // copied pointers too.
    CurveRec record;
    int32_t n;
    int32_t m;
    std::vector<WeightedPointRec> points;
    std::vector<double> knots;

    explicit CurveSnapshot(const CurveRec& c)
        : record(c),
          n(c.polygon->last),
          m(c.knots->last),
          points(vk::test::pointsOf(c)),
          knots(knotsOf(c)) {}

    // The lengths are compared before the memcmp calls, so these read no more elements than were
    // saved. The comparison is bitwise with no tolerance: a value recomputed to within rounding
    // already counts as a change.
    bool Holds(const CurveRec& c) const {
        return c.polygon == record.polygon && c.knots == record.knots &&
               c.degree == record.degree && c.polygon->points == record.polygon->points &&
               c.knots->knots == record.knots->knots && c.polygon->last == n &&
               c.knots->last == m &&
               std::memcmp(c.polygon->points, points.data(), points.size() * sizeof points[0]) ==
                   0 &&
               std::memcmp(c.knots->knots, knots.data(), knots.size() * sizeof knots[0]) == 0;
    }
};

struct SurfaceSnapshot {
    SurfaceRec record;
    // The net is copied by value, so a new rows pointer or a new size written into the same NetRec
    // is noticed.
    NetRec net;
    std::vector<WeightedPointRec> points;
    std::vector<double> knotsU;
    std::vector<double> knotsV;

    explicit SurfaceSnapshot(const SurfaceRec& s)
        : record(s), net(*s.net), knotsU(knotsOf(s.knotsU)), knotsV(knotsOf(s.knotsV)) {
        // Rows are appended one after another, so point (i, j) lands at i * (lastV + 1) + j. With
        // lastV = 3, row 2 starts at index 8.
        for (int i = 0; i <= net.lastU; ++i) {
            points.insert(points.end(), s.net->rows[i], s.net->rows[i] + net.lastV + 1);
        }
    }

    bool Holds(const SurfaceRec& s) const {
        // Pointers, degrees and sizes must match before the rows are compared; otherwise the loop
        // below could index past the saved points.
        if (s.net != record.net || s.knotsU != record.knotsU || s.knotsV != record.knotsV ||
            s.degreeU != record.degreeU || s.degreeV != record.degreeV || s.net->rows != net.rows ||
            s.net->lastU != net.lastU || s.net->lastV != net.lastV || knotsOf(s.knotsU) != knotsU ||
            knotsOf(s.knotsV) != knotsV) {
            return false;
        }
        for (int i = 0; i <= net.lastU; ++i) {
            if (std::memcmp(s.net->rows[i], &points[static_cast<size_t>(i) * (net.lastV + 1)],
                            (net.lastV + 1) * sizeof points[0]) != 0) {
                return false;
            }
        }
        return true;
    }
};

// ---- Sets of test records and their working copies on a stack.

// Test records (originals) and working copies of them on a stack, which the calls change.
const CurveRec& recordOf(const TestCurve& c) {
    return c.curve;
}
// This pair of overloads lets RecordSet reach the library record of either kind of test object by
// one name.
const SurfaceRec& recordOf(const TestSurface& s) {
    return s.surface;
}

// The originals are the untouched reference, works holds the records a call may change, and
// pointers is the array form the library functions take. The unique_ptrs keep the originals at
// fixed addresses while the set grows, so pointers from Original stay good.
template <class Test, class Record>
struct RecordSet {
    std::vector<std::unique_ptr<Test>> originals;
    std::vector<Record> works;
    std::vector<Record*> pointers;

    // Starts afresh from the originals each time, so one set can serve several runs. The copies'
    // arrays belong to the given stack and must not be used after it is gone; the returned array
    // belongs to the set and is overwritten by the next Copy.
    Record** Copy(MemStackRec* stack) {
        works.clear();
        for (const auto& original : originals) {
            works.push_back(copyOnStack(recordOf(*original), stack));
        }
        // Addresses are taken only after works is complete, because push_back may move its
        // elements and leave earlier pointers dangling.
        pointers.clear();
        for (Record& w : works) {
            pointers.push_back(&w);
        }
        return pointers.data();
    }
    // The library calls take the index of the last member, not the count, so two members give 1
    // and an empty set gives -1.
    int32_t last() const { return static_cast<int32_t>(originals.size()) - 1; }
    const Record* Original(size_t k) const { return &recordOf(*originals[k]); }
};

// Curves come either from a random shape or from an exact knot vector. Both draw from the caller's
// generator, so the order of the Add calls is part of what a seed reproduces.
struct CurveSet : RecordSet<TestCurve, CurveRec> {
    void Add(std::mt19937& rng, const vk::test::CurveShape& shape) {
        originals.push_back(std::make_unique<TestCurve>());
        vk::test::randomCurve(rng, shape, originals.back().get());
    }
    void AddKnots(const std::vector<double>& knots, int degree, std::mt19937& rng) {
        originals.push_back(std::make_unique<TestCurve>());
        TestCurve& c = *originals.back();
        c.knots = knots;
        // A curve has (knots - degree - 1) control points. Seven knots of degree 2 let i run from
        // 0 to 3, which gives four points.
        for (size_t i = 0; i + degree + 1 < knots.size(); ++i) {
            c.points.push_back(vk::test::randomControlPoint(rng, false, false));
        }
        // Linking comes last, when the knots and points have reached their final size.
        c.link(degree);
    }
};

struct CurveCase {
    const char* what;
    std::vector<vk::test::CurveShape> shapes;
};

// Here points is the number of control points, so the record's polygon->last will be one less.
// With points = degree + 1, a clamped curve has no interior knots and is a single segment.
vk::test::CurveShape curveShape(int degree, int points, bool rational, bool planar, double start,
                                double end) {
    vk::test::CurveShape s;
    s.degree = degree;
    s.points = points;
    s.rational = rational;
    s.planar = planar;
    s.start = start;
    s.end = end;
    return s;
}

// ---- Curves.

TEST(CurveCompatibility, MembersShareKindDegreeAndTheUnionOfTheirKnotsAndKeepTheirShapes) {
    // Between them the cases mix degrees, intervals, rational with non-rational and planar with
    // 3-D members, and end with a set of one, which has nothing to agree with.
    const CurveCase cases[] = {
        {"degrees 2 and 3 on one interval, one rational",
         {curveShape(2, 6, false, false, 0, 1), curveShape(3, 8, true, false, 0, 1)}},
        {"three intervals, planar and 3-D, rational and not",
         {curveShape(1, 5, false, true, 0, 2), curveShape(4, 9, true, false, -1, 3),
          curveShape(3, 7, false, false, 0, 1)}},
        {"planar curves stay planar",
         {curveShape(5, 11, true, true, 2, 5), curveShape(2, 4, false, true, 2, 5)}},
        {"high degree with single segments",
         {curveShape(7, 8, true, false, 0, 1), curveShape(1, 2, false, false, 0, 1),
          curveShape(6, 20, false, false, 0, 1)}},
        {"a single curve", {curveShape(3, 9, true, false, -2, 7)}},
    };
    unsigned seed = 1200;
    for (const CurveCase& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case has a seed of its own, so its curves do not depend on how many numbers the
        // earlier cases drew.
        std::mt19937 rng(seed++);
        CurveSet set;
        for (const auto& shape : test.shapes) {
            set.Add(rng, shape);
        }
        ScopedStack stack;
        CurveRec** curves = set.Copy(stack.get());
        ASSERT_EQ(N_toocco(curves, set.last(), stack.get()), 0);
        EXPECT_EQ(U_arecco(curves, set.last()), 1);

        // The expected kind, degree and interval are worked out from the shapes alone: the highest
        // degree wins, and one rational or one 3-D member makes the whole set so.
        int top = 0;
        bool anyRational = false;
        bool any3D = false;
        bool sameInterval = true;
        for (const auto& shape : test.shapes) {
            top = std::max(top, shape.degree);
            anyRational = anyRational || shape.rational;
            any3D = any3D || !shape.planar;
            sameInterval = sameInterval && shape.start == test.shapes[0].start &&
                           shape.end == test.shapes[0].end;
        }
        // A set that agrees on its interval keeps it; otherwise the curves go to [0, 1]. The
        // planar pair stays on [2, 5], while the set on [0, 2], [-1, 3] and [0, 1] is rescaled.
        const double a = sameInterval ? test.shapes[0].start : 0.0;
        const double b = sameInterval ? test.shapes[0].end : 1.0;
        std::vector<std::vector<double>> inputs;
        std::vector<int> gains;
        for (size_t k = 0; k < test.shapes.size(); ++k) {
            inputs.push_back(mappedKnots(set.originals[k]->knots, a, b));
            // For degrees 1, 4 and 3 the gains are 3, 0 and 1.
            gains.push_back(top - test.shapes[k].degree);
        }
        const std::vector<double> expected = knotUnion(inputs, gains);
        for (size_t k = 0; k < test.shapes.size(); ++k) {
            const CurveRec& c = *curves[k];
            EXPECT_EQ(c.degree, top);
            EXPECT_EQ(U_iscurr(&c), anyRational ? 1 : 0);
            EXPECT_EQ(U_iscur3(&c), any3D ? 1 : 0);
            expectKnotsNear(knotsOf(c), expected);
            // The originals were not passed to the call, so they still hold the shape from before
            // it.
            EXPECT_LT(mappedCurveDeviation(set.Original(k), &c), 1e-11) << "curve " << k;
        }
    }
}

TEST(CurveCompatibility, DegreesTwoAndThreeGetTheLargestMultiplicityOfEveryKnot) {
    std::mt19937 rng(1210);
    CurveSet set;
    // Raised to degree 3, this vector becomes 0 four times, 0.5 twice and 1 four times. It then
    // lacks only 0.25, so the union is the other curve's knot vector.
    set.AddKnots({0, 0, 0, 0.5, 1, 1, 1}, 2, rng);
    set.AddKnots({0, 0, 0, 0, 0.25, 0.5, 0.5, 1, 1, 1, 1}, 3, rng);
    ScopedStack stack;
    CurveRec** curves = set.Copy(stack.get());
    ASSERT_EQ(N_toocco(curves, 1, stack.get()), 0);
    const std::vector<double> expected{0, 0, 0, 0, 0.25, 0.5, 0.5, 1, 1, 1, 1};
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(curves[k]->degree, 3);
        // Both curves already lie on [0, 1], so no rescaling disturbs the knots and they can be
        // compared exactly.
        EXPECT_EQ(knotsOf(*curves[k]), expected);
        EXPECT_LT(mappedCurveDeviation(set.Original(k), curves[k]), 1e-12);
    }
}

// Ends that differ by more than 1e-12 send every curve onto [0, 1]; ends exactly 1e-12 apart are
// one end (snapped together by the merge), and the set keeps its interval.
TEST(CurveCompatibility, OnlyEndsMoreThanTheEndToleranceApartRescaleTheSet) {
    struct Case {
        double offset;
        double start;
        double end;
    };
    for (const Case& c : {Case{2e-12, 0.0, 1.0}, Case{1e-12, 0.0, 2.0}}) {
        SCOPED_TRACE(c.offset);
        // The same seed for both offsets gives the same control points, so only the gap between
        // the starts differs.
        std::mt19937 rng(1220);
        CurveSet set;
        set.AddKnots({0, 0, 0, 0.7, 2, 2, 2}, 2, rng);
        set.AddKnots({c.offset, c.offset, c.offset, 1.3, 2, 2, 2}, 2, rng);
        ScopedStack stack;
        CurveRec** curves = set.Copy(stack.get());
        ASSERT_EQ(N_toocco(curves, 1, stack.get()), 0);
        for (int k = 0; k < 2; ++k) {
            const std::vector<double> U = knotsOf(*curves[k]);
            // Compared exactly: with the offset of 1e-12 the second curve's start must have been
            // snapped to 0, not merely be close to it.
            EXPECT_EQ(U.front(), c.start);
            EXPECT_EQ(U.back(), c.end);
            EXPECT_LT(mappedCurveDeviation(set.Original(k), curves[k]), 1e-10);
        }
        EXPECT_EQ(U_arecco(curves, 1), 1);
    }
}

// Past the snap tolerance, knots of different curves that lie within tol become one knot, their
// mean, and nothing is inserted; at the snap tolerance both knots go into both curves.
TEST(CurveCompatibility, ATolerancePastTheSnapMergesCloseKnotsIntoTheirMean) {
    std::mt19937 rng(1230);
    CurveSet set;
    set.AddKnots({0, 0, 0, 0, 0.5, 1, 1, 1, 1}, 3, rng);
    // The two knots are 6e-5 apart: within the first tolerance, 1e-4, but far outside the second,
    // 1e-8.
    set.AddKnots({0, 0, 0, 0, 0.5 + 6e-5, 1, 1, 1, 1}, 3, rng);
    {
        // The first run has a stack of its own in this block; the second run below copies the
        // originals again and so sees none of the merged knots.
        ScopedStack stack;
        CurveRec** curves = set.Copy(stack.get());
        ASSERT_EQ(N_toocco1(curves, 1, 1e-4, stack.get()), 0);
        for (int k = 0; k < 2; ++k) {
            // Still nine knots of degree 3, hence five control points: the knot was moved, not
            // inserted.
            EXPECT_EQ(curves[k]->polygon->last, 4);
            EXPECT_DOUBLE_EQ(curves[k]->knots->knots[4], 0.5 + 3e-5);
            // Moving a knot by 3e-5 moves the curve by about as much, no more.
            EXPECT_LT(mappedCurveDeviation(set.Original(k), curves[k]), 1e-3);
        }
        EXPECT_EQ(U_arecco(curves, 1), 1);
    }
    ScopedStack stack;
    CurveRec** curves = set.Copy(stack.get());
    ASSERT_EQ(N_toocco1(curves, 1, 1e-8, stack.get()), 0);
    for (int k = 0; k < 2; ++k) {
        // Each curve has taken in the other's knot, so ten knots and six control points. Insertion
        // does not alter the shape, so the bound below can be much tighter than after a merge.
        EXPECT_EQ(curves[k]->polygon->last, 5);
        EXPECT_LT(mappedCurveDeviation(set.Original(k), curves[k]), 1e-12);
    }
}

// A member that needs no change keeps its storage; one that changes gets new arrays on the stack
// and its old arrays are released there.
TEST(CurveCompatibility, OnlyChangedMembersGetNewStorageAndTheirOldArraysAreReleased) {
    std::mt19937 rng(1240);
    // The first curve already has the union of the knots and must stay untouched; the second lacks
    // 0.25 and has to be rebuilt.
    CurveSet set;
    set.AddKnots({0, 0, 0, 0.25, 0.5, 1, 1, 1}, 2, rng);
    set.AddKnots({0, 0, 0, 0.5, 1, 1, 1}, 2, rng);
    ScopedStack stack;
    CurveRec** curves = set.Copy(stack.get());
    const CurveSnapshot kept(*curves[0]);
    const WeightedPointRec* oldPoints = curves[1]->polygon->points;
    const double* oldKnots = curves[1]->knots->knots;
    // Static because the observer is a lambda without captures and can reach only objects of
    // static duration. It is emptied first since it outlives one run of the test.
    static std::set<const void*> released;
    released.clear();
    vk::nurbs::ObserveBlockReleases([](const void* block) { released.insert(block); });
    ASSERT_EQ(N_toocco(curves, 1, stack.get()), 0);
    // Observation stops before the checks, so blocks given back when the stack itself goes away
    // are not counted.
    vk::nurbs::ObserveBlockReleases(nullptr);
    EXPECT_TRUE(kept.Holds(*curves[0]));
    // The old addresses are only compared from here on, never read through, since their blocks
    // have been released.
    EXPECT_NE(curves[1]->polygon->points, oldPoints);
    EXPECT_EQ(released.count(oldPoints), 1u);
    EXPECT_EQ(released.count(oldKnots), 1u);
    EXPECT_EQ(knotsOf(*curves[1]), knotsOf(*curves[0]));
}

TEST(CurveCompatibility, RefusalsAreReportedAndLeaveTheSetAsItWas) {
    std::mt19937 rng(1250);
    ScopedStack stack;
    // For curves, a null array is an empty job and succeeds whatever last says. N_toocct and the
    // surface functions treat it as an error instead.
    EXPECT_EQ(N_toocco1(nullptr, 3, 1e-8, stack.get()), 0);
    EXPECT_EQ(N_toocco(nullptr, 3, stack.get()), 0);

    CurveSet set;
    set.Add(rng, curveShape(2, 5, false, false, 0, 3));
    set.Add(rng, curveShape(3, 6, true, false, 0, 1));
    CurveRec** curves = set.Copy(stack.get());
    EXPECT_EQ(N_toocco(curves, -1, stack.get()), 1);
    // The recorded name is N_TOOCCO1 although N_toocco was called, so a caller of either sees the
    // same name for bad input.
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCCO1"));
    EXPECT_EQ(N_toocco(curves, 1, nullptr), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCCO1"));
    CurveRec* withNull[2] = {curves[0], nullptr};
    EXPECT_EQ(N_toocco(withNull, 1, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCCO1"));
    // A shallow copy that shares the curve's arrays; only the degree is altered. With six points
    // and ten knots, n = 5 and m = 9, but degree 4 would need m = 10.
    CurveRec broken = *curves[1];
    broken.degree = 4;  // m no longer n + p + 1
    CurveRec* withBroken[2] = {curves[0], &broken};
    EXPECT_EQ(N_toocco(withBroken, 1, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCCO1"));

    // The degree-2 curve would be rational, rescaled and then raised past the limit.
    CurveSet high;
    high.Add(rng, curveShape(2, 5, false, false, 0, 3));
    high.Add(rng, curveShape(29, 30, true, false, 0, 1));
    CurveRec** both = high.Copy(stack.get());
    // Snapshots are taken after Copy because they remember the pointers of the working copies, not
    // those of the originals.
    const CurveSnapshot first(*both[0]);
    const CurveSnapshot second(*both[1]);
    EXPECT_EQ(N_toocco(both, 1, stack.get()), 1);
    // The failure arises in the degree step, where the first curve already had other conversions
    // due, so the checks below show that none of them reached the caller's records.
    EXPECT_TRUE(errorIs(ERR_DEGREE, "N_TOOCDE"));
    EXPECT_TRUE(first.Holds(*both[0]));
    EXPECT_TRUE(second.Holds(*both[1]));
}

// A tolerance that clusters an interior knot of one piecewise constant curve with the lone end
// knot of another merges the two vectors into different ones: the set is refused, not handed
// back as compatible.
TEST(CurveCompatibility, AMergeThatYieldsNoCommonKnotVectorIsRefused) {
    std::mt19937 rng(1255);
    CurveSet set;
    // With degree 0 an end knot stands alone. The knot 0.95 lies 0.05 from the end at 1, inside
    // the tolerance of 0.1 used first.
    set.AddKnots({0, 0.3, 0.95, 1}, 0, rng);
    set.AddKnots({0, 1}, 0, rng);
    ScopedStack stack;
    CurveRec** curves = set.Copy(stack.get());
    const CurveSnapshot first(*curves[0]);
    const CurveSnapshot second(*curves[1]);
    EXPECT_EQ(N_toocco1(curves, 1, 0.1, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCCO1"));
    EXPECT_TRUE(first.Holds(*curves[0]));
    EXPECT_TRUE(second.Holds(*curves[1]));
    // Within the snap tolerance the same curves merge into one knot vector.
    ASSERT_EQ(N_toocco(curves, 1, stack.get()), 0);
    // Nothing clusters at the small tolerance, so the single-piece curve simply receives 0.3 and
    // 0.95 as new knots.
    EXPECT_EQ(knotsOf(*curves[1]), (std::vector<double>{0, 0.3, 0.95, 1}));
}

// Whichever allocation fails, the set is left exactly as it was; once none fails, it comes out
// compatible.
TEST(CurveCompatibility, AFailedAllocationAnywhereLeavesTheSetAsItWas) {
    std::mt19937 rng(1260);
    CurveSet set;
    // The three shapes differ in dimension, rationality, degree and interval, so the set needs
    // several kinds of conversion and a failure can strike between them.
    set.Add(rng, curveShape(2, 6, false, true, 0, 2));
    set.Add(rng, curveShape(3, 7, true, false, 0, 1));
    set.Add(rng, curveShape(3, 5, false, false, 0, 1));
    bool succeeded = false;
    // Each round fails a later request than the one before. The bound of 400 only stops the loop
    // if the call never succeeds, which the check after it reports.
    for (int64_t k = 1; k < 400 && !succeeded; ++k) {
        // A fresh stack for each round, so nothing left by a failed attempt can serve the next
        // one.
        ScopedStack stack;
        CurveRec** curves = set.Copy(stack.get());
        std::vector<CurveSnapshot> before;
        for (int i = 0; i <= set.last(); ++i) {
            before.emplace_back(*curves[i]);
        }
        // Armed only after the copies and snapshots exist, so the count covers the call under test
        // and not its preparation.
        vk::nurbs::FailHeapRequest(k);
        const int16_t status = N_toocco(curves, set.last(), stack.get());
        // Disarmed before anything else runs, so the checks and the stack's cleanup are not hit by
        // the failure.
        vk::nurbs::FailHeapRequest(0);
        if (status == 0) {
            succeeded = true;
            EXPECT_EQ(U_arecco(curves, set.last()), 1);
            continue;
        }
        EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY) << "request " << k;
        for (int i = 0; i <= set.last(); ++i) {
            EXPECT_TRUE(before[i].Holds(*curves[i])) << "request " << k << ", curve " << i;
        }
    }
    // Without this, a call that failed in all 399 rounds would pass as long as it left the set
    // alone.
    EXPECT_TRUE(succeeded);
}

// ---- Curves within a tolerance.

// The curve whose last interior knot lies within tol of the common end loses that knot before
// the knots are merged, so no knot of the result lies within tol of the end.
TEST(CurveCompatibilityWithin, ALastInteriorKnotNearTheEndIsRemovedBeforeMerging) {
    std::mt19937 rng(1270);
    CurveSet set;
    // The knot 0.9999 is 1e-4 from the end, inside the tolerance of 1e-3. Removing it may change
    // this curve, so only the other curve's shape is checked afterwards.
    set.AddKnots({0, 0, 0, 0, 0.5, 0.9999, 1, 1, 1, 1}, 3, rng);
    set.AddKnots({0, 0, 0, 0, 0.3, 1, 1, 1, 1}, 3, rng);
    ScopedStack stack;
    CurveRec** curves = set.Copy(stack.get());
    ASSERT_EQ(N_toocct(curves, 1, 1e-3, stack.get()), 0)
        << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
    const std::vector<double> expected{0, 0, 0, 0, 0.3, 0.5, 1, 1, 1, 1};
    for (int k = 0; k < 2; ++k) {
        expectKnotsNear(knotsOf(*curves[k]), expected);
    }
    EXPECT_EQ(U_arecco(curves, 1), 1);
    // The curve without the removed knot keeps its shape.
    EXPECT_LT(mappedCurveDeviation(set.Original(1), curves[1]), 1e-12);
}

// Ends within tol are one end: no rescaling, the ends merge into their mean.
TEST(CurveCompatibilityWithin, EndsWithinTheToleranceMergeWithoutRescaling) {
    std::mt19937 rng(1280);
    CurveSet set;
    set.AddKnots({0, 0, 0, 0.4, 2, 2, 2}, 2, rng);
    // The ends are 2e-6 apart. The first tolerance, 1e-4, merges them into 2 + 1e-6; the second,
    // 1e-7, treats them as different intervals.
    set.AddKnots({0, 0, 0, 0, 1.1, 2 + 2e-6, 2 + 2e-6, 2 + 2e-6, 2 + 2e-6}, 3, rng);
    ScopedStack stack;
    CurveRec** curves = set.Copy(stack.get());
    ASSERT_EQ(N_toocct(curves, 1, 1e-4, stack.get()), 0);
    EXPECT_EQ(U_arecco(curves, 1), 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(curves[k]->degree, 3);
        // The starts are equal already, so their mean is exactly 0.
        EXPECT_EQ(curves[k]->knots->knots[0], 0.0);
        EXPECT_DOUBLE_EQ(curves[k]->knots->knots[curves[k]->knots->last], 2 + 1e-6);
        // The end knots moved by 1e-6, the curve by about as much.
        EXPECT_LT(mappedCurveDeviation(set.Original(k), curves[k]), 1e-5);
    }
    // Ends further apart than tol send the set onto [0, 1].
    CurveRec** mapped = set.Copy(stack.get());
    // Copy has rebuilt the set from the originals, so this run does not see the ends merged above.
    ASSERT_EQ(N_toocct(mapped, 1, 1e-7, stack.get()), 0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(mapped[k]->knots->knots[mapped[k]->knots->last], 1.0);
        // Rescaling is a pure change of parameter, so the bound is far tighter than the 1e-5
        // allowed when the ends were moved.
        EXPECT_LT(mappedCurveDeviation(set.Original(k), mapped[k]), 1e-11);
    }
}

// With a tolerance of 2, the whole second curve, one segment of length 1, would count as a single
// cluster. The call must refuse it and leave both curves unchanged.
TEST(CurveCompatibilityWithin, ASingleSegmentShorterThanTheToleranceIsRefused) {
    std::mt19937 rng(1290);
    CurveSet set;
    set.AddKnots({0, 0, 0, 0.5, 1, 1, 1}, 2, rng);
    set.AddKnots({0, 0, 0, 1, 1, 1}, 2, rng);
    ScopedStack stack;
    CurveRec** curves = set.Copy(stack.get());
    const CurveSnapshot first(*curves[0]);
    const CurveSnapshot second(*curves[1]);
    EXPECT_EQ(N_toocct(curves, 1, 2.0, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCCT"));
    EXPECT_TRUE(first.Holds(*curves[0]));
    EXPECT_TRUE(second.Holds(*curves[1]));
    // Unlike N_toocco, which returns 0 for a null array, this call reports it as bad input.
    EXPECT_EQ(N_toocct(nullptr, 1, 1e-3, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCCT"));
}

// ---- A curve and one direction of a surface.

void makeSurface(std::mt19937& rng, int p, int q, int countU, int countV, bool rational,
                 TestSurface* out) {
    // The parameter intervals keep the defaults of SurfaceShape. Callers that need a particular
    // interval move the knots afterwards and link the surface again.
    vk::test::SurfaceShape shape;
    shape.degreeU = p;
    shape.degreeV = q;
    shape.pointsU = countU;
    shape.pointsV = countV;
    shape.rational = rational;
    vk::test::randomSurface(rng, shape, out);
}

// Moves the knots of a test surface onto [a, b] in a direction (a reparameterisation).
void moveKnots(std::vector<double>* knots, double a, double b) {
    *knots = mappedKnots(*knots, a, b);
}

// Direction 1 is u and 2 is v. The call brings the curve and the chosen direction onto the given
// interval [a, b], whatever their own intervals were, and must leave the other direction's degree
// and knots alone.
TEST(CurveSurfaceCompatibility, TheCurveAndTheDirectionShareDegreeAndKnotsAndKeepTheirShapes) {
    struct Case {
        int16_t dir;
        bool rationalCurve;
        bool rationalSurface;
        int curveDegree;
        double a;
        double b;
    };
    const Case cases[] = {
        {2, false, false, 2, 0.0, 1.0},
        {1, true, false, 4, -1.0, 2.0},
        {2, false, true, 3, 0.5, 4.0},
        {1, false, false, 1, 0.0, 1.0},
    };
    unsigned seed = 1300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        std::mt19937 rng(seed++);
        TestSurface surface;
        makeSurface(rng, 2, 3, 5, 8, c.rationalSurface, &surface);
        // The v direction lies on [0, 3] and the curve on [0, 2], so when v is chosen neither
        // starts on the target interval.
        moveKnots(&surface.knotsV, 0.0, 3.0);
        // The knots were replaced after the surface was first built, so it is linked again with
        // its unchanged degrees.
        surface.link(2, 3);
        TestCurve curve;
        vk::test::randomCurve(
            rng, curveShape(c.curveDegree, c.curveDegree + 4, c.rationalCurve, false, 0.0, 2.0),
            &curve);
        ScopedStack stack;
        CurveRec cw = copyOnStack(curve.curve, stack.get());
        SurfaceRec sw = copyOnStack(surface.surface, stack.get());
        const bool alongU = c.dir == 1;
        // Saved before the call, since the surface is changed in place.
        const std::vector<double> other = knotsOfDirection(sw, !alongU);
        ASSERT_EQ(N_toocsc(&cw, &sw, c.dir, c.a, c.b, stack.get()), 0);
        // The surface has degree 2 in u and 3 in v, so the four cases should end at degrees 3, 4,
        // 3 and 2.
        const int top = std::max(c.curveDegree, alongU ? 2 : 3);
        EXPECT_EQ(cw.degree, top);
        EXPECT_EQ(alongU ? sw.degreeU : sw.degreeV, top);
        EXPECT_EQ(alongU ? sw.degreeV : sw.degreeU, alongU ? 3 : 2);
        const std::vector<double> U = knotsOf(cw);
        EXPECT_EQ(U.front(), c.a);
        EXPECT_EQ(U.back(), c.b);
        expectKnotsNear(knotsOfDirection(sw, alongU), U);
        EXPECT_EQ(knotsOfDirection(sw, !alongU), other);
        // Being rational is shared both ways: a rational curve makes the surface rational, and a
        // rational surface the curve.
        EXPECT_EQ(U_iscurr(&cw), U_issurr(&sw));
        EXPECT_EQ(U_iscurr(&cw), c.rationalCurve || c.rationalSurface ? 1 : 0);
        EXPECT_LT(mappedCurveDeviation(&curve.curve, &cw), 1e-11);
        EXPECT_LT(mappedSurfaceDeviation(&surface.surface, &sw), 1e-11);
    }
}

// The snapshots are compared once, after all the refusals, so a change made by one of them is
// caught at the end.
TEST(CurveSurfaceCompatibility, RefusalsLeaveBothAsTheyWere) {
    std::mt19937 rng(1310);
    TestSurface surface;
    makeSurface(rng, 3, 2, 6, 4, false, &surface);
    TestCurve curve;
    vk::test::randomCurve(rng, curveShape(1, 4, true, false, 0.0, 1.0), &curve);
    ScopedStack stack;
    CurveRec cw = copyOnStack(curve.curve, stack.get());
    SurfaceRec sw = copyOnStack(surface.surface, stack.get());
    const CurveSnapshot curveBefore(cw);
    const SurfaceSnapshot surfaceBefore(sw);
    // The curve would be made rational and raised before the surface refuses the direction.
    EXPECT_EQ(N_toocsc(&cw, &sw, 3, 0.0, 2.0, stack.get()), 1);
    // The error comes from the surface step, which runs after the curve's conversions; the curve
    // must still come back unchanged.
    EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSRF"));
    // With a = 0 these give an empty, a reversed, an infinite and an undefined interval. NaN
    // compares false with everything, so a test of the form b <= a alone would let it through.
    for (double b : {0.0, -1.0, HUGE_VAL, std::nan("")}) {
        EXPECT_EQ(N_toocsc(&cw, &sw, 2, 0.0, b, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCSC"));
    }
    EXPECT_EQ(N_toocsc(nullptr, &sw, 2, 0.0, 1.0, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCSC"));
    EXPECT_TRUE(curveBefore.Holds(cw));
    EXPECT_TRUE(surfaceBefore.Holds(sw));
}

// ---- Surfaces.

struct SurfaceSet : RecordSet<TestSurface, SurfaceRec> {
    // Degrees, net sizes, rational, and the u and v intervals.
    void Add(std::mt19937& rng, int p, int q, int countU, int countV, bool rational, double ua,
             double ub, double va, double vb) {
        // Both knot vectors are moved before the final link, so the intervals given here are the
        // ones the surface ends up with.
        originals.push_back(std::make_unique<TestSurface>());
        TestSurface& s = *originals.back();
        makeSurface(rng, p, q, countU, countV, rational, &s);
        moveKnots(&s.knotsU, ua, ub);
        moveKnots(&s.knotsV, va, vb);
        s.link(p, q);
    }
};

// The highest degree in u comes from the second surface and in v from the first, so no single
// member already has both. The two directions are rescaled independently: one can go to [0, 1]
// while the other keeps its interval.
TEST(SurfaceCompatibility, BothDirectionsShareDegreesAndKnotsAndEverySurfaceKeepsItsShape) {
    struct Case {
        const char* what;
        bool differentU;
        bool differentV;
    };
    for (const Case& c : {Case{"same intervals", false, false}, Case{"u differs", true, false},
                          Case{"v differs", false, true}, Case{"both differ", true, true}}) {
        SCOPED_TRACE(c.what);
        // The same seed in each case gives the same nets, so the cases differ only in the second
        // surface's intervals.
        std::mt19937 rng(1320);
        SurfaceSet set;
        set.Add(rng, 2, 3, 4, 7, false, 0, 2, 1, 3);
        set.Add(rng, 3, 1, 6, 3, true, c.differentU ? -1 : 0, 2, 1, c.differentV ? 5 : 3);
        set.Add(rng, 1, 2, 3, 5, false, 0, 2, 1, 3);
        ScopedStack stack;
        SurfaceRec** surfaces = set.Copy(stack.get());
        ASSERT_EQ(N_toosco(surfaces, set.last(), stack.get()), 0);
        for (int k = 0; k <= set.last(); ++k) {
            const SurfaceRec& s = *surfaces[k];
            EXPECT_EQ(s.degreeU, 3);
            EXPECT_EQ(s.degreeV, 3);
            EXPECT_EQ(U_issurr(&s), 1);
            expectKnotsNear(knotsOf(s.knotsU), knotsOf(surfaces[0]->knotsU));
            expectKnotsNear(knotsOf(s.knotsV), knotsOf(surfaces[0]->knotsV));
            EXPECT_EQ(s.net->lastU, surfaces[0]->net->lastU);
            EXPECT_EQ(s.net->lastV, surfaces[0]->net->lastV);
            double ua, ub, va, vb;
            U_surpar(&s, &ua, &ub, &va, &vb);
            // The expected start in u is 0 either way: the shared interval [0, 2] and the rescaled
            // [0, 1] both begin there. The end checked next tells them apart.
            EXPECT_EQ(ua, c.differentU ? 0.0 : 0.0);
            EXPECT_EQ(ub, c.differentU ? 1.0 : 2.0);
            EXPECT_EQ(va, c.differentV ? 0.0 : 1.0);
            EXPECT_EQ(vb, c.differentV ? 1.0 : 3.0);
            EXPECT_LT(mappedSurfaceDeviation(set.Original(k), &s), 1e-11) << "surface " << k;
        }
    }
}

// One direction only: the other keeps its knots and interval, but its degrees are still raised.
TEST(SurfaceCompatibility, OneDirectionMergesOnlyItsKnotsButRaisesBothDegrees) {
    for (int16_t dir : {1, 2}) {
        SCOPED_TRACE(dir);
        std::mt19937 rng(1330);
        SurfaceSet set;
        // The degrees (2, 1) and (1, 3) make each surface the lower one in one direction, so
        // raising both to (2, 3) changes both surfaces.
        set.Add(rng, 2, 1, 5, 4, false, 0, 1, 0, 1);
        set.Add(rng, 1, 3, 3, 6, false, 0, 4, 0, 2);
        ScopedStack stack;
        SurfaceRec** surfaces = set.Copy(stack.get());
        ASSERT_EQ(N_tooMakeSrfsCompatible(surfaces, 1, dir, stack.get()), 0);
        const bool alongU = dir == 1;
        for (int k = 0; k < 2; ++k) {
            const SurfaceRec& s = *surfaces[k];
            EXPECT_EQ(s.degreeU, 2);
            EXPECT_EQ(s.degreeV, 3);
            expectKnotsNear(knotsOfDirection(s, alongU), knotsOfDirection(*surfaces[0], alongU));
            EXPECT_LT(mappedSurfaceDeviation(set.Original(k), &s), 1e-11);
        }
        // The other direction: mapped onto surface 0's interval, its knots not merged.
        const std::vector<double> first = knotsOfDirection(*surfaces[0], !alongU);
        const std::vector<double> second = knotsOfDirection(*surfaces[1], !alongU);
        // Only the outer knots have to agree in the direction that was not asked for.
        EXPECT_EQ(second.front(), first.front());
        EXPECT_EQ(second.back(), first.back());
        // The interior knots must still differ; this would fail if the call merged both directions
        // regardless of dir.
        EXPECT_NE(knotsOfDirection(*surfaces[0], !alongU), knotsOfDirection(*surfaces[1], !alongU));
    }
}

// A set of one has nothing to adapt to, so it must not be moved to [0, 1] or copied to new
// storage. The comparison covers the storage pointers and the exact values.
TEST(SurfaceCompatibility, ASingleSurfaceKeepsItsIntervalsDegreesAndStorage) {
    std::mt19937 rng(1340);
    SurfaceSet set;
    set.Add(rng, 2, 3, 4, 6, true, 2, 5, -1, 1);
    ScopedStack stack;
    SurfaceRec** surfaces = set.Copy(stack.get());
    const SurfaceSnapshot before(*surfaces[0]);
    ASSERT_EQ(N_toosco(surfaces, 0, stack.get()), 0);
    EXPECT_TRUE(before.Holds(*surfaces[0]));
}

// N_toosco works on both directions, so a late failure must also undo what was done for the
// direction before it. The u intervals, degrees and kinds differ here to give it work of several
// kinds.
TEST(SurfaceCompatibility, RefusalsAndFailedAllocationsLeaveTheSetAsItWas) {
    std::mt19937 rng(1350);
    SurfaceSet set;
    set.Add(rng, 2, 1, 4, 3, false, 0, 1, 0, 2);
    set.Add(rng, 3, 2, 5, 4, true, 0, 3, 0, 2);
    ScopedStack stack;
    SurfaceRec** surfaces = set.Copy(stack.get());
    EXPECT_EQ(N_toosco(nullptr, 1, stack.get()), 1);
    // Errors carry the name of the one-direction function even when N_toosco was called.
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOMAKESRFSCOMPATIBLE"));
    EXPECT_EQ(N_toosco(surfaces, -1, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOMAKESRFSCOMPATIBLE"));
    SurfaceRec* withNull[2] = {surfaces[0], nullptr};
    EXPECT_EQ(N_tooMakeSrfsCompatible(withNull, 1, 1, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOMAKESRFSCOMPATIBLE"));

    bool succeeded = false;
    for (int64_t k = 1; k < 400 && !succeeded; ++k) {
        // The copies live on a stack that lasts one round. Copy also reuses the set's arrays, so
        // surfaces from above must not be used once this loop has begun.
        ScopedStack local;
        SurfaceRec** works = set.Copy(local.get());
        const SurfaceSnapshot first(*works[0]);
        const SurfaceSnapshot second(*works[1]);
        vk::nurbs::FailHeapRequest(k);
        const int16_t status = N_toosco(works, 1, local.get());
        vk::nurbs::FailHeapRequest(0);
        if (status == 0) {
            succeeded = true;
            continue;
        }
        EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY) << "request " << k;
        EXPECT_TRUE(first.Holds(*works[0])) << "request " << k;
        EXPECT_TRUE(second.Holds(*works[1])) << "request " << k;
    }
    // Reaching success shows that the failures were tried through to the end of the call's
    // requests.
    EXPECT_TRUE(succeeded);
}

// ---- Coincidence.

TEST(CurveCoincidence, ACurveCoincidesWithItsRefinedAndRescaledCopiesNotItsReverse) {
    std::mt19937 rng(1360);
    TestCurve curve;
    vk::test::randomCurve(rng, curveShape(3, 7, true, false, 0.0, 1.0), &curve);
    ScopedStack stack;
    {
        CurveRec a = copyOnStack(curve.curve, stack.get());
        CurveRec b;
        U_inicur(&b);
        // Inserting 0.37 once adds a knot and a control point without changing the shape, so the
        // two records differ while the curves coincide.
        ASSERT_EQ(N_toocki(&curve.curve, 0.37, 1, &b, stack.get(), stack.get()), 0);
        EXPECT_EQ(U_arecuc(&a, &b, 1e-9, stack.get()), 1);
        // Both were made compatible in place.
        EXPECT_EQ(a.polygon->last, b.polygon->last);
        // At tolerance 0 the same pair no longer counts as coincident, even though the call above
        // had already made the curves compatible.
        EXPECT_EQ(U_arecuc(&a, &b, 0.0, stack.get()), 0);
    }
    {
        CurveRec a = copyOnStack(curve.curve, stack.get());
        CurveRec b = copyOnStack(curve.curve, stack.get());
        // The copy is moved from [0, 1] to [-3, 5]. Coincidence ignores the interval, because both
        // curves are brought to a common one before they are compared.
        const IntervalRec longer{-3.0, 5.0};
        U_curkts(&b, &longer);
        EXPECT_EQ(U_arecuc(&a, &b, 1e-9, stack.get()), 1);
    }
    {
        CurveRec a = copyOnStack(curve.curve, stack.get());
        CurveRec b;
        U_inicur(&b);
        ASSERT_EQ(N_currev(&curve.curve, &b, stack.get()), 0);
        // The reversed curve covers the same points in the opposite direction, so matching
        // parameters give different points and it does not coincide.
        EXPECT_EQ(U_arecuc(&a, &b, 1e-9, stack.get()), 0);
    }
    // A polygon that reads the same backwards, over symmetric knots, is its own reverse.
    TestCurve symmetric;
    // The interior knots 0.3 and 0.7 mirror each other about 0.5. Eight knots of degree 2 need the
    // five control points added below.
    symmetric.knots = {0, 0, 0, 0.3, 0.7, 1, 1, 1};
    for (double x : {-2.0, 1.0, 3.0, 1.0, -2.0}) {
        symmetric.points.push_back(WeightedPointRec{x, x * x, 0.5 * x, NONRATIONAL_MARK});
    }
    symmetric.link(2);
    CurveRec a = copyOnStack(symmetric.curve, stack.get());
    CurveRec b;
    U_inicur(&b);
    ASSERT_EQ(N_currev(&symmetric.curve, &b, stack.get()), 0);
    EXPECT_EQ(U_arecuc(&a, &b, 1e-9, stack.get()), 1);
    CurveRec* missing = nullptr;
    // A missing curve answers 0, not coincident, even with a tolerance as wide as 1.
    EXPECT_EQ(U_arecuc(&a, missing, 1.0, stack.get()), 0);
}

}  // namespace
