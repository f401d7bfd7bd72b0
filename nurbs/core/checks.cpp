// Argument checks: parameter ranges, clamped knot vectors, surface weights, record room.
#include "nurbs/core/checks.h"

#include "nurbs/core/errors.h"
#include "nurbs/core/record_access_internal.h"
#include "nurbs/core/tolerances.h"

namespace {

using vk::nurbs::Elements;

constexpr int16_t kPass = 0;
constexpr int16_t kFail = 1;
using vk::nurbs::Fail;

// The pieces of E_kntdef, on U[0..m] with m >= 0 and p >= 0.
bool ClampedOfDegree(const double* U, int32_t m, int32_t p) {
    // Exactly p+1 equal knots at the start.
    int32_t i = 0;
    while (i < m && U[i + 1] == U[i]) {
        ++i;
    }
    if (i != p) {
        return false;
    }
    // Exactly p+1 equal knots at the end.
    int32_t d = m;
    while (d > 0 && U[d - 1] == U[m]) {
        --d;
    }
    if (m - d != p) {
        return false;
    }
    // Between the end runs (the first knot of the trailing run included, so that its order
    // against the last interior knot is tested): no decrease, no run of p+1 equal knots.
    int32_t k = p + 1;
    int32_t e = p + 1;
    while (e <= m - p) {
        // Written as "not in order" so that a NaN knot, which compares false both ways, fails
        // as well: a NaN in a knot vector would otherwise pass as a run of one.
        if (!(U[k - 1] <= U[k])) {
            return false;
        }
        int32_t f = e;
        while (k < m - p && U[k + 1] == U[k]) {
            ++k;
            ++f;
        }
        if (f - e >= p) {
            return false;
        }
        ++k;
        e = f + 1;
    }
    return true;
}

template <typename CurveLike>
int16_t CurveStorage(const CurveLike* curve, int32_t n, int32_t m, const char* name) {
    if (curve == nullptr || Elements(curve) == nullptr || curve->knots == nullptr) {
        return Fail(ERR_INPUT, name);
    }
    if (Elements(curve)->last < n || curve->knots->last < m) {
        return Fail(ERR_STORAGE, name);
    }
    return kPass;
}

template <typename SurfaceLike>
int16_t SurfaceStorage(const SurfaceLike* surface, int32_t n, int32_t m, int32_t r, int32_t s,
                       const char* name) {
    if (surface == nullptr || Elements(surface) == nullptr || surface->knotsU == nullptr ||
        surface->knotsV == nullptr) {
        return Fail(ERR_INPUT, name);
    }
    const auto* net = Elements(surface);
    if (net->lastU < n || net->lastV < m || surface->knotsU->last < r ||
        surface->knotsV->last < s) {
        return Fail(ERR_STORAGE, name);
    }
    return kPass;
}

}  // namespace

extern "C" {

int16_t E_parval(const KnotVectorRec* knots, double u, const char* name) {
    if (knots->last < 0) {
        return Fail(ERR_INPUT, name);
    }
    const double* U = knots->knots;
    // Written as "not inside" so that a NaN parameter fails too.
    if (!(u >= U[0] && u <= U[knots->last])) {
        return Fail(ERR_PARAM, name);
    }
    return kPass;
}

int16_t E_endpar(const KnotVectorRec* knots, double u, const char* name) {
    if (knots->last < 0) {
        return Fail(ERR_INPUT, name);
    }
    const double* U = knots->knots;
    if (!(u > U[0] && u < U[knots->last])) {
        return Fail(ERR_PARAM, name);
    }
    return kPass;
}

int16_t E_kntdef(const KnotVectorRec* knots, int16_t p, const char* name) {
    const int32_t m = knots->last;
    if (m < 0) {
        return Fail(ERR_INPUT, name);
    }
    // p+1 equal knots at each end need at least 2p+2 knots; with fewer, the two end runs would
    // be one and the same and no control point would remain.
    if (p < 0 || m < 2 * static_cast<int32_t>(p) + 1 || !ClampedOfDegree(knots->knots, m, p)) {
        return Fail(ERR_KNOTS, name);
    }
    return kPass;
}

int16_t E_surwei(const SurfaceRec* surface, const char* name) {
    const NetRec* net = surface->net;
    if (net->lastU < 0 || net->lastV < 0) {
        return Fail(ERR_INPUT, name);
    }
    if (net->rows[0][0].w == NONRATIONAL_MARK) {
        return kPass;
    }
    for (int32_t i = 0; i <= net->lastU; ++i) {
        for (int32_t j = 0; j <= net->lastV; ++j) {
            const double w = net->rows[i][j].w;
            if (!(w >= vk::nurbs::kMinWeight && w <= vk::nurbs::kMaxWeight)) {
                return Fail(ERR_WEIGHT, name);
            }
        }
    }
    return kPass;
}

int16_t E_cursto(const CurveRec* curve, int32_t n, int32_t m, const char* name) {
    return CurveStorage(curve, n, m, name);
}

int16_t E_cfnsto(const CurveFuncRec* function, int32_t n, int32_t m, const char* name) {
    return CurveStorage(function, n, m, name);
}

int16_t E_sursto(const SurfaceRec* surface, int32_t n, int32_t m, int32_t r, int32_t s,
                 const char* name) {
    return SurfaceStorage(surface, n, m, r, s, name);
}

int16_t E_sfnsto(const SurfaceFuncRec* function, int32_t n, int32_t m, int32_t r, int32_t s,
                 const char* name) {
    return SurfaceStorage(function, n, m, r, s, name);
}

}  // extern "C"
