// Skinned surfaces checked on evaluated points: every section is the surface's iso-curve at its
// chord-length parameter, open and closed, for sections of one shape or made compatible first;
// a closed ring has one first derivative across at its seam. Then the refusals with their codes
// and names, and every refused heap request.
#include "nurbs/construct/skinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "tests/support/fitting_support.h"
#include "tests/support/random_nurbs.h"
#include "tests/support/refused_requests.h"
#include "tests/support/skinning_support.h"

namespace {

using vk::test::At;
using vk::test::ChordLengthAcross;
using vk::test::Distance;
using vk::test::ExpectError;
using vk::test::TestCurve;

// Builds rows of section curves, skins them with N_ascgsk and checks that evaluating the surface
// at each section's chord-length parameter gives back that section. Sections owns the curves and
// the pointer array passed in, and because a call may rewrite curves in place, the points to
// compare with are sampled beforehand. The surface can run across the sections in u or in v, so
// the helpers take "across" and "along" and sort out the order. The remaining tests provoke errors
// in single steps, in the records and in memory requests, and look at what is left afterwards.
constexpr double kPi = 3.14159265358979323846;
// Intervals, not points: loops run from 0 to kSamples inclusive and so visit 41 parameters, both
// ends among them.
constexpr int kSamples = 40;

// Sections over storage of their own, and the array of records the routine takes.
struct Sections {
    // Each curve lives in its own allocation, so its address survives growth of the vector.
    // Storing TestCurve by value would leave the pointers in records dangling after a
    // reallocation.
    std::vector<std::unique_ptr<TestCurve>> curves;
    std::vector<CurveRec*> records;

    // Appends an empty curve and its record together, which keeps the two vectors in step. The
    // caller must fill points and knots and then call link().
    TestCurve& Add() {
        curves.push_back(std::make_unique<TestCurve>());
        records.push_back(&curves.back()->curve);
        return *curves.back();
    }
    // Index of the last section, as the routine expects it, not the count: five sections give K =
    // 4.
    int32_t K() const { return static_cast<int32_t>(records.size()) - 1; }
    CurveRec** data() { return records.data(); }
    // Every section's points at the samples v = s / kSamples, before the routine changes them.
    std::vector<std::vector<PointRec>> Samples() const {
        // Indexed as [section][sample]. These are copies of evaluated points, so they stay valid
        // when the call raises degrees or inserts knots in the curves.
        std::vector<std::vector<PointRec>> out;
        for (const CurveRec* c : records) {
            out.emplace_back();
            for (int s = 0; s <= kSamples; ++s) {
                out.back().push_back(At(*c, static_cast<double>(s) / kSamples));
            }
        }
        return out;
    }
};

// The number of control points is a count here, so a matching knot vector has points + degree + 1
// entries: {3, 6, ...} goes with 10.
struct Shape {
    int degree;
    int points;
    bool rational;
    bool planar;
};

// Sections first..first+count-1: random control points on common knots, section j moved by
// offset(j) so that the sections follow one another, with weights that change smoothly from
// section to section (random ones would be interpolated across into weights out of range).
template <class Offset>
void AddSections(std::mt19937& rng, int count, const Shape& shape, const std::vector<double>& knots,
                 Offset offset, Sections* sections, int first = 0) {
    // j starts at first so that a caller adding one section at a time, each with its own shape and
    // knots, still gets the offset and weights belonging to that position.
    for (int j = first; j < first + count; ++j) {
        TestCurve& c = sections->Add();
        c.knots = knots;
        const PointRec d = offset(j);
        std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
        for (int i = 0; i < shape.points; ++i) {
            // The weights stay between 0.6 and 1.4. The 0.5 j shifts the wave a little per
            // section, which gives neighbouring sections similar weights at the same control
            // point.
            const double w = shape.rational ? 1.0 + 0.4 * std::sin(1.3 * i + 0.5 * j) : 1.0;
            // Coordinates are stored multiplied by the weight, so the offset is added inside the
            // product. Otherwise a section's displacement would vary with w.
            const double x = w * (coordinate(rng) + d.x);
            const double y = w * (coordinate(rng) + d.y);
            // A planar point draws two random numbers and a spatial one three, so changing this
            // flag also changes all later points from the same generator. The offset's z is
            // dropped for planar sections.
            const double z = shape.planar ? PLANAR_MARK : w * (coordinate(rng) + d.z);
            c.points.push_back(WeightedPointRec{x, y, z, shape.rational ? w : NONRATIONAL_MARK});
        }
        c.link(shape.degree);
    }
}

// Sections one above the other along z.
PointRec Stacked(int j) {
    return PointRec{0, 0, 1.0 * j};
}

// Section K := a copy of section 0.
void CloseRing(Sections* sections) {
    TestCurve& last = sections->Add();
    // The copy has storage of its own, so a test can displace it without moving section 0. Called
    // repeatedly, this function also supplies the coincident sections of the refusal test.
    const TestCurve& first = *sections->curves.front();
    last.points = first.points;
    last.knots = first.knots;
    last.link(first.curve.degree);
}

PointRec SurfaceAt(const SurfaceRec& s, bool acrossInU, double across, double along) {
    // Translates across and along into u and v, so that the checks can be written once for both
    // surface types.
    PointRec P{};
    const double u = acrossInU ? across : along;
    const double v = acrossInU ? along : across;
    EXPECT_EQ(N_surevn(&s, u, v, SPAN_RIGHT, SPAN_RIGHT, &P), 0) << u << " " << v;
    return P;
}

// The first derivative across the sections at (across, along), from the given side.
PointRec DerivativeAcross(const SurfaceRec& s, bool acrossInU, double across, double along,
                          int16_t side) {
    // N_surder writes through an array of row pointers: the row is the order in u and the column
    // the order in v. The first derivative across is therefore cells[1][0] or cells[0][1], and
    // only that order is requested.
    PointRec cells[2][2]{};
    PointRec* rows[2] = {cells[0], cells[1]};
    const double u = acrossInU ? across : along;
    const double v = acrossInU ? along : across;
    EXPECT_EQ(N_surder(&s, u, v, side, side, 0, acrossInU ? 1 : 0, acrossInU ? 0 : 1, rows), 0);
    return acrossInU ? cells[1][0] : cells[0][1];
}

// Section j, sampled before the call, is the iso-curve at t[j]; the knots along are section 0's.
void ExpectSectionsOnSurface(const SurfaceRec& s, bool acrossInU, const std::vector<double>& t,
                             const std::vector<std::vector<PointRec>>& samples,
                             const KnotVectorRec& knots0, double tolerance) {
    for (size_t j = 0; j < samples.size(); ++j) {
        SCOPED_TRACE(::testing::Message() << "section " << j << " at " << t[j]);
        // Keeps the largest deviation of the 41 samples, so a misplaced section gives one failure
        // with its index and parameter instead of dozens.
        double largest = 0.0;
        for (int k = 0; k <= kSamples; ++k) {
            const PointRec P = SurfaceAt(s, acrossInU, t[j], static_cast<double>(k) / kSamples);
            largest = std::max(largest, Distance(P, samples[j][k]));
        }
        EXPECT_LT(largest, tolerance);
    }
    const KnotVectorRec* along = acrossInU ? s.knotsV : s.knotsU;
    // The lengths must agree before the bytes are compared, or memcmp could read past the shorter
    // array. The comparison is exact: the knots along are to be copied, not recomputed.
    ASSERT_EQ(along->last, knots0.last);
    EXPECT_EQ(std::memcmp(along->knots, knots0.knots, sizeof(double) * (knots0.last + 1)), 0);
}

// Copies last + 1 values, since last is an index, so that knot vectors can be compared and printed
// as a whole.
std::vector<double> KnotsOf(const KnotVectorRec* k) {
    return std::vector<double>(k->knots, k->knots + k->last + 1);
}

class SkinningTest : public ::testing::Test {
protected:
    void SetUp() override {
        N_inurbs(&stack_);
        U_inisur(&out_);
        E_clrerr();
    }
    // N_surder_free goes with the N_surder calls of the seam check. It runs after every test,
    // including those that took no derivative.
    void TearDown() override {
        N_enurbs(&stack_);
        N_surder_free();
    }

    MemStackRec stack_;
    SurfaceRec out_;
};

// ---- Open skins.

struct OpenCase {
    // K is the index of the last section and q the degree across. The cases keep q at or below K,
    // because K + 1 sections supply only K + 1 control points in that direction.
    int K;
    int16_t q;
    Shape shape;
    int16_t type;
};

TEST_F(SkinningTest, OpenSkinInterpolatesItsSectionsAtTheirParameters) {
    const OpenCase cases[] = {
        {1, 1, {3, 6, false, false}, SKIN_ACROSS_IN_U},  // ruled
        {1, 1, {2, 5, true, false}, SKIN_ACROSS_IN_V},
        {2, 2, {3, 7, false, false}, SKIN_ACROSS_IN_U},
        {2, 2, {2, 4, true, true}, SKIN_ACROSS_IN_V},
        {4, 3, {3, 8, true, false}, SKIN_ACROSS_IN_U},
        {5, 3, {1, 3, false, true}, SKIN_ACROSS_IN_V},
        {6, 4, {4, 9, true, false}, SKIN_ACROSS_IN_V},
        {3, 3, {5, 6, false, false}, SKIN_ACROSS_IN_U},  // a single Bezier span across
    };
    std::mt19937 rng(16);
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "K " << c.K << " q " << c.q << " type " << c.type
                                          << " rational " << c.shape.rational);
        // One knot vector serves all sections of a case, so they already agree and the call below
        // can leave compatibility off.
        const std::vector<double> knots =
            vk::test::randomKnots(rng, c.shape.points, c.shape.degree, c.shape.degree, 0.0, 1.0);
        Sections sections;
        AddSections(
            rng, c.K + 1, c.shape, knots,
            [](int j) {
                return PointRec{0.3 * j, 0, 2.0 * j};
            },
            &sections);
        const auto samples = sections.Samples();
        U_inisur(&out_);
        // The flags are compat = 0 and closed = 1. Closing is asked for, but the first and last
        // sections lie apart, so the skin must stay open with K + 1 control points across.
        ASSERT_EQ(N_ascgsk(sections.data(), c.K, 0, 1, c.q, c.type, &out_, &stack_, &stack_), 0)
            << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
        const bool inU = c.type == SKIN_ACROSS_IN_U;
        EXPECT_EQ(inU ? out_.net->lastU : out_.net->lastV, c.K);
        EXPECT_EQ(inU ? out_.net->lastV : out_.net->lastU, c.shape.points - 1);
        EXPECT_EQ(inU ? out_.degreeU : out_.degreeV, c.q);
        EXPECT_EQ(inU ? out_.degreeV : out_.degreeU, c.shape.degree);
        EXPECT_EQ(U_issurr(&out_), c.shape.rational ? 1 : 0);
        const std::vector<double> t = ChordLengthAcross(sections.records);
        const KnotVectorRec* across = inU ? out_.knotsU : out_.knotsV;
        // K + 1 points of degree q need K + q + 2 knots: for K = 4 and q = 3 that is 9, with last
        // index 8.
        ASSERT_EQ(across->last, c.K + c.q + 1);
        if (c.K == 1) {
            EXPECT_EQ(KnotsOf(across), (std::vector<double>{0, 0, 1, 1}));
        }
        ExpectSectionsOnSurface(out_, inU, t, samples, *sections.records[0]->knots, 1e-10);
        // Limited to nonrational sections because unequal weights make travel along a ruling
        // uneven: at u = 0.5 the point would be drawn towards the heavier end and not sit at the
        // midpoint.
        if (c.K == 1 && !c.shape.rational) {
            // Ruled: every line across is the straight segment between the sections.
            for (int k = 0; k <= kSamples; ++k) {
                const double v = static_cast<double>(k) / kSamples;
                for (const double u : {0.25, 0.5, 0.9}) {
                    const PointRec P = SurfaceAt(out_, inU, u, v);
                    const PointRec& A = samples[0][k];
                    const PointRec& B = samples[1][k];
                    // The expected point is A + u (B - A). For a height difference of 2, u = 0.25
                    // must lie 0.5 above the first section.
                    EXPECT_LT(Distance(P, PointRec{A.x + u * (B.x - A.x), A.y + u * (B.y - A.y),
                                                   A.z + u * (B.z - A.z)}),
                              1e-12);
                }
            }
        }
    }
}

// The middle of three sections sits at its chord-length parameter, here 1/4 exactly.
TEST_F(SkinningTest, MiddleSectionSitsAtItsChordLengthParameter) {
    Sections sections;
    // All control points rise by 1 and then by 3, so every column gives the same ratio, 1 / (1 +
    // 3) = 0.25. Evenly spaced parameters would put the middle section at 0.5.
    for (const double z : {0.0, 1.0, 4.0}) {
        TestCurve& c = sections.Add();
        c.points = {WeightedPointRec{0, 0, z, NONRATIONAL_MARK},
                    WeightedPointRec{1, 2, z, NONRATIONAL_MARK},
                    WeightedPointRec{3, 1, z, NONRATIONAL_MARK}};
        c.knots = {0, 0, 0, 1, 1, 1};
        c.link(2);
    }
    ASSERT_EQ(N_ascgsk(sections.data(), 2, 0, 0, 2, SKIN_ACROSS_IN_U, &out_, &stack_, &stack_), 0)
        << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
    // Three sections and degree 2 leave no room for an inner knot, so the surface is one Bezier
    // span across, whatever the middle parameter is.
    EXPECT_EQ(KnotsOf(out_.knotsU), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    for (int k = 0; k <= kSamples; ++k) {
        const double v = static_cast<double>(k) / kSamples;
        EXPECT_NEAR(SurfaceAt(out_, true, 0.25, v).z, 1.0, 1e-14);
        EXPECT_NEAR(SurfaceAt(out_, true, 1.0, v).z, 4.0, 1e-14);
    }
}

// Sections of other degrees, knots and kinds are made compatible first, in place; each keeps
// its shape and lies on the surface.
TEST_F(SkinningTest, SectionsOfOtherDegreesAndKnotsAreMadeCompatible) {
    std::mt19937 rng(5);
    // The highest degree is 3, two sections are rational and one is planar. The common form must
    // therefore be cubic, rational and 3-D, which the loop after the call checks on every section.
    const Shape shapes[] = {{2, 5, false, false},
                            {3, 7, true, false},
                            {1, 4, false, true},
                            {3, 4, false, false},
                            {2, 6, true, false}};
    for (const int16_t type : {SKIN_ACROSS_IN_U, SKIN_ACROSS_IN_V}) {
        Sections sections;
        for (int j = 0; j < 5; ++j) {
            const std::vector<double> knots = vk::test::randomKnots(
                rng, shapes[j].points, shapes[j].degree, shapes[j].degree, 0.0, 1.0);
            // Adds one section and passes j as first, so it receives its own offset in the row
            // although each call has a different shape and different knots.
            AddSections(
                rng, 1, shapes[j], knots,
                [](int j) {
                    return PointRec{0.2 * j, 0.1 * j, 1.5 * j};
                },
                &sections, j);
        }
        // Must come before the call, which rewrites these curves. Comparing the surface with the
        // samples also proves that the rewriting did not bend any section.
        const auto samples = sections.Samples();
        U_inisur(&out_);
        ASSERT_EQ(N_ascgsk(sections.data(), 4, 1, 0, 3, type, &out_, &stack_, &stack_), 0)
            << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
        for (const CurveRec* c : sections.records) {
            EXPECT_EQ(c->degree, 3);
            EXPECT_EQ(U_iscurr(c), 1);
            EXPECT_EQ(U_iscur3(c), 1);
            EXPECT_EQ(c->polygon->last, sections.records[0]->polygon->last);
        }
        const bool inU = type == SKIN_ACROSS_IN_U;
        EXPECT_EQ(inU ? out_.degreeV : out_.degreeU, 3);
        // The parameters are computed from the records as the call left them, with equal numbers
        // of control points. Before the call the sections have between 4 and 7 points and no
        // matching columns to measure along.
        ExpectSectionsOnSurface(out_, inU, ChordLengthAcross(sections.records), samples,
                                *sections.records[0]->knots, 1e-10);
    }
}

// ---- Closed rings.

struct RingCase {
    // K counts the distinct sections, because section K repeats section 0. A case with K = 2 thus
    // has two different curves and the closing copy.
    int K;
    int16_t q;
    Shape shape;
    int16_t type;
};

TEST_F(SkinningTest, ClosedRingInterpolatesAndClosesWithOneDerivativeAcross) {
    const RingCase cases[] = {
        {2, 2, {2, 4, false, false}, SKIN_ACROSS_IN_U},
        {3, 2, {3, 6, false, false}, SKIN_ACROSS_IN_U},
        {4, 3, {3, 7, true, false}, SKIN_ACROSS_IN_V},
        {5, 3, {2, 5, false, true}, SKIN_ACROSS_IN_U},
        {6, 4, {4, 8, true, false}, SKIN_ACROSS_IN_U},
        {8, 3, {1, 3, true, true}, SKIN_ACROSS_IN_V},
    };
    std::mt19937 rng(61);
    for (const RingCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "K " << c.K << " q " << c.q << " type " << c.type);
        const std::vector<double> knots =
            vk::test::randomKnots(rng, c.shape.points, c.shape.degree, c.shape.degree, 0.0, 1.0);
        Sections sections;
        // Sections 0..K-1 round a circle of radius 6 about the z axis, section K on section 0.
        AddSections(
            rng, c.K, c.shape, knots,
            [&c](int j) {
                // Spreads the K distinct sections evenly: for K = 4 they stand at 0, 90, 180 and
                // 270 degrees, and the copy takes the place of 360.
                const double a = 2.0 * kPi * j / c.K;
                return PointRec{6.0 * std::cos(a), 6.0 * std::sin(a), 0.0};
            },
            &sections);
        CloseRing(&sections);
        const auto samples = sections.Samples();
        U_inisur(&out_);
        ASSERT_EQ(N_ascgsk(sections.data(), c.K, 0, 1, c.q, c.type, &out_, &stack_, &stack_), 0)
            << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
        const bool inU = c.type == SKIN_ACROSS_IN_U;
        // Closing adds two control points across to the K + 1 that interpolation alone needs. For
        // K = 4 the last index is 6, where an open skin would have 4.
        EXPECT_EQ(inU ? out_.net->lastU : out_.net->lastV, c.K + 2);
        EXPECT_EQ(inU ? out_.degreeU : out_.degreeV, c.q);
        const std::vector<double> t = ChordLengthAcross(sections.records);
        const KnotVectorRec* across = inU ? out_.knotsU : out_.knotsV;
        ASSERT_EQ(across->last, c.K + c.q + 3);
        // The last knot index is (K + 2) + q + 1, so the array holds K + q + 4 values: 11 for K =
        // 4 and q = 3. N_fitknd fills it from the same parameters, and the result must match
        // exactly.
        std::vector<double> expected(c.K + c.q + 4);
        KnotVectorRec expectedKnots{0, expected.data()};
        ASSERT_EQ(N_fitknd(t.data(), c.K, c.q, &expectedKnots), 0);
        EXPECT_EQ(KnotsOf(across), expected);
        ExpectSectionsOnSurface(out_, inU, t, samples, *sections.records[0]->knots, 1e-9);
        // The seam: one point and one first derivative across at both ends.
        for (int k = 0; k <= kSamples; ++k) {
            const double v = static_cast<double>(k) / kSamples;
            // Each end is evaluated from inside the domain: from the right at 0 and from the left
            // at 1, where no span follows.
            const PointRec start = DerivativeAcross(out_, inU, 0.0, v, SPAN_RIGHT);
            const PointRec end = DerivativeAcross(out_, inU, 1.0, v, SPAN_LEFT);
            // The tolerance grows with the derivative's length but never drops below 1e-9, so a
            // short derivative is not held to an impossible bound. The positions at the seam are
            // compared absolutely.
            const double scale = std::max(1.0, std::hypot(start.x, start.y, start.z));
            EXPECT_LT(Distance(start, end), 1e-9 * scale) << v;
            EXPECT_LT(Distance(SurfaceAt(out_, inU, 0.0, v), SurfaceAt(out_, inU, 1.0, v)), 1e-12);
        }
    }
}

// closed = 1 closes only a ring whose ends coincide within 1e-7; closed = 0 never does.
TEST_F(SkinningTest, RingIsOpenUnlessAskedAndItsEndsCoincide) {
    struct Case {
        double gap;
        int16_t closed;
        int32_t lastAcross;
    };
    // Four distinct sections and the copy give K = 4, so last index 6 means closed and 4 means
    // open. The gaps 5e-8 and 2e-7 lie on either side of the limit, and the last case has
    // coinciding ends but does not ask for closing.
    const Case cases[] = {{0.0, 1, 6}, {5e-8, 1, 6}, {2e-7, 1, 4}, {1e-3, 1, 4}, {0.0, 0, 4}};
    std::mt19937 rng(7);
    const Shape shape{3, 6, false, false};
    const std::vector<double> knots = vk::test::randomKnots(rng, 6, 3, 3, 0.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "gap " << c.gap << " closed " << c.closed);
        // Seeded afresh in each pass so that all cases use identical sections and differ only in
        // the gap and the flag.
        std::mt19937 same(70);
        Sections sections;
        AddSections(
            same, 4, shape, knots,
            [](int j) {
                const double a = kPi * j / 2.0;
                return PointRec{5.0 * std::cos(a), 5.0 * std::sin(a), 0.0};
            },
            &sections);
        CloseRing(&sections);
        // Moves one control point of the copy. The section is nonrational, so the stored y is the
        // coordinate itself and the points at the ends differ by exactly the gap, up to rounding.
        sections.curves.back()->points[2].y += c.gap;
        U_inisur(&out_);
        ASSERT_EQ(
            N_ascgsk(sections.data(), 4, 0, c.closed, 3, SKIN_ACROSS_IN_U, &out_, &stack_, &stack_),
            0);
        EXPECT_EQ(out_.net->lastU, c.lastAcross);
    }
}

// ---- Failures.

TEST_F(SkinningTest, WeightsLeavingTheirRangeFailAfterTheSurfaceIsBuilt) {
    // Weights 90, 99, 90 across: the quadratic through them peaks above 100 between.
    Sections sections;
    // By symmetry the middle section gets parameter 1/2. The middle control weight w then solves
    // 90/4 + w/2 + 90/4 = 99, giving w = 108, above the limit although every section's own weight
    // is below it.
    for (const double w : {90.0, 99.0, 90.0}) {
        TestCurve& c = sections.Add();
        c.points = {WeightedPointRec{0, 0, 0, w}, WeightedPointRec{w, 0, 0, w}};
        c.knots = {0, 0, 1, 1};
        c.link(1);
    }
    EXPECT_EQ(N_ascgsk(sections.data(), 2, 0, 0, 2, SKIN_ACROSS_IN_U, &out_, &stack_, &stack_), 1);
    ExpectError(ERR_WEIGHT, "N_ASCGSK");
    // The failure comes late, so the output is filled and can be inspected. A nonzero status does
    // not mean here that the record is still empty.
    ASSERT_EQ(out_.net->lastU, 2);
    EXPECT_GT(out_.net->rows[1][0].w, 100.0);
    EXPECT_EQ(out_.net->rows[0][1].w, 90.0);
}

// Sections that the call does not make compatible must already agree with section 0; those
// that do not, and records that cannot be read, are refused before anything is changed.
TEST_F(SkinningTest, SectionsThatDoNotAgreeAreRefusedUnchanged) {
    struct Case {
        // spoil damages one otherwise valid set of four sections. It is a plain function pointer,
        // so the lambdas below cannot capture anything and receive the sections as their argument.
        const char* what;
        void (*spoil)(Sections*);
        int16_t compat;
    };
    // The cases with compat = 0 are mostly readable curves that merely differ from section 0, down
    // to a knot off by 1e-12. Those with compat = 1 are records that cannot be used, which asking
    // for compatibility does not excuse.
    const Case cases[] = {
        {"another degree",
         [](Sections* s) {
             TestCurve& c = *s->curves[1];
             // Six points of degree 4 need 11 knots, which this vector has, so the curve is valid
             // in itself and only its degree disagrees.
             c.knots = {0, 0, 0, 0, 0, 0.5, 1, 1, 1, 1, 1};
             c.link(4);
         },
         0},
        {"fewer points",
         [](Sections* s) {
             TestCurve& c = *s->curves[2];
             c.points.pop_back();
             // Dropping a point means dropping a knot: 5 points of degree 3 need 9 of the 10.
             // Index 4 is the first inner knot, after the four zeros, so the ends stay clamped.
             c.knots.erase(c.knots.begin() + 4);
             c.link(3);
         },
         0},
        {"other knots", [](Sections* s) { s->curves[2]->knots[4] += 1e-12; }, 0},
        {"one rational",
         [](Sections* s) {
             // A weight of 1 in place of the mark leaves the shape the same but makes the section
             // rational, and that difference in kind is enough for refusal.
             for (WeightedPointRec& q : s->curves[1]->points)
                 q.w = 1.0;
         },
         0},
        {"one planar",
         [](Sections* s) {
             for (WeightedPointRec& q : s->curves[3]->points)
                 q.z = PLANAR_MARK;
         },
         0},
        {"no polygon", [](Sections* s) { s->curves[1]->curve.polygon = nullptr; }, 1},
        {"no knot array", [](Sections* s) { s->curves[3]->knotRecord.knots = nullptr; }, 1},
        {"sizes that disagree", [](Sections* s) { s->curves[2]->knotRecord.last -= 1; }, 1},
        {"empty record", [](Sections* s) { U_inicur(s->records[0]); }, 1},
        {"no section", [](Sections* s) { s->records[2] = nullptr; }, 1},
    };
    std::mt19937 rng(9);
    const std::vector<double> knots = vk::test::randomKnots(rng, 6, 3, 1, 0.0, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sections sections;
        AddSections(rng, 4, Shape{3, 6, false, false}, knots, Stacked, &sections);
        c.spoil(&sections);
        // Taken after spoil, since the damage itself may change points. What is compared later is
        // only what the call did.
        std::vector<std::vector<WeightedPointRec>> before;
        for (const auto& curve : sections.curves) {
            before.push_back(curve->points);
        }
        U_inisur(&out_);
        E_clrerr();
        EXPECT_EQ(
            N_ascgsk(sections.data(), 3, c.compat, 1, 3, SKIN_ACROSS_IN_U, &out_, &stack_, &stack_),
            1);
        ExpectError(ERR_INPUT, "N_ASCGSK");
        EXPECT_EQ(U_issurn(&out_), 1);
        for (size_t j = 0; j < before.size(); ++j) {
            const TestCurve& curve = *sections.curves[j];
            // Some cases leave the record without a polygon, so the pointer is checked first.
            // Where there is one, it must still refer to the test's own vector, which shows that
            // no new array was put in its place.
            if (curve.curve.polygon != nullptr) {
                EXPECT_EQ(curve.curve.polygon->points, curve.points.data());
            }
            EXPECT_EQ(std::memcmp(curve.points.data(), before[j].data(),
                                  before[j].size() * sizeof(WeightedPointRec)),
                      0);
        }
    }
    // Fewer than two sections, or no array of them.
    Sections one;
    // Both sections are valid, so the two refusals below come only from the arguments: K = 0
    // announces a single section, and the second call passes no array.
    AddSections(rng, 2, Shape{3, 6, false, false}, knots, Stacked, &one);
    EXPECT_EQ(N_ascgsk(one.data(), 0, 0, 0, 1, SKIN_ACROSS_IN_U, &out_, &stack_, &stack_), 1);
    ExpectError(ERR_INPUT, "N_ASCGSK");
    EXPECT_EQ(N_ascgsk(nullptr, 1, 0, 0, 1, SKIN_ACROSS_IN_U, &out_, &stack_, &stack_), 1);
    ExpectError(ERR_INPUT, "N_ASCGSK");
}

// Failures found on the way, each with its code and the name of the routine that found it.
TEST_F(SkinningTest, RefusalsOfTheSteps) {
    std::mt19937 rng(12);
    const std::vector<double> knots = vk::test::randomKnots(rng, 5, 2, 2, 0.0, 1.0);
    struct Case {
        // ring makes the last section a copy of the first, and coincident makes all of them
        // copies. code and name say which routine is expected to refuse, often one below N_ASCGSK.
        const char* what;
        int K;
        int16_t compat;
        int16_t closed;
        int16_t q;
        int16_t type;
        bool ring;
        bool coincident;
        int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {"type 0", 3, 0, 0, 2, 0, false, false, ERR_OPTION, "N_ASCGSK"},
        {"type 3, closed", 3, 1, 1, 2, 3, true, false, ERR_OPTION, "N_ASCGSK"},
        {"degree 0 across", 3, 0, 0, 0, SKIN_ACROSS_IN_U, false, false, ERR_INPUT, "N_FITKNI"},
        {"closed ring of degree 1", 3, 0, 1, 1, SKIN_ACROSS_IN_U, true, false, ERR_INPUT,
         "N_FITCDU"},
        {"coincident sections", 3, 0, 0, 2, SKIN_ACROSS_IN_V, false, true, ERR_INPUT, "N_FITSPA"},
        {"closed ring of one section", 1, 0, 1, 2, SKIN_ACROSS_IN_U, true, false, ERR_INPUT,
         "N_FITSPA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sections sections;
        // Number of sections made by AddSections. A ring gets its last one from CloseRing, so in
        // both cases K + 1 sections reach the call.
        const int open = c.ring ? c.K : c.K + 1;
        if (c.coincident) {
            AddSections(rng, 1, Shape{2, 5, false, false}, knots, Stacked, &sections);
            // Copies of section 0 have no distance between them, so there is no chord length to
            // divide by. The ring of one section fails in the same routine for the same reason.
            for (int j = 1; j < open; ++j)
                CloseRing(&sections);
        } else {
            AddSections(rng, open, Shape{2, 5, false, false}, knots, Stacked, &sections);
        }
        if (c.ring)
            CloseRing(&sections);
        U_inisur(&out_);
        E_clrerr();
        EXPECT_EQ(N_ascgsk(sections.data(), c.K, c.compat, c.closed, c.q, c.type, &out_, &stack_,
                           &stack_),
                  1);
        ExpectError(c.code, c.name);
    }

    // A set-up output without room.
    Sections sections;
    AddSections(rng, 4, Shape{2, 5, false, false}, knots, Stacked, &sections);
    SurfaceRec small;
    U_inisur(&small);
    // Sized for degree 2 across: 4 rows, 5 columns and last knots 6 and 7. Degree 3 needs last
    // knot 3 + 3 + 1 = 7 in u and is refused, while the degree 2 call afterwards fits the same
    // record.
    ASSERT_EQ(U_getsur(&small, 3, 4, 2, 2, 6, 7, &stack_), 0);
    EXPECT_EQ(N_ascgsk(sections.data(), 3, 0, 0, 3, SKIN_ACROSS_IN_U, &small, &stack_, &stack_), 1);
    ExpectError(ERR_STORAGE, "N_ASCGSK");
    EXPECT_EQ(N_ascgsk(sections.data(), 3, 0, 0, 2, SKIN_ACROSS_IN_U, &small, &stack_, &stack_), 0)
        << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();

    // Degrees that elevation cannot reconcile (1 raised past 28): the failure of the
    // compatibility step is passed on, with the sections as they were.
    Sections high;
    // 29 zeros and 29 ones are the 58 knots of a single span with 29 points of degree 28. The
    // lines further down extend this curve to degree 29.
    std::vector<double> highKnots(29, 0.0);
    highKnots.insert(highKnots.end(), 29, 1.0);
    AddSections(rng, 1, Shape{28, 29, false, false}, highKnots, Stacked, &high);
    std::vector<double> lowKnots = {0, 0, 1, 1};
    AddSections(rng, 1, Shape{1, 2, false, false}, lowKnots, Stacked, &high);
    // One more knot at each end and one more point give 60 = 30 + 29 + 1, a consistent curve of
    // degree 29. link() has to follow, because growing the vectors may have moved their storage.
    high.curves[0]->knots.insert(high.curves[0]->knots.begin(), 0.0);
    high.curves[0]->knots.push_back(1.0);
    high.curves[0]->points.push_back(WeightedPointRec{0, 0, 0, NONRATIONAL_MARK});
    high.curves[0]->link(29);
    E_clrerr();
    EXPECT_EQ(N_ascgsk(high.data(), 1, 1, 0, 1, SKIN_ACROSS_IN_U, &out_, &stack_, &stack_), 1);
    ExpectError(ERR_DEGREE, "N_TOOCDE");
    // The degree 1 section would have had to be raised to 29. It must still be of degree 1 after
    // the refusal.
    EXPECT_EQ(high.curves[1]->curve.degree, 1);
}

// Every heap request refused in turn, open with compatibility and closed: each refusal is a
// status 1 with the allocator's error, and leaves nothing behind.
TEST_F(SkinningTest, RefusedHeapRequests) {
    for (const bool ring : {false, true}) {
        SCOPED_TRACE(ring ? "closed" : "open");
        // Everything is rebuilt inside the lambda from a fixed seed, so each attempt starts from
        // unchanged sections and makes the same sequence of requests. Sections altered by a failed
        // attempt could not be used again.
        const auto run = [ring](MemStackRec* stack) {
            std::mt19937 rng(3);
            Sections sections;
            const Shape shapes[] = {{2, 5, true, false}, {3, 6, false, false}};
            std::vector<double> ringKnots;
            if (ring)
                ringKnots = vk::test::randomKnots(rng, 5, 2, 2, 0.0, 1.0);
            for (int j = 0; j < 4; ++j) {
                // The open run alternates two shapes so that the compatibility step has degrees to
                // raise and knots to merge. The ring uses one shape and one knot vector, since its
                // call leaves that step out.
                const Shape& s = shapes[ring ? 0 : j % 2];
                const std::vector<double> knots =
                    ring ? ringKnots
                         : vk::test::randomKnots(rng, s.points, s.degree, s.degree, 0.0, 1.0);
                AddSections(
                    rng, 1, s, knots,
                    [](int j) {
                        // Sections stand on a circle of radius 3, one radian apart. The four of
                        // them span 3 radians, so the open row does not meet its own start.
                        return PointRec{3.0 * std::cos(j), 3.0 * std::sin(j), 0};
                    },
                    &sections, j);
            }
            if (ring)
                CloseRing(&sections);
            SurfaceRec out;
            U_inisur(&out);
            // K() is 3 for the open row and 4 for the ring with its closing copy. compat and
            // closed are set in opposite ways, so the two runs take different paths through the
            // routine.
            return N_ascgsk(sections.data(), sections.K(), ring ? 0 : 1, ring ? 1 : 0, 3,
                            SKIN_ACROSS_IN_V, &out, stack, stack);
        };
        // The driver's result must be positive: a run in which no request was refused would
        // otherwise pass without having tested anything.
        EXPECT_GT(vk::test::DriveRefusedHeapRequests(
                      run, [] {}, [] {}),
                  0);
    }
}

}  // namespace
