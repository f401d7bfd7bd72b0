// Surface extension to a curve and by a distance: the old surface is unchanged on its old
// domain, the new boundary is the curve (or lies at the distance asked along the isocurves),
// the strip joins without a kink, and failures leave the caller's surface as it was.
#include "nurbs/tools/surface_extension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/errors_internal.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/surface_eval.h"
#include "nurbs/tools/segments.h"
#include "tests/nurbs/tools/extension_test_support.h"
#include "tests/nurbs/tools/knot_ops_test_support.h"
#include "tests/support/random_nurbs.h"

namespace {

using vk::test::arcLength;
using vk::test::copyOnStack;
using vk::test::errorIs;
using vk::test::jointJump;
using vk::test::jointKink;
using vk::test::knotsOf;
using vk::test::plain;
using vk::test::pointDistance;
using vk::test::samePoint;
using vk::test::ScopedStack;
using vk::test::surfaceDeviation;
using vk::test::SurfaceShape;
using vk::test::TestCurve;
using vk::test::TestSurface;

constexpr int16_t kStart = 1;
constexpr int16_t kEnd = 2;

// Domain ends of a surface direction (1: u, otherwise v).
double domainStart(const SurfaceRec& s, int dir) {
    return (dir == 1 ? s.knotsU : s.knotsV)->knots[0];
}
double domainEnd(const SurfaceRec& s, int dir) {
    const KnotVectorRec* k = dir == 1 ? s.knotsU : s.knotsV;
    return k->knots[k->last];
}
double boundaryOf(const SurfaceRec& s, int dir, int16_t side) {
    return side == kStart ? domainStart(s, dir) : domainEnd(s, dir);
}

PointRec surfacePoint(const SurfaceRec* s, int dir, double across, double along) {
    PointRec point{};
    const double u = dir == 1 ? across : along;
    const double v = dir == 1 ? along : across;
    EXPECT_EQ(N_surevn(s, u, v, SPAN_RIGHT, SPAN_RIGHT, &point), 0);
    return point;
}

// The isocurve across the boundary (along the extension direction) at the parameter `along`.
CurveRec isocurveAcross(SurfaceRec* s, int dir, double along, MemStackRec* stack) {
    CurveRec iso;
    U_inicur(&iso);
    EXPECT_EQ(N_tooscx(s, along, dir == 1 ? 1 : 2, &iso, stack), 0);
    return iso;
}

// A new boundary beyond the old one: the old boundary isocurve moved outwards by `reach` along
// the extension direction's mean outward tangent, and bent a little.
void curveBeyond(SurfaceRec* s, int dir, int16_t side, double reach, MemStackRec* stack,
                 TestCurve* out) {
    const double b = boundaryOf(*s, dir, side);
    CurveRec edge;
    U_inicur(&edge);
    ASSERT_EQ(N_tooscx(s, b, dir == 1 ? 2 : 1, &edge, stack), 0);
    const double mid = 0.5 * (domainStart(*s, dir == 1 ? 2 : 1) + domainEnd(*s, dir == 1 ? 2 : 1));
    CurveRec iso = isocurveAcross(s, dir, mid, stack);
    std::vector<PointRec> d(2);
    ASSERT_EQ(N_curder(&iso, b, side == kStart ? SPAN_RIGHT : SPAN_LEFT, 1, d.data()), 0);
    const double sign = side == kStart ? -1.0 : 1.0;
    const double len = vk::test::norm(d[1]);
    out->points.clear();
    for (int i = 0; i <= edge.polygon->last; ++i) {
        WeightedPointRec q = edge.polygon->points[i];
        const double w = q.w == NONRATIONAL_MARK ? 1.0 : q.w;
        const double bend = 0.1 * std::sin(1.0 + i);
        q.x += w * reach * sign * d[1].x / len;
        q.y += w * reach * sign * d[1].y / len;
        q.z += w * (reach * sign * d[1].z / len + bend);
        out->points.push_back(q);
    }
    out->knots = knotsOf(edge);
    out->link(edge.degree);
}

// A flat sheet in z = 0 whose u and v are its x and y: clamped uniform knots, Greville points.
void flatSheet(int p, int q, int countU, int countV, TestSurface* s) {
    const auto knots = [](int degree, int count) {
        std::vector<double> k(degree + 1, 0.0);
        const int spans = count - degree;
        for (int i = 1; i < spans; ++i) {
            k.push_back(static_cast<double>(i) / spans);
        }
        k.insert(k.end(), degree + 1, 1.0);
        return k;
    };
    const auto greville = [](const std::vector<double>& k, int degree, int i) {
        double sum = 0.0;
        for (int j = 1; j <= degree; ++j) {
            sum += k[i + j];
        }
        return sum / degree;
    };
    s->knotsU = knots(p, countU);
    s->knotsV = knots(q, countV);
    s->countU = countU;
    s->countV = countV;
    s->points.clear();
    for (int i = 0; i < countU; ++i) {
        for (int j = 0; j < countV; ++j) {
            s->points.push_back(plain(greville(s->knotsU, p, i), greville(s->knotsV, q, j), 0.0));
        }
    }
    s->link(p, q);
}

// Largest angle between the surface's derivatives in the extension direction on both sides of
// the old boundary, over isocurves across it.
double boundaryKink(SurfaceRec* s, int dir, double boundary, MemStackRec* stack) {
    const int other = dir == 1 ? 2 : 1;
    double worst = 0.0;
    for (int k = 1; k < 8; ++k) {
        const double along =
            domainStart(*s, other) + (domainEnd(*s, other) - domainStart(*s, other)) * k / 8.0;
        CurveRec iso = isocurveAcross(s, dir, along, stack);
        worst = std::max(worst, jointKink(&iso, boundary));
    }
    return worst;
}

struct ToCurveCase {
    int16_t dir;
    int16_t side;
    int16_t kind;
    bool rational;
    int degree;  // in both directions
};

class SurfaceToCurve : public ::testing::TestWithParam<ToCurveCase> {};

// The curve is the new boundary, the old surface is unchanged on its old domain, and the strip
// joins it without a kink.
TEST_P(SurfaceToCurve, CurveBecomesTheBoundary) {
    const ToCurveCase& k = GetParam();
    std::mt19937 rng(31 + k.dir * 5 + k.side * 3 + k.kind + k.degree * 11);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        SurfaceShape shape;
        shape.degreeU = shape.degreeV = k.degree;
        shape.pointsU = 6;
        shape.pointsV = 5;
        shape.rational = k.rational;
        TestSurface surface;
        randomSurface(rng, shape, &surface);
        if (k.rational) {
            // Gentle weights, so that the natural continuation keeps them in range.
            std::uniform_real_distribution<double> weight(0.8, 1.25);
            for (WeightedPointRec& q : surface.points) {
                const double w = weight(rng);
                q = WeightedPointRec{q.x / q.w * w, q.y / q.w * w, q.z / q.w * w, w};
            }
        }
        ScopedStack stack;
        TestCurve curve;
        curveBeyond(&surface.surface, k.dir, k.side, 0.4, stack.get(), &curve);
        SurfaceRec out;
        U_inisur(&out);
        ASSERT_EQ(N_surxsc(&surface.surface, &curve.curve, k.dir, k.side, k.kind, &out, stack.get(),
                           stack.get()),
                  0)
            << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
        EXPECT_LT(surfaceDeviation(&surface.surface, &out), 1e-9);
        const int other = k.dir == 1 ? 2 : 1;
        const double newBoundary = boundaryOf(out, k.dir, k.side);
        for (int i = 0; i <= 20; ++i) {
            const double along = domainStart(out, other) +
                                 (domainEnd(out, other) - domainStart(out, other)) * i / 20.0;
            PointRec onCurve{};
            ASSERT_EQ(N_curevn(&curve.curve, along, SPAN_RIGHT, &onCurve), 0);
            EXPECT_LT(pointDistance(surfacePoint(&out, k.dir, newBoundary, along), onCurve), 1e-9);
        }
        if (k.degree > 1) {
            EXPECT_LT(
                boundaryKink(&out, k.dir, boundaryOf(surface.surface, k.dir, k.side), stack.get()),
                1e-6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceToCurve,
                         ::testing::Values(ToCurveCase{1, kEnd, 2, false, 3},
                                           ToCurveCase{1, kStart, 4, false, 3},
                                           ToCurveCase{2, kStart, 2, true, 2},
                                           ToCurveCase{2, kEnd, 4, true, 3},
                                           ToCurveCase{1, kEnd, 4, false, 1}));

// A bilinear patch extended to a straight line gets one new row equal to the line; a curve of
// another degree and knots is made compatible first, and the output has the merged knots.
TEST(SurfaceToCurveShapes, BilinearPatchAndCompatibility) {
    TestSurface patch;
    flatSheet(1, 1, 2, 2, &patch);
    TestCurve line;
    vk::test::literalCurve(&line, 1, {plain(1.5, 0, 0.2), plain(1.5, 1, 0.2)}, {0, 0, 1, 1});
    ScopedStack stack;
    SurfaceRec out;
    U_inisur(&out);
    ASSERT_EQ(N_surxsc(&patch.surface, &line.curve, 1, kEnd, 4, &out, stack.get(), stack.get()), 0);
    ASSERT_EQ(out.net->lastU, 2);
    EXPECT_TRUE(samePoint(out.net->rows[2][0], line.points[0]));
    EXPECT_TRUE(samePoint(out.net->rows[2][1], line.points[1]));
    // A single span scales its width by how far the line lies: |(1.5, v, 0.2) - (1, v, 0)|.
    const std::vector<double> U = knotsOf(out.knotsU);
    ASSERT_EQ(U.size(), 5u);
    EXPECT_NEAR(U[3], 1.0 + std::sqrt(0.29), 1e-12);
    EXPECT_EQ(U[3], U[4]);

    // A cubic sheet and a quadratic boundary curve with an inner knot the sheet lacks.
    TestSurface sheet;
    flatSheet(3, 3, 5, 4, &sheet);
    TestCurve bent;
    vk::test::literalCurve(
        &bent, 2, {plain(1.3, 0, 0), plain(1.4, 0.3, 0.2), plain(1.3, 0.7, 0.1), plain(1.35, 1, 0)},
        {0, 0, 0, 0.3, 1, 1, 1});
    U_inisur(&out);
    ASSERT_EQ(N_surxsc(&sheet.surface, &bent.curve, 1, kEnd, 2, &out, stack.get(), stack.get()), 0);
    EXPECT_EQ(out.degreeV, 3);
    const std::vector<double> V = knotsOf(out.knotsV);
    EXPECT_NE(std::find(V.begin(), V.end(), 0.3), V.end());
    EXPECT_LT(surfaceDeviation(&sheet.surface, &out), 1e-9);
    for (int i = 0; i <= 10; ++i) {
        PointRec onCurve{};
        ASSERT_EQ(N_curevn(&bent.curve, i / 10.0, SPAN_RIGHT, &onCurve), 0);
        EXPECT_LT(pointDistance(surfacePoint(&out, 1, domainEnd(out, 1), i / 10.0), onCurve), 1e-9);
    }
}

// Every direction other than 1 is v: the whole call runs through, removals included.
TEST(SurfaceToCurveShapes, AnyOtherDirectionIsV) {
    std::mt19937 rng(3);
    SurfaceShape shape;
    TestSurface surface;
    randomSurface(rng, shape, &surface);
    ScopedStack stack;
    TestCurve curve;
    curveBeyond(&surface.surface, 2, kStart, 0.3, stack.get(), &curve);
    SurfaceRec inV;
    SurfaceRec inOther;
    U_inisur(&inV);
    U_inisur(&inOther);
    ASSERT_EQ(
        N_surxsc(&surface.surface, &curve.curve, 2, kStart, 2, &inV, stack.get(), stack.get()), 0);
    ASSERT_EQ(
        N_surxsc(&surface.surface, &curve.curve, 7, kStart, 2, &inOther, stack.get(), stack.get()),
        0);
    EXPECT_EQ(knotsOf(inV.knotsV), knotsOf(inOther.knotsV));
    EXPECT_LT(surfaceDeviation(&inV, &inOther), 1e-15);
}

TEST(SurfaceToCurveErrors, RefusedCallsLeaveTheSurface) {
    struct Case {
        const char* what;
        int16_t kind;
        bool behind;   // the curve lies inside, behind the boundary
        bool weights;  // weights that the natural continuation drives out of range
        int code;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"another kind", 3, false, false, ERR_OPTION, "N_SURXSC"},
        {"no sample extends", 2, true, false, ERR_DIVISION, "N_SURXSC"},
        {"natural weights out of range", 4, false, true, ERR_WEIGHT, "N_SURXSC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSurface sheet;
        flatSheet(2, 2, 3, 3, &sheet);
        if (c.weights) {
            // The first column keeps its weights (its samples extend), the last one's fall
            // steeply towards the boundary.
            const double w[3] = {5.0, 1.0, 0.01};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    const double wij = j == 0 ? 1.0 : w[i];
                    WeightedPointRec& q = sheet.points[i * 3 + j];
                    q = WeightedPointRec{q.x * wij, q.y * wij, q.z * wij, wij};
                }
            }
        }
        TestCurve curve;
        const double x = c.behind ? 0.5 : 1.5;
        vk::test::literalCurve(&curve, 1, {plain(x, 0, 0), plain(x, 1, 0)}, {0, 0, 1, 1});
        ScopedStack stack;
        SurfaceRec surface = copyOnStack(sheet.surface, stack.get());
        const SurfaceRec before = surface;
        const std::vector<WeightedPointRec> points(surface.net->rows[0], surface.net->rows[0] + 9);
        E_clrerr();
        EXPECT_EQ(
            N_surxsc(&surface, &curve.curve, 1, kEnd, c.kind, &surface, stack.get(), stack.get()),
            1);
        EXPECT_TRUE(errorIs(c.code, c.name));
        EXPECT_EQ(surface.net, before.net);
        EXPECT_EQ(surface.knotsU, before.knotsU);
        EXPECT_EQ(surface.net->lastU, 2);
        EXPECT_EQ(surface.knotsU->last, 5);
        for (int i = 0; i < 9; ++i) {
            EXPECT_TRUE(samePoint(surface.net->rows[0][i], points[i]));
        }
    }
}

// ---- Extension by a distance.

struct ByDistanceCase {
    int16_t dir;
    int16_t side;
    int16_t kind;
    double x;
};

class SurfaceByDistance : public ::testing::TestWithParam<ByDistanceCase> {};

// On a flat sheet whose parameters are its coordinates, every manner gives a flat strip whose
// new boundary lies at the distance asked; the old sheet is unchanged and the joint is smooth.
TEST_P(SurfaceByDistance, FlatSheetGrowsByTheDistance) {
    const ByDistanceCase& k = GetParam();
    TestSurface sheet;
    flatSheet(3, 2, 6, 5, &sheet);
    ScopedStack stack;
    SurfaceRec out;
    U_inisur(&out);
    ASSERT_EQ(N_surxsd(&sheet.surface, k.x, k.dir, k.side, k.kind, &out, stack.get(), stack.get()),
              0)
        << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
    EXPECT_LT(surfaceDeviation(&sheet.surface, &out), 1e-9);
    const int dir = k.dir == 1 ? 1 : 2;
    const double grown =
        k.side == kStart ? -boundaryOf(out, dir, k.side) : boundaryOf(out, dir, k.side) - 1.0;
    EXPECT_NEAR(grown, k.x, 0.06 * k.x);
    for (int i = 0; i <= out.net->lastU; ++i) {
        for (int j = 0; j <= out.net->lastV; ++j) {
            EXPECT_NEAR(out.net->rows[i][j].z, 0.0, 1e-12);
        }
    }
    const int other = dir == 1 ? 2 : 1;
    CurveRec iso = isocurveAcross(
        &out, dir, 0.5 * (domainStart(out, other) + domainEnd(out, other)), stack.get());
    const double a = domainStart(out, dir);
    const double b = domainEnd(out, dir);
    const double length = k.side == kStart ? arcLength(&iso, a, 0.0) : arcLength(&iso, 1.0, b);
    EXPECT_NEAR(length, k.x, 0.06 * k.x);
    EXPECT_LT(boundaryKink(&out, dir, k.side == kStart ? 0.0 : 1.0, stack.get()), 1e-7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceByDistance,
    ::testing::Values(ByDistanceCase{1, kEnd, 6, 0.3}, ByDistanceCase{2, kStart, 6, 0.2},
                      ByDistanceCase{1, kStart, 4, 0.4}, ByDistanceCase{0, kEnd, 4, 0.25},
                      ByDistanceCase{1, kEnd, 2, 0.3}, ByDistanceCase{2, kEnd, 3, 0.35},
                      ByDistanceCase{1, kStart, 5, 0.5},
                      // Beyond 0.9313 of the domain: two stages.
                      ByDistanceCase{1, kEnd, 2, 1.2}, ByDistanceCase{2, kStart, 3, 1.1}));

// Random sheets, rational ones too: the old surface is unchanged and the strip joins it without
// a kink.
TEST(SurfaceByDistanceRandom, KeepsTheSurfaceAndJoinsSmoothly) {
    std::mt19937 rng(404);
    for (const int16_t kind : {6, 4, 2, 3}) {
        for (const bool rational : {false, true}) {
            SCOPED_TRACE(kind);
            SCOPED_TRACE(rational);
            SurfaceShape shape;
            shape.degreeU = 3;
            shape.degreeV = 2;
            shape.pointsU = 6;
            shape.pointsV = 5;
            shape.rational = rational;
            TestSurface surface;
            randomSurface(rng, shape, &surface);
            if (rational) {
                std::uniform_real_distribution<double> weight(0.8, 1.25);
                for (WeightedPointRec& q : surface.points) {
                    const double w = weight(rng);
                    q = WeightedPointRec{q.x / q.w * w, q.y / q.w * w, q.z / q.w * w, w};
                }
            }
            ScopedStack stack;
            SurfaceRec out;
            U_inisur(&out);
            ASSERT_EQ(
                N_surxsd(&surface.surface, 0.4, 1, kEnd, kind, &out, stack.get(), stack.get()), 0)
                << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
            EXPECT_LT(surfaceDeviation(&surface.surface, &out), 1e-9);
            // The straight strip runs each column on along its own end leg; between the
            // columns of a rational net that is no continuation.
            if (!(rational && kind == 6)) {
                EXPECT_LT(boundaryKink(&out, 1, 1.0, stack.get()), 1e-6);
            }
            if (!rational && kind == 3) {
                // The second-derivative strip keeps the second derivative across the boundary.
                CurveRec iso = isocurveAcross(&out, 1, 0.37, stack.get());
                EXPECT_LT(jointJump(&iso, 1.0, 2), 1e-6);
            }
        }
    }
}

// A column whose end points coincide has no end leg to mirror in: it is copied, also for a
// degree 1 direction whose strip has a single new row (no second neighbour to fall back on).
TEST(SurfaceByDistanceShapes, CollapsedColumnIsCopied) {
    for (const int p : {1, 2}) {
        SCOPED_TRACE(p);
        TestSurface sheet;
        flatSheet(p, 2, 5, 4, &sheet);
        // Column 0 collapses onto its end point over its last three points.
        const int n = 4;
        for (int i = n - 2; i <= n - 1; ++i) {
            sheet.points[i * 4 + 0] = sheet.points[n * 4 + 0];
        }
        ScopedStack stack;
        SurfaceRec out;
        U_inisur(&out);
        ASSERT_EQ(N_surxsd(&sheet.surface, 0.1, 1, kEnd, 2, &out, stack.get(), stack.get()), 0)
            << vk::nurbs::LastErrorCode() << " " << vk::nurbs::LastErrorName();
        EXPECT_LT(surfaceDeviation(&sheet.surface, &out), 1e-9);
        // The collapsed column's edge of the strip stays at its end point.
        for (int i = 1; i <= 10; ++i) {
            const double u = 1.0 + (domainEnd(out, 1) - 1.0) * i / 10.0;
            EXPECT_LT(pointDistance(surfacePoint(&out, 1, u, 0.0), PointRec{1.0, 0.0, 0.0}), 1e-12);
        }
    }
}

TEST(SurfaceByDistanceErrors, RefusedCallsLeaveTheSurface) {
    struct Case {
        const char* what;
        bool collapsed;
        int16_t kind;
        double x;
        int code;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"no isocurve extends", true, 2, 0.3, ERR_DIVISION, "N_SURXSD"},
        // Kind 5 never splits: a growth beyond the domain puts the mirror knot outside it.
        {"mirror knot outside", false, 5, 2.5, ERR_PARAM, "N_KNTFSP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSurface sheet;
        flatSheet(2, 2, 4, 4, &sheet);
        if (c.collapsed) {
            for (WeightedPointRec& q : sheet.points) {
                q = plain(0.5, 0.5, 0.0);
            }
        }
        ScopedStack stack;
        SurfaceRec surface = copyOnStack(sheet.surface, stack.get());
        const SurfaceRec before = surface;
        E_clrerr();
        EXPECT_EQ(N_surxsd(&surface, c.x, 1, kEnd, c.kind, &surface, stack.get(), stack.get()), 1);
        EXPECT_TRUE(errorIs(c.code, c.name));
        EXPECT_EQ(surface.net, before.net);
        EXPECT_EQ(surface.knotsU, before.knotsU);
        EXPECT_EQ(surface.net->lastU, 3);
    }
}

// In place: a refused heap request anywhere, also inside the two stages, leaves the surface
// record and its arrays as they were; success releases nothing the caller still reads.
TEST(SurfaceExtensionInPlace, RestoresOnHeapFailure) {
    TestSurface sheet;
    flatSheet(2, 2, 4, 4, &sheet);
    TestCurve line;
    vk::test::literalCurve(&line, 1, {plain(1.4, 0, 0.1), plain(1.4, 1, 0.1)}, {0, 0, 1, 1});
    for (int which = 0; which < 3; ++which) {
        for (int64_t k = 1;; ++k) {
            const int64_t live = vk::nurbs::LiveHeapRequests();
            int16_t status = 1;
            {
                ScopedStack stack;
                SurfaceRec surface = copyOnStack(sheet.surface, stack.get());
                const SurfaceRec before = surface;
                const WeightedPointRec corner = surface.net->rows[3][3];
                vk::nurbs::FailHeapRequest(k);
                if (which == 0) {
                    status = N_surxsc(&surface, &line.curve, 1, kEnd, 2, &surface, stack.get(),
                                      stack.get());
                } else {
                    status = N_surxsd(&surface, which == 1 ? 0.3 : 1.2, 1, kEnd, 2, &surface,
                                      stack.get(), stack.get());
                }
                vk::nurbs::FailHeapRequest(0);
                if (status == 0) {
                    EXPECT_LT(surfaceDeviation(&sheet.surface, &surface), 1e-9);
                } else {
                    EXPECT_EQ(vk::nurbs::LastErrorCode(), ERR_MEMORY) << "request " << k;
                    EXPECT_EQ(surface.net, before.net);
                    EXPECT_EQ(surface.knotsU, before.knotsU);
                    EXPECT_EQ(surface.net->lastU, 3);
                    EXPECT_TRUE(samePoint(surface.net->rows[3][3], corner));
                }
            }
            EXPECT_EQ(vk::nurbs::LiveHeapRequests(), live);
            if (status == 0) {
                break;
            }
            ASSERT_LT(k, 5000);
        }
    }
}

// The knots after the closing removals: the straight strip keeps the old boundary with
// multiplicity p - 1 and ends at 2 u_e - o; the natural continuation loses the old boundary
// altogether and keeps the number of rows; the natural extension to a curve takes out again the
// knot it raised.
TEST(SurfaceExtensionKnots, BoundaryKnotsAfterTheRemovals) {
    TestSurface sheet;
    flatSheet(3, 2, 6, 4, &sheet);
    ScopedStack stack;
    SurfaceRec straight;
    U_inisur(&straight);
    ASSERT_EQ(N_surxsd(&sheet.surface, 0.3, 1, kEnd, 6, &straight, stack.get(), stack.get()), 0);
    std::vector<double> U = knotsOf(straight.knotsU);
    EXPECT_EQ(std::count(U.begin(), U.end(), 1.0), 2);
    EXPECT_EQ(std::count(U.begin(), U.end(), U.back()), 4);
    EXPECT_NEAR(U.back(), 1.3, 1e-9);

    SurfaceRec natural;
    U_inisur(&natural);
    ASSERT_EQ(N_surxsd(&sheet.surface, 0.3, 1, kStart, 4, &natural, stack.get(), stack.get()), 0);
    U = knotsOf(natural.knotsU);
    EXPECT_EQ(std::count(U.begin(), U.end(), 0.0), 0);
    EXPECT_EQ(natural.net->lastU, sheet.surface.net->lastU);
    EXPECT_LT(surfaceDeviation(&sheet.surface, &natural), 1e-9);

    TestCurve line;
    vk::test::literalCurve(&line, 1, {plain(1.3, 0, 0.1), plain(1.3, 1, 0.1)}, {0, 0, 1, 1});
    SurfaceRec toCurve;
    U_inisur(&toCurve);
    ASSERT_EQ(N_surxsc(&sheet.surface, &line.curve, 1, kEnd, 4, &toCurve, stack.get(), stack.get()),
              0);
    U = knotsOf(toCurve.knotsU);
    // The knot next to the end (simple in the sheet) is simple again.
    EXPECT_EQ(std::count(U.begin(), U.end(), 2.0 / 3.0), 1);
    EXPECT_LT(surfaceDeviation(&sheet.surface, &toCurve), 1e-9);
}

}  // namespace
