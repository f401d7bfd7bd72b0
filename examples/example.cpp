// Small tour of the library: builds a curve record, evaluates its basis functions at a few
// parameters and prints them with the curve point they give.
#include <array>
#include <cstdio>

#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/records.h"
#include "nurbs/core/weighted_point.h"

int main() {
    E_clrerr();
    std::printf("vKVantor example\n");

    // A planar, non-rational quadratic curve with a double knot at 4.
    std::array<double, 11> knotValues = {0, 0, 0, 1, 2, 3, 4, 4, 5, 5, 5};
    std::array<WeightedPointRec, 8> points = {{
        {0, 0, PLANAR_MARK, NONRATIONAL_MARK},
        {1, 2, PLANAR_MARK, NONRATIONAL_MARK},
        {2, 3, PLANAR_MARK, NONRATIONAL_MARK},
        {3, 1, PLANAR_MARK, NONRATIONAL_MARK},
        {4, 0, PLANAR_MARK, NONRATIONAL_MARK},
        {5, 1, PLANAR_MARK, NONRATIONAL_MARK},
        {6, 3, PLANAR_MARK, NONRATIONAL_MARK},
        {7, 2, PLANAR_MARK, NONRATIONAL_MARK},
    }};
    KnotVectorRec knots = {static_cast<int32_t>(knotValues.size()) - 1, knotValues.data()};
    PolygonRec polygon = {static_cast<int32_t>(points.size()) - 1, points.data()};
    const CurveRec curve = {&polygon, 2, &knots};

    std::printf("quadratic curve: %d control points, %d knots\n", polygon.last + 1, knots.last + 1);
    for (const double u : {0.0, 1.0, 2.5, 4.0, 5.0}) {
        std::array<double, 3> basis{};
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
