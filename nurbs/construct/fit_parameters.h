/* Parameters of data points and the clamped knot vectors of interpolation: parameters of a point
 * sequence (N_fitcpa) and of a point net (N_fitspa), and the knot vectors for plain interpolation
 * (N_fitkni), for both end derivatives given (N_fitknd), for one end derivative given (N_fitknt)
 * and for derivatives of several orders at both ends (N_fitknh).
 *
 * Parameter arrays belong to the caller, one entry per data point, running from exactly 0 to
 * exactly 1. The knot builders write through the caller's knot record, whose array must already
 * hold the knots asked for (its capacity is not checked), and set its last index. Sizes are last
 * indices: n + 1 data points, degree p. Statuses: 0 on success, 1 with the error recorded. */
#ifndef VK_NURBS_CONSTRUCT_FIT_PARAMETERS_H
#define VK_NURBS_CONSTRUCT_FIT_PARAMETERS_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Kinds of data points: PointRec (non-rational results) or WeightedPointRec in their stored
 * four-dimensional coordinates. */
#define FIT_POINTS 1
#define FIT_CONTROL_POINTS 2

/* Parameter methods: equal steps, steps by the chord lengths, steps by their square roots. */
#define FIT_UNIFORM 1
#define FIT_CHORD_LENGTH 2
#define FIT_CENTRIPETAL 3

/* Ends of a curve at which a derivative is given. */
#define FIT_AT_START 1
#define FIT_AT_END 2

VK_EXTERN_C_BEGIN

/* t[0..n] := the parameters of points[0..n] (PointRec for FIT_POINTS, WeightedPointRec for
 * FIT_CONTROL_POINTS, measured by the distance of the stored coordinates). t[0] = 0 and t[n] = 1
 * are written first; the uniform method does not look at the points or their kind. When the
 * total length is at most 1e-12 (coincident points) the interior entries are left as they were,
 * with status 0. Errors under "N_FITCPA": ERR_INPUT for n below 0 (nothing written), ERR_OPTION
 * for another kind or method (after the end entries); ERR_MEMORY from the scratch allocation. */
VK_API int16_t N_fitcpa(const void* points, int32_t n, int16_t kind, int16_t method, double* t);

/* u[0..r] (one parameter per row, averaged over the columns) and v[0..c] (one per column,
 * averaged over the rows) of the net rows[0..r][0..c]; rows is an array of r + 1 pointers to rows
 * of c + 1 points of the kind. Polylines of length 1e-7 or less do not take part in the
 * averages. Errors under "N_FITSPA": ERR_OPTION for a method or kind outside the lists, ERR_INPUT
 * for r or c below 0 (both nothing written), and ERR_INPUT when every polyline of one direction
 * is too short (u is final when only v fails, v then holds its end values). */
VK_API int16_t N_fitspa(const void* rows, int32_t r, int32_t c, int16_t kind, int16_t method,
                        double* u, double* v);

/* U[0..n+p+1] := the knots for interpolating n + 1 points by degree p: the end knots t[0] and
 * t[n], p + 1 times each, and the interior knots averaged from p consecutive parameters. ERR_INPUT
 * under "N_FITKNI" for p below 1 or n below 0, nothing written. */
VK_API int16_t N_fitkni(const double* t, int32_t n, int16_t p, KnotVectorRec* U);

/* U[0..n+p+3] := the knots for interpolating n + 1 points with both end derivatives given
 * (n + 3 control points). ERR_INPUT under "N_FITKND" for p below 1 or n below 1, nothing
 * written. */
VK_API int16_t N_fitknd(const double* t, int32_t n, int16_t p, KnotVectorRec* U);

/* U[0..n+p+2] := the knots for interpolating n + 1 points with one end derivative given
 * (n + 2 control points), at FIT_AT_START or FIT_AT_END; p = n + 1 gives a single Bezier span.
 * ERR_INPUT under "N_FITKNT" for p below 1 or above n + 1, or another end; nothing written. */
VK_API int16_t N_fitknt(const double* t, int32_t n, int16_t p, int16_t end, KnotVectorRec* U);

/* U[0..N+p+1], N = n + k1 + k2, := the knots for interpolating n + 1 points with the derivatives of
 * orders 1..k1 given at the start and 1..k2 at the end (N + 1 control points); with k1 = k2 = 0
 * they are those of N_fitkni. ERR_INPUT under "N_FITKNH" for p below 1, n below 0, k1 or k2
 * outside 0..p, or sizes beyond the 32-bit range; nothing written. */
VK_API int16_t N_fitknh(const double* t, int32_t n, int16_t p, int32_t k1, int32_t k2,
                        KnotVectorRec* U);

VK_EXTERN_C_END

#endif
