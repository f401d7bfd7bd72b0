// Knot insertion and refinement, segments and splits, and degree elevation compared with two
// independent NURBS kernels (OpenCASCADE and SINTEF's spline library). The coefficients of a
// B-spline of given degree and knots are unique, so control points, weights and knots are
// compared, not only points. Seeded random curves of degrees 1 to 7, rational and not, interior
// knots of every multiplicity up to the degree; surfaces where the kernel offers the operation.
#include <gtest/gtest.h>

#include <sisl.h>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/degree_elevation.h"
#include "nurbs/tools/knot_insert.h"
#include "nurbs/tools/segments.h"
#include "tests/support/peer_adapters.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::euclideanOf;
using vk::test::isRational;
using vk::test::TestCurve;
using vk::test::TestSurface;

// Relative tolerance: the curve comparison scales it by knot range, polygon size and largest
// weight before use. With a polygon of size 10, control points may be 1e-10 apart.
constexpr double kTolerance = 1e-11;

// A B-spline as plain numbers: knots, Euclidean control points and weights (1 when
// non-rational).
struct Coefficients {
    int degree = 0;
    std::vector<double> knots;
    std::vector<PointRec> points;
    std::vector<double> weights;
};

// Copies a record into plain vectors. The tests call this before N_enurbs, so the comparison does
// not depend on storage tied to the stack. `last` is the highest index, not a count, hence the + 1
// on the knots and the <= in the loop.
Coefficients ofRecord(const CurveRec& c) {
    Coefficients k;
    k.degree = c.degree;
    k.knots.assign(c.knots->knots, c.knots->knots + c.knots->last + 1);
    for (int i = 0; i <= c.polygon->last; ++i) {
        const WeightedPointRec& q = c.polygon->points[i];
        k.points.push_back(euclideanOf(q));
        // A non-rational point carries a mark in place of a weight, so w must not be read as a
        // number there. Writing 1 lets it compare equal to the unit weight a peer reports.
        k.weights.push_back(isRational(q) ? q.w : 1.0);
    }
    return k;
}

// OpenCASCADE numbers poles from 1 and stores distinct knots with multiplicities. KnotSequence
// writes them out flat with repeats, the form our records use. The array must have exactly poles +
// degree + 1 entries: 5 poles of degree 2 need 8.
Coefficients ofOcct(const Handle(Geom_BSplineCurve) & curve) {
    Coefficients k;
    k.degree = curve->Degree();
    TColStd_Array1OfReal sequence(1, curve->NbPoles() + curve->Degree() + 1);
    curve->KnotSequence(sequence);
    for (int i = sequence.Lower(); i <= sequence.Upper(); ++i) {
        k.knots.push_back(sequence(i));
    }
    for (int i = 1; i <= curve->NbPoles(); ++i) {
        k.points.push_back(vk::test::fromOcct(curve->Pole(i).XYZ()));
        k.weights.push_back(curve->Weight(i));
    }
    return k;
}

// SISL stores the order ik, which is degree + 1, and the number of vertices `in`, so the flat knot
// vector et has in + ik entries. A cubic with 12 vertices has ik = 4 and 16 knots.
Coefficients ofSisl(const SISLCurve* curve) {
    Coefficients k;
    k.degree = curve->ik - 1;
    k.knots.assign(curve->et, curve->et + curve->in + curve->ik);
    // Kinds 2 and 4 are SISL's rational B-spline and rational Bezier curves; the coefficient array
    // to read depends on this.
    const bool rational = curve->ikind == 2 || curve->ikind == 4;
    for (int i = 0; i < curve->in; ++i) {
        if (rational) {
            // rcoef holds homogeneous vertices (wx, wy, wz, w), four numbers each, so the
            // coordinates are divided by h[3] to become Euclidean. For example (4, 2, 0, 2) is the
            // point (2, 1, 0) with weight 2. ecoef below holds plain triples, and both strides
            // rely on the curve being three-dimensional.
            const double* h = curve->rcoef + 4 * i;
            k.points.push_back(PointRec{h[0] / h[3], h[1] / h[3], h[2] / h[3]});
            k.weights.push_back(h[3]);
        } else {
            const double* e = curve->ecoef + 3 * i;
            k.points.push_back(PointRec{e[0], e[1], e[2]});
            k.weights.push_back(1.0);
        }
    }
    return k;
}

// Agreement within kTolerance relative to the knot range, the polygon's size and the largest
// weight.
::testing::AssertionResult agree(const Coefficients& ours, const Coefficients& peer, double size) {
    // The sizes must match before anything is indexed, because the loops below run over our sizes
    // and read the peer's vectors at the same positions. Weights need no check of their own: each
    // reader appends one weight per point.
    if (ours.degree != peer.degree || ours.knots.size() != peer.knots.size() ||
        ours.points.size() != peer.points.size()) {
        return ::testing::AssertionFailure()
               << "shapes differ: degree " << ours.degree << "/" << peer.degree << ", knots "
               << ours.knots.size() << "/" << peer.knots.size() << ", points " << ours.points.size()
               << "/" << peer.points.size();
    }
    // The floor of 1 stops a short parameter range from tightening the tolerance below kTolerance
    // itself.
    const double range = std::max(1.0, std::fabs(ours.knots.back() - ours.knots.front()));
    for (size_t i = 0; i < ours.knots.size(); ++i) {
        if (std::fabs(ours.knots[i] - peer.knots[i]) > kTolerance * range) {
            return ::testing::AssertionFailure()
                   << "knot " << i << ": " << ours.knots[i] << " vs " << peer.knots[i];
        }
    }
    // Starting from 1 gives non-rational curves, and rational ones with small weights, the plain
    // tolerance. A largest weight of 4 allows 4e-11.
    double wmax = 1.0;
    for (double w : ours.weights) {
        wmax = std::max(wmax, std::fabs(w));
    }
    for (size_t i = 0; i < ours.points.size(); ++i) {
        const double d = vk::test::distance(ours.points[i], peer.points[i]);
        if (d > kTolerance * size) {
            return ::testing::AssertionFailure() << "point " << i << " apart by " << d;
        }
        if (std::fabs(ours.weights[i] - peer.weights[i]) > kTolerance * wmax) {
            return ::testing::AssertionFailure()
                   << "weight " << i << ": " << ours.weights[i] << " vs " << peer.weights[i];
        }
    }
    return ::testing::AssertionSuccess();
}

struct Case {
    int degree;
    bool rational;
    unsigned seed;
};

// Three seeds for each degree and kind make 7 * 2 * 3 = 42 cases, with seeds 500 to 541. The seed
// counts up in loop order, so changing a loop gives other cases different curves; rational degree
// 3, for instance, now has seeds 515 to 517.
std::vector<Case> cases() {
    std::vector<Case> list;
    unsigned seed = 500;
    for (int degree = 1; degree <= 7; ++degree) {
        for (bool rational : {false, true}) {
            for (int k = 0; k < 3; ++k) {
                list.push_back(Case{degree, rational, seed++});
            }
        }
    }
    return list;
}

// Names the case in failure messages; degree, kind and seed are all makeCurve needs to rebuild the
// curve.
std::string describe(const Case& c) {
    return "degree " + std::to_string(c.degree) + (c.rational ? " rational" : "") + " seed " +
           std::to_string(c.seed);
}

// The generator is seeded from the case alone, so each test sees the same curve for the same case,
// whatever ran before it.
void makeCurve(const Case& k, TestCurve* c) {
    std::mt19937 rng(k.seed);
    vk::test::CurveShape shape;
    shape.degree = k.degree;
    // Enough points to leave interior knots at each degree: a clamped curve of degree p with 2p +
    // 6 points has p + 5 of them. Degree 3 gives 12 points, 16 knots and 8 interior knots.
    shape.points = 2 * k.degree + 6;
    shape.rational = k.rational;
    vk::test::randomCurve(rng, shape, c);
}

// A parameter inside span `span`, well away from its knots.
double inside(const TestCurve& c, int span, double fraction) {
    // Linear interpolation across the span: between knots 0.2 and 0.6 a fraction of 0.43 gives
    // 0.372. On a span of zero length the result is the knot itself, so callers that want a new
    // value must skip such spans.
    return c.knots[span] + fraction * (c.knots[span + 1] - c.knots[span]);
}

int firstSpan(const TestCurve& c) {
    // In a clamped knot vector the indices 0 to p hold the start value, so the first span with
    // length begins at index p.
    return c.curve.degree;
}

int lastSpan(const TestCurve& c) {
    // The last span with length begins just before the p + 1 end knots. For degree 2 and knots 0 0
    // 0 0.5 0.5 1 1 1 this is 8 - 2 - 2 = 4, the span from 0.5 to 1.
    return static_cast<int>(c.knots.size()) - c.curve.degree - 2;
}

// An interior knot and its multiplicity, when the curve has one.
bool interiorKnot(const TestCurve& c, double* u, int* s) {
    const int p = c.curve.degree;
    // The two clamped ends take 2p + 2 knots, so no more than that means a single Bezier piece.
    // The outputs are then left untouched. Otherwise the lowest interior knot is taken and its
    // repeats are counted by exact equality: 0 0 0 0.5 0.5 1 1 1 gives u = 0.5 and s = 2.
    if (static_cast<int>(c.knots.size()) <= 2 * p + 2) {
        return false;
    }
    *u = c.knots[p + 1];
    *s = static_cast<int>(std::count(c.knots.begin(), c.knots.end(), *u));
    return true;
}

// The caller owns the returned curve and releases it with freeCurve.
SISLCurve* sislCopy(const TestCurve& c) {
    return vk::test::toSisl(c);
}

class KnotOpsPeers : public ::testing::TestWithParam<Case> {};

// Inserts one value a given number of times and compares the three results. Each insertion starts
// again from the unchanged curve c, so one does not build on another.
TEST_P(KnotOpsPeers, InsertionAgrees) {
    TestCurve c;
    makeCurve(GetParam(), &c);
    const int p = c.curve.degree;
    const double size = vk::test::polygonSize(c);
    struct Insertion {
        double u;
        int r;
    };
    // One insertion leaves the new knot simple; p insertions raise it to full multiplicity, where
    // the curve passes through a control point.
    std::vector<Insertion> insertions = {{inside(c, firstSpan(c), 0.37), 1},
                                         {inside(c, lastSpan(c), 0.61), p}};
    double knot = 0.0;
    int s = 0;
    // An existing knot can take only p - s more copies before its multiplicity reaches the degree.
    // With p = 3 and s = 1 that is 2; with s = p nothing is left to insert and the case is
    // dropped.
    if (interiorKnot(c, &knot, &s) && s < p) {
        insertions.push_back({knot, p - s});
    }
    for (const Insertion& in : insertions) {
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(N_toocki(&c.curve, in.u, in.r, &out, &stack, &stack), 0);
        const Coefficients ours = ofRecord(out);
        N_enurbs(&stack);

        Handle(Geom_BSplineCurve) occt = vk::test::toOcct(c);
        // The final true adds in.r to the multiplicity already there instead of treating it as the
        // target. For an existing knot with s = 1 and r = 2 the result is 3, as in our call. The
        // zero tolerance matches existing knots exactly.
        occt->InsertKnot(in.u, in.r, 0.0, true);
        EXPECT_TRUE(agree(ours, ofOcct(occt), size)) << describe(GetParam()) << " u " << in.u;

        SISLCurve* sisl = sislCopy(c);
        // s1017 inserts one knot per call and returns a new curve, so r copies take r calls. The
        // previous curve is freed at each step, which leaves a single curve to free after the
        // loop.
        for (int j = 0; j < in.r; ++j) {
            SISLCurve* next = nullptr;
            int status = 0;
            s1017(sisl, &next, in.u, &status);
            // SISL reports errors as negative status values and warnings as positive ones, so
            // warnings are let through.
            ASSERT_GE(status, 0);
            freeCurve(sisl);
            sisl = next;
        }
        EXPECT_TRUE(agree(ours, ofSisl(sisl), size)) << describe(GetParam()) << " u " << in.u;
        freeCurve(sisl);
    }
}

// Inserts many values in one call. Our routine and SISL take the flat list with repeats, while
// OpenCASCADE needs the same list as distinct values with counts.
TEST_P(KnotOpsPeers, RefinementAgrees) {
    TestCurve c;
    makeCurve(GetParam(), &c);
    const int p = c.curve.degree;
    const double size = vk::test::polygonSize(c);
    // One new value in every span, twice where the degree allows, and the first interior knot
    // raised to the degree.
    std::vector<double> X;
    for (int span = firstSpan(c); span <= lastSpan(c); ++span) {
        // Repeated knots form spans of zero length. There inside() would return the knot itself
        // and push its multiplicity up by values not meant for it.
        if (c.knots[span] == c.knots[span + 1]) {
            continue;
        }
        const double u = inside(c, span, 0.43);
        X.push_back(u);
        // A curve of degree 1 reaches full multiplicity with one copy, so it gets no second.
        if (p > 1) {
            X.push_back(u);
        }
    }
    double knot = 0.0;
    int s = 0;
    if (interiorKnot(c, &knot, &s)) {
        // The count is zero when the knot already has multiplicity p, and then nothing is
        // appended.
        X.insert(X.end(), p - s, knot);
    }
    // The raised knot was appended at the end, so the list must be sorted before use. The grouping
    // below also relies on equal values being neighbours.
    std::sort(X.begin(), X.end());
    // The list refers to the storage of X without copying it, so X must keep its size until the
    // refinement is done. `last` is the highest index.
    KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec out;
    U_inicur(&out);
    ASSERT_EQ(N_toocrf(&c.curve, &list, &out, &stack, &stack), 0);
    const Coefficients ours = ofRecord(out);
    N_enurbs(&stack);

    std::vector<double> distinct;
    std::vector<int> counts;
    // Collapses runs of equal values into a value and a count. For p = 3 and a first interior knot
    // with s = 1, both the new value before it and the knot itself end with count 2. Exact
    // comparison works because repeats are copies of the same double.
    for (double x : X) {
        if (distinct.empty() || distinct.back() != x) {
            distinct.push_back(x);
            counts.push_back(0);
        }
        ++counts.back();
    }
    TColStd_Array1OfReal knots(1, static_cast<int>(distinct.size()));
    TColStd_Array1OfInteger mults(1, static_cast<int>(distinct.size()));
    for (size_t i = 0; i < distinct.size(); ++i) {
        knots(static_cast<int>(i) + 1) = distinct[i];
        mults(static_cast<int>(i) + 1) = counts[i];
    }
    Handle(Geom_BSplineCurve) occt = vk::test::toOcct(c);
    // As with single insertion, true means the counts are added to existing multiplicities.
    // Without it the count for the interior knot would be read as its final multiplicity.
    occt->InsertKnots(knots, mults, 0.0, true);
    EXPECT_TRUE(agree(ours, ofOcct(occt), size)) << describe(GetParam());

    SISLCurve* sisl = sislCopy(c);
    SISLCurve* refined = nullptr;
    int status = 0;
    s1018(sisl, X.data(), static_cast<int>(X.size()), &refined, &status);
    ASSERT_GE(status, 0);
    EXPECT_TRUE(agree(ours, ofSisl(refined), size)) << describe(GetParam());
    freeCurve(refined);
    freeCurve(sisl);
}

// Cuts out a piece between two parameters and splits the curve at one parameter. Comparing knots
// also checks that the new ends are clamped in the same way by the three kernels.
TEST_P(KnotOpsPeers, SegmentsAndSplitsAgree) {
    TestCurve c;
    makeCurve(GetParam(), &c);
    const double size = vk::test::polygonSize(c);
    double knot = 0.0;
    int s = 0;
    const double a = inside(c, firstSpan(c), 0.31);
    // With an interior knot, a and b lie in different spans, so the piece keeps knots between its
    // ends. Without one, both would fall in the same span and the fixed 0.83 is used, which suits
    // a parameter range of 0 to 1.
    const double b = interiorKnot(c, &knot, &s) ? inside(c, lastSpan(c), 0.77) : 0.83;
    MemStackRec stack;
    N_inurbs(&stack);
    CurveRec piece;
    U_inicur(&piece);
    ASSERT_EQ(N_toocsg(&c.curve, a, b, &piece, &stack, &stack), 0);
    const Coefficients ours = ofRecord(piece);
    // Splitting at an existing knot covers the case where part of the needed multiplicity is
    // already there, and its copies must not be counted twice in the two pieces.
    const double u = interiorKnot(c, &knot, &s) ? knot : 0.55;
    CurveRec left;
    CurveRec right;
    U_inicur(&left);
    U_inicur(&right);
    ASSERT_EQ(N_toocsp(&c.curve, u, &left, &right, &stack), 0);
    const Coefficients oursLeft = ofRecord(left);
    const Coefficients oursRight = ofRecord(right);
    N_enurbs(&stack);

    Handle(Geom_BSplineCurve) occt = vk::test::toOcct(c);
    // Segment changes the curve in place, so the piece and the two halves each start from a fresh
    // copy. The split is expressed as two segments that meet at u.
    occt->Segment(a, b);
    EXPECT_TRUE(agree(ours, ofOcct(occt), size)) << describe(GetParam());
    Handle(Geom_BSplineCurve) occtLeft = vk::test::toOcct(c);
    occtLeft->Segment(c.knots.front(), u);
    EXPECT_TRUE(agree(oursLeft, ofOcct(occtLeft), size)) << describe(GetParam());
    Handle(Geom_BSplineCurve) occtRight = vk::test::toOcct(c);
    occtRight->Segment(u, c.knots.back());
    EXPECT_TRUE(agree(oursRight, ofOcct(occtRight), size)) << describe(GetParam());

    SISLCurve* sisl = sislCopy(c);
    SISLCurve* part = nullptr;
    int status = 0;
    // s1712 picks the part between two parameters and s1710 splits at one. Both return new curves
    // and sisl serves as input to both, so four curves are freed at the end.
    s1712(sisl, a, b, &part, &status);
    ASSERT_GE(status, 0);
    EXPECT_TRUE(agree(ours, ofSisl(part), size)) << describe(GetParam());
    SISLCurve* first = nullptr;
    SISLCurve* second = nullptr;
    s1710(sisl, u, &first, &second, &status);
    ASSERT_GE(status, 0);
    EXPECT_TRUE(agree(oursLeft, ofSisl(first), size)) << describe(GetParam());
    EXPECT_TRUE(agree(oursRight, ofSisl(second), size)) << describe(GetParam());
    freeCurve(part);
    freeCurve(first);
    freeCurve(second);
    freeCurve(sisl);
}

// Raising the degree by t also raises the multiplicity of each distinct knot by t, which keeps the
// continuity there. Degree 7 with t = 3 reaches degree 10.
TEST_P(KnotOpsPeers, ElevationAgrees) {
    TestCurve c;
    makeCurve(GetParam(), &c);
    const int p = c.curve.degree;
    const double size = vk::test::polygonSize(c);
    for (int t : {1, 2, 3}) {
        MemStackRec stack;
        N_inurbs(&stack);
        CurveRec out;
        U_inicur(&out);
        ASSERT_EQ(N_toocde(&c.curve, t, &out, &stack, &stack), 0);
        const Coefficients ours = ofRecord(out);
        N_enurbs(&stack);

        Handle(Geom_BSplineCurve) occt = vk::test::toOcct(c);
        // OpenCASCADE takes the target degree, while our routine takes the increase t.
        occt->IncreaseDegree(p + t);
        EXPECT_TRUE(agree(ours, ofOcct(occt), size)) << describe(GetParam()) << " t " << t;

        SISLCurve* sisl = sislCopy(c);
        SISLCurve* raised = nullptr;
        int status = 0;
        // SISL takes the target order, one more than the degree: raising degree 3 by 2 asks for
        // order 6.
        s1750(sisl, p + t + 1, &raised, &status);
        ASSERT_GE(status, 0);
        EXPECT_TRUE(agree(ours, ofSisl(raised), size)) << describe(GetParam()) << " t " << t;
        freeCurve(raised);
        freeCurve(sisl);
    }
}

INSTANTIATE_TEST_SUITE_P(RandomCurves, KnotOpsPeers, ::testing::ValuesIn(cases()));

// ---- Surfaces: insertion, refinement and elevation in each direction against OpenCASCADE.

struct SurfaceCoefficients {
    // No degrees are stored: in each direction the degree is knots - points - 1, so equal counts
    // of both imply equal degrees. Points and weights are indexed by u first, then v.
    std::vector<double> knotsU;
    std::vector<double> knotsV;
    std::vector<std::vector<PointRec>> points;
    std::vector<std::vector<double>> weights;
};

// Like the curve reader, copies the values out before the stack is ended; rows[i][j] has i along u
// and j along v.
SurfaceCoefficients ofRecord(const SurfaceRec& s) {
    SurfaceCoefficients k;
    k.knotsU.assign(s.knotsU->knots, s.knotsU->knots + s.knotsU->last + 1);
    k.knotsV.assign(s.knotsV->knots, s.knotsV->knots + s.knotsV->last + 1);
    for (int i = 0; i <= s.net->lastU; ++i) {
        k.points.emplace_back();
        k.weights.emplace_back();
        for (int j = 0; j <= s.net->lastV; ++j) {
            const WeightedPointRec& q = s.net->rows[i][j];
            k.points.back().push_back(euclideanOf(q));
            k.weights.back().push_back(isRational(q) ? q.w : 1.0);
        }
    }
    return k;
}

// Both directions are expanded to flat knot sequences, and the poles are read from index 1 with u
// first to match the layout of our net.
SurfaceCoefficients ofOcct(const Handle(Geom_BSplineSurface) & s) {
    SurfaceCoefficients k;
    TColStd_Array1OfReal u(1, s->NbUPoles() + s->UDegree() + 1);
    TColStd_Array1OfReal v(1, s->NbVPoles() + s->VDegree() + 1);
    s->UKnotSequence(u);
    s->VKnotSequence(v);
    for (int i = u.Lower(); i <= u.Upper(); ++i) {
        k.knotsU.push_back(u(i));
    }
    for (int i = v.Lower(); i <= v.Upper(); ++i) {
        k.knotsV.push_back(v(i));
    }
    for (int i = 1; i <= s->NbUPoles(); ++i) {
        k.points.emplace_back();
        k.weights.emplace_back();
        for (int j = 1; j <= s->NbVPoles(); ++j) {
            k.points.back().push_back(vk::test::fromOcct(s->Pole(i, j).XYZ()));
            k.weights.back().push_back(s->Weight(i, j));
        }
    }
    return k;
}

::testing::AssertionResult agree(const SurfaceCoefficients& a, const SurfaceCoefficients& b,
                                 double size) {
    // Comparing the first rows is enough for the v count, since both readers fill rows of equal
    // length. The check needs at least one row.
    if (a.knotsU.size() != b.knotsU.size() || a.knotsV.size() != b.knotsV.size() ||
        a.points.size() != b.points.size() || a.points[0].size() != b.points[0].size()) {
        return ::testing::AssertionFailure() << "shapes differ";
    }
    for (size_t i = 0; i < a.knotsU.size(); ++i) {
        // Knots are compared with the absolute tolerance here, not scaled by the range as for
        // curves.
        if (std::fabs(a.knotsU[i] - b.knotsU[i]) > kTolerance) {
            return ::testing::AssertionFailure() << "u knot " << i;
        }
    }
    for (size_t i = 0; i < a.knotsV.size(); ++i) {
        if (std::fabs(a.knotsV[i] - b.knotsV[i]) > kTolerance) {
            return ::testing::AssertionFailure() << "v knot " << i;
        }
    }
    for (size_t i = 0; i < a.points.size(); ++i) {
        for (size_t j = 0; j < a.points[i].size(); ++j) {
            // The weight tolerance is a fixed 5e-11 and does not follow the largest weight of the
            // surface.
            if (vk::test::distance(a.points[i][j], b.points[i][j]) > kTolerance * size ||
                std::fabs(a.weights[i][j] - b.weights[i][j]) > kTolerance * 5.0) {
                return ::testing::AssertionFailure() << "point " << i << ", " << j;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The degrees pair up as (1,4), (2,3), (3,2) and (4,1), so the two directions differ and a mix-up
// of u and v shows in the sizes. Each direction has degree + 5 points, which leaves 4 interior
// knots when clamped.
TEST(KnotOpsSurfacePeers, InsertionRefinementAndElevationAgreeInBothDirections) {
    unsigned seed = 700;
    for (int degree = 1; degree <= 4; ++degree) {
        for (bool rational : {false, true}) {
            std::mt19937 rng(seed++);
            vk::test::SurfaceShape shape;
            shape.degreeU = degree;
            shape.degreeV = 5 - degree;
            shape.pointsU = degree + 5;
            shape.pointsV = 10 - degree;
            shape.rational = rational;
            TestSurface s;
            vk::test::randomSurface(rng, shape, &s);
            const double size = vk::test::diagonal(vk::test::boxOf(s.points));
            // Direction 1 is u and 2 is v; d is the degree in the direction being changed.
            for (int16_t dir : {1, 2}) {
                const int d = dir == 1 ? shape.degreeU : shape.degreeV;
                MemStackRec stack;
                N_inurbs(&stack);
                SurfaceRec inserted;
                U_inisur(&inserted);
                // The three operations each read the original surface and write to their own
                // record, so the results are independent and share one stack until they are copied
                // out.
                ASSERT_EQ(N_tooski(&s.surface, 0.47, d, dir, &inserted, &stack, &stack), 0);
                SurfaceRec raised;
                U_inisur(&raised);
                ASSERT_EQ(N_toosde(&s.surface, 2, dir, &raised, &stack, &stack), 0);
                // A repeated value where the degree leaves room for it.
                std::vector<double> X = {0.13, 0.52, 0.81};
                if (d > 1) {
                    // Inserting at the front keeps the list sorted: 0.13 0.13 0.52 0.81. It must
                    // happen before `list` is built, because growing X can move its storage.
                    X.insert(X.begin(), 0.13);
                }
                const KnotVectorRec list{static_cast<int32_t>(X.size()) - 1, X.data()};
                SurfaceRec refined;
                U_inisur(&refined);
                ASSERT_EQ(N_toosrf(&s.surface, &list, dir, &refined, &stack, &stack), 0);
                const SurfaceCoefficients oursInserted = ofRecord(inserted);
                const SurfaceCoefficients oursRaised = ofRecord(raised);
                const SurfaceCoefficients oursRefined = ofRecord(refined);
                N_enurbs(&stack);

                Handle(Geom_BSplineSurface) occt = vk::test::toOcct(s);
                if (dir == 1) {
                    occt->InsertUKnot(0.47, d, 0.0, true);
                } else {
                    occt->InsertVKnot(0.47, d, 0.0, true);
                }
                EXPECT_TRUE(agree(oursInserted, ofOcct(occt), size))
                    << "degree " << degree << " dir " << dir;
                std::vector<double> distinct;
                std::vector<int> counts;
                // For d > 1 this gives the values 0.13, 0.52, 0.81 with counts 2, 1, 1; for d = 1
                // each count is 1.
                for (double x : X) {
                    if (distinct.empty() || distinct.back() != x) {
                        distinct.push_back(x);
                        counts.push_back(0);
                    }
                    ++counts.back();
                }
                TColStd_Array1OfReal knots(1, static_cast<int>(distinct.size()));
                TColStd_Array1OfInteger mults(1, static_cast<int>(distinct.size()));
                for (size_t i = 0; i < distinct.size(); ++i) {
                    knots(static_cast<int>(i) + 1) = distinct[i];
                    mults(static_cast<int>(i) + 1) = counts[i];
                }
                // OpenCASCADE changes surfaces in place too, so refinement and elevation each
                // start from a new copy.
                Handle(Geom_BSplineSurface) occtRefined = vk::test::toOcct(s);
                if (dir == 1) {
                    occtRefined->InsertUKnots(knots, mults, 0.0, true);
                } else {
                    occtRefined->InsertVKnots(knots, mults, 0.0, true);
                }
                EXPECT_TRUE(agree(oursRefined, ofOcct(occtRefined), size))
                    << "degree " << degree << " dir " << dir;
                Handle(Geom_BSplineSurface) occtRaised = vk::test::toOcct(s);
                // Both target degrees must be given, so the direction not being raised passes its
                // present degree. For degrees (1,4) and dir 2 the call asks for (1,6).
                occtRaised->IncreaseDegree(shape.degreeU + (dir == 1 ? 2 : 0),
                                           shape.degreeV + (dir == 2 ? 2 : 0));
                EXPECT_TRUE(agree(oursRaised, ofOcct(occtRaised), size))
                    << "degree " << degree << " dir " << dir;
            }
        }
    }
}

}  // namespace
