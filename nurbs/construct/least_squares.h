/* Least-squares curve approximation on the caller's knots and parameters: plain least squares
 * with both end points pinned to the first and last data points (N_fitcau), and weighted least
 * squares whose items of zero or negative weight are met exactly (N_fitcwu).
 *
 * Data are PointRec (FIT_POINTS, non-rational results) or WeightedPointRec (FIT_CONTROL_POINTS,
 * fitted in the stored four-dimensional coordinates); derivatives have the type of the points.
 * Parameters ascend inside the knot range; the knot vector has the last index n + p + 1 and is
 * copied into the output. The output curve is allocated on stack when it is empty, otherwise it
 * must hold n + 1 points and n + p + 2 knots (ERR_STORAGE under the routine's name). Statuses: 0 on
 * success, 1 with the error recorded; a failed call may have set the output's sizes and knots.
 * Common failures: ERR_INPUT under the routine's name for sizes and counts the routine does not
 * take and for control points that no data reach; ERR_OPTION under its name for another point
 * kind (found after the factorisation); ERR_DIVISION from a factorisation or an inverse (a pivot
 * below 1e-9); ERR_PARAM when a parameter leaves the knot range; ERR_MEMORY from the allocators. */
#ifndef VK_NURBS_CONSTRUCT_LEAST_SQUARES_H
#define VK_NURBS_CONSTRUCT_LEAST_SQUARES_H

#include <stdint.h>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* The curve of n + 1 control points and degree p on the knots U whose first and last control
 * points are Q[0] and Q[m] and whose inner ones minimise the squared distances to Q[1..m-1] at
 * t[1..m-1]. n = 1 needs p = 1 and gives the segment from Q[0] to Q[m]; otherwise 2 <= n,
 * p <= n and m >= n. Errors under "N_FITCAU"; ERR_INPUT also for n below 1 or m below 0. */
VK_API int16_t N_fitcau(const void* Q, int32_t m, int16_t kind, const double* t,
                        const KnotVectorRec* U, int32_t n, int16_t p, CurveRec* out,
                        MemStackRec* stack);

/* The curve of n + 1 control points and degree p on the knots U that fits the data Q[0..r] at
 * t[0..r] with the weights Wq[0..r], and the first derivatives D[0..s] at the data indices
 * I[0..s] (strictly ascending, inside 0..r; s = -1 for none) with the weights Wd[0..s]. An item
 * of weight > 0 is fitted in the weighted least-squares sense, one of weight <= 0 is met exactly
 * (a strictly negative weight on Q[0] or Q[r] also sets that end control point to the point
 * itself). Valid when n >= 1, p <= n, the constraints are fewer than n and the weighted items
 * more than n plus the constraints minus one. Errors under "N_FITCWU". */
VK_API int16_t N_fitcwu(const void* Q, const double* Wq, int32_t r, const void* D, const double* Wd,
                        const int32_t* I, int32_t s, int16_t kind, const double* t,
                        const KnotVectorRec* U, int32_t n, int16_t p, CurveRec* out,
                        MemStackRec* stack);

VK_EXTERN_C_END

#endif
