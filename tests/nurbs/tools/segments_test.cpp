// Segments, splits, isocurves and Bezier pieces: what is cut out keeps the shape of the input
// over its own parameters, and the pieces meet.
#include "nurbs/tools/segments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::curveDeviation;
using vk::test::errorIs;
using vk::test::knotsOf;
using vk::test::makeCurve;
using vk::test::makeSurface;
using vk::test::samePoint;
using vk::test::ScopedStack;
using vk::test::Shape;
using vk::test::TestCurve;

constexpr double kShapeTolerance = 1e-12;

// Each shape gives the degree first. The list runs from degree 1 to 7 and has rational and
// non-rational curves, so the loops below cover both weighted and plain arithmetic.
const Shape kShapes[] = {{1, false, false}, {2, true, false}, {3, false, true},
                         {3, true, false},  {5, true, true},  {7, false, false}};

// Counts exact matches only. A knot that is off by one rounding step is not counted, so the
// multiplicity checks built on this also demand that the split parameter is stored bit for bit.
int countOf(const std::vector<double>& U, double u) {
    return static_cast<int>(std::count(U.begin(), U.end(), u));
}

// Pieces over parameters between knots, on knots and inside one span.
TEST(CurveSegment, KeepsTheShapeBetweenItsEnds) {
    // The seed goes up per shape, so each shape gets its own curve and a failure can be repeated.
    unsigned seed = 50;
    for (const Shape& s : kShapes) {
        TestCurve c;
        makeCurve(s, seed++, &c);
        const int p = s.degree;
        // First and last interior knots of a curve whose end knots are repeated p + 1 times. For
        // degree 2 and {0, 0, 0, 0.3, 0.6, 1, 1, 1} they are knots[3] = 0.3 and knots[4] = 0.6.
        const double k1 = c.knots[p + 1];
        const double kLast = c.knots[c.knots.size() - p - 2];
        // The ranges need k1 < kLast, because an interval of no length is refused. Between them
        // they start and end off the knots, on interior knots and on the ends of the domain; the
        // last one is only 1e-3 long.
        const std::pair<double, double> ranges[] = {
            {0.13, 0.71}, {k1, 0.9},  {0.05, kLast},         {k1, kLast},
            {0.0, 0.5},   {0.5, 1.0}, {k1 + 1e-3, k1 + 2e-3}};
        for (const auto& [a, b] : ranges) {
            for (bool inPlace : {false, true}) {
                ScopedStack stack;
                // The in-place run overwrites its input, so it works on a copy and c.curve stays
                // intact as the reference for the deviation check.
                CurveRec work = vk::test::copyOnStack(c.curve, stack.get());
                CurveRec separate;
                U_inicur(&separate);
                CurveRec* out = inPlace ? &work : &separate;
                ASSERT_EQ(N_toocsg(&work, a, b, out, stack.get(), stack.get()), 0);
                const std::vector<double> U = knotsOf(*out);
                EXPECT_EQ(countOf(U, a), p + 1);
                EXPECT_EQ(countOf(U, b), p + 1);
                EXPECT_EQ(U.front(), a);
                EXPECT_EQ(U.back(), b);
                // Both `last` fields are highest indices, not counts. A cubic with four points has
                // 3 + 3 + 1 = 7, the last index of its eight knots.
                EXPECT_EQ(out->polygon->last + p + 1, out->knots->last);
                EXPECT_LT(curveDeviation(out, &c.curve), kShapeTolerance)
                    << "degree " << p << " [" << a << ", " << b << "]";
                EXPECT_EQ(U_iscurr(out), s.rational ? 1 : 0);
            }
        }
    }
}

// The comparisons of knots here use plain equality, without a tolerance: where a cut falls on an
// end of the domain, nothing may be recomputed and rounded.
TEST(CurveSegment, WholeDomainAndEndPiecesKeepTheInputsValues) {
    TestCurve c;
    makeCurve({3, true, false}, 60, &c);
    ScopedStack stack;
    CurveRec whole;
    U_inicur(&whole);
    ASSERT_EQ(N_toocsg(&c.curve, 0.0, 1.0, &whole, stack.get(), stack.get()), 0);
    EXPECT_EQ(knotsOf(whole), c.knots);
    ASSERT_EQ(whole.polygon->last, c.polygon.last);
    for (int i = 0; i <= c.polygon.last; ++i) {
        EXPECT_TRUE(samePoint(whole.polygon->points[i], c.points[i]));
    }
    // Up to the end: the last knots and points stay as they were.
    CurveRec tail;
    U_inicur(&tail);
    ASSERT_EQ(N_toocsg(&c.curve, 0.4, 1.0, &tail, stack.get(), stack.get()), 0);
    // Inserting 0.4 up to multiplicity three changes only the points whose influence reaches
    // across 0.4. The last four points of the cubic escape this only if at least three interior
    // knots lie beyond 0.4, so a new seed or shape has to keep that true.
    for (int i = 0; i <= 3; ++i) {
        EXPECT_TRUE(
            samePoint(tail.polygon->points[tail.polygon->last - i], c.points[c.polygon.last - i]));
    }
    // Inside one span: one Bezier piece.
    const double a = c.knots[4] + 0.1 * (c.knots[5] - c.knots[4]);
    const double b = c.knots[4] + 0.7 * (c.knots[5] - c.knots[4]);
    CurveRec piece;
    U_inicur(&piece);
    ASSERT_EQ(N_toocsg(&c.curve, a, b, &piece, stack.get(), stack.get()), 0);
    EXPECT_EQ(piece.polygon->last, 3);
    EXPECT_EQ(knotsOf(piece), (std::vector<double>{a, a, a, a, b, b, b, b}));
}

TEST(CurveSegment, RefusesEmptyAndOutsideIntervals) {
    TestCurve c;
    makeCurve({2, false, false}, 61, &c);
    ScopedStack stack;
    CurveRec out;
    U_inicur(&out);
    // NaN compares false with everything, so a check of the form a >= b would let it pass. The
    // pair is here to make sure that the interval is accepted only when a < b really holds.
    for (const auto& [a, b] : {std::pair{0.5, 0.5}, {0.6, 0.4}, {NAN, 0.4}}) {
        EXPECT_EQ(N_toocsg(&c.curve, a, b, &out, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCSG"));
    }
    // These intervals are in order, so they get past the first check; the end outside [0, 1] is
    // then refused by the span search, and the error carries that routine's name instead of
    // N_TOOCSG.
    EXPECT_EQ(N_toocsg(&c.curve, -0.5, 0.4, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_PARAM, "N_KNTFSP"));
    EXPECT_EQ(N_toocsg(&c.curve, 0.5, 1.5, &out, stack.get(), stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_PARAM, "N_KNTFSP"));
    // The same record went through all the refused calls, so this one check shows that none of
    // them left a partial curve in it.
    EXPECT_EQ(U_iscurn(&out), 1);
}

// ---- Splitting.

TEST(CurveSplit, HalvesMeetAndReproduceTheCurve) {
    unsigned seed = 70;
    for (const Shape& s : kShapes) {
        TestCurve c;
        makeCurve(s, seed++, &c);
        const int p = s.degree;
        // The middle value is an existing knot, so fewer than p insertions are needed there, while
        // the other two normally fall between knots.
        for (double u : {0.29, c.knots[p + 1], 0.77}) {
            ScopedStack stack;
            CurveRec left;
            CurveRec right;
            U_inicur(&left);
            U_inicur(&right);
            ASSERT_EQ(N_toocsp(&c.curve, u, &left, &right, stack.get()), 0);
            EXPECT_EQ(left.knots->knots[left.knots->last], u);
            EXPECT_EQ(right.knots->knots[0], u);
            EXPECT_EQ(countOf(knotsOf(left), u), p + 1);
            EXPECT_EQ(countOf(knotsOf(right), u), p + 1);
            const WeightedPointRec& end = left.polygon->points[left.polygon->last];
            const WeightedPointRec& start = right.polygon->points[0];
            EXPECT_TRUE(samePoint(end, start));
            EXPECT_LT(curveDeviation(&left, &c.curve), kShapeTolerance);
            EXPECT_LT(curveDeviation(&right, &c.curve), kShapeTolerance);
            // Together they hold one more point per insertion than the curve.
            const int s0 = countOf(c.knots, u);
            // Raising u to multiplicity p takes p - s0 insertions, and the joint is then stored in
            // both halves. For p = 3, c.polygon.last = 6 and s0 = 0, the 7 points become 10, the
            // halves hold 11, and their last indices add up to 9, so both sides are 10.
            EXPECT_EQ(left.polygon->last + right.polygon->last + 1, c.polygon.last + p - s0 + 1);
        }
    }
}

TEST(CurveSplit, SnapsOntoNearKnotsAndRefusesTheEnds) {
    TestCurve c;
    // Degree 3 with 13 knots needs 9 points. The single knot 0.25 serves the snapping check, and
    // the triple knot 0.5 already has multiplicity p.
    c.knots = {0, 0, 0, 0, 0.25, 0.5, 0.5, 0.5, 0.75, 1, 1, 1, 1};
    std::mt19937 rng(3);
    for (int i = 0; i < 9; ++i) {
        c.points.push_back(vk::test::randomControlPoint(rng, true, false));
    }
    c.link(3);
    ScopedStack stack;
    CurveRec left;
    CurveRec right;
    U_inicur(&left);
    U_inicur(&right);
    // The parameter is 5e-7 above the knot, and the left half must end exactly on 0.25. Without
    // snapping, the cut would leave a span of that tiny length in the right half.
    ASSERT_EQ(N_toocsp(&c.curve, 0.25 + 5e-7, &left, &right, stack.get()), 0);
    EXPECT_EQ(left.knots->knots[left.knots->last], 0.25);
    // At a knot of multiplicity p no point is computed: both halves end on the input point.
    CurveRec left2;
    CurveRec right2;
    U_inicur(&left2);
    U_inicur(&right2);
    ASSERT_EQ(N_toocsp(&c.curve, 0.5, &left2, &right2, stack.get()), 0);
    // The copies of 0.5 are knots 5 to 7, so the curve passes through point 7 - 3 = 4 there, and
    // both halves take it over unchanged.
    EXPECT_TRUE(samePoint(left2.polygon->points[left2.polygon->last], c.points[4]));
    EXPECT_TRUE(samePoint(right2.polygon->points[0], c.points[4]));
    // The first two values snap onto the ends 1 and 0, so they are refused like the ends
    // themselves: one half would have no length. The value outside the domain is reported under
    // N_TOOCSP too, unlike in the segment tests.
    for (double u : {1.0 - 5e-7, 5e-7, 0.0, 1.0, 1.5}) {
        CurveRec l;
        CurveRec r;
        U_inicur(&l);
        U_inicur(&r);
        EXPECT_EQ(N_toocsp(&c.curve, u, &l, &r, stack.get()), 1);
        EXPECT_TRUE(errorIs(ERR_PARAM, "N_TOOCSP")) << u;
        EXPECT_EQ(U_iscurn(&l), 1);
        EXPECT_EQ(U_iscurn(&r), 1);
    }
}

// The halves are written while the curve is read, so the curve may not be one of them.
TEST(CurveSplit, RefusesTheCurveAsAHalf) {
    TestCurve c;
    makeCurve({3, false, false}, 71, &c);
    ScopedStack stack;
    CurveRec half;
    U_inicur(&half);
    EXPECT_EQ(N_toocsp(&c.curve, 0.5, &c.curve, &half, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_INPUT, "N_TOOCSP"));
    EXPECT_EQ(N_toocsp(&c.curve, 0.5, &half, &c.curve, stack.get()), 1);
    // The halves also have to be two different records, since the second one written would replace
    // the first.
    EXPECT_EQ(N_toocsp(&c.curve, 0.5, &half, &half, stack.get()), 1);
    // The curve was passed as an output twice, so its knots show that the refusal came before
    // anything was written.
    EXPECT_EQ(knotsOf(c.curve), c.knots);
}

// ---- Isocurves.

TEST(SurfaceIsocurve, LiesOnTheSurfaceAndTakesBoundariesExactly) {
    for (bool rational : {false, true}) {
        vk::test::TestSurface s;
        makeSurface(rational ? 81 : 80, rational, &s);
        // Type 1 holds v fixed and runs along u, type 2 the other way round. The cut direction
        // therefore uses the other knot vector, of degree 2 in v and 3 in u, and cut[d + 1] is its
        // first interior knot.
        for (int16_t type : {1, 2}) {
            const std::vector<double>& cut = type == 1 ? s.knotsV : s.knotsU;
            const int d = type == 1 ? 2 : 3;
            for (double x : {0.0, 0.33, cut[d + 1], 1.0}) {
                ScopedStack stack;
                CurveRec iso;
                U_inicur(&iso);
                ASSERT_EQ(N_tooscx(&s.surface, x, type, &iso, stack.get()), 0);
                EXPECT_EQ(knotsOf(iso), type == 1 ? s.knotsU : s.knotsV);
                double worst = 0.0;
                for (int k = 0; k <= 400; ++k) {
                    const double t = k / 400.0;
                    PointRec onCurve{};
                    PointRec onSurface{};
                    ASSERT_EQ(N_curevn(&iso, t, SPAN_RIGHT, &onCurve), 0);
                    ASSERT_EQ(N_surevn(&s.surface, type == 1 ? t : x, type == 1 ? x : t, SPAN_RIGHT,
                                       SPAN_RIGHT, &onSurface),
                              0);
                    worst = std::max(worst, vk::test::pointDistance(onCurve, onSurface));
                }
                EXPECT_LT(worst, kShapeTolerance) << "type " << type << " x " << x;
                if (x == 0.0 || x == 1.0) {
                    // Here `last` is a count, so the loop stops before it. At an end of the domain
                    // only the outermost row or column of control points has influence: type 1 at
                    // x = 1 must return rows[i][countV - 1], type 2 at x = 0 rows[0][i].
                    const int last = type == 1 ? s.countU : s.countV;
                    for (int i = 0; i < last; ++i) {
                        const int edge = (x == 0.0) ? 0 : (type == 1 ? s.countV : s.countU) - 1;
                        const WeightedPointRec& q = type == 1 ? s.rows[i][edge] : s.rows[edge][i];
                        EXPECT_TRUE(samePoint(iso.polygon->points[i], q));
                    }
                }
            }
        }
    }
}

TEST(SurfaceIsocurve, RefusesOtherTypesFirst) {
    std::mt19937 rng(82);
    vk::test::TestSurface s;
    vk::test::randomSurface(rng, vk::test::SurfaceShape{}, &s);
    ScopedStack stack;
    CurveRec iso;
    U_inicur(&iso);
    // Both the type 3 and the parameter 7.0 are invalid, so the option error shows that the type
    // is checked first. The second call has a valid type and reaches the parameter check.
    EXPECT_EQ(N_tooscx(&s.surface, 7.0, 3, &iso, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_OPTION, "N_TOOSCX"));
    EXPECT_EQ(N_tooscx(&s.surface, 7.0, 1, &iso, stack.get()), 1);
    EXPECT_TRUE(errorIs(ERR_PARAM, "N_KNTFSP"));
    EXPECT_EQ(U_iscurn(&iso), 1);
}

// ---- Bezier decomposition.

TEST(BezierDecomposition, PiecesReproduceTheCurveOverTheirSpans) {
    unsigned seed = 90;
    for (const Shape& s : kShapes) {
        TestCurve c;
        makeCurve(s, seed++, &c);
        const int p = s.degree;
        ScopedStack stack;
        CurveRec** pieces = nullptr;
        // No decomposition can give -7, so the comparison below passes only if the call has set
        // the value.
        int32_t last = -7;
        ASSERT_EQ(N_toocdc(&c.curve, &pieces, &last, stack.get()), 0);
        int32_t spans = 0;
        N_kntnsp(&c.knotRecord, static_cast<int16_t>(p), &spans);
        ASSERT_EQ(last, spans - 1);
        // Dropping p knots at each end and then the repeats leaves the span limits. Degree 2 with
        // {0, 0, 0, 0.4, 0.4, 0.7, 0.7, 1, 1, 1} gives {0, 0.4, 0.7, 1}, and piece k runs from
        // breaks[k] to breaks[k + 1].
        std::vector<double> breaks(c.knots.begin() + p, c.knots.end() - p);
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
        for (int32_t k = 0; k <= last; ++k) {
            const CurveRec& piece = *pieces[k];
            EXPECT_EQ(piece.polygon->last, p);
            EXPECT_EQ(knotsOf(piece).front(), breaks[k]);
            EXPECT_EQ(knotsOf(piece).back(), breaks[k + 1]);
            EXPECT_LT(curveDeviation(&piece, &c.curve), kShapeTolerance)
                << "degree " << p << " piece " << k;
        }
        // Neighbours share their end points.
        for (int32_t k = 0; k < last; ++k) {
            EXPECT_TRUE(
                samePoint(pieces[k]->polygon->points[p], pieces[k + 1]->polygon->points[0]));
        }
    }
}

// In both curves no knot has to be inserted, so the points must come through as they were given.
TEST(BezierDecomposition, SingleSegmentsAndFullKnotsCopyThePoints) {
    TestCurve single;
    single.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    std::mt19937 rng(4);
    for (int i = 0; i < 4; ++i) {
        single.points.push_back(vk::test::randomControlPoint(rng, true, false));
    }
    single.link(3);
    ScopedStack stack;
    CurveRec** pieces = nullptr;
    int32_t last = -1;
    ASSERT_EQ(N_toocdc(&single.curve, &pieces, &last, stack.get()), 0);
    ASSERT_EQ(last, 0);
    EXPECT_EQ(knotsOf(*pieces[0]), single.knots);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(samePoint(pieces[0]->polygon->points[i], single.points[i]));
    }
    // Interior knots of multiplicity p: every piece is a run of the input's points.
    TestCurve full;
    full.knots = {0, 0, 0, 0.4, 0.4, 0.7, 0.7, 1, 1, 1};
    for (int i = 0; i < 7; ++i) {
        full.points.push_back(vk::test::randomControlPoint(rng, false, false));
    }
    full.link(2);
    ASSERT_EQ(N_toocdc(&full.curve, &pieces, &last, stack.get()), 0);
    ASSERT_EQ(last, 2);
    for (int k = 0; k <= 2; ++k) {
        for (int i = 0; i <= 2; ++i) {
            // Neighbouring pieces share a point, so each starts two further on: the seven points
            // are used as 0 to 2, 2 to 4 and 4 to 6.
            EXPECT_TRUE(samePoint(pieces[k]->polygon->points[i], full.points[2 * k + i]));
        }
    }
}

// Of degree 0 every span is a piece of one point, the last one too, on storage that held other
// values before.
TEST(BezierDecomposition, DegreeZeroGivesEverySpanItsPointAndEnds) {
    {
        // Knot storage of the pieces' size, given back full of NaN just before.
        ScopedStack used;
        // The argument 1 is the highest index, so a block holds two doubles, as many as the knots
        // of a degree 0 piece. If such storage is handed out again and a knot is left unwritten,
        // the NaN makes the comparisons below fail, since it equals nothing.
        for (int i = 0; i < 16; ++i) {
            double* block = S_getr1d(1, used.get());
            ASSERT_NE(block, nullptr);
            block[0] = block[1] = std::nan("");
        }
    }
    TestCurve steps;
    steps.knots = {0, 0.25, 0.25, 0.5, 1};
    std::mt19937 rng(6);
    for (int i = 0; i < 4; ++i) {
        steps.points.push_back(vk::test::randomControlPoint(rng, true, false));
    }
    steps.link(0);
    ScopedStack stack;
    CurveRec** pieces = nullptr;
    int32_t last = -1;
    ASSERT_EQ(N_toocdc(&steps.curve, &pieces, &last, stack.get()), 0);
    // The empty span [0.25, 0.25] has no piece.
    ASSERT_EQ(last, 2);
    // Index of the knot that opens each non-empty span. With degree 0 it is the index of the
    // span's point as well: piece 1 starts at knot 2, runs from 0.25 to 0.5 and holds point 2,
    // while point 1 belongs to the empty span.
    const int first[] = {0, 2, 3};
    for (int k = 0; k <= last; ++k) {
        EXPECT_EQ(pieces[k]->polygon->last, 0);
        EXPECT_EQ(pieces[k]->degree, 0);
        EXPECT_EQ(knotsOf(*pieces[k]),
                  (std::vector<double>{steps.knots[first[k]], steps.knots[first[k] + 1]}))
            << "piece " << k;
        EXPECT_TRUE(samePoint(pieces[k]->polygon->points[0], steps.points[first[k]]));
    }
    TestCurve one;
    // The smallest curve possible, one span and one point, where the first piece is also the last.
    // Its domain [-1, 2] shows that the ends come from the knots and are not taken to be 0 and 1.
    one.knots = {-1, 2};
    one.points.push_back(vk::test::randomControlPoint(rng, false, true));
    one.link(0);
    ASSERT_EQ(N_toocdc(&one.curve, &pieces, &last, stack.get()), 0);
    ASSERT_EQ(last, 0);
    EXPECT_EQ(knotsOf(*pieces[0]), one.knots);
    EXPECT_TRUE(samePoint(pieces[0]->polygon->points[0], one.points[0]));
}

}  // namespace
