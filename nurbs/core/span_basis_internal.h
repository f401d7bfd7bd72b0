// Inline span search and non-zero basis functions, shared by the span routines and the evaluation
// paths so that all of them find the same span and compute the same values bit for bit.
#ifndef VK_NURBS_CORE_SPAN_BASIS_INTERNAL_H
#define VK_NURBS_CORE_SPAN_BASIS_INTERNAL_H

#include <stdint.h>

#include <array>
#include <type_traits>

#include "nurbs/core/basis_derivatives.h"
#include "nurbs/core/errors.h"
#include "nurbs/core/records.h"
#include "nurbs/core/tolerances.h"

namespace vk::nurbs {

// The span of u for one side from a first guess that missed, given U[first] before u and
// U[last + 1] not (see KnotBefore): a count of the knots before u in a window around the guess,
// or bisection of the side the window does not reach.
int32_t SpanNearGuess(const double* U, int32_t first, int32_t last, int32_t guess, double u,
                      int16_t side);

// The knot U[i] lies before u for the side: U[i] <= u for SPAN_RIGHT, U[i] < u for SPAN_LEFT.
// The span is the last index i in p..m-p-1 for which this holds.
template <bool Left>
inline bool KnotBefore(double knot, double u) {
    return Left ? knot < u : knot <= u;
}

// The span of u in [U[0], U[m]] for one side. Parameters outside [U[p], U[m-p]] (possible only on
// a knot vector that is not clamped) get the first or last span.
//
// The first guess places u in proportion between U[p] and U[m-p]: exact on uniform knots and
// close on most others, so that one test with a well predicted branch usually ends the search.
// Only that test is inline; the rest of the search is not.
template <bool Left>
[[gnu::always_inline]] inline int32_t FindSpanOnSide(const double* U, int32_t m, int32_t p,
                                                     double u) {
    const int32_t first = p;
    const int32_t last = m - p - 1;
    const double start = U[first];
    const double end = U[last + 1];
    if (KnotBefore<Left>(end, u)) {
        return last;
    }
    if (!KnotBefore<Left>(start, u)) {
        return first;
    }
    // Now start < end. A quotient that overflowed (NaN or too large) is no guess: take the last.
    const double spans = static_cast<double>(last - first + 1);
    const double t = (u - start) / (end - start) * spans;
    const int32_t guess = (t < spans) ? first + static_cast<int32_t>(t) : last;
    if (KnotBefore<Left>(U[guess], u) && !KnotBefore<Left>(U[guess + 1], u)) {
        return guess;
    }
    return SpanNearGuess(U, first, last, guess, u, Left ? SPAN_LEFT : SPAN_RIGHT);
}

// The span of u for a valid side (SPAN_RIGHT or SPAN_LEFT).
[[gnu::always_inline]] inline int32_t FindSpan(const double* U, int32_t m, int32_t p, double u,
                                               int16_t side) {
    return side == SPAN_LEFT ? FindSpanOnSide<true>(U, m, p, u) : FindSpanOnSide<false>(U, m, p, u);
}

// f(std::integral_constant<int, P>{}) with P = p for the degrees that have unrolled paths (1 to 3)
// and P = 0 for every other degree, whose paths read it at run time.
template <class F>
inline decltype(auto) WithFixedDegree(int p, F&& f) {
    switch (p) {
        case 1:
            return f(std::integral_constant<int, 1>{});
        case 2:
            return f(std::integral_constant<int, 2>{});
        case 3:
            return f(std::integral_constant<int, 3>{});
        default:
            return f(std::integral_constant<int, 0>{});
    }
}

// The p + 1 non-zero basis functions of degree P on span by the triangular scheme of Cox and de
// Boor, basis[j] = N(span-p+j, p)(u). P > 0 fixes the degree at compile time: the loops then
// unroll, the work stays in registers, and the reciprocals of all knot differences, which do not
// depend on the basis values, are taken first so that the divisions overlap instead of waiting
// on each other (a few units of rounding from dividing step by step). P = 0 reads the degree
// from p and divides at each step; it serves the degrees without a path of their own, and
// NonZeroBasis picks the path, so that for one degree every routine gives the same values.
template <int P>
inline void BasisOfDegree(const double* U, int32_t span, int p, double u, double* basis) {
    const int degree = P > 0 ? P : p;
    constexpr int kSize = P > 0 ? P + 1 : kMaxBasisDegree + 1;
    std::array<double, kSize> left;
    std::array<double, kSize> right;
    if constexpr (P > 0) {
        std::array<double, (P * (P + 1)) / 2> inverse;
#pragma GCC unroll 4
        for (int j = 1; j <= P; ++j) {
            left[j] = u - U[span + 1 - j];
            right[j] = U[span + j] - u;
        }
        int k = 0;
#pragma GCC unroll 4
        for (int j = 1; j <= P; ++j) {
#pragma GCC unroll 4
            for (int r = 0; r < j; ++r) {
                inverse[k++] = 1.0 / (right[r + 1] + left[j - r]);
            }
        }
        basis[0] = 1.0;
        k = 0;
#pragma GCC unroll 4
        for (int j = 1; j <= P; ++j) {
            double saved = 0.0;
#pragma GCC unroll 4
            for (int r = 0; r < j; ++r) {
                const double t = basis[r] * inverse[k++];
                basis[r] = saved + right[r + 1] * t;
                saved = left[j - r] * t;
            }
            basis[j] = saved;
        }
        return;
    }
    basis[0] = 1.0;
#pragma GCC unroll 4
    for (int j = 1; j <= degree; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
#pragma GCC unroll 4
        for (int r = 0; r < j; ++r) {
            const double t = basis[r] / (right[r + 1] + left[j - r]);
            basis[r] = saved + right[r + 1] * t;
            saved = left[j - r] * t;
        }
        basis[j] = saved;
    }
}

// The non-zero basis functions on span for any degree up to kMaxBasisDegree, by its degree's path.
inline void NonZeroBasis(const double* U, int32_t span, int p, double u, double* basis) {
    WithFixedDegree(
        p, [&](auto degree) { BasisOfDegree<decltype(degree)::value>(U, span, p, u, basis); });
}

// A knot array to read, and a degree that leaves at least one span: spans run from p to m-p-1,
// so the last index m must reach 2p+1.
inline bool KnotsHaveSpans(const KnotVectorRec* knots, int p) {
    return knots != nullptr && knots->knots != nullptr && knots->last >= 0 && p >= 0 &&
           knots->last >= 2 * p + 1;
}

// Only a knot vector that is not clamped can leave a parameter in a span of zero length (the
// parameter then lies outside the domain); the basis schemes would divide by zero there, so every
// evaluation refuses such a span.
inline bool SpanHasLength(const double* U, int32_t span, int p) {
    return p == 0 || U[span] < U[span + 1];
}

// Rows 0..K (K <= P) of the non-zero basis functions of the fixed degree P on span and their
// derivatives at u, ders[k][j] = N^(k)(span-P+j)(u), by the triangular recurrence with the
// reciprocals of all knot differences taken first, as BasisOfDegree does: the divisions overlap,
// row 0 holds exactly BasisOfDegree's values, and the derivative rows differ from the step-by-step
// divisions of BasisDerivativeRows by a few units of rounding. With P and K fixed every loop
// unrolls. Rows above K are not written.
template <int P, int K, class Ders>
[[gnu::always_inline]] inline void BasisDerivativesWithReciprocals(const double* U, int32_t span,
                                                                   double u, Ders& ders) {
    static_assert(P > 0 && K >= 0 && K <= P, "a fixed degree and an order up to it");
    std::array<double, P + 1> left;
    std::array<double, P + 1> right;
    // Upper triangle: basis functions of degrees 0..P; lower triangle: reciprocal knot differences.
    std::array<std::array<double, P + 1>, P + 1> ndu;
#pragma GCC unroll 4
    for (int j = 1; j <= P; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
    }
#pragma GCC unroll 4
    for (int j = 1; j <= P; ++j) {
#pragma GCC unroll 4
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = 1.0 / (right[r + 1] + left[j - r]);
        }
    }
    ndu[0][0] = 1.0;
#pragma GCC unroll 4
    for (int j = 1; j <= P; ++j) {
        double saved = 0.0;
#pragma GCC unroll 4
        for (int r = 0; r < j; ++r) {
            const double t = ndu[r][j - 1] * ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * t;
            saved = left[j - r] * t;
        }
        ndu[j][j] = saved;
    }
#pragma GCC unroll 4
    for (int j = 0; j <= P; ++j) {
        ders[0][j] = ndu[j][P];
    }
    if constexpr (K > 0) {
        std::array<std::array<double, P + 1>, 2> a;
        DerivativeRowsFromTriangle<P>(P, K, ndu, a, ders);
    }
}

// The span of u and its non-zero basis functions as the library's basis routine gives them, for
// a degree p <= kMaxBasisDegree and P as in BasisOfDegree (P = 0 serves every degree): status 0, or
// 1 with the error recorded under the names that routine reports (its own, or the span search's for
// a bad side). Inline so that evaluation pays no call and can keep the values in registers.
template <int P>
inline int16_t SpanBasisOfDegree(const KnotVectorRec* knots, int p, double u, int16_t side,
                                 double* basis, int32_t* span) {
    const int degree = P > 0 ? P : p;
    if (!KnotsHaveSpans(knots, degree)) {
        E_seterr(ERR_INPUT, "N_KNTALB");
        return 1;
    }
    const double* U = knots->knots;
    const int32_t m = knots->last;
    // The knot vector has entries; written so that NaN falls outside.
    if (!(u >= U[0] && u <= U[m])) {
        E_seterr(ERR_PARAM, "N_KNTALB");
        return 1;
    }
    // The domain's ends are settled before the side is looked at.
    if (u == U[degree] || u == U[m - degree]) {
        const bool atStart = (u == U[degree]);
        for (int j = 0; j <= degree; ++j) {
            basis[j] = 0.0;
        }
        basis[atStart ? 0 : degree] = 1.0;
        *span = atStart ? degree : m - degree - 1;
        return 0;
    }
    if (side != SPAN_RIGHT && side != SPAN_LEFT) {
        E_seterr(ERR_OPTION, "N_KNTFSP");
        return 1;
    }
    const int32_t s = FindSpan(U, m, degree, u, side);
    if (!SpanHasLength(U, s, degree)) {
        E_seterr(ERR_INPUT, "N_KNTALB");
        return 1;
    }
    if constexpr (P > 0) {
        BasisOfDegree<P>(U, s, degree, u, basis);
    } else {
        NonZeroBasis(U, s, degree, u, basis);
    }
    *span = s;
    return 0;
}

}  // namespace vk::nurbs

#endif
