// Curve reversal, scaling about a point, and the box and extent of the control polygon.
#include "nurbs/core/curve_transform.h"

#include <utility>

#include "nurbs/core/box_fit.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/weighted_point.h"

namespace {

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

// Accepts null and tests each pointer before following it. last is the index of the final point,
// so last >= 0 means at least one point.
bool HasPoints(const CurveRec* curve) {
    return curve != nullptr && curve->polygon != nullptr && curve->polygon->points != nullptr &&
           curve->polygon->last >= 0;
}

// Points, degree and knots that agree: m = n + p + 1 keeps every index of the reversal inside
// both arrays.
bool Consistent(const CurveRec* curve) {
    // For example, a cubic with five points has n = 4 and p = 3, so its last knot index must be 8.
    return HasPoints(curve) && curve->knots != nullptr && curve->knots->knots != nullptr &&
           curve->degree >= 0 && curve->knots->last == curve->polygon->last + curve->degree + 1;
}

}  // namespace

extern "C" int16_t N_currev(CurveRec* curve, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_CURREV";
    if (!Consistent(curve) || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t n = curve->polygon->last;
    const int32_t m = curve->knots->last;
    const int p = curve->degree;
    WeightedPointRec* P = curve->polygon->points;
    double* U = curve->knots->knots;
    // Each knot u mirrors to a - u, which keeps the range: on [2, 5], a is 7 and a knot at 3 moves
    // to 4.
    const double a = U[0] + U[m];
    if (out == curve) {
        for (int32_t i = 0; i <= n / 2; ++i) {
            std::swap(P[i], P[n - i]);
        }
        // Mirrored pairs from the outside in; a middle knot pairs with itself. The end runs map
        // onto each other and stay as they are.
        for (int32_t i = 1; i <= m / 2 - p; ++i) {
            // Both mirrored values are computed before either is stored, since each slot is the
            // source of the other. With p = 2 and knots 0 0 0 1 2 4 4 4, the interior pair 1, 2
            // becomes 2, 3.
            const double low = a - U[m - p - i];
            const double high = a - U[p + i];
            U[p + i] = low;
            U[m - p - i] = high;
        }
        return kSuccess;
    }
    // Runs before the first write to out, because the arrays of an empty out exist only after this
    // call.
    if (U_curchk(out, n, curve->degree, m, kName, stack) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec* Q = out->polygon->points;
    double* V = out->knots->knots;
    for (int i = 0; i <= p; ++i) {
        V[i] = U[i];
        V[n + 1 + i] = U[n + 1 + i];
    }
    for (int32_t j = 0; j <= n; ++j) {
        Q[j] = P[n - j];
    }
    // Interior knots p + 1 to n fill the same slots in descending order, since m - p - j equals n
    // + 1 - j. With n = p there are none and the loop does not run.
    for (int32_t j = 1; j <= n - p; ++j) {
        V[m - p - j] = a - U[p + j];
    }
    return kSuccess;
}

extern "C" void N_cursca(CurveRec* curve, const PointRec* centre, const PointRec* factors) {
    if (!HasPoints(curve) || centre == nullptr || factors == nullptr) {
        E_seterr(ERR_INPUT, "N_CURSCA");
        return;
    }
    // Scaling can lift a planar curve out of z = 0: with centre z = 2 and factor 3, z becomes 2 +
    // 3 * (0 - 2) = -4. The points therefore need a real z first.
    if (!U_iscur3(curve)) {
        U_cur2t3(curve);
    }
    WeightedPointRec* P = curve->polygon->points;
    for (int32_t i = 0; i <= curve->polygon->last; ++i) {
        A_sclcpt(P[i], *centre, *factors, &P[i]);
    }
}

extern "C" int16_t N_curbox(const CurveRec* curve, BoxRec* box) {
    if (box == nullptr) {
        return Fail(ERR_INPUT, "N_CURBOX");
    }
    // A curve without points gets the last index -1, so the failure is recorded by U_mapcpl and
    // not here.
    const int32_t n = HasPoints(curve) ? curve->polygon->last : -1;
    vk::nurbs::LocalStack local;
    PointListRec list{};
    if (U_mapcpl(curve, 0, n, &list, local.get()) != kSuccess) {
        return kFailure;
    }
    return G_polbox(list, box);
}

extern "C" int16_t N_curext(const CurveRec* curve, double* extent) {
    if (extent == nullptr) {
        return Fail(ERR_INPUT, "N_CUREXT");
    }
    // The box is local, so *extent keeps its old value when N_curbox fails.
    BoxRec box;
    if (N_curbox(curve, &box) != kSuccess) {
        return kFailure;
    }
    G_boxdia(box, extent);
    return kSuccess;
}
