// Global curve interpolation and the band systems it solves.
#include "nurbs/construct/interpolation.h"

#include <algorithm>
#include <type_traits>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/construct/interpolation_internal.h"
#include "nurbs/core/basis.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/linear_solvers.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/span_basis_internal.h"
#include "nurbs/core/tolerances.h"
#include "nurbs/core/vectors.h"
#include "nurbs/core/weighted_point.h"

namespace vk::nurbs {

bool BandSystem::Allocate(int32_t last, int32_t width, MemStackRec* stack) {
    M_inirma(&matrix_);
    if (M_getrma(&matrix_, last, last, MAT_BAND, width, stack) != kSuccess) {
        return false;
    }
    half_ = width / 2;
    for (int32_t i = 0; i <= last; ++i) {
        std::fill(matrix_.rows[i], matrix_.rows[i] + 2 * half_ + 1, 0.0);
    }
    return true;
}

void BandSystem::PlaceUnitRow(int32_t row) {
    matrix_.rows[row][half_] = 1.0;
}

void BandSystem::PlaceDifferenceRow(int32_t row, int32_t column) {
    matrix_.rows[row][column - row + half_] = -1.0;
    matrix_.rows[row][column + 1 - row + half_] = 1.0;
}

bool BandSystem::PlaceDataRows(int32_t first, const KnotVectorRec* knots, int16_t p,
                               const double* t, int32_t count, double* basis, const char* name) {
    return WithFixedDegree(p, [&](auto degree) {
        int32_t span = -1;
        for (int32_t k = 0; k < count; ++k) {
            if (!BasisAfter<decltype(degree)::value>(knots, p, t[k], basis, &span) ||
                !PlaceRow(first + k, span - p, basis, p + 1, name)) {
                return false;
            }
        }
        return true;
    });
}

bool BandSystem::Factor() {
    return M_ludcmp(&matrix_) == kSuccess;
}

bool BandSystem::SolveFactored(const void* rhs, int16_t kind, WeightedPointRec* out,
                               MemStackRec* stack) {
    return M_forbac(&matrix_, rhs, kind, out, stack) == kSuccess;
}

bool BandSystem::Solve(const void* rhs, int16_t kind, WeightedPointRec* out, MemStackRec* stack) {
    return Factor() && SolveFactored(rhs, kind, out, stack);
}

bool DataParameters(const PointRec* Q, int32_t n, int16_t method, double* t, const char* name) {
    std::fill(t, t + n + 1, 0.0);
    if (N_fitcpa(Q, n, FIT_POINTS, method, t) != kSuccess) {
        return false;
    }
    if (n >= 2 && t[n - 1] == 0.0) {
        E_seterr(ERR_DIVISION, name);
        return false;
    }
    return true;
}

void CopyKnots(const KnotVectorRec* from, KnotVectorRec* to) {
    std::copy(from->knots, from->knots + from->last + 1, to->knots);
}

WeightedPointRec DataPoint(const void* points, int16_t kind, int32_t i) {
    WeightedPointRec point;
    if (kind == FIT_POINTS) {
        A_poicpt(static_cast<const PointRec*>(points)[i], &point);
    } else {
        point = static_cast<const WeightedPointRec*>(points)[i];
    }
    return point;
}

}  // namespace vk::nurbs

namespace {

using vk::nurbs::BandSystem;
using vk::nurbs::CopyKnots;
using vk::nurbs::DataParameters;
using vk::nurbs::DataPoint;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::KnownKind;
using vk::nurbs::kSuccess;
using vk::nurbs::LastIndexFits;
using vk::nurbs::LocalStack;
using vk::nurbs::Scaled;

// The band of the systems on the caller's knots: as wide as the degree allows on both sides of
// the diagonal, narrowed to what averaged knots need when the system is small.
int32_t CallerKnotsBandWidth(int16_t p, int32_t last) {
    return 2 * p > last ? 2 * p - 1 : 2 * p + 1;
}

// The system of plain interpolation on the knots already in out: P[0] = Q[0], data rows 1..n-1 at
// t[1..n-1], P[n] = Q[n], in a band of width w; the points are the right sides as they stand.
int16_t SolveThroughPoints(const void* Q, int32_t n, int16_t kind, const double* t, int16_t p,
                           int32_t width, CurveRec* out, const char* name) {
    LocalStack local;
    BandSystem system;
    double* basis = S_getr1d(p, local.get());
    if (basis == nullptr || !system.Allocate(n, width, local.get())) {
        return kFailure;
    }
    system.PlaceUnitRow(0);
    if (!system.PlaceDataRows(1, out->knots, p, t + 1, n - 1, basis, name)) {
        return kFailure;
    }
    system.PlaceUnitRow(n);
    return system.Solve(Q, kind, out->polygon->points, local.get()) ? kSuccess : kFailure;
}

// Right sides rhs[0..last] of the kind on stack, filled by fill(rhs) with rhs typed for the kind;
// null when the allocation fails.
template <class Fill>
void* RightSides(int16_t kind, int32_t last, MemStackRec* stack, Fill fill) {
    if (kind == FIT_POINTS) {
        PointRec* rhs = S_getp1d(last, stack);
        if (rhs != nullptr) {
            fill(rhs);
        }
        return rhs;
    }
    WeightedPointRec* rhs = S_getc1d(last, stack);
    if (rhs != nullptr) {
        fill(rhs);
    }
    return rhs;
}

// Right sides of the system with both end derivatives: Q[0], s0 D0, Q[1..n-1], s1 D1, Q[n].
template <class Point>
void EndDerivativeRightSides(const Point* Q, int32_t n, const Point& D0, double s0, const Point& D1,
                             double s1, Point* rhs) {
    rhs[0] = Q[0];
    rhs[1] = Scaled(s0, D0);
    std::copy(Q + 1, Q + n, rhs + 2);
    rhs[n + 1] = Scaled(s1, D1);
    rhs[n + 2] = Q[n];
}

// The rows of the system with both end derivatives: P[0] = Q[0]; P[1] - P[0] = s0 D0; data rows
// 2..n at t[1..n-1]; P[n+2] - P[n+1] = s1 D1; P[n+2] = Q[n].
bool PlaceEndDerivativeRows(BandSystem& system, const KnotVectorRec* knots, int16_t p,
                            const double* t, int32_t n, double* basis, const char* name) {
    system.PlaceUnitRow(0);
    system.PlaceDifferenceRow(1, 0);
    if (!system.PlaceDataRows(2, knots, p, t + 1, n - 1, basis, name)) {
        return false;
    }
    system.PlaceDifferenceRow(n + 1, n + 1);
    system.PlaceUnitRow(n + 2);
    return true;
}

// The solve shared by both forms with end derivatives, on the knots already in out: factors the
// system of width w, then builds the right sides of the kind (ERR_OPTION under name for another
// kind) with the derivative scales of the clamped ends.
int16_t SolveWithEndDerivatives(const void* Q, int32_t n, int16_t kind, const double* t, int16_t p,
                                const void* D0, const void* D1, int32_t width, CurveRec* out,
                                const char* name) {
    LocalStack local;
    const KnotVectorRec* knots = out->knots;
    const double* U = knots->knots;
    BandSystem system;
    double* basis = S_getr1d(p, local.get());
    if (basis == nullptr || !system.Allocate(n + 2, width, local.get()) ||
        !PlaceEndDerivativeRows(system, knots, p, t, n, basis, name) || !system.Factor()) {
        return kFailure;
    }
    if (!KnownKind(kind)) {
        return Fail(ERR_OPTION, name);
    }
    const double s0 = (U[p + 1] - U[1]) / p;
    const double s1 = (U[n + p + 2] - U[n + 2]) / p;
    auto fill = [&](auto* rhs) {
        using Point = std::remove_const_t<std::remove_pointer_t<decltype(rhs)>>;
        EndDerivativeRightSides(static_cast<const Point*>(Q), n, *static_cast<const Point*>(D0), s0,
                                *static_cast<const Point*>(D1), s1, rhs);
    };
    void* rhs = RightSides(kind, n + 2, local.get(), fill);
    if (rhs == nullptr || !system.SolveFactored(rhs, kind, out->polygon->points, local.get())) {
        return kFailure;
    }
    return kSuccess;
}

// Right sides of the system with one end derivative: Q[0], (s D), Q[1..n-1], (s D), Q[n], the
// derivative after Q[0] for the start and before Q[n] for the end.
template <class Point>
void OneDerivativeRightSides(const Point* Q, int32_t n, const Point& D, double s, int16_t end,
                             Point* rhs) {
    rhs[0] = Q[0];
    const int32_t at = end == FIT_AT_START ? 1 : n;
    const int32_t firstData = end == FIT_AT_START ? 2 : 1;
    std::copy(Q + 1, Q + n, rhs + firstData);
    rhs[at] = Scaled(s, D);
    rhs[n + 1] = Q[n];
}

}  // namespace

extern "C" {

int16_t N_fitgci(const PointRec* Q, int32_t n, int16_t p, int16_t method, CurveRec* out,
                 MemStackRec* stack) {
    static const char* const kName = "N_FITGCI";
    if (p < 1 || n < p || !LastIndexFits(int64_t{n} + p + 1)) {
        return Fail(ERR_INPUT, kName);
    }
    if (U_curchk(out, n, p, n + p + 1, kName, stack) != kSuccess) {
        return kFailure;
    }
    LocalStack local;
    double* t = S_getr1d(n, local.get());
    if (t == nullptr || !DataParameters(Q, n, method, t, kName) ||
        N_fitkni(t, n, p, out->knots) != kSuccess) {
        return kFailure;
    }
    WeightedPointRec* P = out->polygon->points;
    if (p == 1) {
        for (int32_t i = 0; i <= n; ++i) {
            A_poicpt(Q[i], &P[i]);
        }
        return kSuccess;
    }
    return SolveThroughPoints(Q, n, FIT_POINTS, t, p, 2 * p - 1, out, kName);
}

int16_t N_fitciu(const void* Q, int32_t n, int16_t kind, const double* t, const KnotVectorRec* U,
                 int16_t p, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_FITCIU";
    if (p < 1 || n < 0 || !LastIndexFits(int64_t{n} + p + 1) || U->last != n + p + 1) {
        return Fail(ERR_INPUT, kName);
    }
    if (U_curchk(out, n, p, n + p + 1, kName, stack) != kSuccess) {
        return kFailure;
    }
    CopyKnots(U, out->knots);
    WeightedPointRec* P = out->polygon->points;
    if (p == 1) {
        if (!KnownKind(kind)) {
            return Fail(ERR_OPTION, kName);
        }
        for (int32_t i = 0; i <= n; ++i) {
            P[i] = DataPoint(Q, kind, i);
        }
        return kSuccess;
    }
    return SolveThroughPoints(Q, n, kind, t, p, CallerKnotsBandWidth(p, n), out, kName);
}

int16_t N_fitgcd(const PointRec* Q, int32_t n, int16_t p, PointRec D0, PointRec D1, int16_t method,
                 CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_FITGCD";
    // Two points at least: with one, the rows of both derivatives would fall on one row.
    if (p < 2 || n < 1 || int64_t{n} + 2 < p || !LastIndexFits(int64_t{n} + p + 3)) {
        return Fail(ERR_INPUT, kName);
    }
    if (U_curchk(out, n + 2, p, n + p + 3, kName, stack) != kSuccess) {
        return kFailure;
    }
    LocalStack local;
    double* t = S_getr1d(n, local.get());
    if (t == nullptr || !DataParameters(Q, n, method, t, kName) ||
        N_fitknd(t, n, p, out->knots) != kSuccess) {
        return kFailure;
    }
    // The parameters run from exactly 0 to exactly 1, so the general derivative scales of the
    // clamped ends reduce to U[p+1] / p and (1 - U[n+2]) / p.
    return SolveWithEndDerivatives(Q, n, FIT_POINTS, t, p, &D0, &D1, 2 * p - 1, out, kName);
}

int16_t N_fitgct(const PointRec* Q, int32_t n, int16_t p, PointRec T0, PointRec T1, int16_t method,
                 CurveRec* out, MemStackRec* stack) {
    if (G_vecnip(&T0) != kSuccess || G_vecnip(&T1) != kSuccess) {
        return kFailure;
    }
    double length = 0.0;
    G_dispol(Q, n, &length);
    PointRec D0;
    PointRec D1;
    G_vecscp(T0, length, &D0);
    G_vecscp(T1, length, &D1);
    return N_fitgcd(Q, n, p, D0, D1, method, out, stack);
}

int16_t N_fitcdu(const void* Q, int32_t n, int16_t kind, const double* t, const KnotVectorRec* U,
                 int16_t p, const void* D0, const void* D1, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_FITCDU";
    if (p <= 1 || n < 1 || int64_t{n} + 2 < p || !LastIndexFits(int64_t{n} + p + 3) ||
        U->last != n + p + 3) {
        return Fail(ERR_INPUT, kName);
    }
    if (U_curchk(out, n + 2, p, n + p + 3, kName, stack) != kSuccess) {
        return kFailure;
    }
    CopyKnots(U, out->knots);
    return SolveWithEndDerivatives(Q, n, kind, t, p, D0, D1, CallerKnotsBandWidth(p, n + 2), out,
                                   kName);
}

int16_t N_fitctu(const void* Q, int32_t n, int16_t kind, const double* t, const KnotVectorRec* U,
                 int16_t p, const void* D, int16_t end, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_FITCTU";
    if (p < 2 || n < 1 || int64_t{n} + 1 < p || !LastIndexFits(int64_t{n} + p + 2) ||
        U->last != n + p + 2 || !KnownKind(kind) || (end != FIT_AT_START && end != FIT_AT_END)) {
        return Fail(ERR_INPUT, kName);
    }
    if (U_curchk(out, n + 1, p, n + p + 2, kName, stack) != kSuccess) {
        return kFailure;
    }
    CopyKnots(U, out->knots);
    LocalStack local;
    BandSystem system;
    double* basis = S_getr1d(p, local.get());
    if (basis == nullptr || !system.Allocate(n + 1, 2 * p - 1, local.get())) {
        return kFailure;
    }
    // Start: P[1] - P[0] = s D, data rows 2..n; end: data rows 1..n-1, P[n+1] - P[n] = s D.
    const bool atStart = end == FIT_AT_START;
    const int32_t firstData = atStart ? 2 : 1;
    system.PlaceUnitRow(0);
    if (!system.PlaceDataRows(firstData, out->knots, p, t + 1, n - 1, basis, kName)) {
        return kFailure;
    }
    system.PlaceDifferenceRow(atStart ? 1 : n, atStart ? 0 : n);
    system.PlaceUnitRow(n + 1);
    if (!system.Factor()) {
        return kFailure;
    }
    const double* knots = out->knots->knots;
    const double s =
        atStart ? (knots[p + 1] - knots[1]) / p : (knots[n + p + 1] - knots[n + 1]) / p;
    auto fill = [&](auto* rhs) {
        using Point = std::remove_const_t<std::remove_pointer_t<decltype(rhs)>>;
        OneDerivativeRightSides(static_cast<const Point*>(Q), n, *static_cast<const Point*>(D), s,
                                end, rhs);
    };
    void* rhs = RightSides(kind, n + 1, local.get(), fill);
    if (rhs == nullptr || !system.SolveFactored(rhs, kind, out->polygon->points, local.get())) {
        return kFailure;
    }
    return kSuccess;
}

}  // extern "C"
