// Surface reversal, rotation, scaling, translation, boxes, weight and distance ranges, and
// parameter remapping, all on the control net and knot vectors.
#include "nurbs/core/surface_transform.h"

#include <algorithm>

#include "nurbs/core/box_fit.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/lines_planes.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"

namespace {

using vk::nurbs::LocalStack;

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

// A net with rows to read and sizes that are not negative.
bool netReadable(const SurfaceRec* surface) {
    // Pointers are tested from the outside in, so none is followed before it is known to be
    // non-null. The sizes are last indices: 0 passes and means a single row or column.
    return surface != nullptr && surface->net != nullptr && surface->net->rows != nullptr &&
           surface->net->lastU >= 0 && surface->net->lastV >= 0;
}

// A knot vector with at least the 2p + 2 knots a clamped vector of degree p has.
bool knotsReadable(const KnotVectorRec* knots, int16_t p) {
    // The count is tested through the last index: degree 3 needs last >= 7, which is eight knots.
    // With exactly that many there are no interior knots.
    return knots != nullptr && knots->knots != nullptr && p >= 0 && knots->last >= 2 * p + 1;
}

bool surfaceReadable(const SurfaceRec* surface) {
    return netReadable(surface) && knotsReadable(surface->knotsU, surface->degreeU) &&
           knotsReadable(surface->knotsV, surface->degreeV);
}

// out := the knot vector in[0..last] of degree p reflected about the middle of its range: the
// p + 1 end knots at each end kept, interior knot k becoming c - in[last - k]. Both knots of a
// pair are read before either is written, so out may be in.
void reflectKnots(const double* in, double* out, int32_t last, int16_t p) {
    // A knot x maps to c - x, which sends each end of the range to the other. For degree 2 and
    // knots 0 0 0 1 2 5 5 5, c is 5 and the interior pair 1, 2 becomes 3, 4, so the vector stays
    // non-decreasing.
    const double c = in[0] + in[last];
    // In place the end knots are already where they belong, and std::copy does not allow a
    // destination that starts inside its source range.
    if (out != in) {
        std::copy(in, in + p + 1, out);
        std::copy(in + last - p, in + last + 1, out + last - p);
    }
    // Interior knots run from p + 1 to last - p - 1 and are handled in pairs from the outside in.
    // With p = 2 and last = 8 the bound is 2: the index pairs are (3, 5) and (4, 4), the middle
    // knot being written twice with the same value. With last = 2p + 1 the loop does not run.
    for (int32_t i = 1; i <= last / 2 - p; ++i) {
        const double low = in[p + i];
        const double high = in[last - p - i];
        out[p + i] = c - high;
        out[last - p - i] = c - low;
    }
}

// Applies op to every control point of the net in place, rows in order.
template <typename Op>
void forEachPoint(SurfaceRec* surface, Op op) {
    const NetRec& net = *surface->net;
    for (int32_t i = 0; i <= net.lastU; ++i) {
        for (int32_t j = 0; j <= net.lastV; ++j) {
            op(net.rows[i][j]);
        }
    }
}

double distanceFromOrigin(const WeightedPointRec& P) {
    PointRec E;
    A_euclid(P, &E);
    double d = 0.0;
    return G_vecmag(E, &d);
}

}  // namespace

extern "C" int16_t N_surrev(SurfaceRec* surface, int16_t dir, SurfaceRec* out, MemStackRec* stack) {
    static const char* const kName = "N_SURREV";
    if (!surfaceReadable(surface) || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    int32_t n = 0;
    int32_t m = 0;
    int16_t p = 0;
    int16_t q = 0;
    int32_t r = 0;
    int32_t s = 0;
    WeightedPointRec** P = nullptr;
    double* U = nullptr;
    double* V = nullptr;
    U_surbre(surface, &n, &m, &P, &p, &q, &r, &s, &U, &V);
    // Reversal in place skips the storage check and the copying of the other direction's knots, as
    // both are already in the record.
    const bool separate = out != surface;
    // The output is prepared before the direction is looked at: an empty output record comes
    // back allocated even when the direction is refused.
    if (separate && U_surchk(out, n, m, p, q, r, s, kName, stack) != kSuccess) {
        return kFailure;
    }
    if (dir != REVERSE_IN_U && dir != REVERSE_IN_V) {
        return Fail(ERR_OPTION, kName);
    }
    // Read only after U_surchk, which may have given an empty out its net.
    WeightedPointRec** target = out->net->rows;
    if (dir == REVERSE_IN_U) {
        for (int32_t j = 0; j <= m; ++j) {
            // The bound includes the middle row, which pairs with itself when n is even: n = 4
            // gives (0, 4), (1, 3), (2, 2). Stopping before it would leave that row unset in a
            // separate output.
            for (int32_t i = 0; i <= n / 2; ++i) {
                // Both points are copied before either write; in place, writing target[i][j] first
                // would destroy P[i][j].
                const WeightedPointRec first = P[i][j];
                const WeightedPointRec last = P[n - i][j];
                target[i][j] = last;
                target[n - i][j] = first;
            }
        }
        reflectKnots(U, out->knotsU->knots, r, p);
        if (separate) {
            std::copy(V, V + s + 1, out->knotsV->knots);
        }
    } else {
        for (int32_t i = 0; i <= n; ++i) {
            for (int32_t j = 0; j <= m / 2; ++j) {
                const WeightedPointRec first = P[i][j];
                const WeightedPointRec last = P[i][m - j];
                target[i][j] = last;
                target[i][m - j] = first;
            }
        }
        reflectKnots(V, out->knotsV->knots, s, q);
        if (separate) {
            std::copy(U, U + r + 1, out->knotsU->knots);
        }
    }
    return kSuccess;
}

extern "C" int16_t N_surrot(SurfaceRec* surface, PointRec* axisPoint, PointRec* axisDirection,
                            double angle) {
    if (!netReadable(surface) || axisPoint == nullptr || axisDirection == nullptr) {
        return Fail(ERR_INPUT, "N_SURROT");
    }
    LocalStack local;
    MatrixRec rotation{};
    M_inirma(&rotation);
    // The matrix is complete before the first point is touched, so a failure leaves the net as it
    // was. The error stays the one recorded further down, hence no Fail here.
    if (G_tragnr(*axisPoint, *axisDirection, angle, &rotation, local.get()) != kSuccess) {
        return kFailure;
    }
    forEachPoint(surface, [&rotation](WeightedPointRec& P) { A_tracpt(P, &rotation, &P); });
    return kSuccess;
}

extern "C" void N_sursca(SurfaceRec* surface, PointRec* centre, PointRec* factors) {
    if (!netReadable(surface) || centre == nullptr || factors == nullptr) {
        return;
    }
    const PointRec C = *centre;
    const PointRec F = *factors;
    forEachPoint(surface, [&C, &F](WeightedPointRec& P) { A_sclcpt(P, C, F, &P); });
}

extern "C" void N_surtrl(SurfaceRec* surface, PointRec* vector) {
    if (!netReadable(surface) || vector == nullptr) {
        return;
    }
    const PointRec T = *vector;
    forEachPoint(surface, [&T](WeightedPointRec& P) { A_trlcpt(P, T, &P); });
}

extern "C" int16_t N_surbox(SurfaceRec* surface, BoxRec* box) {
    if (!netReadable(surface) || box == nullptr) {
        return Fail(ERR_INPUT, "N_SURBOX");
    }
    LocalStack local;
    PointNetRec points{};
    if (U_mapcnt(surface, 0, surface->net->lastU, 0, surface->net->lastV, &points, local.get()) !=
        kSuccess) {
        return kFailure;
    }
    return G_netbox(points, box);
}

extern "C" void N_surmwp(SurfaceRec* surface, double* wmin, double* wmax, double* dmin,
                         double* dmax) {
    if (!netReadable(surface) || wmin == nullptr || wmax == nullptr || dmin == nullptr ||
        dmax == nullptr) {
        return;
    }
    // Seeds the weight and distance ranges below, so no artificial starting limits are needed.
    const WeightedPointRec first = surface->net->rows[0][0];
    // In a non-rational net w holds a marker and not a weight, so there is nothing to compare and
    // the marker itself is reported.
    if (U_issurr(surface) != 0) {
        double low = first.w;
        double high = first.w;
        forEachPoint(surface, [&low, &high](const WeightedPointRec& P) {
            low = std::min(low, P.w);
            high = std::max(high, P.w);
        });
        *wmin = low;
        *wmax = high;
    } else {
        *wmin = NONRATIONAL_MARK;
        *wmax = NONRATIONAL_MARK;
    }
    double low = distanceFromOrigin(first);
    double high = low;
    forEachPoint(surface, [&low, &high](const WeightedPointRec& P) {
        const double d = distanceFromOrigin(P);
        low = std::min(low, d);
        high = std::max(high, d);
    });
    *dmin = low;
    *dmax = high;
}

extern "C" void N_surkts(SurfaceRec* surface, double umin, double umax, double vmin, double vmax) {
    if (surface == nullptr || !knotsReadable(surface->knotsU, surface->degreeU) ||
        !knotsReadable(surface->knotsV, surface->degreeV)) {
        return;
    }
    const KnotVectorRec& U = *surface->knotsU;
    const KnotVectorRec& V = *surface->knotsV;
    const bool uDiffers = U.knots[0] != umin || U.knots[U.last] != umax;
    const bool vDiffers = V.knots[0] != vmin || V.knots[V.last] != vmax;
    // Returning here keeps the knots bit for bit, where a rescale onto the same interval could
    // round them.
    if (!uDiffers && !vDiffers) {
        return;
    }
    RectangleRec rectangle;
    G_makrct(&rectangle, umin, umax, vmin, vmax);
    // The rectangle carries all four bounds and direction selects which are applied. With both
    // knot ranges [0, 1] and a request for [0, 2] in u and [0, 1] in v, only u differs and
    // RESCALE_U is passed.
    const int16_t direction =
        uDiffers && vDiffers ? RESCALE_UV : (uDiffers ? RESCALE_U : RESCALE_V);
    U_surkts(surface, &rectangle, direction);
}
