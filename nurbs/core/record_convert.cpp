// Conversions, rescaling, compaction, comparisons and Euclidean point lists of curve and surface
// records.
#include "nurbs/core/record_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"

namespace {

using vk::nurbs::kPointTolerance;
using vk::nurbs::kZeroLength;

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
// Stored weights closer than this count as equal.
constexpr double kEqualWeights = 0.001;

bool readable(const CurveRec* curve) {
    return curve != nullptr && !U_iscurn(curve) && curve->polygon->points != nullptr &&
           curve->polygon->last >= 0 && curve->knots->knots != nullptr && curve->knots->last >= 0;
}

bool readable(const CurveFuncRec* function) {
    return function != nullptr && !U_iscfnn(function) && function->values->values != nullptr &&
           function->values->last >= 0 && function->knots->knots != nullptr &&
           function->knots->last >= 0;
}

bool readable(const SurfaceRec* surface) {
    return surface != nullptr && !U_issurn(surface) && surface->net->rows != nullptr &&
           surface->net->lastU >= 0 && surface->net->lastV >= 0 &&
           surface->knotsU->knots != nullptr && surface->knotsU->last >= 0 &&
           surface->knotsV->knots != nullptr && surface->knotsV->last >= 0;
}

template <typename Visit>
void forEachPoint(CurveRec* curve, Visit visit) {
    if (!readable(curve)) {
        return;
    }
    WeightedPointRec* points = curve->polygon->points;
    for (int32_t i = 0; i <= curve->polygon->last; ++i) {
        visit(points[i]);
    }
}

template <typename Visit>
void forEachPoint(SurfaceRec* surface, Visit visit) {
    if (!readable(surface)) {
        return;
    }
    for (int32_t i = 0; i <= surface->net->lastU; ++i) {
        WeightedPointRec* row = surface->net->rows[i];
        for (int32_t j = 0; j <= surface->net->lastV; ++j) {
            visit(row[j]);
        }
    }
}

// Copies last + 1 elements; the two arrays may be one (a split or join in place).
template <typename T>
void copyArray(T* to, const T* from, int32_t last) {
    if (to != from) {
        std::memmove(to, from, (static_cast<size_t>(last) + 1) * sizeof(T));
    }
}

// Linear map of a clamped knot vector of degree p onto [a, b], the end knots set exactly.
void rescaleKnots(KnotVectorRec* knots, int p, double a, double b, const char* name) {
    if (knots == nullptr || knots->knots == nullptr || p < 0 || knots->last < 2 * p + 1) {
        E_seterr(ERR_INPUT, name);
        return;
    }
    double* U = knots->knots;
    const int32_t m = knots->last;
    if (U[0] == a && U[m] == b) {
        return;
    }
    const double start = U[0];
    const double end = U[m];
    if (!(end > start)) {
        E_seterr(ERR_INPUT, name);
        return;
    }
    const double scale = (b - a) / (end - start);
    for (int32_t i = 0; i <= p; ++i) {
        U[i] = a;
    }
    for (int32_t i = p + 1; i <= m - p - 1; ++i) {
        U[i] = scale * (U[i] - start) + a;
    }
    for (int32_t i = m - p; i <= m; ++i) {
        U[i] = b;
    }
}

bool within(double distance, double tolerance) {
    return distance <= tolerance;
}

}  // namespace

// ---- Rational and dimensional conversions.

extern "C" void U_currnr(CurveRec* curve) {
    forEachPoint(curve, [](WeightedPointRec& P) {
        if (P.w != NONRATIONAL_MARK) {
            P.x /= P.w;
            P.y /= P.w;
            if (P.z != PLANAR_MARK) {
                P.z /= P.w;
            }
        }
        P.w = NONRATIONAL_MARK;
    });
}

extern "C" void U_curnrr(CurveRec* curve) {
    forEachPoint(curve, [](WeightedPointRec& P) { P.w = 1.0; });
}

extern "C" void U_surnrr(SurfaceRec* surface) {
    forEachPoint(surface, [](WeightedPointRec& P) { P.w = 1.0; });
}

extern "C" void U_cur2t3(CurveRec* curve) {
    forEachPoint(curve, [](WeightedPointRec& P) { P.z = 0.0; });
}

extern "C" void U_cur3t2(CurveRec* curve) {
    forEachPoint(curve, [](WeightedPointRec& P) { P.z = PLANAR_MARK; });
}

extern "C" void U_makcco(CurveRec** curves, int32_t last) {
    if (curves == nullptr) {
        return;
    }
    bool anyRational = false;
    for (int32_t i = 0; i <= last; ++i) {
        anyRational = anyRational || (readable(curves[i]) && U_iscurr(curves[i]));
    }
    if (anyRational) {
        for (int32_t i = 0; i <= last; ++i) {
            if (readable(curves[i]) && !U_iscurr(curves[i])) {
                U_curnrr(curves[i]);
            }
        }
    }
    bool any3D = false;
    for (int32_t i = 0; i <= last; ++i) {
        any3D = any3D || (readable(curves[i]) && U_iscur3(curves[i]));
    }
    if (any3D) {
        for (int32_t i = 0; i <= last; ++i) {
            if (readable(curves[i]) && !U_iscur3(curves[i])) {
                U_cur2t3(curves[i]);
            }
        }
    }
}

extern "C" void U_maksco(SurfaceRec** surfaces, int32_t last) {
    if (surfaces == nullptr) {
        return;
    }
    bool anyRational = false;
    for (int32_t i = 0; i <= last; ++i) {
        anyRational = anyRational || (readable(surfaces[i]) && U_issurr(surfaces[i]));
    }
    if (!anyRational) {
        return;
    }
    for (int32_t i = 0; i <= last; ++i) {
        if (readable(surfaces[i]) && !U_issurr(surfaces[i])) {
            U_surnrr(surfaces[i]);
        }
    }
}

// ---- Numerator and weight function.

extern "C" int16_t U_curnad(CurveRec* curve, CurveRec* numerator, CurveFuncRec* weights,
                            MemStackRec* stack) {
    static const char* const kName = "U_CURNAD";
    if (!readable(curve) || numerator == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const bool rational = U_iscurr(curve);
    if (rational && weights == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    // Sizes and arrays are read first: the numerator may be the curve itself.
    const int32_t n = curve->polygon->last;
    const int16_t p = curve->degree;
    const int32_t m = curve->knots->last;
    WeightedPointRec* points = curve->polygon->points;
    const double* knots = curve->knots->knots;
    if (U_curchk(numerator, n, p, m, kName, stack) != kSuccess) {
        return kFailure;
    }
    if (rational && U_cfnchk(weights, n, p, m, kName, stack) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec* out = numerator->polygon->points;
    for (int32_t i = 0; i <= n; ++i) {
        const WeightedPointRec P = points[i];
        if (rational) {
            weights->values->values[i] = P.w;
        }
        out[i] = WeightedPointRec{P.x, P.y, P.z, NONRATIONAL_MARK};
    }
    copyArray(numerator->knots->knots, knots, m);
    if (rational) {
        copyArray(weights->knots->knots, knots, m);
    }
    return kSuccess;
}

extern "C" int16_t U_nadcur(const CurveRec* numerator, const CurveFuncRec* weights, CurveRec* curve,
                            MemStackRec* stack) {
    static const char* const kName = "U_NADCUR";
    if (!readable(numerator) || curve == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t n = numerator->polygon->last;
    const int16_t p = numerator->degree;
    const int32_t m = numerator->knots->last;
    if (weights != nullptr && (!readable(weights) || weights->values->last != n ||
                               weights->knots->last != m || weights->degree != p)) {
        return Fail(ERR_INPUT, kName);
    }
    const WeightedPointRec* points = numerator->polygon->points;
    const double* knots = numerator->knots->knots;
    if (U_curchk(curve, n, p, m, kName, stack) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec* out = curve->polygon->points;
    for (int32_t i = 0; i <= n; ++i) {
        const WeightedPointRec P = points[i];
        const double w = (weights != nullptr) ? weights->values->values[i] : NONRATIONAL_MARK;
        out[i] = WeightedPointRec{P.x, P.y, P.z, w};
    }
    copyArray(curve->knots->knots, knots, m);
    return kSuccess;
}

extern "C" int16_t U_surnad(SurfaceRec* surface, SurfaceRec* numerator, SurfaceFuncRec* weights,
                            MemStackRec* stack) {
    static const char* const kName = "U_SURNAD";
    if (!readable(surface) || numerator == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const bool rational = U_issurr(surface);
    if (rational && weights == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t n = surface->net->lastU;
    const int32_t m = surface->net->lastV;
    const int16_t p = surface->degreeU;
    const int16_t q = surface->degreeV;
    const int32_t r = surface->knotsU->last;
    const int32_t s = surface->knotsV->last;
    WeightedPointRec* const* rows = surface->net->rows;
    const double* knotsU = surface->knotsU->knots;
    const double* knotsV = surface->knotsV->knots;
    if (U_surchk(numerator, n, m, p, q, r, s, kName, stack) != kSuccess) {
        return kFailure;
    }
    if (rational && U_sfnchk(weights, n, m, p, q, r, s, kName, stack) != kSuccess) {
        return kFailure;
    }
    for (int32_t i = 0; i <= n; ++i) {
        WeightedPointRec* out = numerator->net->rows[i];
        for (int32_t j = 0; j <= m; ++j) {
            const WeightedPointRec P = rows[i][j];
            if (rational) {
                weights->values->rows[i][j] = P.w;
            }
            out[j] = WeightedPointRec{P.x, P.y, P.z, NONRATIONAL_MARK};
        }
    }
    copyArray(numerator->knotsU->knots, knotsU, r);
    copyArray(numerator->knotsV->knots, knotsV, s);
    if (rational) {
        copyArray(weights->knotsU->knots, knotsU, r);
        copyArray(weights->knotsV->knots, knotsV, s);
    }
    return kSuccess;
}

// ---- Knot rescaling.

extern "C" void U_curkts(CurveRec* curve, const IntervalRec* interval) {
    if (curve == nullptr || interval == nullptr) {
        E_seterr(ERR_INPUT, "U_CURKTS");
        return;
    }
    rescaleKnots(curve->knots, curve->degree, interval->start, interval->end, "U_CURKTS");
}

extern "C" void U_surkts(SurfaceRec* surface, const RectangleRec* rectangle, int16_t direction) {
    if (surface == nullptr || rectangle == nullptr) {
        E_seterr(ERR_INPUT, "U_SURKTS");
        return;
    }
    if (direction == RESCALE_U || direction == RESCALE_UV) {
        rescaleKnots(surface->knotsU, surface->degreeU, rectangle->umin, rectangle->umax,
                     "U_SURKTS");
    }
    if (direction == RESCALE_V || direction == RESCALE_UV) {
        rescaleKnots(surface->knotsV, surface->degreeV, rectangle->vmin, rectangle->vmax,
                     "U_SURKTS");
    }
}

// ---- Compaction.

extern "C" int16_t U_curcmp(CurveRec* curve, MemStackRec* stack) {
    if (!readable(curve)) {
        return Fail(ERR_INPUT, "U_CURCMP");
    }
    const int32_t n = curve->polygon->last;
    const int32_t m = curve->knots->last;
    WeightedPointRec* points = S_getc1d(n, stack);
    if (points == nullptr) {
        return kFailure;
    }
    double* knots = S_getr1d(m, stack);
    if (knots == nullptr) {
        U_kilc1d(points, stack);
        return kFailure;
    }
    WeightedPointRec* oldPoints = curve->polygon->points;
    double* oldKnots = curve->knots->knots;
    copyArray(points, oldPoints, n);
    copyArray(knots, oldKnots, m);
    U_curspu(curve, points, knots);
    U_kilc1d(oldPoints, stack);
    U_kilr1d(oldKnots, stack);
    return kSuccess;
}

extern "C" int16_t U_cfncmp(CurveFuncRec* function, MemStackRec* stack) {
    if (!readable(function)) {
        return Fail(ERR_INPUT, "U_CFNCMP");
    }
    const int32_t n = function->values->last;
    const int32_t m = function->knots->last;
    double* values = S_getr1d(n, stack);
    if (values == nullptr) {
        return kFailure;
    }
    double* knots = S_getr1d(m, stack);
    if (knots == nullptr) {
        U_kilr1d(values, stack);
        return kFailure;
    }
    double* oldValues = function->values->values;
    double* oldKnots = function->knots->knots;
    copyArray(values, oldValues, n);
    copyArray(knots, oldKnots, m);
    U_cfnsfu(function, values, knots);
    U_kilr1d(oldValues, stack);
    U_kilr1d(oldKnots, stack);
    return kSuccess;
}

extern "C" int16_t U_surcmp(SurfaceRec* surface, MemStackRec* stack) {
    if (!readable(surface)) {
        return Fail(ERR_INPUT, "U_SURCMP");
    }
    const int32_t n = surface->net->lastU;
    const int32_t m = surface->net->lastV;
    const int32_t r = surface->knotsU->last;
    const int32_t s = surface->knotsV->last;
    WeightedPointRec** rows = S_getc2d(n, m, stack);
    if (rows == nullptr) {
        return kFailure;
    }
    double* knotsU = S_getr1d(r, stack);
    double* knotsV = (knotsU != nullptr) ? S_getr1d(s, stack) : nullptr;
    if (knotsV == nullptr) {
        U_kilr1d(knotsU, stack);
        U_kilc2d(rows, stack);
        return kFailure;
    }
    WeightedPointRec** oldRows = surface->net->rows;
    double* oldKnotsU = surface->knotsU->knots;
    double* oldKnotsV = surface->knotsV->knots;
    for (int32_t i = 0; i <= n; ++i) {
        copyArray(rows[i], oldRows[i], m);
    }
    copyArray(knotsU, oldKnotsU, r);
    copyArray(knotsV, oldKnotsV, s);
    U_surspu(surface, rows, knotsU, knotsV);
    U_kilc2d(oldRows, stack);
    U_kilr1d(oldKnotsU, stack);
    U_kilr1d(oldKnotsV, stack);
    return kSuccess;
}

// ---- Tests.

extern "C" int U_arecwe(const CurveRec* curve) {
    if (!readable(curve)) {
        return 0;
    }
    const WeightedPointRec* points = curve->polygon->points;
    double low = points[0].w;
    double high = points[0].w;
    for (int32_t i = 1; i <= curve->polygon->last; ++i) {
        low = std::min(low, points[i].w);
        high = std::max(high, points[i].w);
    }
    return (high - low < kEqualWeights) ? 1 : 0;
}

extern "C" int U_arecco(CurveRec** curves, int32_t last) {
    if (curves == nullptr || last < 0 || !readable(curves[0])) {
        return 0;
    }
    const CurveRec* first = curves[0];
    const int rational = U_iscurr(first);
    const int spatial = U_iscur3(first);
    const int32_t n = first->polygon->last;
    const int32_t m = first->knots->last;
    const double* U = first->knots->knots;
    for (int32_t c = 1; c <= last; ++c) {
        const CurveRec* curve = curves[c];
        if (!readable(curve) || U_iscurr(curve) != rational || U_iscur3(curve) != spatial ||
            curve->polygon->last != n || curve->knots->last != m) {
            return 0;
        }
        const double* V = curve->knots->knots;
        for (int32_t i = 0; i <= m; ++i) {
            if (!(std::fabs(V[i] - U[i]) <= kZeroLength)) {
                return 0;
            }
        }
    }
    return 1;
}

extern "C" int U_iscurc(const CurveRec* curve) {
    if (!readable(curve)) {
        return 0;
    }
    const WeightedPointRec* points = curve->polygon->points;
    double d = 0.0;
    G_discpp(points[0], points[curve->polygon->last], &d);
    return (d < kPointTolerance) ? 1 : 0;
}

extern "C" int U_issurc(const SurfaceRec* surface, int16_t direction) {
    if (!readable(surface) || (direction != CLOSED_IN_U && direction != CLOSED_IN_V)) {
        return 0;
    }
    WeightedPointRec* const* rows = surface->net->rows;
    const int32_t n = surface->net->lastU;
    const int32_t m = surface->net->lastV;
    const int32_t count = (direction == CLOSED_IN_U) ? m : n;
    for (int32_t k = 0; k <= count; ++k) {
        double d = 0.0;
        if (direction == CLOSED_IN_U) {
            G_discpp(rows[0][k], rows[n][k], &d);
        } else {
            G_discpp(rows[k][0], rows[k][m], &d);
        }
        if (!within(d, kPointTolerance)) {
            return 0;
        }
    }
    return 1;
}

extern "C" int U_isp1dc(const void* points, int32_t k, int16_t kind, double tolerance) {
    if (points == nullptr || k < 0) {
        return 0;
    }
    double d = 0.0;
    if (kind == POINT_KIND_EUCLIDEAN) {
        const PointRec* P = static_cast<const PointRec*>(points);
        G_dispop(P[0], P[k], &d);
    } else if (kind == POINT_KIND_WEIGHTED) {
        const WeightedPointRec* P = static_cast<const WeightedPointRec*>(points);
        G_discpo(P[0], P[k], &d);
    } else {
        return 0;
    }
    return within(d, tolerance) ? 1 : 0;
}

// ---- Euclidean points.

extern "C" int16_t U_mapcpl(const CurveRec* curve, int32_t a, int32_t b, PointListRec* list,
                            MemStackRec* stack) {
    static const char* const kName = "U_MAPCPL";
    if (curve == nullptr || curve->polygon == nullptr || list == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    // The range is tested first, so that a polygon without points is an index error.
    if (b < a || a < 0 || b > curve->polygon->last) {
        return Fail(ERR_INDEX, kName);
    }
    if (curve->polygon->points == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    PointRec* points = S_getp1d(b - a, stack);
    if (points == nullptr) {
        return kFailure;
    }
    const WeightedPointRec* source = curve->polygon->points + a;
    for (int32_t i = 0; i <= b - a; ++i) {
        A_euclid(source[i], &points[i]);
    }
    list->last = b - a;
    list->points = points;
    return kSuccess;
}

extern "C" int16_t U_mapcnt(const SurfaceRec* surface, int32_t ua, int32_t ub, int32_t va,
                            int32_t vb, PointNetRec* net, MemStackRec* stack) {
    static const char* const kName = "U_MAPCNT";
    if (!readable(surface) || net == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    if (ub < ua || ua < 0 || ub > surface->net->lastU || vb < va || va < 0 ||
        vb > surface->net->lastV) {
        return Fail(ERR_INDEX, kName);
    }
    PointRec** rows = S_getp2d(ub - ua, vb - va, stack);
    if (rows == nullptr) {
        return kFailure;
    }
    for (int32_t i = 0; i <= ub - ua; ++i) {
        const WeightedPointRec* source = surface->net->rows[ua + i] + va;
        for (int32_t j = 0; j <= vb - va; ++j) {
            A_euclid(source[j], &rows[i][j]);
        }
    }
    net->lastU = ub - ua;
    net->lastV = vb - va;
    net->rows = rows;
    return kSuccess;
}
