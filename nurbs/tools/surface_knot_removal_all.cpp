// Greedy removal of all removable surface knots in one or both directions.
#include "nurbs/tools/surface_knot_removal_all.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/tools/knot_removal_internal.h"
#include "nurbs/tools/record_output_internal.h"
#include "nurbs/tools/surface_knot_removal.h"
#include "nurbs/tools/surface_knot_removal_internal.h"

namespace {

using vk::nurbs::BlendCandidates;
using vk::nurbs::CloseUp;
using vk::nurbs::CopySurfaceInto;
using vk::nurbs::DeviationFactors;
using vk::nurbs::EachNetLine;
using vk::nurbs::EliminateLine;
using vk::nurbs::FactorScratch;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LineTable;
using vk::nurbs::LocalStack;
using vk::nurbs::MarkInteriorRuns;
using vk::nurbs::PlanSweep;
using vk::nurbs::RemovalSpans;
using vk::nurbs::ScaledSurfaceTolerance;
using vk::nurbs::ShiftOut;
using vk::nurbs::StepArrays;
using vk::nurbs::SurfaceShapeHolds;
using vk::nurbs::SweepPlan;
using vk::nurbs::WeightsInRange;
using vk::nurbs::WriteBack;

constexpr const char* kName = "N_TOOSRA";
constexpr double kNoBound = vk::nurbs::kNoRemovalBound;
constexpr double kRefused = vk::nurbs::kRefusedRemoval;
constexpr double kSearchTolerance = 1e-5;

// One direction of the surface as the run sees it: its knots, degree and sizes (those of the
// working record, which shrink as knots go), and its bound and multiplicity tables.
struct Side {
    bool alongU;
    bool active;  // the run removes knots of this direction
    int16_t dir;  // 1 or 2, the selector of N_toosrb
    int32_t degree;
    double searchTol;
    double* bound = nullptr;
    int32_t* mult = nullptr;

    double* knots(SurfaceRec* s) const { return alongU ? s->knotsU->knots : s->knotsV->knots; }
    int32_t lastKnot(const SurfaceRec* s) const {
        return alongU ? s->knotsU->last : s->knotsV->last;
    }
    int32_t lastPoint(const SurfaceRec* s) const { return alongU ? s->net->lastU : s->net->lastV; }
};

// Working storage of one run, all on the routine's local stack.
struct Work {
    double** err = nullptr;     // accumulated deviation bound of cell (u span, v span)
    double** newErr = nullptr;  // candidate values of err
    LineTable temps;
    StepArrays steps;
    double* min1 = nullptr;
    double* max1 = nullptr;
    double* min2 = nullptr;
    double* max2 = nullptr;
    double* factor = nullptr;  // R: deviation factor per affected span

    bool allocate(const SurfaceRec* s, MemStackRec* local) {
        const int32_t mu = s->knotsU->last;
        const int32_t mv = s->knotsV->last;
        const int32_t most = std::max(s->degreeU, s->degreeV);
        err = S_getr2d(mu, mv, local);
        newErr = err ? S_getr2d(mu, mv, local) : nullptr;
        if (newErr == nullptr ||
            !temps.allocate(std::max(s->net->lastU, s->net->lastV) + 1, most, local, kName) ||
            !steps.allocate(most, local)) {
            return false;
        }
        min1 = S_getr1d(most, local);
        max1 = min1 ? S_getr1d(most, local) : nullptr;
        min2 = max1 ? S_getr1d(most, local) : nullptr;
        max2 = min2 ? S_getr1d(most, local) : nullptr;
        factor = max2 ? S_getr1d(most + 1, local) : nullptr;
        return factor != nullptr;
    }
    // Cell (a, b): a indexes the spans of the removal's direction, b those of the other one.
    double& cell(double** table, const Side& side, int32_t a, int32_t b) const {
        return side.alongU ? table[a][b] : table[b][a];
    }
};

// Bound and multiplicity tables of one direction: every run of equal interior knots gets its
// multiplicity at its last index. False (ERR_INPUT) for a run longer than the degree, which would
// send the elimination outside its arrays.
bool markInteriorRuns(const SurfaceRec* s, Side* side, MemStackRec* local) {
    const int32_t last = side->lastKnot(s);
    side->bound = S_getr1d(last, local);
    side->mult = side->bound ? S_geti1d(last, local) : nullptr;
    if (side->mult == nullptr) {
        return false;
    }
    for (int32_t k = 0; k <= last; ++k) {
        side->bound[k] = kNoBound;
        side->mult[k] = 0;
    }
    const double* K = side->alongU ? s->knotsU->knots : s->knotsV->knots;
    if (!MarkInteriorRuns(K, side->degree, side->lastPoint(s), side->mult)) {
        Fail(ERR_INPUT, kName);
        return false;
    }
    return true;
}

// The bound of knot k of the side over the lines from..to, started from `from`.
int16_t refreshBound(const SurfaceRec* s, const Side& side, int32_t k, int32_t from, int32_t to) {
    return N_toosrb(s, k, side.mult[k], from, to, side.dir, &side.bound[k]);
}

// The smallest bound of the side's interior knots (ties to the lowest index); kNoBound when it
// has none.
int32_t candidate(const SurfaceRec* s, const Side& side, double* smallest) {
    *smallest = kNoBound;
    int32_t r = -1;
    for (int32_t k = side.degree + 1; k <= side.lastPoint(s); ++k) {
        if (r < 0 || side.bound[k] < *smallest) {
            r = k;
            *smallest = side.bound[k];
        }
    }
    return r;
}

bool stops(double bound) {
    return bound == kNoBound || bound == kRefused;
}

enum class Outcome { kRefused, kRemoved };

// Tries to remove the knot r of side X from the working record; the other side's cells are
// charged and its lines eliminated. *searchStatus := the status of the last extremum search.
Outcome removeKnot(SurfaceRec* result, const Side& X, const Side& other, int32_t r,
                   double tolerance, bool rational, Work* work, int16_t* searchStatus) {
    const int32_t p = X.degree;
    double* K = X.knots(result);
    const int32_t mK = X.lastKnot(result);
    const int32_t n = X.lastPoint(result);
    const double* KO = other.knots(result);
    const int32_t qO = other.degree;
    const int32_t nO = other.lastPoint(result);
    const int32_t s = X.mult[r];
    const double B = X.bound[r];
    const double u = K[r];

    // Deviation factors of the spans of X the removal touches.
    const RemovalSpans spans = DeviationFactors(
        K, mK, p, r, s, X.searchTol,
        FactorScratch{work->min1, work->max1, work->min2, work->max2, work->factor});
    *searchStatus = spans.searchStatus;
    const int32_t l = spans.first;
    const int32_t lastSpan = spans.last;
    const double* R = work->factor;
    for (int32_t a = l; a <= lastSpan; ++a) {
        if (K[a] == K[a + 1]) {
            continue;
        }
        for (int32_t b = qO; b <= nO; ++b) {
            if (KO[b] == KO[b + 1]) {
                continue;
            }
            const double charged = work->cell(work->err, X, a, b) + B * R[a - l];
            work->cell(work->newErr, X, a, b) = charged;
            if (charged > tolerance) {
                return Outcome::kRefused;
            }
        }
    }
    for (int32_t a = l; a <= lastSpan; ++a) {
        for (int32_t b = qO; b <= nO; ++b) {
            if (K[a] != K[a + 1] && KO[b] != KO[b + 1]) {
                work->cell(work->err, X, a, b) = work->cell(work->newErr, X, a, b);
            }
        }
    }

    const SweepPlan plan = PlanSweep(K, p, u, r, s, 0);
    work->steps.fill(K, p, u, 0, plan);
    WeightedPointRec* const* rows = result->net->rows;
    bool weightsPass = true;
    EachNetLine(rows, X.alongU, 0, nO, [&](int32_t k, const auto& line) {
        WeightedPointRec* temp = work->temps.line(k);
        EliminateLine(plan, work->steps, line, temp);
        weightsPass = weightsPass && (!rational || WeightsInRange(plan, 0, temp));
    });
    if (!weightsPass) {
        // The deviation committed above stays charged to its cells.
        return Outcome::kRefused;
    }
    EachNetLine(rows, X.alongU, 0, nO, [&](int32_t k, const auto& line) {
        WeightedPointRec* temp = work->temps.line(k);
        if (spans.odd) {
            BlendCandidates(plan, spans.share, temp);
        }
        WriteBack(plan, 0, temp, line);
    });

    // The index r disappears from every table of X, and from the net.
    for (int32_t b = qO; b <= nO; ++b) {
        if (s == 1 && KO[b] != KO[b + 1]) {
            double& merged = work->cell(work->err, X, r - 1, b);
            merged = std::max(merged, work->cell(work->err, X, r, b));
        }
    }
    if (s > 1) {
        X.mult[r - 1] = X.mult[r] - 1;
    }
    for (int32_t k = r + 1; k <= mK; ++k) {
        X.bound[k - 1] = X.bound[k];
        X.mult[k - 1] = X.mult[k];
        for (int32_t b = qO; b <= nO; ++b) {
            work->cell(work->err, X, k - 1, b) = work->cell(work->err, X, k, b);
        }
    }
    ShiftOut(K, mK, r);
    EachNetLine(rows, X.alongU, 0, nO,
                [&](int32_t, const auto& line) { CloseUp(line, n, p, r, s, 1); });
    const NetRec* net = result->net;
    U_defsur(result, net->lastU - (X.alongU ? 1 : 0), net->lastV - (X.alongU ? 0 : 1),
             result->degreeU, result->degreeV, result->knotsU->last - (X.alongU ? 1 : 0),
             result->knotsV->last - (X.alongU ? 0 : 1));
    return Outcome::kRemoved;
}

// After the knot (r, s) of X went: the bounds of X near it, and in both directions the other
// side's bounds over the lines the removal changed.
int16_t refreshBounds(const SurfaceRec* result, const Side& X, const Side& other, int32_t r,
                      int32_t s) {
    const int32_t p = X.degree;
    const int32_t n = X.lastPoint(result);
    const double* K = X.alongU ? result->knotsU->knots : result->knotsV->knots;
    const int32_t nO = other.lastPoint(result);
    for (int32_t k = std::max(p + 1, r - p); k <= std::min(n, r + p - s); ++k) {
        if (K[k] != K[k + 1] && X.bound[k] != kRefused && X.mult[k] > 0 &&
            refreshBound(result, X, k, 0, nO) != kSuccess) {
            return kFailure;
        }
    }
    if (!other.active) {
        return kSuccess;
    }
    const double* KO = other.alongU ? result->knotsU->knots : result->knotsV->knots;
    for (int32_t k = other.degree + 1; k <= nO; ++k) {
        if (KO[k] != KO[k + 1] && other.bound[k] != kRefused && other.mult[k] > 0 &&
            refreshBound(result, other, k, r - p, r - s) != kSuccess) {
            return kFailure;
        }
    }
    return kSuccess;
}

// In place the surface takes exactly sized copies of the result's arrays on stack, its own
// arrays released there; nothing of it changes when an allocation fails.
int16_t replaceArrays(SurfaceRec* surface, SurfaceRec* result, MemStackRec* stack) {
    if (U_surcmp(result, stack) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec** oldRows = surface->net->rows;
    double* oldU = surface->knotsU->knots;
    double* oldV = surface->knotsV->knots;
    U_surspu(surface, result->net->rows, result->knotsU->knots, result->knotsV->knots);
    U_defsur(surface, result->net->lastU, result->net->lastV, result->degreeU, result->degreeV,
             result->knotsU->last, result->knotsV->last);
    U_kilc2d(oldRows, stack);
    U_kilr1d(oldU, stack);
    U_kilr1d(oldV, stack);
    return kSuccess;
}

}  // namespace

extern "C" int16_t N_toosra(SurfaceRec* surface, double tol, int16_t dir, SurfaceRec* out,
                            MemStackRec* stack) {
    if (dir != 1 && dir != 2 && dir != 3) {
        return Fail(ERR_OPTION, kName);
    }
    if (!SurfaceShapeHolds(surface) || out == nullptr) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t n0 = surface->net->lastU;
    const int32_t m0 = surface->net->lastV;
    const int32_t mu = surface->knotsU->last;
    const int32_t mv = surface->knotsV->last;
    const double* U0 = surface->knotsU->knots;
    const double* V0 = surface->knotsV->knots;
    const bool rational = U_issurr(surface) != 0;
    const double tolerance = ScaledSurfaceTolerance(surface, tol);
    Side sideU{true, dir != 2, 1, surface->degreeU, kSearchTolerance * std::fabs(U0[mu] - U0[0])};
    Side sideV{false, dir != 1, 2, surface->degreeV, kSearchTolerance * std::fabs(V0[mv] - V0[0])};

    LocalStack local;
    Work work;
    if (!work.allocate(surface, local.get()) ||
        (sideU.active && !markInteriorRuns(surface, &sideU, local.get())) ||
        (sideV.active && !markInteriorRuns(surface, &sideV, local.get()))) {
        return kFailure;
    }
    for (int32_t a = 0; a <= mu; ++a) {
        std::fill(work.err[a], work.err[a] + mv + 1, 0.0);
    }
    // The run works on a copy: in place on the local stack, so that the caller's surface changes
    // only when the whole result is ready; otherwise in out itself.
    SurfaceRec scratch;
    U_inisur(&scratch);
    SurfaceRec* result = out;
    if (out == surface) {
        result = &scratch;
        if (U_getsur(result, n0, m0, surface->degreeU, surface->degreeV, mu, mv, local.get()) !=
            kSuccess) {
            return kFailure;
        }
    } else if (U_surchk(out, n0, m0, surface->degreeU, surface->degreeV, mu, mv, kName, stack) !=
               kSuccess) {
        return kFailure;
    }
    CopySurfaceInto(surface, result);
    for (Side* side : {&sideU, &sideV}) {
        if (!side->active) {
            continue;
        }
        const Side& other = side->alongU ? sideV : sideU;
        for (int32_t k = side->degree + 1; k <= side->lastPoint(result); ++k) {
            if (side->mult[k] > 0 &&
                refreshBound(result, *side, k, 0, other.lastPoint(result)) != kSuccess) {
                return kFailure;
            }
        }
    }

    int16_t searchStatus = kSuccess;
    for (;;) {
        double smallestU = kNoBound;
        double smallestV = kNoBound;
        const int32_t ru = sideU.active ? candidate(result, sideU, &smallestU) : -1;
        const int32_t rv = sideV.active ? candidate(result, sideV, &smallestV) : -1;
        const bool stopU = stops(smallestU);
        const bool stopV = stops(smallestV);
        if (stopU && stopV) {
            break;
        }
        // Equal smallest bounds go to v.
        const bool inU = stopV || (!stopU && smallestU < smallestV);
        const Side& X = inU ? sideU : sideV;
        const Side& other = inU ? sideV : sideU;
        const int32_t r = inU ? ru : rv;
        const int32_t s = X.mult[r];
        if (removeKnot(result, X, other, r, tolerance, rational, &work, &searchStatus) ==
            Outcome::kRefused) {
            X.bound[r] = kRefused;
            continue;
        }
        const bool exhausted = X.lastPoint(result) == X.degree &&
                               (!other.active || other.lastPoint(result) == other.degree);
        if (!exhausted && refreshBounds(result, X, other, r, s) != kSuccess) {
            return kFailure;
        }
    }

    if (result->net->lastU == n0 && result->net->lastV == m0) {
        return searchStatus;
    }
    if (out == surface) {
        return replaceArrays(surface, result, stack);
    }
    return U_surcmp(out, stack);
}
