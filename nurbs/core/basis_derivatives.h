/* Derivatives of B-spline basis functions: one basis function with its derivatives, all non-zero
 * functions of a span with their derivatives, and the surface tables that turn a control net into
 * partial derivatives (plain products of u and v basis derivatives, and derivatives of the
 * rational basis functions).
 *
 * Knot vectors, spans and sides are those of the span search (nurbs/core/basis.h). Tables belong to
 * the caller:
 * - N_kntbad: ders[0..n];
 * - N_kntadb, N_kntadb0: n + 1 row pointers of p + 1 doubles, ders[k][j] = N^(k)(span-p+j)(u);
 * - N_kntabd, N_kntasd: T[k][l][i][j], k = 0..du, l = 0..dv, i = 0..p, j = 0..q, for the control
 *   point P[span_u-p+i][span_v-q+j].
 * Derivative rows above the degree are 0. In the surface tables, mode DERIV_TABLE_TRIANGLE with
 * du == dv fills only the entries with k + l <= du and leaves the others untouched; any other mode
 * (or du != dv) fills the whole rectangle.
 *
 * All routines return status 0, or 1 with the error recorded; outputs may be partly written on
 * failure. Common failures: ERR_INPUT under the routine's name for a missing record or array, a
 * negative degree or a negative order. */
#ifndef VK_NURBS_CORE_BASIS_DERIVATIVES_H
#define VK_NURBS_CORE_BASIS_DERIVATIVES_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Mode of the surface tables that asks for the triangle k + l <= du (when du == dv). */
#define DERIV_TABLE_TRIANGLE 1

VK_EXTERN_C_BEGIN

/* ders[0..n] := the basis function N(i,p) and its derivatives of orders 1..n at u. Side SPAN_RIGHT
 * at the domain's end and SPAN_LEFT at its start give the end functions their one-sided values;
 * outside the function's support all ders are 0. Errors under "N_KNTBAD": ERR_PARAM for u outside
 * [U[0], U[m]], ERR_INPUT for p < 0 or n < 0, ERR_INDEX for i outside 0..m-p-1, ERR_OPTION for a
 * bad side (tested after the index); ERR_MEMORY from the allocator. Uses a local stack record. */
VK_API int16_t N_kntbad(const KnotVectorRec* knots, int32_t i, int16_t p, double u, int16_t side,
                        int32_t n, double* ders);
/* ders[0..n][0..p] := the p + 1 non-zero basis functions at u and their derivatives; *span := the
 * span (written as soon as it is found; rows p+1..n are cleared next). Span search failures are
 * passed on (ERR_PARAM, ERR_OPTION, ERR_INPUT under "N_KNTFSP"); ERR_INPUT under "N_KNTADB" for
 * n < 0 or a missing table; ERR_DIVISION under "N_KNTADB" when the floating-operation guard
 * refuses a division of the recurrence; ERR_MEMORY from the allocator. Uses a local stack
 * record. */
VK_API int16_t N_kntadb(const KnotVectorRec* knots, int16_t p, double u, int16_t side, int32_t n,
                        double** ders, int32_t* span);
/* As N_kntadb, in work arrays of the caller: left and right of p + 1 doubles, ndu of p + 1 rows and
 * a of 2 rows of p + 1 doubles, all overwritten. No guard and no allocation; ERR_INPUT under
 * "N_KNTADB0" for n < 0 or a missing array. */
VK_API int16_t N_kntadb0(const KnotVectorRec* knots, int16_t p, double u, int16_t side, int32_t n,
                         double** ders, int32_t* span, double* left, double* right, double** ndu,
                         double** a);
/* T[k][l][i][j] := N^(k)(span_u-p+i)(u) * N^(l)(span_v-q+j)(v), over the range the mode allows;
 * the two spans. Errors under "N_KNTABD", in this order: ERR_INPUT for a missing record or table,
 * ERR_PARAM for (u, v) outside the knot
 * ranges, ERR_DERIV_ORDER for du or dv above 5 (ERR_INPUT below 0), ERR_DEGREE for a degree above
 * 28; then the span searches' failures (u first). Allocates nothing. */
VK_API int16_t N_kntabd(const SurfaceRec* surface, double u, double v, int16_t side_u,
                        int16_t side_v, int16_t mode, int32_t du, int32_t dv, double**** T,
                        int32_t* span_u, int32_t* span_v);
/* As N_kntabd for a rational net: T[k][l][i][j] := the derivatives of the rational basis function
 * w_ij*N_i(u)*N_j(v) / W(u,v), weights read from the control points' fourth coordinate (a
 * NONRATIONAL_MARK weight counts as 1). Errors as N_kntabd, under "N_KNTASD", and ERR_INPUT when
 * the net has fewer points than the knot vectors need. Allocates nothing. */
VK_API int16_t N_kntasd(const SurfaceRec* surface, double u, double v, int16_t side_u,
                        int16_t side_v, int16_t mode, int32_t du, int32_t dv, double**** T,
                        int32_t* span_u, int32_t* span_v);

VK_EXTERN_C_END

#ifdef __cplusplus
#include <array>

#include "nurbs/core/tolerances.h"

namespace vk::nurbs {

// Width of the fixed derivative work arrays: degrees up to kMaxDerivativeDegree.
constexpr int kDerivativeTableWidth = kMaxDerivativeDegree + 1;

// Fixed work arrays of the derivative recurrence, for callers that allocate nothing.
struct BasisDerivativeWork {
    std::array<double, kDerivativeTableWidth> left;
    std::array<double, kDerivativeTableWidth> right;
    std::array<std::array<double, kDerivativeTableWidth>, kDerivativeTableWidth> ndu;
    std::array<std::array<double, kDerivativeTableWidth>, 2> a;
};

// Rows 1..order (order <= p) of the derivatives of the degree-p basis functions on a span, from
// the triangle the recurrence below leaves: the basis functions of every degree up to p in its
// upper part, the reciprocals of the knot differences in rows p - order + 1 .. p of its lower part.
// a holds two rows of p + 1 entries. P > 0 fixes the degree at compile time.
template <int P = 0, class Ndu, class A, class Ders>
[[gnu::always_inline]] inline void DerivativeRowsFromTriangle(int degree, int order, const Ndu& ndu,
                                                              A& a, Ders& ders) {
    const int p = P > 0 ? P : degree;
#pragma GCC unroll 4
    for (int r = 0; r <= p; ++r) {
        int s1 = 0;
        int s2 = 1;
        a[0][0] = 1.0;
#pragma GCC unroll 4
        for (int k = 1; k <= order; ++k) {
            double d = 0.0;
            const int rk = r - k;
            const int pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] * ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
#pragma GCC unroll 4
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) * ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] * ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            const int swap = s1;
            s1 = s2;
            s2 = swap;
        }
    }
    // Row k carries the factor p! / (p - k)!.
    double factor = p;
    for (int k = 1; k <= order; ++k) {
#pragma GCC unroll 4
        for (int j = 0; j <= p; ++j) {
            ders[k][j] *= factor;
        }
        factor *= (p - k);
    }
}

// Rows 0..order (order <= p) of the non-zero basis functions of degree p on span and their
// derivatives at u, by the triangular recurrence: ders[k][j] = N^(k)(span-p+j)(u). The work
// arrays hold p + 1 entries per row (ndu p + 1 rows, a two); on return the lower triangle of ndu
// holds knot differences or their reciprocals. refuses(a, b) may veto a division a / b of the
// basis recurrence; the routine then stops and returns false. The derivative step reuses the
// knot differences already accepted and is not asked about. P > 0 fixes the degree p = P at
// compile time, so that the loops over the span's functions unroll; the arithmetic is the same.
template <int P = 0, class Row, class Ndu, class A, class Ders, class Refuses>
bool BasisDerivativeRows(const double* U, int32_t span, int degree, double u, int order, Row& left,
                         Row& right, Ndu& ndu, A& a, Ders& ders, Refuses refuses) {
    const int p = P > 0 ? P : degree;
    // Orders never exceed the degree; saying so for a fixed degree bounds the unrolled loops.
    if (P > 0 && order > P) {
        order = P;
    }
    ndu[0][0] = 1.0;
#pragma GCC unroll 4
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
#pragma GCC unroll 4
        for (int r = 0; r < j; ++r) {
            // Lower triangle: knot differences; upper triangle: basis functions.
            ndu[j][r] = right[r + 1] + left[j - r];
            if (refuses(ndu[r][j - 1], ndu[j][r])) {
                return false;
            }
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
#pragma GCC unroll 4
    for (int j = 0; j <= p; ++j) {
        ders[0][j] = ndu[j][p];
    }
    // The derivative step divides only by the knot differences of the rows p-order+1..p of the
    // lower triangle, each several times: replace them by their reciprocals once.
    for (int row = p - order + 1; row <= p; ++row) {
#pragma GCC unroll 4
        for (int col = 0; col < row; ++col) {
            ndu[row][col] = 1.0 / ndu[row][col];
        }
    }
    DerivativeRowsFromTriangle<P>(p, order, ndu, a, ders);
    return true;
}

// The recurrence without a veto.
struct NeverRefuse {
    bool operator()(double, double) const { return false; }
};

// Rows 0..order (order <= p) of BasisDerivativeRows without a veto, in work arrays of its own
// sized for the degree P (P = 0: any degree up to kMaxDerivativeDegree, read from p).
template <int P, class Ders>
inline void BasisDerivativesOfDegree(const double* U, int32_t span, int p, double u, int order,
                                     Ders& ders) {
    constexpr int kWidth = P > 0 ? P + 1 : kDerivativeTableWidth;
    std::array<double, kWidth> left;
    std::array<double, kWidth> right;
    std::array<std::array<double, kWidth>, kWidth> ndu;
    std::array<std::array<double, kWidth>, 2> a;
    BasisDerivativeRows<P>(U, span, p, u, order, left, right, ndu, a, ders, NeverRefuse{});
}

}  // namespace vk::nurbs
#endif

#endif
