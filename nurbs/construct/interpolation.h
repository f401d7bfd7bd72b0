/* Global curve interpolation: B-spline curves of degree p through n + 1 points, with parameters
 * and knots computed here (N_fitgci) or given by the caller (N_fitciu), with both end derivatives
 * (N_fitgcd, N_fitcdu) or end tangent directions (N_fitgct), or with one end derivative
 * (N_fitctu).
 *
 * Each routine solves a square band system, one row per control point: an end point row, a data
 * row of the basis functions at the point's parameter, or a first-difference row for a
 * derivative. Point kinds, parameter methods and ends are those of nurbs/construct/fit_parameters.h
 * (FIT_POINTS gives non-rational control points, FIT_CONTROL_POINTS control points solved in the
 * stored four-dimensional coordinates); derivatives have the type of the points. Parameters
 * ascend and lie in the knot range.
 *
 * The output curve is allocated on stack when it is empty, otherwise it must hold the result
 * (ERR_STORAGE under the routine's name). Statuses: 0 on success, 1 with the error recorded; a
 * failed call may have set the output's sizes and knots, its control points are then undefined.
 * Common failures: ERR_INPUT under the routine's name for sizes and degrees the routine does not
 * take and for a data row that falls off the band of the system (parameters that do not match
 * the knots); ERR_DIVISION under "M_LUDCMP" from the factorisation (a pivot below 1e-9, for
 * example two rows for one parameter); ERR_PARAM when a parameter leaves the knot range;
 * ERR_MEMORY from the allocators. The routines that compute parameters from chord lengths refuse
 * data whose parameters cannot be told apart (all points but the last coincide) with ERR_DIVISION
 * under their own name, the same way for every size and degree. */
#ifndef VK_NURBS_CONSTRUCT_INTERPOLATION_H
#define VK_NURBS_CONSTRUCT_INTERPOLATION_H

#include <stdint.h>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* The curve of degree p >= 1 through Q[0..n], n >= p, at the parameters of the method, on the
 * averaged knots of N_fitkni. Degree 1 takes the points as control points. Errors under
 * "N_FITGCI"; ERR_OPTION from the parameters for another method. */
VK_API int16_t N_fitgci(const PointRec* Q, int32_t n, int16_t p, int16_t method, CurveRec* out,
                        MemStackRec* stack);

/* The curve of degree p >= 1 through the points Q[0..n] of the kind at the parameters t[0..n],
 * on the knot vector U (last index n + p + 1, copied into the output). Errors under "N_FITCIU";
 * ERR_OPTION for another kind. */
VK_API int16_t N_fitciu(const void* Q, int32_t n, int16_t kind, const double* t,
                        const KnotVectorRec* U, int16_t p, CurveRec* out, MemStackRec* stack);

/* The curve of degree p >= 2 through Q[0..n], n >= 1, n + 2 >= p, whose first derivatives at
 * the parameters 0 and 1 are D0 and D1 (n + 3 control points, knots of N_fitknd). Errors under
 * "N_FITGCD". */
VK_API int16_t N_fitgcd(const PointRec* Q, int32_t n, int16_t p, PointRec D0, PointRec D1,
                        int16_t method, CurveRec* out, MemStackRec* stack);

/* As N_fitgcd with the end tangent directions T0 and T1 (any length but zero), given the length
 * of the data polyline. ERR_DEGENERATE under "G_VECNIP" for a zero direction; the other failures
 * are those of N_fitgcd, under its name. */
VK_API int16_t N_fitgct(const PointRec* Q, int32_t n, int16_t p, PointRec T0, PointRec T1,
                        int16_t method, CurveRec* out, MemStackRec* stack);

/* As N_fitgcd for points, derivatives (D0, D1: PointRec or WeightedPointRec by the kind),
 * parameters t[0..n] and knots U (last index n + p + 3) of the caller. Errors under "N_FITCDU";
 * ERR_OPTION for another kind, found after the factorisation. */
VK_API int16_t N_fitcdu(const void* Q, int32_t n, int16_t kind, const double* t,
                        const KnotVectorRec* U, int16_t p, const void* D0, const void* D1,
                        CurveRec* out, MemStackRec* stack);

/* The curve of degree p >= 2 through the points Q[0..n] of the kind, n >= 1, n + 1 >= p, at the
 * parameters t[0..n] on the knots U (last index n + p + 2), with the first derivative D (of the
 * kind) at the start (FIT_AT_START) or the end (FIT_AT_END): n + 2 control points. Errors under
 * "N_FITCTU", ERR_INPUT also for another kind or end. */
VK_API int16_t N_fitctu(const void* Q, int32_t n, int16_t kind, const double* t,
                        const KnotVectorRec* U, int16_t p, const void* D, int16_t end,
                        CurveRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
