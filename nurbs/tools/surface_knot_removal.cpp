// Removal of surface knots: removal bounds over net lines, removal of one knot value within a
// tolerance or without a test, and the clean-up pass.
#include "nurbs/tools/surface_knot_removal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "nurbs/core/basis.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/curve_length.h"
#include "nurbs/tools/knot_removal_internal.h"
#include "nurbs/tools/record_output_internal.h"
#include "nurbs/tools/surface_knot_removal_all.h"
#include "nurbs/tools/surface_knot_removal_internal.h"

namespace {

using vk::nurbs::BasisMaximum;
using vk::nurbs::BlendCandidates;
using vk::nurbs::CandidateGap;
using vk::nurbs::CloseUp;
using vk::nurbs::CopySurfaceInto;
using vk::nurbs::EachNetLine;
using vk::nurbs::EliminateLine;
using vk::nurbs::Fail;
using vk::nurbs::InteriorKnot;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LineTable;
using vk::nurbs::LocalStack;
using vk::nurbs::PlanSweep;
using vk::nurbs::ScaledSurfaceTolerance;
using vk::nurbs::SelectDirection;
using vk::nurbs::ShiftOut;
using vk::nurbs::StepArrays;
using vk::nurbs::SurfaceDirection;
using vk::nurbs::SurfaceShapeHolds;
using vk::nurbs::SweepPlan;
using vk::nurbs::WeightsInRange;
using vk::nurbs::WriteBack;

// Tolerance of the basis-function maximum searches, relative to the knot range.
constexpr double kSearchTolerance = 1e-5;
// The arc-length knots of the clean-up need only a rough length.
constexpr double kCleanUpLengthTolerance = 0.001;

// Last index of the points along the direction (n for u knots, m for v knots) and of its lines.
int32_t pointsAlong(const SurfaceRec* s, bool alongU) {
    return alongU ? s->net->lastU : s->net->lastV;
}
int32_t lastLine(const SurfaceRec* s, bool alongU) {
    return alongU ? s->net->lastV : s->net->lastU;
}

// r and s of the knot value u of the direction: u strictly inside the knots (ERR_PARAM), and a
// knot value there must be interior.
int16_t locateKnot(const SurfaceRec* surface, const SurfaceDirection& direction, double u,
                   const char* name, int32_t* r, int32_t* s) {
    if (E_endpar(direction.knots, u, name) != kSuccess) {
        return kFailure;
    }
    if (N_kntfsm(direction.knots, static_cast<int16_t>(direction.degree), u, SPAN_RIGHT, r, s) !=
        kSuccess) {
        return kFailure;
    }
    if (*s > 0 && !InteriorKnot(pointsAlong(surface, direction.alongU), direction.degree, *r, *s)) {
        return Fail(ERR_INPUT, name);
    }
    return kSuccess;
}

// A separate out is checked or allocated with the input's sizes and receives its copy.
int16_t copyIntoOutput(const SurfaceRec* surface, SurfaceRec* out, const char* name,
                       MemStackRec* stack) {
    if (out == surface) {
        return kSuccess;
    }
    const NetRec* net = surface->net;
    if (U_surchk(out, net->lastU, net->lastV, surface->degreeU, surface->degreeV,
                 surface->knotsU->last, surface->knotsV->last, name, stack) != kSuccess) {
        return kFailure;
    }
    CopySurfaceInto(surface, out);
    return kSuccess;
}

// After `removed` passes on the knot (r, s): every line closes up, and out takes its new sizes.
void closeUpLines(SurfaceRec* out, bool alongU, int32_t d, int32_t r, int32_t s, int32_t removed) {
    const int32_t n = pointsAlong(out, alongU);
    EachNetLine(out->net->rows, alongU, 0, lastLine(out, alongU),
                [&](int32_t, const auto& line) { CloseUp(line, n, d, r, s, removed); });
    const NetRec* net = out->net;
    U_defsur(out, net->lastU - (alongU ? removed : 0), net->lastV - (alongU ? 0 : removed),
             out->degreeU, out->degreeV, out->knotsU->last - (alongU ? removed : 0),
             out->knotsV->last - (alongU ? 0 : removed));
}

// The working storage of one removal by value: sweep factors and the table of all lines.
struct PassStorage {
    StepArrays steps;
    LineTable temps;

    bool allocate(const SurfaceRec* surface, bool alongU, int32_t d, MemStackRec* stack,
                  const char* name) {
        const int32_t most = std::max(surface->degreeU, surface->degreeV);
        return steps.allocate(most, stack) &&
               temps.allocate(lastLine(surface, alongU) + 1, d, stack, name);
    }
};

}  // namespace

extern "C" int16_t N_toosrb(const SurfaceRec* surface, int32_t r, int32_t s, int32_t j0, int32_t j1,
                            int16_t dir, double* bound) {
    static const char* const kName = "N_TOOSRB";
    if (!SurfaceShapeHolds(surface) || bound == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    const int32_t most = std::max(surface->degreeU, surface->degreeV);
    StepArrays steps;
    WeightedPointRec* temp = nullptr;
    if (!steps.allocate(most, local.get()) || (temp = S_getc1d(2 * most, local.get())) == nullptr) {
        return kFailure;
    }
    if (*bound == DBL_MAX) {
        *bound = -1.0;
    }
    SurfaceDirection direction{};
    if (SelectDirection(surface, dir, kName, &direction) != kSuccess) {
        return kFailure;
    }
    const bool alongU = direction.alongU;
    const int32_t d = direction.degree;
    if (!InteriorKnot(pointsAlong(surface, alongU), d, r, s) ||
        (j0 <= j1 && (j0 < 0 || j1 > lastLine(surface, alongU)))) {
        return Fail(ERR_INPUT, kName);
    }
    const double* K = direction.knots->knots;
    const double u = K[r];
    const SweepPlan plan = PlanSweep(K, d, u, r, s, 0);
    steps.fill(K, d, u, 0, plan);
    double largest = *bound;
    EachNetLine(surface->net->rows, alongU, j0, j1, [&](int32_t, const auto& line) {
        EliminateLine(plan, steps, line, temp);
        const double gap = CandidateGap(plan, 0, line, temp);
        if (gap > largest) {
            largest = gap;
        }
    });
    *bound = largest;
    return kSuccess;
}

extern "C" int16_t N_toosrm(SurfaceRec* surface, double u, int32_t num, double tol, int16_t dir,
                            int32_t* removed, SurfaceRec* out, MemStackRec* stack) {
    static const char* const kName = "N_TOOSRM";
    SurfaceDirection direction{};
    if (SelectDirection(surface, dir, kName, &direction) != kSuccess) {
        return kFailure;
    }
    if (removed == nullptr || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const bool alongU = direction.alongU;
    const int32_t d = direction.degree;
    const bool rational = U_issurr(surface) != 0;
    const double tolerance = ScaledSurfaceTolerance(surface, tol);
    const double* inputKnots = direction.knots->knots;
    const int32_t lastKnot = direction.knots->last;
    const double searchTol = kSearchTolerance * std::fabs(inputKnots[lastKnot] - inputKnots[0]);
    int32_t r = 0;
    int32_t s = 0;
    if (locateKnot(surface, direction, u, kName, &r, &s) != kSuccess) {
        return kFailure;
    }
    const int32_t T = std::min(num, s);
    // The working storage comes first, so that a refused allocation leaves out as it was.
    LocalStack local;
    PassStorage work;
    if (T > 0 && !work.allocate(surface, alongU, d, local.get(), kName)) {
        return kFailure;
    }
    if (copyIntoOutput(surface, out, kName, stack) != kSuccess) {
        return kFailure;
    }
    *removed = 0;
    if (T <= 0) {
        return kSuccess;
    }
    WeightedPointRec* const* rows = out->net->rows;
    double* K = alongU ? out->knotsU->knots : out->knotsV->knots;
    const int32_t lines = lastLine(out, alongU);
    int32_t accepted = 0;
    // Each pass moves the surface by at most its own estimate from where the previous pass left
    // it, so the passes share the tolerance rather than each having all of it.
    double spent = 0.0;
    for (int32_t t = 0; t < T; ++t) {
        const SweepPlan plan = PlanSweep(K, d, u, r, s, t);
        work.steps.fill(K, d, u, t, plan);
        double gap = 0.0;
        EachNetLine(rows, alongU, 0, lines, [&](int32_t k, const auto& line) {
            WeightedPointRec* temp = work.temps.line(k);
            EliminateLine(plan, work.steps, line, temp);
            gap = std::max(gap, CandidateGap(plan, t, line, temp));
        });
        // The largest gap moves the surface by at most gap times the largest basis function
        // that carries the moved points; no basis function exceeds 1, so the searches for the
        // actual maxima run only when the gap does not pass with 1.
        const int32_t last = lastKnot - t;
        int16_t searched = kSuccess;
        double estimate = gap;
        double beta = 0.0;
        if (plan.crossed) {
            const double A = plan.lastLeft;
            const double W = plan.lastRight;
            beta = A / (A + W);
            const double leftShare = beta * A;
            const double rightShare = (1.0 - beta) * (1.0 - plan.c);
            estimate = gap * std::max(leftShare, rightShare);
            if (!(spent + estimate <= tolerance)) {
                const double N1 = BasisMaximum(K, last, plan.i - 1, d, searchTol, &searched);
                const double N2 = BasisMaximum(K, last, plan.i, d, searchTol, &searched);
                estimate = gap * std::max(leftShare * N1, rightShare * N2);
            }
        } else if (!(spent + estimate <= tolerance)) {
            estimate = gap * BasisMaximum(K, last, plan.i, d, searchTol, &searched);
        }
        if (!(spent + estimate <= tolerance)) {
            break;
        }
        bool weightsPass = true;
        for (int32_t k = 0; k <= lines; ++k) {
            WeightedPointRec* temp = work.temps.line(k);
            if (plan.crossed) {
                BlendCandidates(plan, beta, temp);
            }
            if (rational && !WeightsInRange(plan, t, temp)) {
                weightsPass = false;
                break;
            }
        }
        if (!weightsPass) {
            break;
        }
        EachNetLine(rows, alongU, 0, lines, [&](int32_t k, const auto& line) {
            WriteBack(plan, t, work.temps.line(k), line);
        });
        ShiftOut(K, last, r - t);
        spent += estimate;
        ++accepted;
    }
    if (accepted > 0) {
        closeUpLines(out, alongU, d, r, s, accepted);
    }
    *removed = accepted;
    // A failed maximum search only widened the estimate: the removals stand, so the call
    // succeeded whatever the last search reported.
    return kSuccess;
}

extern "C" int16_t N_toosrp(SurfaceRec* surface, double x, int32_t num, int16_t dir,
                            SurfaceRec* out, MemStackRec* stack) {
    static const char* const kName = "N_TOOSRP";
    SurfaceDirection direction{};
    if (SelectDirection(surface, dir, kName, &direction) != kSuccess) {
        return kFailure;
    }
    if (out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    int32_t r = 0;
    int32_t s = 0;
    if (locateKnot(surface, direction, x, kName, &r, &s) != kSuccess) {
        return kFailure;
    }
    if (num > s) {
        return Fail(ERR_KNOTS, kName);
    }
    const bool alongU = direction.alongU;
    const int32_t d = direction.degree;
    LocalStack local;
    PassStorage work;
    if (num > 0 && !work.allocate(surface, alongU, d, local.get(), kName)) {
        return kFailure;
    }
    if (copyIntoOutput(surface, out, kName, stack) != kSuccess) {
        return kFailure;
    }
    if (num <= 0) {
        return kSuccess;
    }
    WeightedPointRec* const* rows = out->net->rows;
    double* K = alongU ? out->knotsU->knots : out->knotsV->knots;
    const int32_t lastKnot = alongU ? out->knotsU->last : out->knotsV->last;
    for (int32_t t = 0; t < num; ++t) {
        const SweepPlan plan = PlanSweep(K, d, x, r, s, t);
        work.steps.fill(K, d, x, t, plan);
        WeightedPointRec* temp = work.temps.line(0);
        EachNetLine(rows, alongU, 0, lastLine(out, alongU), [&](int32_t, const auto& line) {
            EliminateLine(plan, work.steps, line, temp);
            WriteBack(plan, t, temp, line);
        });
        ShiftOut(K, lastKnot - t, r - t);
    }
    closeUpLines(out, alongU, d, r, s, num);
    return kSuccess;
}

extern "C" int16_t N_tooscl(SurfaceRec* surface, double tol, int16_t dir, SurfaceRec* out,
                            MemStackRec* stack) {
    if (dir != 1 && dir != 2 && dir != 3) {
        return Fail(ERR_OPTION, "N_TOOSCL");
    }
    if (N_gprsap(surface, kCleanUpLengthTolerance, out, stack) != kSuccess) {
        return kFailure;
    }
    return N_toosra(out, tol, dir, out, stack);
}
