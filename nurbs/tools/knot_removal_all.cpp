// Greedy removal of all removable curve knots, with or without protected ends.
#include "nurbs/tools/knot_removal_all.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "nurbs/core/errors.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/single_basis.h"
#include "nurbs/tools/knot_removal.h"
#include "nurbs/tools/knot_removal_internal.h"

namespace {

using vk::nurbs::BlendCandidates;
using vk::nurbs::BoundOfKnot;
using vk::nurbs::CheapestKnot;
using vk::nurbs::CloseUp;
using vk::nurbs::DeviationFactors;
using vk::nurbs::EliminateLine;
using vk::nurbs::FactorScratch;
using vk::nurbs::Fail;
using vk::nurbs::KeptAtEnds;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;
using vk::nurbs::MarkInteriorRuns;
using vk::nurbs::PlanSweep;
using vk::nurbs::PolygonLine;
using vk::nurbs::RemovableShape;
using vk::nurbs::RemovalSpans;
using vk::nurbs::ScaledTolerance;
using vk::nurbs::ShiftOut;
using vk::nurbs::StepsOnTheSpot;
using vk::nurbs::SweepPlan;
using vk::nurbs::WeightsInRange;
using vk::nurbs::WriteBack;

// Copies a curve, then repeatedly takes the interior knot with the smallest removal bound and
// either removes it from the copy or marks it refused. Tables parallel to the knot vector hold
// each run's bound and multiplicity and each span's accumulated error, so they must shift together
// with the knots after every removal. A removal has to pass the end protection, the error budget
// of the spans it touches and, for rational curves, the weight range. In place, the caller's curve
// takes the shortened arrays only at the end.
constexpr double kNoBound = vk::nurbs::kNoRemovalBound;
constexpr double kRefused = vk::nurbs::kRefusedRemoval;
constexpr double kSearchTolerance = 1e-5;

// Mode 0 protects neither end, so count is then ignored.
struct EndProtection {
    int16_t mode;
    int32_t count;
};

// last is an inclusive index: last = 4 copies five elements. The bytes are copied directly, so T
// must be trivially copyable.
template <typename T>
void copyArray(T* to, const T* from, int32_t last) {
    std::memmove(to, from, (static_cast<size_t>(last) + 1) * sizeof(T));
}

// Working arrays of one run, all on the routine's local stack.
struct Work {
    WeightedPointRec* temp;
    double* bound;   // Br: removal bound at the last index of each interior knot
    int32_t* mult;   // S: that knot's multiplicity
    double* err;     // accumulated deviation bound of each span
    double* newErr;  // candidate values of err
    double* min1;
    double* max1;
    double* min2;
    double* max2;
    double* factor;  // R: deviation factor per affected span

    // Sizes are last indices, so 2 * p yields the 2p + 1 points the elimination needs and p + 1
    // yields p + 2 factors. For p = 3 that is seven points and five factors.
    bool allocate(int32_t p, int32_t m, MemStackRec* local) {
        temp = S_getc1d(2 * p, local);
        bound = S_getr1d(m, local);
        mult = S_geti1d(m, local);
        err = S_getr1d(m, local);
        newErr = S_getr1d(m, local);
        min1 = S_getr1d(p, local);
        max1 = S_getr1d(p, local);
        min2 = S_getr1d(p, local);
        max2 = S_getr1d(p, local);
        factor = S_getr1d(p + 1, local);
        return temp != nullptr && bound != nullptr && mult != nullptr && err != nullptr &&
               newErr != nullptr && min1 != nullptr && max1 != nullptr && min2 != nullptr &&
               max2 != nullptr && factor != nullptr;
    }
};

// In place the curve takes exactly sized copies of the result's arrays on stack, its own arrays
// released there; nothing of it changes when an allocation fails.
int16_t replaceArrays(CurveRec* curve, CurveRec* result, MemStackRec* stack) {
    if (U_curcmp(result, stack) != kSuccess) {
        return kFailure;
    }
    // The old pointers are saved before the new arrays go in, because they could not be reached
    // afterwards to be released.
    WeightedPointRec* oldPoints = curve->polygon->points;
    double* oldKnots = curve->knots->knots;
    U_curspu(curve, result->polygon->points, result->knots->knots);
    U_defcur(curve, result->polygon->last, result->degree, result->knots->last);
    U_kilc1d(oldPoints, stack);
    U_kilr1d(oldKnots, stack);
    return kSuccess;
}

// Each pass of the main loop either refuses one index for good or shortens the curve by one knot
// and one point, so the loop ends.
int16_t removeAll(CurveRec* curve, double tol, const EndProtection& ends, CurveRec* out,
                  MemStackRec* stack, const char* name) {
    if (!RemovableShape(curve) || out == nullptr) {
        return Fail(ERR_INPUT, name);
    }
    const int32_t nInput = curve->polygon->last;
    const int32_t p = curve->degree;
    int32_t m = curve->knots->last;
    const double* inputKnots = curve->knots->knots;
    const bool rational = U_iscurr(curve) != 0;
    // For example, wmin = 0.5, dmax = 4 and tol = 0.01 give 0.5 * 0.01 / 5 = 0.001.
    const double tolerance = ScaledTolerance(curve, tol);
    // The search tolerance follows the parameter range: knots running from 0 to 2 give 2e-5.
    const double searchTol = kSearchTolerance * std::fabs(inputKnots[m] - inputKnots[0]);

    LocalStack local;
    Work work{};
    if (!work.allocate(p, m, local.get())) {
        return kFailure;
    }
    for (int32_t k = 0; k <= m; ++k) {
        work.bound[k] = kNoBound;
        work.mult[k] = 0;
        work.err[k] = 0.0;
    }
    // Checked before out is written, so a curve with too long a run is rejected with out
    // untouched.
    if (!MarkInteriorRuns(inputKnots, p, nInput, work.mult)) {
        return Fail(ERR_INPUT, name);
    }
    // The run works on a copy: in place on the local stack, so that the caller's curve changes
    // only when the whole result is ready; otherwise in out itself.
    CurveRec scratch;
    U_inicur(&scratch);
    CurveRec* result = out;
    if (out == curve) {
        result = &scratch;
        if (U_getcur(result, nInput, curve->degree, m, local.get()) != kSuccess) {
            return kFailure;
        }
    } else if (U_curchk(out, nInput, curve->degree, m, name, stack) != kSuccess) {
        return kFailure;
    }
    copyArray(result->polygon->points, curve->polygon->points, nInput);
    copyArray(result->knots->knots, inputKnots, m);
    WeightedPointRec* P = result->polygon->points;
    const PolygonLine line{P};
    double* U = result->knots->knots;
    int32_t n = nInput;
    for (int32_t k = p + 1; k <= n; ++k) {
        // Only the last index of an interior run has a nonzero multiplicity; other indices keep
        // kNoBound and are not chosen while a real bound remains.
        if (work.mult[k] > 0) {
            work.bound[k] = BoundOfKnot(P, U, p, k, work.mult[k], work.temp);
        }
    }

    int16_t searchStatus = kSuccess;
    while (n > p) {
        const int32_t r = CheapestKnot(work.bound, p, n);
        const double B = work.bound[r];
        // kRefused is smaller than kNoBound, but both are meant to exceed real bounds, so finding
        // either as the minimum means no candidate is left.
        if (B == kNoBound || B == kRefused) {
            break;
        }
        // The end test uses the current n, because knots and points after a removed knot have
        // moved down one place.
        if (KeptAtEnds(ends.mode, ends.count, r, n, p)) {
            work.bound[r] = kRefused;
            continue;
        }
        const int32_t s = work.mult[r];
        const double u = U[r];

        // Deviation factors of the spans the removal touches.
        const RemovalSpans spans = DeviationFactors(
            U, m, p, r, s, searchTol,
            FactorScratch{work.min1, work.max1, work.min2, work.max2, work.factor});
        // A failed search does not stop the run, since its extremes are replaced by 0 and 1. A
        // later pass overwrites this status, and it is returned only if nothing was removed.
        searchStatus = spans.searchStatus;
        const int32_t l = spans.first;
        const int32_t lastSpan = spans.last;
        bool within = true;
        // Candidate errors go to newErr first, so a refusal on a later span leaves err unchanged.
        // With p = 3 and s = 1 the spans are r - 2 to r + 1; an error of 0.002 plus a bound of
        // 0.004 times a factor of 0.5 gives 0.004, refused at a tolerance of 0.003. Zero-length
        // spans are skipped.
        for (int32_t a = l; a <= lastSpan && within; ++a) {
            if (U[a] != U[a + 1]) {
                work.newErr[a] = work.err[a] + B * work.factor[a - l];
                within = !(work.newErr[a] > tolerance);
            }
        }
        if (!within) {
            work.bound[r] = kRefused;
            continue;
        }
        for (int32_t a = l; a <= lastSpan; ++a) {
            if (U[a] != U[a + 1]) {
                work.err[a] = work.newErr[a];
            }
        }

        // The sweep is run again because temp is shared by all bound computations and may hold
        // another knot's points.
        const SweepPlan plan = PlanSweep(U, p, u, r, s, 0);
        EliminateLine(plan, StepsOnTheSpot{U, p, u, 0}, line, work.temp);
        if (rational && !WeightsInRange(plan, 0, work.temp)) {
            // The deviation committed above stays charged to its spans.
            work.bound[r] = kRefused;
            continue;
        }
        // With p + s odd, two candidates exist for one point. The blend lands in the right one's
        // place, which CloseUp keeps while dropping the left: for p = 3, s = 2, r = 5, P[2] and
        // P[3] are written and P[2] is dropped.
        if (spans.odd) {
            BlendCandidates(plan, spans.share, work.temp);
        }
        WriteBack(plan, 0, work.temp, line);

        // The index r disappears from every table.
        if (s == 1) {
            // The spans on both sides of a single knot merge, so the new span takes the larger
            // error: 0.002 and 0.005 give 0.005.
            work.err[r - 1] = std::max(work.err[r - 1], work.err[r]);
        } else {
            // The remaining copies now end at r - 1, which had no bound yet; the loop below
            // computes it.
            work.mult[r - 1] = work.mult[r] - 1;
        }
        for (int32_t k = r + 1; k <= m; ++k) {
            work.bound[k - 1] = work.bound[k];
            work.mult[k - 1] = work.mult[k];
            work.err[k - 1] = work.err[k];
        }
        // Both calls need the sizes from before the removal, so n and m are decremented
        // afterwards.
        ShiftOut(U, m, r);
        CloseUp(line, n, p, r, s, 1);
        --n;
        --m;
        U_defcur(result, n, curve->degree, m);
        if (n == p) {
            break;
        }
        // With p = 3, s = 1 and r = 10, the bounds at 7 to 12 are recomputed, cut to the interior
        // range. Refused knots are skipped, so a refusal stays final even when nearby points
        // change.
        const int32_t from = std::max(p + 1, r - p);
        const int32_t to = std::min(n, r + p - s);
        for (int32_t k = from; k <= to; ++k) {
            if (U[k] != U[k + 1] && work.bound[k] != kRefused && work.mult[k] > 0) {
                work.bound[k] = BoundOfKnot(P, U, p, k, work.mult[k], work.temp);
            }
        }
    }

    // Without a removal, a separate out already holds the full copy, and in place the scratch copy
    // is simply dropped.
    if (n == nInput) {
        return searchStatus;
    }
    if (out == curve) {
        return replaceArrays(curve, result, stack);
    }
    return U_curcmp(out, stack);
}

}  // namespace

extern "C" int16_t N_toocra(CurveRec* curve, double tol, CurveRec* out, MemStackRec* stack) {
    return removeAll(curve, tol, EndProtection{0, 0}, out, stack, "N_TOOCRA");
}

// With p = 3, c = 2 and both ends kept, runs ending at r <= 5 stay, as do those with r >= 9 while
// n is 10.
extern "C" int16_t N_toocrd(CurveRec* curve, double tol, int16_t endMode, int32_t c, CurveRec* out,
                            MemStackRec* stack) {
    return removeAll(curve, tol, EndProtection{endMode, c}, out, stack, "N_TOOCRD");
}
