// Least-squares curve approximation: pinned ends, and weights with exact constraints.
#include "nurbs/construct/least_squares.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "nurbs/construct/interpolation_internal.h"
#include "nurbs/core/basis.h"
#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/linear_solvers.h"
#include "nurbs/core/matrix.h"
#include "nurbs/core/memory.h"
#include "nurbs/core/numeric_support_internal.h"
#include "nurbs/core/record_utils.h"
#include "nurbs/core/matrix_internal.h"

namespace {

using vk::nurbs::Accumulate;
using vk::nurbs::BandElement;
using vk::nurbs::BasisAfter;
using vk::nurbs::CopyKnots;
using vk::nurbs::DataPoint;
using vk::nurbs::Difference;
using vk::nurbs::Fail;
using vk::nurbs::kFailure;
using vk::nurbs::KnownKind;
using vk::nurbs::kSuccess;
using vk::nurbs::LastIndexFits;
using vk::nurbs::LocalStack;
using vk::nurbs::Scaled;
using vk::nurbs::WithFixedDegree;
using vk::nurbs::Zero;

static_assert(FIT_POINTS == FORBAC_POINTS && FIT_CONTROL_POINTS == FORBAC_CONTROL_POINTS,
              "the point kinds are the solver's kinds of right side");

// The point arrays of one kind.
template <class Point>
Point* Points(int32_t last, MemStackRec* stack);
template <>
PointRec* Points<PointRec>(int32_t last, MemStackRec* stack) {
    return S_getp1d(last, stack);
}
template <>
WeightedPointRec* Points<WeightedPointRec>(int32_t last, MemStackRec* stack) {
    return S_getc1d(last, stack);
}

void MatrixTimes(const MatrixRec& A, const PointRec* in, PointRec* out) {
    M_rmapoi(&A, in, out);
}
void MatrixTimes(const MatrixRec& A, const WeightedPointRec* in, WeightedPointRec* out) {
    M_rmacpt(&A, in, out);
}

// Rows of basis values with the index of their first function, and for each control point j the
// rows whose span can carry it: from the first row with span >= j to the last with
// span <= j + p. The ranges are found on the running maximum and the trailing minimum of the
// spans, so that they are exact for spans in any order.
struct BasisRows {
    double** values = nullptr;  // values[k][0..p] of row k
    int32_t* span = nullptr;
    int32_t* firstRow = nullptr;  // per control point, -1 when no row reaches it
    int32_t* lastRow = nullptr;   // per control point, -1 when no row has a span that low

    bool Allocate(int32_t lastRowIndex, int16_t p, int32_t lastPoint, MemStackRec* stack) {
        values = S_getr2d(lastRowIndex, p, stack);
        span = S_geti1d(lastRowIndex, stack);
        firstRow = S_geti1d(lastPoint, stack);
        lastRow = S_geti1d(lastPoint, stack);
        return values != nullptr && span != nullptr && firstRow != nullptr && lastRow != nullptr;
    }

    // Ranges of the control points 0..lastPoint over the rows first..last.
    void FindRanges(int32_t first, int32_t last, int16_t p, int32_t lastPoint) {
        int32_t k = first;
        int32_t highest = std::numeric_limits<int32_t>::min();
        for (int32_t j = 0; j <= lastPoint; ++j) {
            while (k <= last && highest < j) {
                highest = std::max(highest, span[k]);
                ++k;
            }
            firstRow[j] = highest >= j ? k - 1 : -1;
        }
        k = last;
        int32_t lowest = std::numeric_limits<int32_t>::max();
        for (int32_t j = lastPoint; j >= 0; --j) {
            while (k >= first && lowest > j + p) {
                lowest = std::min(lowest, span[k]);
                --k;
            }
            lastRow[j] = lowest <= j + p ? k + 1 : -1;
        }
    }

    // N_j at row k, 0 where the row's span does not carry it.
    double Value(int32_t k, int32_t j, int16_t p) const {
        const int32_t a = j - (span[k] - p);
        return a >= 0 && a <= p ? values[k][a] : 0.0;
    }
};

// The right sides and the solve of the pinned fit, for the point type of the kind.
template <class Point>
int16_t FinishPinned(const Point* Q, int32_t m, int32_t n, int16_t p, const BasisRows& rows,
                     const MatrixRec& normal, int16_t kind, WeightedPointRec* P,
                     MemStackRec* stack) {
    Point* residual = Points<Point>(m, stack);
    Point* rhs = Points<Point>(n, stack);
    if (residual == nullptr || rhs == nullptr) {
        return kFailure;
    }
    for (int32_t k = 1; k < m; ++k) {
        const double start = rows.span[k] == p ? rows.values[k][0] : 0.0;
        const double end = rows.span[k] == n ? rows.values[k][p] : 0.0;
        Point r = Q[k];
        Accumulate(-start, Q[0], &r);
        Accumulate(-end, Q[m], &r);
        residual[k] = r;
    }
    for (int32_t j = 1; j < n; ++j) {
        Point sum = Zero<Point>();
        if (rows.firstRow[j] >= 0) {
            for (int32_t k = rows.firstRow[j]; k <= rows.lastRow[j]; ++k) {
                Accumulate(rows.Value(k, j, p), residual[k], &sum);
            }
        }
        rhs[j - 1] = sum;
    }
    return M_forbac(&normal, rhs, kind, P + 1, stack);
}

// Items of the weighted fit: data points and derivatives, each a row of basis values (or their
// derivatives) with a weight; free rows are fitted, the others met exactly.
struct WeightedItems {
    BasisRows free;
    double* weight = nullptr;     // per free row
    int32_t* freeItem = nullptr;  // per free row: data index, or r + 1 + derivative index
    int32_t* constraintItem = nullptr;
    MatrixRec constraints{};  // (mc + 1) x (n + 1), full
};

// The weighted and constrained solve for the point type of the kind.
template <class Point>
int16_t FinishWeighted(const Point* Q, const double* Wq, int32_t r, const Point* D, int32_t n,
                       int32_t mu, int32_t mc, int16_t p, const WeightedItems& items,
                       MatrixRec& normal, int16_t kind, WeightedPointRec* P, MemStackRec* stack) {
    auto item = [&](int32_t index) -> const Point& {
        return index <= r ? Q[index] : D[index - r - 1];
    };
    Point* rhs = Points<Point>(n, stack);
    if (rhs == nullptr) {
        return kFailure;
    }
    std::fill(rhs, rhs + n + 1, Zero<Point>());
    for (int32_t k = 0; k <= mu; ++k) {
        const Point S = Scaled(items.weight[k], item(items.freeItem[k]));
        const int32_t first = items.free.span[k] - p;
        for (int32_t a = 0; a <= p; ++a) {
            Accumulate(items.free.values[k][a], S, &rhs[first + a]);
        }
    }
    if (mc < 0) {
        return M_forbac(&normal, rhs, kind, P, stack);
    }
    // P = C - J A with C = X N^T W S, J = X M^T, A = (M J)^-1 (M C - T), X = (N^T W N)^-1.
    MatrixRec inverse;
    MatrixRec transposed;
    MatrixRec J;
    MatrixRec MJ;
    MatrixRec K;
    M_inirma(&inverse);
    M_inirma(&transposed);
    M_inirma(&J);
    M_inirma(&MJ);
    M_inirma(&K);
    MatrixRec M = items.constraints;
    if (M_rmainv(&normal, 1, &inverse, stack) != kSuccess ||
        M_rmatrp(&M, &transposed, nullptr, stack) != kSuccess ||
        M_rmamul(&inverse, &transposed, &J, stack) != kSuccess ||
        M_rmamul(&M, &J, &MJ, stack) != kSuccess || M_rmainv(&MJ, 0, &K, stack) != kSuccess) {
        return kFailure;
    }
    Point* C = Points<Point>(n, stack);
    Point* MC = Points<Point>(mc, stack);
    Point* A = Points<Point>(mc, stack);
    Point* JA = Points<Point>(n, stack);
    if (C == nullptr || MC == nullptr || A == nullptr || JA == nullptr) {
        return kFailure;
    }
    MatrixTimes(inverse, rhs, C);
    MatrixTimes(M, C, MC);
    for (int32_t c = 0; c <= mc; ++c) {
        MC[c] = Difference(MC[c], item(items.constraintItem[c]));
    }
    MatrixTimes(K, MC, A);
    MatrixTimes(J, A, JA);
    for (int32_t j = 0; j <= n; ++j) {
        const Point Pj = Difference(C[j], JA[j]);
        P[j] = DataPoint(&Pj, kind, 0);
    }
    if (Wq[0] < 0.0) {
        P[0] = DataPoint(Q, kind, 0);
    }
    if (Wq[r] < 0.0) {
        P[n] = DataPoint(Q, kind, r);
    }
    return kSuccess;
}

}  // namespace

extern "C" {

int16_t N_fitcau(const void* Q, int32_t m, int16_t kind, const double* t, const KnotVectorRec* U,
                 int32_t n, int16_t p, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_FITCAU";
    // A single control point cannot be pinned to both ends, and the segment of two control
    // points is a curve of degree 1 only.
    if (n < 1 || m < 0 || (n == 1 && p != 1) || !LastIndexFits(int64_t{n} + p + 1)) {
        return Fail(ERR_INPUT, kName);
    }
    if (U_curchk(out, n, p, n + p + 1, kName, stack) != kSuccess) {
        return kFailure;
    }
    if (U->last != n + p + 1) {
        return Fail(ERR_INPUT, kName);
    }
    CopyKnots(U, out->knots);
    WeightedPointRec* P = out->polygon->points;
    if (n == 1) {
        if (!KnownKind(kind)) {
            return Fail(ERR_OPTION, kName);
        }
        P[0] = DataPoint(Q, kind, 0);
        P[1] = DataPoint(Q, kind, m);
        return kSuccess;
    }
    if (p > n || m < n) {
        return Fail(ERR_INPUT, kName);
    }
    LocalStack local;
    BasisRows rows;
    if (!rows.Allocate(m, p, n, local.get())) {
        return kFailure;
    }
    const bool found = WithFixedDegree(p, [&](auto degree) {
        int32_t span = -1;
        for (int32_t k = 1; k < m; ++k) {
            if (!BasisAfter<decltype(degree)::value>(out->knots, p, t[k], rows.values[k], &span)) {
                return false;
            }
            rows.span[k] = span;
        }
        return true;
    });
    if (!found) {
        return kFailure;
    }
    rows.FindRanges(1, m - 1, p, n);
    for (int32_t j = 1; j < n; ++j) {
        if (rows.firstRow[j] < 0) {
            return Fail(ERR_INPUT, kName);
        }
    }
    if (rows.lastRow[1] < rows.firstRow[1]) {
        return Fail(ERR_INPUT, kName);
    }
    MatrixRec normal;
    M_inirma(&normal);
    if (M_getrma(&normal, n - 2, n - 2, MAT_BAND, 2 * p + 1, local.get()) != kSuccess) {
        return kFailure;
    }
    for (int32_t i = 0; i <= n - 2; ++i) {
        std::fill(normal.rows[i], normal.rows[i] + 2 * p + 1, 0.0);
    }
    // Summed row by row: each entry (j, l) gathers its rows in ascending order.
    for (int32_t k = 1; k < m; ++k) {
        const int32_t first = rows.span[k] - p;
        for (int32_t a = 0; a <= p; ++a) {
            const int32_t j = first + a;
            if (j < 1 || j > n - 1) {
                continue;
            }
            for (int32_t b = 0; b <= p; ++b) {
                const int32_t l = first + b;
                if (l >= 1 && l <= n - 1) {
                    BandElement(normal, j - 1, l - 1) += rows.values[k][a] * rows.values[k][b];
                }
            }
        }
    }
    if (M_ludcmp(&normal) != kSuccess) {
        return kFailure;
    }
    if (!KnownKind(kind)) {
        return Fail(ERR_OPTION, kName);
    }
    P[0] = DataPoint(Q, kind, 0);
    P[n] = DataPoint(Q, kind, m);
    if (kind == FIT_POINTS) {
        return FinishPinned(static_cast<const PointRec*>(Q), m, n, p, rows, normal, kind, P,
                            local.get());
    }
    return FinishPinned(static_cast<const WeightedPointRec*>(Q), m, n, p, rows, normal, kind, P,
                        local.get());
}

int16_t N_fitcwu(const void* Q, const double* Wq, int32_t r, const void* D, const double* Wd,
                 const int32_t* I, int32_t s, int16_t kind, const double* t, const KnotVectorRec* U,
                 int32_t n, int16_t p, CurveRec* out, MemStackRec* stack) {
    static const char* const kName = "N_FITCWU";
    int64_t freeCount = 0;
    int64_t constraintCount = 0;
    auto count = [&](double weight) {
        if (weight > 0.0) {
            ++freeCount;
        } else {
            ++constraintCount;
        }
    };
    for (int32_t i = 0; i <= r; ++i) {
        count(Wq[i]);
    }
    for (int32_t k = 0; k <= s; ++k) {
        count(Wd[k]);
        // Each derivative is taken at the data point the walk below reaches it at: indices that
        // repeat, fall back or leave the data would never be reached.
        if (I[k] < 0 || I[k] > r || (k > 0 && I[k] <= I[k - 1])) {
            return Fail(ERR_INPUT, kName);
        }
    }
    const int64_t mu = freeCount - 1;
    const int64_t mc = constraintCount - 1;
    if (!(mc < n) || !(mc + n < mu + 1) || n < 1 || p > n || !LastIndexFits(int64_t{n} + p + 1) ||
        U->last != n + p + 1) {
        return Fail(ERR_INPUT, kName);
    }
    if (U_curchk(out, n, p, n + p + 1, kName, stack) != kSuccess) {
        return kFailure;
    }
    CopyKnots(U, out->knots);
    LocalStack local;
    MemStackRec* scratch = local.get();
    // Work arrays of the basis derivatives.
    double* left = S_getr1d(p, scratch);
    double* right = S_getr1d(p, scratch);
    double** ndu = S_getr2d(p, p, scratch);
    double** a = S_getr2d(1, p, scratch);
    double** ders = S_getr2d(1, p, scratch);
    WeightedItems items;
    items.weight = S_getr1d(static_cast<int32_t>(mu), scratch);
    items.freeItem = S_geti1d(static_cast<int32_t>(mu), scratch);
    if (left == nullptr || right == nullptr || ndu == nullptr || a == nullptr || ders == nullptr ||
        items.weight == nullptr || items.freeItem == nullptr ||
        !items.free.Allocate(static_cast<int32_t>(mu), p, n, scratch)) {
        return kFailure;
    }
    M_inirma(&items.constraints);
    if (mc >= 0) {
        items.constraintItem = S_geti1d(static_cast<int32_t>(mc), scratch);
        if (items.constraintItem == nullptr ||
            M_getrma(&items.constraints, static_cast<int32_t>(mc), n, MAT_FULL, n, scratch) !=
                kSuccess) {
            return kFailure;
        }
        for (int32_t c = 0; c <= mc; ++c) {
            std::fill(items.constraints.rows[c], items.constraints.rows[c] + n + 1, 0.0);
        }
    }
    int32_t freeRow = 0;
    int32_t constraintRow = 0;
    // Adds the row of basis values (order 0) or first derivatives (order 1) for an item.
    auto take = [&](const double* values, int32_t span, double weight, int32_t item) {
        if (weight > 0.0) {
            std::copy(values, values + p + 1, items.free.values[freeRow]);
            items.free.span[freeRow] = span;
            items.weight[freeRow] = weight;
            items.freeItem[freeRow] = item;
            ++freeRow;
        } else {
            std::copy(values, values + p + 1, items.constraints.rows[constraintRow] + span - p);
            items.constraintItem[constraintRow] = item;
            ++constraintRow;
        }
    };
    int32_t next = 0;
    for (int32_t i = 0; i <= r; ++i) {
        int32_t span = 0;
        if (N_kntadb0(out->knots, p, t[i], SPAN_RIGHT, 1, ders, &span, left, right, ndu, a) !=
            kSuccess) {
            return kFailure;
        }
        take(ders[0], span, Wq[i], i);
        if (next <= s && I[next] == i) {
            take(ders[1], span, Wd[next], r + 1 + next);
            ++next;
        }
    }
    items.free.FindRanges(0, static_cast<int32_t>(mu), p, n);
    for (int32_t j = 0; j <= n; ++j) {
        if (items.free.firstRow[j] < 0) {
            return Fail(ERR_INPUT, kName);
        }
    }
    if (items.free.lastRow[0] < items.free.firstRow[0]) {
        return Fail(ERR_INPUT, kName);
    }
    MatrixRec normal;
    M_inirma(&normal);
    if (M_getrma(&normal, n, n, MAT_FULL, n, scratch) != kSuccess) {
        return kFailure;
    }
    for (int32_t j = 0; j <= n; ++j) {
        std::fill(normal.rows[j], normal.rows[j] + n + 1, 0.0);
    }
    for (int32_t k = 0; k <= mu; ++k) {
        const int32_t first = items.free.span[k] - p;
        const double* values = items.free.values[k];
        for (int32_t x = 0; x <= p; ++x) {
            const double wx = values[x] * items.weight[k];
            for (int32_t y = 0; y <= p; ++y) {
                normal.rows[first + x][first + y] += wx * values[y];
            }
        }
    }
    if (M_ludcmp(&normal) != kSuccess) {
        return kFailure;
    }
    if (!KnownKind(kind)) {
        return Fail(ERR_OPTION, kName);
    }
    WeightedPointRec* P = out->polygon->points;
    if (kind == FIT_POINTS) {
        return FinishWeighted(static_cast<const PointRec*>(Q), Wq, r,
                              static_cast<const PointRec*>(D), n, static_cast<int32_t>(mu),
                              static_cast<int32_t>(mc), p, items, normal, kind, P, scratch);
    }
    return FinishWeighted(static_cast<const WeightedPointRec*>(Q), Wq, r,
                          static_cast<const WeightedPointRec*>(D), n, static_cast<int32_t>(mu),
                          static_cast<int32_t>(mc), p, items, normal, kind, P, scratch);
}

}  // extern "C"
