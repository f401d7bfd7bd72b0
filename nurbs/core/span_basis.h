// Inline span search and non-zero basis functions, shared by the span routines and the evaluation
// paths so that all of them find the same span and compute the same values bit for bit.
#ifndef VK_NURBS_CORE_SPAN_BASIS_H
#define VK_NURBS_CORE_SPAN_BASIS_H

#include <stdint.h>

#include <array>

#include "nurbs/core/records.h"
#include "nurbs/core/tolerances.h"

namespace vk::nurbs {

// The span of u for one side from a first guess, given U[first] before u and U[last + 1] not
// (see KnotBefore): a short walk from the guess, then bisection of the bracket that is left.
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

// The p + 1 non-zero basis functions of degree P on span by the triangular scheme of Cox and de
// Boor, basis[j] = N(span-p+j, p)(u). P > 0 fixes the degree at compile time: the loops then
// unroll, the work stays in registers, and the reciprocals of all knot differences, which do not
// depend on the basis values, are taken first so that the divisions overlap instead of waiting
// on each other (a few units of rounding from dividing step by step). P = 0 reads the degree
// from p and divides at each step. Every routine uses this function, so for one degree all give
// the same values.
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

// The non-zero basis functions on span for any degree up to kMaxBasisDegree.
inline void NonZeroBasis(const double* U, int32_t span, int p, double u, double* basis) {
    switch (p) {
        case 1:
            BasisOfDegree<1>(U, span, p, u, basis);
            break;
        case 2:
            BasisOfDegree<2>(U, span, p, u, basis);
            break;
        case 3:
            BasisOfDegree<3>(U, span, p, u, basis);
            break;
        default:
            BasisOfDegree<0>(U, span, p, u, basis);
            break;
    }
}

}  // namespace vk::nurbs

#endif
