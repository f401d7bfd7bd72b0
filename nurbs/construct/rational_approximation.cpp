// Approximation of a curve by a non-rational one: dense samples, interpolation, knot removal.
#include "nurbs/construct/rational_approximation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation.h"
#include "nurbs/construct/interpolation_internal.h"
#include "nurbs/core/basis.h"
#include "nurbs/core/curve_eval.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/float_guard.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_convert.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/vectors.h"
#include "nurbs/tools/curve_length.h"
#include "nurbs/tools/knot_removal_all.h"
#include "nurbs/tools/segments.h"

namespace {

using vk::nurbs::DataParameters;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::kSuccess;
using vk::nurbs::LocalStack;

constexpr const char* kName = "N_APPGCA";
// Tolerance of the curve's length, relative to its extent, for the end derivatives.
constexpr double kLengthTolerance = 0.01;

// counts[0..last] := the samples of each Bezier piece of C and *total := their sum. False with
// ERR_INPUT when the sum would leave room for no knot vector in the 32-bit records (a NaN bound
// included), or with the error of the decomposition or the bound.
bool SampleCounts(CurveRec* C, int16_t p, double density, int32_t** counts, int32_t* last,
                  int32_t* total, MemStackRec* local) {
    CurveRec** pieces = nullptr;
    if (N_toocdc(C, &pieces, last, local) != kSuccess) {
        return false;
    }
    *counts = S_geti1d(*last, local);
    if (*counts == nullptr) {
        return false;
    }
    // The sample count and the knot vector's last index (count + p + 3 at most) must fit.
    const double limit = static_cast<double>(INT32_MAX) - p - 3;
    const IntervalRec unit{0.0, 1.0};
    double sum = 0.0;
    for (int32_t j = 0; j <= *last; ++j) {
        U_curkts(pieces[j], &unit);
        double bound = 0.0;
        if (N_curbsd(pieces[j], &bound) != kSuccess) {
            return false;
        }
        const double k =
            std::ceil(std::max(static_cast<double>(p), std::sqrt(bound / 8.0)) * density);
        sum += k;
        if (!(sum <= limit)) {
            E_seterr(ERR_INPUT, kName);
            return false;
        }
        (*counts)[j] = static_cast<int32_t>(k);
    }
    *total = static_cast<int32_t>(sum);
    return true;
}

// s[0..total] := the sample parameters on C: U[q], then k equal steps through each non-empty span
// of C, its end exactly. False with ERR_INPUT when the spans and the pieces do not pair up.
bool SampleParameters(const CurveRec* C, const int32_t* counts, int32_t last, double* s) {
    const double* U = C->knots->knots;
    const int32_t q = C->degree;
    const int32_t m = C->knots->last;
    s[0] = U[q];
    int32_t at = 0;
    int32_t piece = 0;
    for (int32_t i = q; i < m - q; ++i) {
        if (!(U[i] < U[i + 1])) {
            continue;
        }
        if (piece > last) {
            E_seterr(ERR_INPUT, kName);
            return false;
        }
        const double a = U[i];
        const double b = U[i + 1];
        const int32_t k = counts[piece++];
        for (int32_t l = 1; l < k; ++l) {
            s[++at] = a + l * (b - a) / k;
        }
        s[++at] = b;
    }
    if (piece != last + 1) {
        E_seterr(ERR_INPUT, kName);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int16_t N_appgca(CurveRec* C, double tol, int16_t p, int32_t method, int16_t endFlag,
                            CurveRec* out, MemStackRec* stack) {
    if (!(tol > 0.0) || M_chkfop(1.0, tol, FOP_DIVIDE) != FOP_SAFE) {
        return Fail(ERR_DIVISION, kName);
    }
    // Each span takes at least one sample only from degree 1 on.
    if (p < 1) {
        return Fail(ERR_INPUT, kName);
    }
    const double density = std::pow(1.0 / tol, p == 1 ? 0.5 : 0.34);
    LocalStack local;
    int32_t* counts = nullptr;
    int32_t last = -1;
    int32_t N = 0;
    if (!SampleCounts(C, p, density, &counts, &last, &N, local.get())) {
        return kFailure;
    }
    const bool withDerivatives = endFlag == FIT_WITH_END_DERIVATIVES;
    double* s = S_getr1d(N, local.get());
    PointRec* points = S_getp1d(N, local.get());
    KnotVectorRec* knots = S_getknt(N + p + 1 + (withDerivatives ? 2 : 0), local.get());
    if (s == nullptr || points == nullptr || knots == nullptr ||
        !SampleParameters(C, counts, last, s)) {
        return kFailure;
    }
    for (int32_t i = 0; i <= N; ++i) {
        if (N_curevn(C, s[i], SPAN_RIGHT, &points[i]) != kSuccess) {
            return kFailure;
        }
    }
    const bool ownParameters = method == FIT_CURVE_PARAMETERS;
    // A method beyond the 16-bit selectors is none of them.
    const int16_t selector =
        method >= INT16_MIN && method <= INT16_MAX ? static_cast<int16_t>(method) : 0;
    if (!ownParameters && !DataParameters(points, N, selector, s, kName)) {
        return kFailure;
    }
    if ((withDerivatives ? N_fitknd(s, N, p, knots) : N_fitkni(s, N, p, knots)) != kSuccess) {
        return kFailure;
    }
    U_inicur(out);
    const double* U = C->knots->knots;
    const int32_t m = C->knots->last;
    if (withDerivatives) {
        std::array<PointRec, 2> start{};
        std::array<PointRec, 2> end{};
        if (N_curder(C, U[0], SPAN_RIGHT, 1, start.data()) != kSuccess ||
            N_curder(C, U[m], SPAN_RIGHT, 1, end.data()) != kSuccess) {
            return kFailure;
        }
        PointRec D0 = start[1];
        PointRec D1 = end[1];
        if (!ownParameters) {
            double length = 0.0;
            if (G_vecnip(&D0) != kSuccess || G_vecnip(&D1) != kSuccess ||
                N_gprcle(C, U[0], U[m], kLengthTolerance, LENGTH_TOL_RELATIVE, &length) !=
                    kSuccess) {
                return kFailure;
            }
            G_vecscp(D0, length, &D0);
            G_vecscp(D1, length, &D1);
        }
        if (N_fitcdu(points, N, FIT_POINTS, s, knots, p, &D0, &D1, out, stack) != kSuccess) {
            return kFailure;
        }
    } else if (N_fitciu(points, N, FIT_POINTS, s, knots, p, out, stack) != kSuccess) {
        return kFailure;
    }
    if (!U_iscur3(C)) {
        U_cur3t2(out);
    }
    // A quadratic with end derivatives keeps the knots that carry them.
    const int16_t endMode = withDerivatives && p == 2 ? KEEP_BOTH_ENDS_KNOTS : 0;
    if (N_toocrd(out, tol, endMode, 1, out, stack) != kSuccess) {
        return kFailure;
    }
    if (out->polygon->last < N && U_curcmp(out, stack) != kSuccess) {
        return kFailure;
    }
    if (!ownParameters) {
        const IntervalRec range{U[0], U[m]};
        U_curkts(out, &range);
    }
    return kSuccess;
}
