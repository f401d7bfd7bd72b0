// Interpolation with derivatives of several orders at both ends, and of point loops.
#include "nurbs/construct/interpolation_derivatives.h"

#include <algorithm>

#include "nurbs/construct/interpolation.h"
#include "nurbs/construct/interpolation_internal.h"
#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/linear_solvers.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"

namespace {

using vk::nurbs::BandSystem;
using vk::nurbs::DataParameters;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LastIndexFits;
using vk::nurbs::LocalStack;

// D[1..k] := the derivatives at the seam Q[n] of the curve of degree p through the points
// around it: Q[h..n] and then Q[1], Q[2], ... (Q[0] is Q[n] again on a closed loop), on the
// steps of the loop's own parameters, so that the derivatives are taken on the loop's scale.
int16_t SeamDerivatives(const PointRec* Q, int32_t n, int16_t p, int32_t k, int16_t method,
                        PointRec* D, MemStackRec* stack) {
    static const char* const kName = "N_FITGCC";
    // A loop needs a point besides its seam.
    if (n < 1) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t half = n / 2;
    const int32_t first = std::max(n - p - 1, half);
    const int32_t last = std::min<int32_t>(half, p + 1) + n - first;
    const int32_t seam = last < 1 ? last : n - first;
    if (!LastIndexFits(int64_t{last} + p + 1)) {
        return Fail(ERR_INPUT, kName);
    }
    double* t = S_getr1d(n, stack);
    if (t == nullptr || !DataParameters(Q, n, method, t, kName)) {
        return kFailure;
    }
    PointRec* points = S_getp1d(last, stack);
    double* s = S_getr1d(last, stack);
    KnotVectorRec* knots = S_getknt(last + p + 1, stack);
    PointRec* ders = S_getp1d(k, stack);
    if (points == nullptr || s == nullptr || knots == nullptr || ders == nullptr) {
        return kFailure;
    }
    for (int32_t i = 0; i <= last; ++i) {
        const int32_t index = first + i <= n ? first + i : first + i - n;
        points[i] = Q[index];
        s[i] = i == 0 ? 0.0 : s[i - 1] + (t[index] - t[index - 1]);
    }
    CurveRec around;
    U_inicur(&around);
    if (N_fitkni(s, last, p, knots) != kSuccess ||
        N_fitciu(points, last, FIT_POINTS, s, knots, p, &around, stack) != kSuccess ||
        N_curder(&around, s[seam], SPAN_RIGHT, k, ders) != kSuccess) {
        return kFailure;
    }
    std::copy(ders + 1, ders + k + 1, D + 1);
    return kSuccess;
}

}  // namespace

extern "C" {

int16_t N_fitgch(const PointRec* Q, int32_t n, int16_t p, const PointRec* D0, int32_t k1,
                 const PointRec* D1, int32_t k2, int16_t method, CurveRec* out,
                 MemStackRec* stack) {
    static const char* const kName = "N_FITGCH";
    const int64_t N = int64_t{n} + k1 + k2;
    // Two points at least: with one, the rows of the start and the end derivatives would meet.
    if (p < 1 || n < 1 || k1 < 0 || k1 >= p || k2 < 0 || k2 >= p || N < p ||
        !LastIndexFits(N + p + 1)) {
        return Fail(ERR_INPUT, kName);
    }
    const int32_t last = static_cast<int32_t>(N);
    if (U_curchk(out, last, p, last + p + 1, kName, stack) != kSuccess) {
        return kFailure;
    }
    LocalStack local;
    double* t = S_getr1d(n, local.get());
    if (t == nullptr || !DataParameters(Q, n, method, t, kName) ||
        N_fitknh(t, n, p, k1, k2, out->knots) != kSuccess) {
        return kFailure;
    }
    const KnotVectorRec* knots = out->knots;
    double* basis = S_getr1d(p, local.get());
    double** table = S_getr2d(std::max(k1, k2), p, local.get());
    PointRec* rhs = S_getp1d(last, local.get());
    BandSystem system;
    if (basis == nullptr || table == nullptr || rhs == nullptr ||
        !system.Allocate(last, 2 * p - 1, local.get())) {
        return kFailure;
    }
    int32_t span = 0;
    system.PlaceUnitRow(0);
    rhs[0] = Q[0];
    // Order i at the start: the i-th derivatives of the first i + 1 basis functions.
    if (k1 > 0) {
        if (N_kntadb(knots, p, t[0], SPAN_RIGHT, k1, table, &span) != kSuccess) {
            return kFailure;
        }
        for (int32_t i = 1; i <= k1; ++i) {
            if (!system.PlaceRow(i, span - p, table[i], i + 1, kName)) {
                return kFailure;
            }
            rhs[i] = D0[i];
        }
    }
    if (!system.PlaceDataRows(k1 + 1, knots, p, t + 1, n - 1, basis, kName)) {
        return kFailure;
    }
    std::copy(Q + 1, Q + n, rhs + k1 + 1);
    // Order j at the end, highest first: the j-th derivatives of the last j + 1 basis functions.
    if (k2 > 0) {
        if (N_kntadb(knots, p, t[n], SPAN_RIGHT, k2, table, &span) != kSuccess) {
            return kFailure;
        }
        for (int32_t j = k2; j >= 1; --j) {
            const int32_t row = k1 + n + (k2 - j);
            if (!system.PlaceRow(row, span - j, table[j] + (p - j), j + 1, kName)) {
                return kFailure;
            }
            rhs[row] = D1[j];
        }
    }
    system.PlaceUnitRow(last);
    rhs[last] = Q[n];
    return system.Solve(rhs, FORBAC_POINTS, out->polygon->points, local.get()) ? kSuccess
                                                                               : kFailure;
}

int16_t N_fitgcc(const PointRec* Q, int32_t n, int16_t p, const PointRec* D, int32_t k,
                 int16_t method, CurveRec* out, MemStackRec* stack) {
    LocalStack local;
    PointRec* ends = S_getp1d(k, local.get());
    if (ends == nullptr) {
        return kFailure;
    }
    if (D != nullptr) {
        std::copy(D + 1, D + k + 1, ends + 1);
    } else if (k > 0 && SeamDerivatives(Q, n, p, k, method, ends, local.get()) != kSuccess) {
        // With k = 0 there is nothing to take over from the seam, so nothing is estimated.
        return kFailure;
    }
    return N_fitgch(Q, n, p, ends, k, ends, k, method, out, stack);
}

}  // extern "C"
