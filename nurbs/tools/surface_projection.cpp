// Parallel and central projection of surfaces onto planes, through their control nets.
#include "nurbs/tools/surface_projection.h"

#include <algorithm>
#include <cmath>

#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/point_values_internal.h"

namespace {

using vk::nurbs::Difference;
using vk::nurbs::Dot;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::kZeroLength;

constexpr const char* kName = "N_SURPRJ";

bool readable(const SurfaceRec* surface) {
    return surface != nullptr && surface->net != nullptr && surface->net->rows != nullptr &&
           surface->net->lastU >= 0 && surface->net->lastV >= 0 && surface->knotsU != nullptr &&
           surface->knotsU->knots != nullptr && surface->knotsV != nullptr &&
           surface->knotsV->knots != nullptr;
}

// The map of one control point: P to base + ratio (P - base) for a central projection, P to
// P + ratio F for a parallel one, the ratio being numerator / denominator per point.
class PointProjection {
public:
    PointProjection(int16_t type, const PointRec& O, const PointRec& N, const PointRec& F,
                    bool rational)
        : central_(type == PROJECTION_CENTRAL), O_(O), N_(N), F_(F), rational_(rational) {
        // Central: the eye's height above the plane, N.(F - O); parallel: N.F.
        fixed_ = central_ ? Dot(N, Difference(F, O)) : Dot(N, F);
    }

    // The projected control point; false, with *out untouched, when the guard refuses the ratio.
    bool map(const WeightedPointRec& P, WeightedPointRec* out) const {
        PointRec E;
        double w = 0.0;
        A_mapcpt(P, &E, &w);
        const double varying = central_ ? Dot(N_, Difference(F_, E)) : Dot(N_, Difference(O_, E));
        const double numerator = central_ ? fixed_ : varying;
        const double denominator = central_ ? varying : fixed_;
        if (M_chkfop(numerator, denominator, FOP_DIVIDE) != FOP_SAFE) {
            return false;
        }
        const double ratio = numerator / denominator;
        PointRec projected;
        if (central_) {
            G_veccmb(ratio, E, 1.0 - ratio, F_, &projected);
        } else {
            G_vecpfv(E, ratio, F_, &projected);
        }
        if (!rational_) {
            A_poicpt(projected, out);
        } else {
            // Perspective divides by the point's height below the eye; the weight takes it.
            A_weight(projected, central_ ? w * varying : w, out);
        }
        return true;
    }

private:
    bool central_;
    PointRec O_;
    PointRec N_;
    PointRec F_;
    bool rational_;
    double fixed_ = 0.0;
};

// F of a parallel projection must cross the plane.
int16_t checkDirection(const PointRec& N, const PointRec& F) {
    PointRec unitN;
    PointRec unitF;
    double len = 0.0;
    if (G_vecnor(N, &unitN, &len) != kSuccess || G_vecnor(F, &unitF, &len) != kSuccess) {
        return kFailure;
    }
    if (!(std::fabs(Dot(unitN, unitF)) >= kZeroLength)) {
        return Fail(ERR_INPUT, kName);
    }
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_surprj(SurfaceRec* surface, const PointRec* O, const PointRec* N,
                            const PointRec* F, int16_t type, SurfaceRec* out, MemStackRec* stack) {
    if (!readable(surface) || O == nullptr || N == nullptr || F == nullptr || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t n = surface->net->lastU;
    const int32_t m = surface->net->lastV;
    const int32_t r = surface->knotsU->last;
    const int32_t s = surface->knotsV->last;
    WeightedPointRec* const* rows = surface->net->rows;
    const double* knotsU = surface->knotsU->knots;
    const double* knotsV = surface->knotsV->knots;
    const bool inPlace = out == surface;
    if (!inPlace &&
        U_surchk(out, n, m, surface->degreeU, surface->degreeV, r, s, kName, stack) != kSuccess) {
        return kFailure;
    }
    if (type == PROJECTION_PARALLEL) {
        if (checkDirection(*N, *F) != kSuccess) {
            return kFailure;
        }
    } else if (type != PROJECTION_CENTRAL) {
        return Fail(ERR_OPTION, kName);
    }
    const PointProjection projection(type, *O, *N, *F, U_issurr(surface) != 0);
    // Every quotient is tried before anything is written: a refusal leaves out as it was, which
    // matters most when out is the surface.
    for (int32_t i = 0; i <= n; ++i) {
        for (int32_t j = 0; j <= m; ++j) {
            WeightedPointRec trial;
            if (!projection.map(rows[i][j], &trial)) {
                return Fail(ERR_DIVISION, kName);
            }
        }
    }
    WeightedPointRec* const* target = out->net->rows;
    for (int32_t i = 0; i <= n; ++i) {
        for (int32_t j = 0; j <= m; ++j) {
            projection.map(rows[i][j], &target[i][j]);
        }
    }
    if (!inPlace) {
        std::copy(knotsU, knotsU + r + 1, out->knotsU->knots);
        std::copy(knotsV, knotsV + s + 1, out->knotsV->knots);
    }
    return kSuccess;
}
