// Values of single basis functions, their maxima over the support and their extremes per span.
#include "nurbs/core/single_basis.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/checks.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/memory.h"

namespace {

using vk::nurbs::BASIS_MAX_ITERATIONS;
using vk::nurbs::BASIS_MAX_SCAN_STEPS;

using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;

// The upper bound keeps U[i + p + 1], the last knot of the support, inside the array: with last =
// 7 and p = 3, i may run from 0 to 3. A true result with p >= 0 also means last >= p + 1, so U[p]
// and U[last - p] can be read.
bool ValidIndex(const KnotVectorRec* knots, int32_t i, int p) {
    return i >= 0 && i <= knots->last - p - 1;
}

// The checks and the end rules shared by both value routines. Returns true when the value is
// settled (written) or a check failed (*status says which).
bool SettledBeforeWork(const KnotVectorRec* knots, int32_t i, int16_t p, double u, double* value,
                       int16_t* status) {
    static const char* const kName = "N_KNTBAS";
    *status = kFailure;
    if (knots == nullptr || knots->knots == nullptr || value == nullptr) {
        E_seterr(ERR_INPUT, kName);
        return true;
    }
    if (E_parval(knots, u, kName) != kSuccess) {
        return true;
    }
    // Tested before the index, because a negative p would raise the upper bound that ValidIndex
    // allows.
    if (p < 0) {
        E_seterr(ERR_INPUT, kName);
        return true;
    }
    if (!ValidIndex(knots, i, p)) {
        E_seterr(ERR_INDEX, kName);
        return true;
    }
    const double* U = knots->knots;
    const int32_t m = knots->last;
    // The end rules come before any work because half-open spans lose one end: SPAN_LEFT has no
    // span starting at U[p] and SPAN_RIGHT none ending at U[m-p], so the first or last function
    // would come out as 0 there instead of 1.
    if (u == U[p]) {
        *value = (i == 0) ? 1.0 : 0.0;
        *status = kSuccess;
        return true;
    }
    if (u == U[m - p]) {
        *value = (i == m - p - 1) ? 1.0 : 0.0;
        *status = kSuccess;
        return true;
    }
    return false;
}

// The side's degree-0 functions of the support, then the triangular scheme raising the degree in
// place; a division is made only with a non-zero numerator, so repeated knots divide nothing.
int16_t ValueInWork(const KnotVectorRec* knots, int32_t i, int p, double u, int16_t side,
                    double* value, double* N) {
    const double* U = knots->knots;
    if (side == SPAN_RIGHT) {
        // Outside the half-open support no degree-0 function is 1, so the result is 0 without
        // running the scheme.
        if (u < U[i] || u >= U[i + p + 1]) {
            *value = 0.0;
            return kSuccess;
        }
        for (int j = 0; j <= p; ++j) {
            // At most one entry becomes 1, since a repeated knot gives an empty interval that
            // holds no u.
            N[j] = (U[i + j] <= u && u < U[i + j + 1]) ? 1.0 : 0.0;
        }
    } else if (side == SPAN_LEFT) {
        if (u <= U[i] || u > U[i + p + 1]) {
            *value = 0.0;
            return kSuccess;
        }
        for (int j = 0; j <= p; ++j) {
            N[j] = (U[i + j] < u && u <= U[i + j + 1]) ? 1.0 : 0.0;
        }
    } else {
        return Fail(ERR_OPTION, "N_KNTBAS");
    }
    // After pass k, N[j] holds the degree-k function i + j for j = 0..p-k. For p = 2, support
    // knots 0, 0, 1, 2 and u = 1.5, N goes from (0, 0, 1) to (0, 0.5) in its first two entries,
    // then to 0.125 in N[0].
    for (int k = 1; k <= p; ++k) {
        double saved = (N[0] == 0.0) ? 0.0 : (u - U[i]) * N[0] / (U[i + k] - U[i]);
        for (int j = 0; j <= p - k; ++j) {
            const double left = U[i + j + 1];
            const double right = U[i + j + k + 1];
            if (N[j + 1] == 0.0) {
                // Overwriting N[j] is harmless because the pass reads only N[j + 1] from here on;
                // saved carries the rising term of one function into the next.
                N[j] = saved;
                saved = 0.0;
            } else {
                const double temp = N[j + 1] / (right - left);
                N[j] = saved + (right - u) * temp;
                saved = (u - left) * temp;
            }
        }
    }
    *value = N[0];
    return kSuccess;
}

// The inner knots of the support, U[i+1..i+p], all equal: the function peaks at 1 there.
bool InnerKnotsEqual(const double* U, int32_t i, int p) {
    // Compares neighbouring pairs only, so for p = 1 the loop does not run and the answer is true.
    for (int32_t j = i + 1; j <= i + p - 1; ++j) {
        if (U[j] != U[j + 1]) {
            return false;
        }
    }
    return true;
}

// Checks shared by the maximum routines; degree 0 has no maximum search.
bool MaximumArgumentsFail(const KnotVectorRec* knots, int32_t i, int16_t p, const void* out1,
                          const void* out2, const void* out3, const char* name) {
    if (knots == nullptr || knots->knots == nullptr || out1 == nullptr || out2 == nullptr ||
        out3 == nullptr) {
        E_seterr(ERR_INPUT, name);
        return true;
    }
    if (p < 1) {
        E_seterr(ERR_DEGREE, name);
        return true;
    }
    if (!ValidIndex(knots, i, p)) {
        E_seterr(ERR_INDEX, name);
        return true;
    }
    return false;
}

}  // namespace

extern "C" int16_t N_kntbas(const KnotVectorRec* knots, int32_t i, int16_t p, double u,
                            int16_t side, double* value) {
    int16_t status = kFailure;
    if (SettledBeforeWork(knots, i, p, u, value, &status)) {
        return status;
    }
    vk::nurbs::LocalStack local;
    // The size is a last index, so p gives the p + 1 doubles that ValueInWork fills. The block
    // belongs to local and goes with it on return.
    double* work = S_getr1d(p, local.get());
    if (work == nullptr) {
        return kFailure;
    }
    return ValueInWork(knots, i, p, u, side, value, work);
}

extern "C" int16_t N_kntbas0(const KnotVectorRec* knots, int32_t i, int16_t p, double u,
                             int16_t side, double* value, double* work) {
    int16_t status = kFailure;
    if (SettledBeforeWork(knots, i, p, u, value, &status)) {
        return status;
    }
    // Checked only after the end rules, so a call at U[p] or U[m-p] needs no work array.
    if (work == nullptr) {
        return Fail(ERR_INPUT, "N_KNTBAS");
    }
    return ValueInWork(knots, i, p, u, side, value, work);
}

extern "C" int16_t N_kntmax(const KnotVectorRec* knots, int32_t i, int16_t p, double tol,
                            double* max, double* param) {
    static const char* const kName = "N_KNTMAX";
    // This routine has two outputs, so param fills the third slot of the shared check.
    if (MaximumArgumentsFail(knots, i, p, max, param, param, kName)) {
        return kFailure;
    }
    const double* U = knots->knots;
    if (p == 1 || InnerKnotsEqual(U, i, p)) {
        *max = 1.0;
        *param = U[i + 1];
        return kSuccess;
    }
    std::array<double, 3> ders{};
    const auto slopeAt = [&](double x) {
        return N_kntbad(knots, i, p, x, SPAN_RIGHT, 1, ders.data()) == kSuccess;
    };
    const double a = U[i];
    const double b = U[i + p + 1];
    // First bracket: forward to the first point where the function falls.
    double lo = a;
    double hi = a;
    if (b > a) {
        // The step scales with the degree: a support of length 4 with p = 3 is scanned in steps of
        // 4/30. lo trails hi by one step, so the slope changes sign between them.
        const double h = (b - a) / (BASIS_MAX_SCAN_STEPS * p);
        while (hi < b) {
            lo = hi;
            const double next = hi + h;
            // A step lost to rounding far from the origin jumps to the end instead of stalling.
            hi = next > hi ? std::min(next, b) : b;
            if (!slopeAt(hi)) {
                return kFailure;
            }
            if (ders[1] < 0.0) {
                break;
            }
        }
    }
    for (int32_t pass = 0; pass < BASIS_MAX_ITERATIONS; ++pass) {
        double x = (lo + hi) / 2.0;
        for (int32_t step = 0; step < BASIS_MAX_ITERATIONS; ++step) {
            if (N_kntbad(knots, i, p, x, SPAN_RIGHT, 2, ders.data()) != kSuccess) {
                return kFailure;
            }
            // The value test rejects flat spots near the ends of the support, where the slope
            // vanishes but so does the function.
            if (std::fabs(ders[1]) < tol && ders[0] > tol) {
                *max = ders[0];
                *param = x;
                return kSuccess;
            }
            // A vanishing second derivative would make the Newton step overflow; a refusal here
            // ends the whole search, not just this pass.
            if (M_chkfop(ders[1], ders[2], FOP_DIVIDE) != FOP_SAFE) {
                return Fail(ERR_DIVISION, kName);
            }
            x -= ders[1] / ders[2];
            // Written as a negation so that a NaN also leaves the Newton loop. The limit is the
            // whole support, not the bracket, so x may leave lo..hi and still go on.
            if (!(x > a && x < b)) {
                break;
            }
        }
        // Narrow the bracket to the tenth in which the function starts to fall.
        const double s = (hi - lo) / BASIS_MAX_SCAN_STEPS;
        // For a bracket 1.0..1.2 and a peak at 1.07 the steps are 0.02 wide; the slope is first
        // negative at 1.08, so the next pass starts from the middle of 1.06..1.08.
        double y = lo;
        double previous = lo;
        for (int32_t k = 0; k < BASIS_MAX_SCAN_STEPS; ++k) {
            previous = y;
            y += s;
            if (!slopeAt(y)) {
                return kFailure;
            }
            if (ders[1] < 0.0) {
                break;
            }
        }
        lo = previous;
        hi = y;
    }
    return Fail(ERR_NO_CONVERGENCE, kName);
}

extern "C" int16_t N_kntmma(const KnotVectorRec* knots, int32_t i, int16_t p, double tol,
                            double* mins, double* maxs, double* param) {
    static const char* const kName = "N_KNTMMA";
    if (MaximumArgumentsFail(knots, i, p, mins, maxs, param, kName)) {
        return kFailure;
    }
    const double* U = knots->knots;
    if (p == 1) {
        mins[0] = mins[1] = 0.0;
        maxs[0] = maxs[1] = 1.0;
        *param = U[i + 1];
        return kSuccess;
    }
    if (InnerKnotsEqual(U, i, p)) {
        for (int j = 0; j <= p; ++j) {
            maxs[j] = 1.0;
            mins[j] = 1.0;
        }
        // Inner spans are empty and keep 1 for both values; only a non-empty first or last span
        // reaches down to 0. Support knots 0, 0, 0, 1 with p = 2 give mins 1, 1, 0.
        mins[0] = (U[i] == U[i + 1]) ? 1.0 : 0.0;
        mins[p] = (U[i + p] == U[i + p + 1]) ? 1.0 : 0.0;
        *param = U[i + 1];
        return kSuccess;
    }
    double peak = 0.0;
    double at = 0.0;
    if (N_kntmax(knots, i, p, tol, &peak, &at) != kSuccess) {
        return kFailure;
    }
    int32_t d = i;
    // The half-open test skips empty spans, so the span found has positive length and U[d] < U[d +
    // 1].
    while (d <= i + p && !(U[d] <= at && at < U[d + 1])) {
        ++d;
    }
    if (d > i + p) {
        return Fail(ERR_NO_CONVERGENCE, kName);
    }
    const int32_t k = d - i;
    double value = 0.0;
    const auto valueAt = [&](double u) {
        return N_kntbas(knots, i, p, u, SPAN_RIGHT, &value) == kSuccess;
    };
    // The function rises before the peak span and falls after it, so the ends of each span
    // carry its extremes.
    for (int32_t j = 0; j < k; ++j) {
        if (!valueAt(U[i + j])) {
            return kFailure;
        }
        mins[j] = value;
        if (!valueAt(U[i + j + 1])) {
            return kFailure;
        }
        maxs[j] = value;
    }
    // The peak span rises and then falls, so its maximum is the peak and its minimum the smaller
    // end value. For p = 2 on support knots 0, 1, 2, 3 the peak is 0.75 at 1.5, giving maxs 0.5,
    // 0.75, 0.5 and mins 0, 0.5, 0.
    maxs[k] = peak;
    if (!valueAt(U[d])) {
        return kFailure;
    }
    const double atStart = value;
    if (!valueAt(U[d + 1])) {
        return kFailure;
    }
    mins[k] = std::min(atStart, value);
    // Past the peak the roles swap: the right end of each span holds the minimum and the left end
    // the maximum.
    for (int32_t j = k + 1; j <= p; ++j) {
        if (!valueAt(U[i + j + 1])) {
            return kFailure;
        }
        mins[j] = value;
        if (!valueAt(U[i + j])) {
            return kFailure;
        }
        maxs[j] = value;
    }
    *param = at;
    return kSuccess;
}
