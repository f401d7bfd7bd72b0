// Removal of single curve knots: removal bounds, removal of one knot value within a tolerance,
// and the extreme weights and spreads of a curve.
#include "nurbs/tools/knot_removal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nurbs/core/basis.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/single_basis.h"
#include "nurbs/core/weighted_point.h"
#include "nurbs/tools/knot_removal_internal.h"

namespace {

using vk::nurbs::BasisMaximum;
using vk::nurbs::BlendCandidates;
using vk::nurbs::BoundOfKnot;
using vk::nurbs::CandidateGap;
using vk::nurbs::CloseUp;
using vk::nurbs::EliminateLine;
using vk::nurbs::Fail;
using vk::nurbs::InteriorKnot;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;
using vk::nurbs::PlanSweep;
using vk::nurbs::PolygonLine;
using vk::nurbs::RemovableShape;
using vk::nurbs::ScaledTolerance;
using vk::nurbs::ShiftOut;
using vk::nurbs::StepsOnTheSpot;
using vk::nurbs::SweepPlan;
using vk::nurbs::WeightsInRange;
using vk::nurbs::WriteBack;

constexpr const char* kMultipleName = "N_TOOCRM";
// Tolerance of the basis-function maximum searches, relative to the knot range.
constexpr double kSearchTolerance = 1e-5;

int16_t boundInScratch(const CurveRec* curve, int32_t r, int32_t s, double* bound,
                       WeightedPointRec* scratch, const char* name) {
    if (!RemovableShape(curve) || bound == nullptr ||
        !InteriorKnot(curve->polygon->last, curve->degree, r, s)) {
        return Fail(ERR_INPUT, name);
    }
    *bound = BoundOfKnot(curve->polygon->points, curve->knots->knots, curve->degree, r, s, scratch);
    return kSuccess;
}

// The Euclidean point of a control point, as A_euclid gives it up to rounding (one division
// in place of three: the spread is read twice for every point).
PointRec euclidean(const WeightedPointRec& q) {
    const double z = q.z == PLANAR_MARK ? 0.0 : q.z;
    if (q.w == NONRATIONAL_MARK) {
        return PointRec{q.x, q.y, z};
    }
    const double inverse = 1.0 / q.w;
    return PointRec{q.x * inverse, q.y * inverse, z * inverse};
}

}  // namespace

extern "C" int16_t N_toocrb(const CurveRec* curve, int32_t r, int32_t s, double* bound) {
    static const char* const kName = "N_TOOCRB";
    if (!RemovableShape(curve)) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    WeightedPointRec* scratch = S_getc1d(2 * curve->degree, local.get());
    if (scratch == nullptr) {
        return kFailure;
    }
    return boundInScratch(curve, r, s, bound, scratch, kName);
}

extern "C" int16_t N_toocrb0(const CurveRec* curve, int32_t r, int32_t s, double* bound,
                             WeightedPointRec* scratch) {
    if (scratch == nullptr) {
        return kFailure;
    }
    return boundInScratch(curve, r, s, bound, scratch, "N_TOOCRB0");
}

extern "C" void N_curmwp(const CurveRec* curve, double* wmin, double* wmax, double* dmin,
                         double* dmax) {
    if (curve == nullptr || curve->polygon == nullptr || curve->polygon->points == nullptr ||
        curve->polygon->last < 0 || wmin == nullptr || wmax == nullptr || dmin == nullptr ||
        dmax == nullptr) {
        return;
    }
    const int32_t n = curve->polygon->last;
    const WeightedPointRec* P = curve->polygon->points;
    if (U_iscurr(curve)) {
        *wmin = *wmax = P[0].w;
        for (int32_t k = 1; k <= n; ++k) {
            *wmin = std::min(*wmin, P[k].w);
            *wmax = std::max(*wmax, P[k].w);
        }
    } else {
        *wmin = *wmax = NONRATIONAL_MARK;
    }
    PointRec centroid{0.0, 0.0, 0.0};
    for (int32_t k = 0; k <= n; ++k) {
        const PointRec e = euclidean(P[k]);
        centroid.x += e.x;
        centroid.y += e.y;
        centroid.z += e.z;
    }
    const double count = n + 1.0;
    centroid = PointRec{centroid.x / count, centroid.y / count, centroid.z / count};
    // Squared distances compare as the distances do; two roots at the end.
    double nearest = 0.0;
    double farthest = 0.0;
    for (int32_t k = 0; k <= n; ++k) {
        const PointRec e = euclidean(P[k]);
        const double dx = e.x - centroid.x;
        const double dy = e.y - centroid.y;
        const double dz = e.z - centroid.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (k == 0) {
            nearest = farthest = d2;
        } else {
            nearest = std::min(nearest, d2);
            farthest = std::max(farthest, d2);
        }
    }
    *dmin = std::sqrt(nearest);
    *dmax = std::sqrt(farthest);
}

extern "C" int16_t N_toocrm(CurveRec* curve, double u, int32_t num, double tol, int32_t* removed,
                            CurveRec* out, MemStackRec* stack) {
    if (!RemovableShape(curve) || removed == nullptr || out == nullptr) {
        return Fail(ERR_INPUT, kMultipleName);
    }
    int32_t n = 0;
    int32_t m = 0;
    int16_t degree = 0;
    WeightedPointRec* input = nullptr;
    double* inputKnots = nullptr;
    U_curbre(curve, &n, &input, &degree, &m, &inputKnots);
    const int32_t p = degree;
    const bool rational = U_iscurr(curve) != 0;
    const double tolerance = ScaledTolerance(curve, tol);
    const double searchTol = kSearchTolerance * std::fabs(inputKnots[m] - inputKnots[0]);
    if (E_endpar(curve->knots, u, kMultipleName) != kSuccess) {
        return kFailure;
    }
    int32_t r = 0;
    int32_t s = 0;
    if (N_kntfsm(curve->knots, degree, u, SPAN_RIGHT, &r, &s) != kSuccess) {
        return kFailure;
    }
    if (s > 0 && !InteriorKnot(n, p, r, s)) {
        return Fail(ERR_INPUT, kMultipleName);
    }
    const int32_t T = std::min(num, s);
    // The scratch comes first, so that a refused allocation leaves out as it was.
    LocalStack local;
    WeightedPointRec* temp = nullptr;
    if (T > 0) {
        temp = S_getc1d(2 * p, local.get());
        if (temp == nullptr) {
            return kFailure;
        }
    }
    if (out != curve) {
        if (U_curchk(out, n, degree, m, kMultipleName, stack) != kSuccess) {
            return kFailure;
        }
        std::memmove(out->polygon->points, input, (n + 1) * sizeof(WeightedPointRec));
        std::memmove(out->knots->knots, inputKnots, (m + 1) * sizeof(double));
    }
    *removed = 0;
    if (T <= 0) {
        return kSuccess;
    }
    const PolygonLine P{out->polygon->points};
    double* U = out->knots->knots;
    int32_t accepted = 0;
    // Each pass moves the curve by at most its own estimate from where the previous pass left
    // it, so the passes share the tolerance rather than each having all of it.
    double spent = 0.0;
    for (int32_t t = 0; t < T; ++t) {
        const SweepPlan plan = PlanSweep(U, p, u, r, s, t);
        EliminateLine(plan, StepsOnTheSpot{U, p, u, t}, P, temp);
        const double gap = CandidateGap(plan, t, P, temp);
        // The gap moves the curve by at most gap times the largest basis function that carries
        // the moved points; a failed maximum search only makes that estimate the safe 1.
        const int32_t last = m - t;
        double estimate = 0.0;
        if (plan.crossed) {
            const double A = plan.lastLeft;
            const double W = plan.lastRight;
            const double beta = A / (A + W);
            const double leftShare = beta * A;
            const double rightShare = (1.0 - beta) * (1.0 - plan.c);
            // No basis function exceeds 1: when the gap passes even so, the searches for the
            // actual maxima could not change the outcome and are skipped.
            estimate = gap * std::max(leftShare, rightShare);
            if (!(spent + estimate <= tolerance)) {
                const double N1 = BasisMaximum(U, last, plan.i - 1, p, searchTol);
                const double N2 = BasisMaximum(U, last, plan.i, p, searchTol);
                estimate = gap * std::max(leftShare * N1, rightShare * N2);
            }
            if (spent + estimate > tolerance) {
                break;
            }
            BlendCandidates(plan, beta, temp);
        } else {
            estimate = gap;
            if (!(spent + estimate <= tolerance)) {
                estimate = gap * BasisMaximum(U, last, plan.i, p, searchTol);
            }
            if (spent + estimate > tolerance) {
                break;
            }
        }
        if (rational && !WeightsInRange(plan, t, temp)) {
            break;
        }
        WriteBack(plan, t, temp, P);
        ShiftOut(U, last, r - t);
        spent += estimate;
        ++accepted;
    }
    if (accepted > 0) {
        CloseUp(P, n, p, r, s, accepted);
        U_defcur(out, n - accepted, degree, m - accepted);
    }
    *removed = accepted;
    // A failed maximum search only widened the estimate: the removals stand, so the call
    // succeeded whatever the last search reported.
    return kSuccess;
}
