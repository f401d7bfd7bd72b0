// What the surface knot removals share: the lines of a net that one knot's elimination runs
// along (the columns for a u knot, the rows for a v knot), the sweep factors made once for all
// of them and the tolerance of a rational surface (the basis-function extremes that turn a
// removal bound into a deviation are the curves' own). Internal to the library.
#ifndef VK_NURBS_TOOLS_SURFACE_KNOT_REMOVAL_INTERNAL_H
#define VK_NURBS_TOOLS_SURFACE_KNOT_REMOVAL_INTERNAL_H

#include <stdint.h>

#include <climits>
#include <cstring>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/records.h"
#include "nurbs/core/surface_transform.h"
#include "nurbs/tools/knot_removal_internal.h"

namespace vk::nurbs {

// Calls visit(index, line) for the lines from..to: columns (u knots, lines along u) or rows
// (v knots, lines along v).
template <class Visit>
void EachNetLine(WeightedPointRec* const* rows, bool alongU, int32_t from, int32_t to,
                 Visit visit) {
    for (int32_t k = from; k <= to; ++k) {
        if (alongU) {
            visit(k, NetColumn{rows, k});
        } else {
            visit(k, PolygonLine{rows[k]});
        }
    }
}

// The sweep factors of one pass, made once for every line of the net: four arrays of one factor
// per sweep step, on the call's stack record.
struct StepArrays {
    double* leftScale = nullptr;
    double* leftRest = nullptr;
    double* rightScale = nullptr;
    double* rightRest = nullptr;

    // Room for the steps of degree d (at most d of them); false with ERR_MEMORY recorded.
    bool allocate(int32_t d, MemStackRec* stack) {
        const int32_t last = 2 * d;
        leftScale = S_getr1d(last, stack);
        leftRest = leftScale ? S_getr1d(last, stack) : nullptr;
        rightScale = leftRest ? S_getr1d(last, stack) : nullptr;
        rightRest = rightScale ? S_getr1d(last, stack) : nullptr;
        return rightRest != nullptr;
    }
    void fill(const double* K, int32_t d, double u, int32_t t, const SweepPlan& plan) {
        for (int32_t k = 0; k < plan.steps; ++k) {
            const SweepStep step = StepAt(K, d, u, t, plan.first + k, plan.last - k);
            leftScale[k] = step.leftScale;
            leftRest[k] = step.leftRest;
            rightScale[k] = step.rightScale;
            rightRest[k] = step.rightRest;
        }
    }
    SweepStep operator()(int32_t k, int32_t, int32_t) const {
        return SweepStep{leftScale[k], leftRest[k], rightScale[k], rightRest[k]};
    }
};

// The elimination results of every line of one pass, 2d + 1 points per line.
struct LineTable {
    WeightedPointRec* points = nullptr;
    int32_t width = 0;

    bool allocate(int32_t lines, int32_t d, MemStackRec* stack, const char* name) {
        width = 2 * d + 1;
        const int64_t count = static_cast<int64_t>(lines) * width;
        if (count - 1 > INT32_MAX) {
            E_seterr(ERR_MEMORY, name);
            return false;
        }
        points = S_getc1d(static_cast<int32_t>(count - 1), stack);
        return points != nullptr;
    }
    WeightedPointRec* line(int32_t k) const { return points + static_cast<int64_t>(k) * width; }
};

// The net and both knot vectors of from, written into to (which has room for them).
inline void CopySurfaceInto(const SurfaceRec* from, SurfaceRec* to) {
    const NetRec* net = from->net;
    for (int32_t i = 0; i <= net->lastU; ++i) {
        std::memmove(to->net->rows[i], net->rows[i],
                     (static_cast<size_t>(net->lastV) + 1) * sizeof(WeightedPointRec));
    }
    std::memmove(to->knotsU->knots, from->knotsU->knots,
                 (static_cast<size_t>(from->knotsU->last) + 1) * sizeof(double));
    std::memmove(to->knotsV->knots, from->knotsV->knots,
                 (static_cast<size_t>(from->knotsV->last) + 1) * sizeof(double));
}

// The tolerance on the stored coordinates of a surface: a rational net's homogeneous points
// move by up to (1 + dmax) / wmin times more than its Euclidean points, dmax measured from the
// origin.
inline double ScaledSurfaceTolerance(SurfaceRec* surface, double tol) {
    if (!U_issurr(surface)) {
        return tol;
    }
    double wmin = 0.0;
    double wmax = 0.0;
    double dmin = 0.0;
    double dmax = 0.0;
    N_surmwp(surface, &wmin, &wmax, &dmin, &dmax);
    return wmin * tol / (1.0 + dmax);
}

}  // namespace vk::nurbs

#endif
