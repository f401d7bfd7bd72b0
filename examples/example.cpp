// Small tour of the library: makes a curve record on a memory stack, evaluates its basis
// functions at a few parameters and prints them with the curve point they give, evaluates the
// curve with its derivatives and finds the curve points nearest to a few points.
#include <array>
#include <cmath>
#include <cstdio>

#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/records.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/closest_point_curve.h"

namespace {

// A planar, non-rational quadratic curve with a double knot at 4.
constexpr int16_t kDegree = 2;
constexpr std::array<double, 11> kKnots = {0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};
constexpr std::array<double, 16> kPoints = {0, 0, 1, 2, 2, 3, 3, 1, 4, 0, 5, 1, 6, 3, 7, 2};

int PrintBasis(const CurveRec& curve) {
    std::printf("quadratic curve: %d control points, %d knots\n", curve.polygon->last + 1,
                curve.knots->last + 1);
    for (const double u : {0.0, 1.0, 2.5, 4.0, 5.0}) {
        std::array<double, kDegree + 1> basis{};
        int32_t span = 0;
        if (N_kntalb(curve.knots, curve.degree, u, SPAN_RIGHT, basis.data(), &span) != 0) {
            std::printf("u = %.2f: basis functions failed\n", u);
            return 1;
        }
        WeightedPointRec sum = {0, 0, 0, 0};
        for (int j = 0; j <= curve.degree; ++j) {
            A_updcpt(basis[j], curve.polygon->points[span - curve.degree + j], &sum);
        }
        PointRec point;
        A_euclid(sum, &point);
        std::printf("u = %.2f  span %d  N = (%.6f, %.6f, %.6f)  C(u) = (%.6f, %.6f)\n", u, span,
                    basis[0], basis[1], basis[2], point.x, point.y);
    }
    return 0;
}

// The point, first and second derivative at a few parameters; at the double knot 4 the first
// derivative differs between the two sides.
int PrintDerivatives(const CurveRec& curve) {
    const struct {
        double u;
        int16_t side;
        const char* name;
    } cases[] = {{0.5, SPAN_RIGHT, ""},
                 {2.5, SPAN_RIGHT, ""},
                 {4.0, SPAN_LEFT, " (from the left)"},
                 {4.0, SPAN_RIGHT, " (from the right)"}};
    for (const auto& c : cases) {
        std::array<PointRec, 3> ders{};
        if (N_curder(&curve, c.u, c.side, 2, ders.data()) != 0) {
            std::printf("u = %.2f: derivatives failed\n", c.u);
            return 1;
        }
        std::printf("u = %.2f%s  C = (%.6f, %.6f)  C' = (%.6f, %.6f)  C'' = (%.6f, %.6f)\n", c.u,
                    c.name, ders[0].x, ders[0].y, ders[1].x, ders[1].y, ders[2].x, ders[2].y);
    }
    return 0;
}

// The nearest curve point to a few points, the cache kept across the queries.
int PrintClosestPoints(const CurveRec& curve, MemStackRec* stack) {
    ClosestPointCacheRec cache;
    U_inigcp(&cache);
    const PointRec queries[] = {{1.0, 3.0, 0.0}, {4.0, -1.0, 0.0}, {8.0, 4.0, 0.0}};
    for (const PointRec& P : queries) {
        double u = 0.0;
        PointRec C{};
        int16_t found = 0;
        if (N_gprgcp(&curve, &P, -1.0, 1e-10, 1e-8, &cache, &u, &C, &found, stack) != 0 || !found) {
            std::printf("P = (%.2f, %.2f): no closest point\n", P.x, P.y);
            return 1;
        }
        const double dx = C.x - P.x;
        const double dy = C.y - P.y;
        std::printf("P = (%.2f, %.2f)  nearest at u = %.6f: (%.6f, %.6f), distance %.6f\n", P.x,
                    P.y, u, C.x, C.y, std::sqrt(dx * dx + dy * dy));
    }
    return 0;
}

}  // namespace

int main() {
    E_clrerr();
    std::printf("vKVantor example\n");

    MemStackRec stack = {};
    N_inurbs(&stack);
    CurveRec curve;
    U_inicur(&curve);
    const int32_t lastPoint = static_cast<int32_t>(kPoints.size() / 2) - 1;
    const int32_t lastKnot = static_cast<int32_t>(kKnots.size()) - 1;
    if (U_getcur(&curve, lastPoint, kDegree, lastKnot, &stack) != 0) {
        std::printf("no memory for the curve record\n");
        N_enurbs(&stack);
        return 1;
    }
    for (int32_t i = 0; i <= lastPoint; ++i) {
        A_getcpt(kPoints[2 * i], kPoints[2 * i + 1], PLANAR_MARK, NONRATIONAL_MARK,
                 &curve.polygon->points[i]);
    }
    for (int32_t i = 0; i <= lastKnot; ++i) {
        curve.knots->knots[i] = kKnots[i];
    }
    int result = PrintBasis(curve);
    if (result == 0) {
        result = PrintDerivatives(curve);
    }
    if (result == 0) {
        result = PrintClosestPoints(curve, &stack);
    }
    N_enurbs(&stack);
    return result;
}
