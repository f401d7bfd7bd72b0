// The test records of random_nurbs.h handed to the two peer kernels (OpenCASCADE and SINTEF's
// spline library), and their answers read back as PointRec. Used by the peer comparison and the
// benchmarks; the kernels are outside oracles only.
#ifndef VK_TESTS_SUPPORT_PEER_ADAPTERS_H
#define VK_TESTS_SUPPORT_PEER_ADAPTERS_H

#include <sisl.h>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/random_nurbs.h"

namespace vk::test {

inline double length(const PointRec& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline double distance(const PointRec& a, const PointRec& b) {
    return length(PointRec{a.x - b.x, a.y - b.y, a.z - b.z});
}

inline PointRec fromOcct(const gp_XYZ& v) {
    return PointRec{v.X(), v.Y(), v.Z()};
}

// The marker is stored verbatim in w, so exact comparison is the right test; a tolerance could
// take a real weight for it.
inline bool isRational(const WeightedPointRec& q) {
    return q.w != NONRATIONAL_MARK;
}

// Both markers must be resolved before the division, or they would enter the geometry as numbers.
// A rational (2, 4, 6, 2) gives (1, 2, 3); a planar point gets z = 0. The weight of a rational
// point must not be zero.
inline PointRec euclideanOf(const WeightedPointRec& q) {
    const double w = isRational(q) ? q.w : 1.0;
    const double z = q.z == PLANAR_MARK ? 0.0 : q.z;
    return PointRec{q.x / w, q.y / w, z / w};
}

inline BoxRec boxOf(const std::vector<WeightedPointRec>& points) {
    // The box starts inside out, so the first point sets both ends of each axis. With no points it
    // stays inverted.
    BoxRec box{DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
    for (const WeightedPointRec& q : points) {
        const PointRec e = euclideanOf(q);
        box.xmin = std::min(box.xmin, e.x);
        box.xmax = std::max(box.xmax, e.x);
        box.ymin = std::min(box.ymin, e.y);
        box.ymax = std::max(box.ymax, e.y);
        box.zmin = std::min(box.zmin, e.z);
        box.zmax = std::max(box.zmax, e.z);
    }
    return box;
}

inline BoxRec controlBox(const TestCurve& c) {
    return boxOf(c.points);
}

// Size of a model: the diagonal of the box of its Euclidean control points.
inline double diagonal(const BoxRec& b) {
    return length(PointRec{b.xmax - b.xmin, b.ymax - b.ymin, b.zmax - b.zmin});
}

inline double polygonSize(const TestCurve& c) {
    return diagonal(controlBox(c));
}

// Distinct knots and their multiplicities.
inline void splitKnots(const std::vector<double>& knots, TColStd_Array1OfReal** values,
                       TColStd_Array1OfInteger** mults) {
    // Equal knots are found by comparing with the last distinct value only, so the input must be
    // nondecreasing and repeats must be exactly equal. For example {0, 0, 0, 0.5, 1, 1, 1} gives
    // values {0, 0.5, 1} and multiplicities {3, 1, 3}. Both result arrays are 1-based and
    // allocated with new; the caller deletes them.
    std::vector<double> distinct;
    std::vector<int> count;
    for (const double k : knots) {
        if (distinct.empty() || k != distinct.back()) {
            distinct.push_back(k);
            count.push_back(1);
        } else {
            ++count.back();
        }
    }
    *values = new TColStd_Array1OfReal(1, static_cast<int>(distinct.size()));
    *mults = new TColStd_Array1OfInteger(1, static_cast<int>(distinct.size()));
    for (size_t i = 0; i < distinct.size(); ++i) {
        (**values)(static_cast<int>(i) + 1) = distinct[i];
        (**mults)(static_cast<int>(i) + 1) = count[i];
    }
}

// This kernel takes Euclidean poles with the weights in a separate array, so the homogeneous
// coordinates are divided out first. The first control point decides for the whole curve whether
// the rational constructor is used; points of one curve are expected to agree on this.
inline Handle(Geom_BSplineCurve) toOcct(const TestCurve& c) {
    const int n = static_cast<int>(c.points.size());
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int j = 0; j < n; ++j) {
        const PointRec e = euclideanOf(c.points[j]);
        poles(j + 1) = gp_Pnt(e.x, e.y, e.z);
        weights(j + 1) = isRational(c.points[j]) ? c.points[j].w : 1.0;
    }
    TColStd_Array1OfReal* knots = nullptr;
    TColStd_Array1OfInteger* mults = nullptr;
    splitKnots(c.knots, &knots, &mults);
    Handle(Geom_BSplineCurve) curve =
        isRational(c.points[0])
            ? new Geom_BSplineCurve(poles, weights, *knots, *mults, c.curve.degree)
            : new Geom_BSplineCurve(poles, *knots, *mults, c.curve.degree);
    // The curve holds its own copies of the knots and multiplicities, so the temporary arrays can
    // go before it is returned.
    delete knots;
    delete mults;
    return curve;
}

// Index (1-based) of u among the distinct knots, 0 when u is not a knot.
inline int occtKnotIndex(const TColStd_Array1OfReal& knots, double u) {
    // The comparison is exact: a parameter that differs from a knot by rounding counts as lying
    // inside a span.
    for (int k = knots.Lower(); k <= knots.Upper(); ++k) {
        if (knots(k) == u) {
            return k;
        }
    }
    return 0;
}

// Point and derivatives of orders 1 to 3; at a knot, on the span of the given side.
inline std::array<PointRec, 4> occtDerivatives(const Handle(Geom_BSplineCurve) & curve, double u,
                                               int16_t side) {
    gp_Pnt P;
    gp_Vec d1, d2, d3;
    const TColStd_Array1OfReal& knots = curve->Knots();
    // At a knot the derivatives may jump, so the span has to be named: k to k + 1 for the right
    // side, k - 1 to k for the left. SPAN_RIGHT therefore needs a distinct knot after u and
    // SPAN_LEFT one before it. Away from knots both sides agree and the plain D3 is enough.
    const int k = occtKnotIndex(knots, u);
    if (k == 0) {
        curve->D3(u, P, d1, d2, d3);
    } else if (side == SPAN_RIGHT) {
        curve->LocalD3(u, k, k + 1, P, d1, d2, d3);
    } else {
        curve->LocalD3(u, k - 1, k, P, d1, d2, d3);
    }
    return {fromOcct(P.XYZ()), fromOcct(d1.XYZ()), fromOcct(d2.XYZ()), fromOcct(d3.XYZ())};
}

// Rational coefficients go in as homogeneous quadruples, yet the dimension passed stays 3, because
// the weight is not counted in it. Going through euclideanOf and multiplying back by the weight
// turns a planar marker into a real zero. The kernel counts by order, hence degree + 1. The caller
// owns the returned curve.
inline SISLCurve* toSisl(const TestCurve& c) {
    const bool rational = isRational(c.points[0]);
    std::vector<double> coefficients;
    for (const WeightedPointRec& q : c.points) {
        const PointRec e = euclideanOf(q);
        if (rational) {
            coefficients.insert(coefficients.end(), {e.x * q.w, e.y * q.w, e.z * q.w, q.w});
        } else {
            coefficients.insert(coefficients.end(), {e.x, e.y, e.z});
        }
    }
    // The constructor takes a non-const pointer, while the test curve is const, so it gets a local
    // copy.
    std::vector<double> knots = c.knots;
    // Copy mode 1: the kernel keeps copies of both arrays.
    return newCurve(static_cast<int>(c.points.size()), c.curve.degree + 1, knots.data(),
                    coefficients.data(), rational ? 2 : 1, 3, 1);
}

// Point and derivatives of orders 1 to 3 from the side asked for.
inline std::array<PointRec, 4> sislDerivatives(SISLCurve* curve, double u, int16_t side) {
    // Room for four vectors of three coordinates, the point first; derivative k starts at index 3
    // * k. s1221 evaluates from the right and s1227 from the left, which matters at knots.
    double values[12] = {0};
    int left = 0;
    int status = 0;
    if (side == SPAN_RIGHT) {
        s1221(curve, 3, u, &left, values, &status);
    } else {
        s1227(curve, 3, u, &left, values, &status);
    }
    std::array<PointRec, 4> out;
    for (int k = 0; k < 4; ++k) {
        out[k] = PointRec{values[3 * k], values[3 * k + 1], values[3 * k + 2]};
    }
    return out;
}

// Nearest distance that the kernel's point projection reports (infinite when it finds none).
inline double occtClosestDistance(const Handle(Geom_BSplineCurve) & curve, const PointRec& P) {
    GeomAPI_ProjectPointOnCurve projection(gp_Pnt(P.x, P.y, P.z), curve);
    // LowerDistance throws when there is no projection, so the count is tested first. DBL_MAX
    // stands for no result and loses any comparison for the minimum.
    return projection.NbPoints() > 0 ? projection.LowerDistance() : DBL_MAX;
}

// Nearest distance among the closest points that the kernel's global search reports.
inline double sislClosestDistance(SISLCurve* curve, const PointRec& P) {
    double point[3] = {P.x, P.y, P.z};
    int count = 0;
    double* parameters = nullptr;
    int curves = 0;
    SISLIntcurve** pieces = nullptr;
    int status = 0;
    s1953(curve, point, 3, 1e-15, 1e-12, &count, &parameters, &curves, &pieces, &status);
    double best = DBL_MAX;
    // The search returns parameters, not distances, so each one is evaluated again and measured
    // here. The curve pieces do not enter the minimum; they are just released below.
    for (int k = 0; k < count; ++k) {
        const std::array<PointRec, 4> d = sislDerivatives(curve, parameters[k], SPAN_RIGHT);
        best = std::min(best, distance(d[0], P));
    }
    // The kernel allocates its results in C style, so they are released with free, which accepts
    // null, and with its own list function, which is called only for a real list.
    std::free(parameters);
    if (pieces != nullptr) {
        freeIntcrvlist(pieces, curves);
    }
    return best;
}

// ---- Surfaces.

inline Handle(Geom_BSplineSurface) toOcct(const TestSurface& s) {
    TColgp_Array2OfPnt poles(1, s.countU, 1, s.countV);
    TColStd_Array2OfReal weights(1, s.countU, 1, s.countV);
    // The first pole index follows u and the second v, as in the rows of the test surface, shifted
    // from 0-based to 1-based.
    for (int i = 0; i < s.countU; ++i) {
        for (int j = 0; j < s.countV; ++j) {
            const WeightedPointRec& q = s.rows[i][j];
            const PointRec e = euclideanOf(q);
            poles(i + 1, j + 1) = gp_Pnt(e.x, e.y, e.z);
            weights(i + 1, j + 1) = isRational(q) ? q.w : 1.0;
        }
    }
    TColStd_Array1OfReal* knotsU = nullptr;
    TColStd_Array1OfInteger* multsU = nullptr;
    TColStd_Array1OfReal* knotsV = nullptr;
    TColStd_Array1OfInteger* multsV = nullptr;
    splitKnots(s.knotsU, &knotsU, &multsU);
    splitKnots(s.knotsV, &knotsV, &multsV);
    Handle(Geom_BSplineSurface) surface =
        isRational(s.points[0])
            ? new Geom_BSplineSurface(poles, weights, *knotsU, *knotsV, *multsU, *multsV,
                                      s.surface.degreeU, s.surface.degreeV)
            : new Geom_BSplineSurface(poles, *knotsU, *knotsV, *multsU, *multsV, s.surface.degreeU,
                                      s.surface.degreeV);
    delete knotsU;
    delete multsU;
    delete knotsV;
    delete multsV;
    return surface;
}

// Distinct-knot indices (1-based) of the span that evaluates u from the given side.
inline void occtSpan(const TColStd_Array1OfReal& knots, double u, int16_t side, int* from,
                     int* to) {
    const int last = knots.Upper();
    int k = knots.Lower();
    // Stopping before the last knot keeps k + 1 a valid index. With distinct knots {0, 0.5, 1} and
    // u = 0.5, k stays 1, giving span 1 to 2 on the left, and the step below moves it to 2 to 3 on
    // the right. At u = 1 both sides give 2 to 3, so the ends of the range always have a span. At
    // least two distinct knots are needed.
    while (k + 1 < last && knots(k + 1) < u) {
        ++k;
    }
    // Now knots(k) < u <= knots(k+1), or u at the first knot.
    if (knots(k + 1) == u && side == SPAN_RIGHT && k + 1 < last) {
        ++k;
    }
    *from = k;
    *to = k + 1;
}

// Partial derivatives S(k,l) for k + l <= 3, d[k][l], on the spans of the given sides.
using SurfaceDerivatives = std::array<std::array<PointRec, 4>, 4>;

inline SurfaceDerivatives occtSurfaceDerivatives(const Handle(Geom_BSplineSurface) & surface,
                                                 double u, double v, int16_t sideU, int16_t sideV) {
    int u1, u2, v1, v2;
    occtSpan(surface->UKnots(), u, sideU, &u1, &u2);
    occtSpan(surface->VKnots(), v, sideV, &v1, &v2);
    gp_Pnt P;
    gp_Vec d1u, d1v, d2u, d2v, d2uv, d3u, d3v, d3uuv, d3uvv;
    surface->LocalD3(u, v, u1, u2, v1, v2, P, d1u, d1v, d2u, d2v, d2uv, d3u, d3v, d3uuv, d3uvv);
    // The table starts at zero, so entries with k + l above 3 stay zero. The first index counts
    // derivatives in u and the second in v, so the kernel's uuv result belongs in d[2][1].
    SurfaceDerivatives d{};
    d[0][0] = fromOcct(P.XYZ());
    d[1][0] = fromOcct(d1u.XYZ());
    d[0][1] = fromOcct(d1v.XYZ());
    d[2][0] = fromOcct(d2u.XYZ());
    d[1][1] = fromOcct(d2uv.XYZ());
    d[0][2] = fromOcct(d2v.XYZ());
    d[3][0] = fromOcct(d3u.XYZ());
    d[2][1] = fromOcct(d3uuv.XYZ());
    d[1][2] = fromOcct(d3uvv.XYZ());
    d[0][3] = fromOcct(d3v.XYZ());
    return d;
}

inline SISLSurf* toSisl(const TestSurface& s) {
    const bool rational = isRational(s.points[0]);
    std::vector<double> coefficients;
    // The first parameter direction runs fastest.
    for (int j = 0; j < s.countV; ++j) {
        // The test surface stores v fastest, so the loops are swapped here. With countU = 3, the
        // point i = 1, j = 2 becomes number 2 * 3 + 1 = 7 in the coefficient array.
        for (int i = 0; i < s.countU; ++i) {
            const WeightedPointRec& q = s.rows[i][j];
            const PointRec e = euclideanOf(q);
            if (rational) {
                coefficients.insert(coefficients.end(), {e.x * q.w, e.y * q.w, e.z * q.w, q.w});
            } else {
                coefficients.insert(coefficients.end(), {e.x, e.y, e.z});
            }
        }
    }
    std::vector<double> knotsU = s.knotsU;
    std::vector<double> knotsV = s.knotsV;
    return newSurf(s.countU, s.countV, s.surface.degreeU + 1, s.surface.degreeV + 1, knotsU.data(),
                   knotsV.data(), coefficients.data(), rational ? 2 : 1, 3, 1);
}

inline SurfaceDerivatives sislSurfaceDerivatives(SISLSurf* surface, double u, double v,
                                                 int16_t sideU, int16_t sideV) {
    double parameter[2] = {u, v};
    // Sixteen vectors for orders 0 to 3 in both directions, although the loop below reads just
    // those with k + l <= 3, the same triangle that occtSurfaceDerivatives fills, so the two
    // tables can be compared entry by entry.
    double values[16 * 3] = {0};
    int leftU = 0;
    int leftV = 0;
    int status = 0;
    s1425(surface, 3, 3, sideU == SPAN_RIGHT ? 1 : -1, sideV == SPAN_RIGHT ? 1 : -1, parameter,
          &leftU, &leftV, values, &status);
    SurfaceDerivatives d{};
    for (int l = 0; l <= 3; ++l) {
        for (int k = 0; k + l <= 3; ++k) {
            // The u order runs fastest in this array: S(2,1) starts at 3 * (1 * 4 + 2) = 18.
            const double* x = values + 3 * (l * 4 + k);
            d[k][l] = PointRec{x[0], x[1], x[2]};
        }
    }
    return d;
}

inline double occtClosestDistance(const Handle(Geom_BSplineSurface) & surface, const PointRec& P) {
    GeomAPI_ProjectPointOnSurf projection(gp_Pnt(P.x, P.y, P.z), surface);
    return projection.NbPoints() > 0 ? projection.LowerDistance() : DBL_MAX;
}

// Nearest distance among the closest points that the kernel's global search reports, with the
// parameters of the nearest when asked for.
inline double sislClosestDistance(SISLSurf* surface, const PointRec& P, double* u = nullptr,
                                  double* v = nullptr) {
    double point[3] = {P.x, P.y, P.z};
    int count = 0;
    double* parameters = nullptr;
    int curves = 0;
    SISLIntcurve** pieces = nullptr;
    int status = 0;
    s1954(surface, point, 3, 1e-15, 1e-12, &count, &parameters, &curves, &pieces, &status);
    double best = DBL_MAX;
    for (int k = 0; k < count; ++k) {
        // Surface parameters come as pairs, u then v, so point k uses entries 2k and 2k + 1.
        const SurfaceDerivatives d = sislSurfaceDerivatives(
            surface, parameters[2 * k], parameters[2 * k + 1], SPAN_RIGHT, SPAN_RIGHT);
        const double dk = distance(d[0][0], P);
        // The strict comparison keeps the first of equally near points. The outputs are written
        // only when both pointers are given, and stay untouched when no point is found, so the
        // caller should set them beforehand or check for DBL_MAX.
        if (dk < best) {
            best = dk;
            if (u != nullptr && v != nullptr) {
                *u = parameters[2 * k];
                *v = parameters[2 * k + 1];
            }
        }
    }
    std::free(parameters);
    if (pieces != nullptr) {
        freeIntcrvlist(pieces, curves);
    }
    return best;
}

}  // namespace vk::test

#endif
