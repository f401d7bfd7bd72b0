/* Single B-spline basis functions: the value of one function N(i,p) at a parameter, with or
 * without the caller's work storage; the maximum of one function over its support; and the
 * smallest and largest value it takes on each knot span of its support.
 *
 * The knot vector U[0..m] is clamped and non-decreasing and is only read. N(i,p) has the support
 * [U[i], U[i+p+1]], made of the p + 1 spans [U[i+j], U[i+j+1]], j = 0..p; valid indices are
 * 0 <= i <= m - p - 1. Sides are those of the span search (nurbs/core/basis.h).
 *
 * Status 0 on success, 1 with the error recorded on failure. Common failures: ERR_INPUT under the
 * routine's name for a missing record, array or output; ERR_INDEX for i outside 0..m - p - 1. */
#ifndef VK_NURBS_CORE_SINGLE_BASIS_H
#define VK_NURBS_CORE_SINGLE_BASIS_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* *value := N(i,p)(u). At u = U[p] the value is 1 for i = 0 and 0 otherwise, at u = U[m-p] 1 for
 * i = m - p - 1 and 0 otherwise, whatever the side. Errors under "N_KNTBAS": ERR_PARAM for u
 * outside [U[0], U[m]] (or NaN), ERR_INPUT also for p below 0, ERR_INDEX, ERR_OPTION for a side
 * other than SPAN_RIGHT and SPAN_LEFT (once the end rules did not apply); ERR_MEMORY from the
 * allocator of its work array (a local stack record, closed on every path). */
VK_API int16_t N_kntbas(const KnotVectorRec* knots, int32_t i, int16_t p, double u, int16_t side,
                        double* value);
/* As N_kntbas, in the caller's work array of at least p + 1 doubles (overwritten); allocates
 * nothing. Errors as N_kntbas, under "N_KNTBAS". */
VK_API int16_t N_kntbas0(const KnotVectorRec* knots, int32_t i, int16_t p, double u, int16_t side,
                         double* value, double* work);
/* *max := the largest value of N(i,p), *param := where it is reached (the point where the
 * derivative falls below tol in magnitude, by a bracketed Newton search). Errors under
 * "N_KNTMAX": ERR_DEGREE for p below 1, ERR_INDEX, ERR_DIVISION when the floating-operation guard
 * refuses a Newton step, ERR_NO_CONVERGENCE when the search runs out of passes; failures of
 * N_kntbad are passed on. The outputs are written on success only. */
VK_API int16_t N_kntmax(const KnotVectorRec* knots, int32_t i, int16_t p, double tol, double* max,
                        double* param);
/* mins[0..p], maxs[0..p] := the smallest and largest value of N(i,p) on each span of its support
 * (an empty span gets the function's value at its knot for both); *param := where the maximum is
 * reached. Errors under "N_KNTMMA": ERR_DEGREE for p below 1, ERR_INDEX, ERR_NO_CONVERGENCE when
 * the maximum lies in no span; failures of N_kntmax and N_kntbas are passed on. On failure some
 * span pairs may already be written. */
VK_API int16_t N_kntmma(const KnotVectorRec* knots, int32_t i, int16_t p, double tol, double* mins,
                        double* maxs, double* param);

VK_EXTERN_C_END

#ifdef __cplusplus
namespace vk::nurbs {
// Limits of the maximum search: Newton steps per pass and the number of passes; scan steps per
// unit of degree for the first bracket and steps of each narrowing of the bracket.
constexpr int32_t BASIS_MAX_ITERATIONS = 20;
constexpr int32_t BASIS_MAX_SCAN_STEPS = 10;
}  // namespace vk::nurbs
#endif

#endif
