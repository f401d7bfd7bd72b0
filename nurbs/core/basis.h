/* Knot spans and the non-zero B-spline basis functions.
 *
 * Knot vectors U[0..m] of degree p are expected clamped; the domain is [U[p], U[m-p]] and spans
 * are named by their left knot, p <= span <= m-p-1. The side picks the span of a parameter on a
 * knot: SPAN_RIGHT the span with U[i] <= u < U[i+1], SPAN_LEFT the one with U[i] < u <= U[i+1];
 * the domain's ends always give the first and last span. Knots are compared exactly.
 *
 * Common failures (status 1, recorded under the routine's upper-case name):
 * ERR_INPUT for a missing knot array, a last index below 0, a degree below 0 or a degree the knot
 * vector leaves no span for (m < 2p + 1); ERR_PARAM for u outside [U[0], U[m]] (or NaN);
 * ERR_OPTION for another side. Outputs are not written on failure. */
#ifndef VK_NURBS_CORE_BASIS_H
#define VK_NURBS_CORE_BASIS_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* The span of u. On a knot vector that is not clamped, parameters before U[p] or after U[m-p]
 * get the first or last span. Errors under "N_KNTFSP". */
VK_API int16_t N_kntfsp(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                        int32_t* span);
/* The span of u as N_kntfsp (whose failure, under "N_KNTFSP", is passed on) and the
 * multiplicity of u: the knots
 * equal to u counted from the span's near end (downward from U[span] for SPAN_RIGHT, upward from
 * U[span+1] for SPAN_LEFT), 0 inside a span, p+1 at the domain's far end for the side. */
VK_API int16_t N_kntfsm(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                        int32_t* span, int32_t* multiplicity);
/* *count := the number of spans of non-zero length in the domain; 0 for a missing or empty knot
 * vector or a degree below 0. Cannot fail. */
VK_API void N_kntnsp(const KnotVectorRec* knots, int16_t p, int32_t* count);
/* The p+1 non-zero basis functions at u, basis[j] = N(span-p+j, p)(u), and the span. Allocates
 * nothing. Errors under "N_KNTALB": also ERR_DEGREE for p above 29; a bad side fails in the span
 * search (ERR_OPTION under "N_KNTFSP"), except at the domain's ends, settled before the side;
 * ERR_INPUT also when u falls in a span of zero length (only before or after the domain of a
 * knot vector that is not clamped). */
VK_API int16_t N_kntalb(const KnotVectorRec* knots, int16_t p, double u, int16_t side,
                        double* basis, int32_t* span);

VK_EXTERN_C_END

#endif
