/* Curve lengths and arc-length parameterisation: the length of a curve between two parameters
 * (N_gprcle) and of one Bezier segment (B_arclen), knot vectors whose break values are arc
 * lengths for curves (N_gprcap) and surfaces (N_gprsap), and an estimated bound of the second
 * derivative of a curve (N_curbsd).
 *
 * Lengths of pieces that are straight or circular (N_curtyp at 1e-9 of the piece's extent) are
 * taken in closed form; other pieces are summed over their Bezier segments, each measured by
 * halving until its control polygon and chord agree (B_reclen). All return status 0, or 1 with
 * the reason in the error record. */
#ifndef VK_NURBS_TOOLS_CURVE_LENGTH_H
#define VK_NURBS_TOOLS_CURVE_LENGTH_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Tolerance modes of N_gprcle: an absolute length, or a fraction of the piece's extent (the
 * diagonal of its control-point box). */
enum { LENGTH_TOL_ABSOLUTE = 1, LENGTH_TOL_RELATIVE = 2 };

VK_EXTERN_C_BEGIN

/* *length := the length of the curve from parameter a to b. a and b within 1e-12 of each other
 * give 0 without any evaluation. A line is its chord and an arc angle x radius, whatever the
 * mode; any other piece is summed over its Bezier segments, each to tol / (its non-empty
 * spans), tol read by mode (LENGTH_TOL_ABSOLUTE or LENGTH_TOL_RELATIVE). Fails with ERR_OPTION
 * "N_GPRCLE" for another mode on such a piece, with the errors of the piece's extraction
 * (ERR_INPUT "N_TOOCSG" for a >= b, ERR_PARAM "N_KNTFSP" outside the knots), of the extent and of
 * the classification, with ERR_INPUT "N_GPRCLE" for a missing length or a piece whose knots a
 * Bezier segment cannot be read from, and with no error code when a segment needs more halvings
 * than B_reclen allows; *length then holds the sum of the segments measured before. */
VK_API int16_t N_gprcle(CurveRec* curve, double a, double b, double tol, int16_t mode,
                        double* length);

/* *length := the length of the Bezier segment points[0..p] to within tol: half the sum that
 * B_reclen adds up at twice the tolerance (the mean of polygon and chord lengths of its accepted
 * pieces). The status is that of B_reclen (1 without an error code when a piece needs more than
 * ten halvings); *length is written on success only. */
VK_API int16_t B_arclen(const WeightedPointRec* points, int16_t p, double tol, double* length);

/* out := the curve with a knot vector that runs from 0 to the curve's length L: every knot value
 * of multiplicity p or more becomes the length from the start to it (tol relative to each
 * measured piece's extent), the knots in between are mapped linearly between their two breaks.
 * Degree and control points are kept. out may be curve itself; otherwise it is allocated on
 * stack when empty or must hold the curve's sizes (ERR_STORAGE "N_GPRCAP"). The new knots are
 * made apart and out is checked and written only when every length was found, so a failure
 * leaves an in-place curve and a separate out as they were. A curve, or a piece between two
 * breaks, of length 1e-12 or less has no arc-length parameter: ERR_DEGENERATE "N_GPRCAP". Fails
 * also with ERR_INPUT "N_GPRCAP" for a record whose arrays are missing or whose sizes disagree,
 * and with the errors of N_gprcle. */
VK_API int16_t N_gprcap(CurveRec* curve, double tol, CurveRec* out, MemStackRec* stack);

/* out := the surface with arc-length knot vectors in both directions: each break value of U
 * becomes the mean, over the isocurves along u at the Greville abscissae of V, of that knot's
 * value after N_gprcap (and likewise for V), so both vectors run from 0 to the mean length of
 * their isocurves. The net is kept. out may be the surface itself; otherwise it is allocated on
 * stack when empty or must hold the surface's sizes (ERR_STORAGE "N_GPRSAP"). Both new vectors
 * are made apart and out is checked and written only at the end, so a failure leaves an
 * in-place surface and a separate out as they were. An isocurve without length (a collapsed
 * edge) counts with knots all 0; when the means of two successive knot values do not advance
 * (the surface has no length in a direction, or a strip of it none) the call fails with
 * ERR_DEGENERATE "N_GPRSAP". Fails also with ERR_INPUT "N_GPRSAP" for a record whose arrays are
 * missing or whose sizes disagree, with the errors of the Greville abscissae (ERR_DEGREE
 * "N_KNTAND" for degree 0), of the isocurves and of the length measurement, and with
 * ERR_MEMORY. */
VK_API int16_t N_gprsap(SurfaceRec* surface, double tol, SurfaceRec* out, MemStackRec* stack);

/* *bound := the largest |C''| over p + 1 even parameters of every Bezier piece of the curve
 * (both ends of each piece included): 0 for a curve of degree 1 or less. Fails with the errors
 * of the decomposition (N_toocdc), of the allocators and of N_curder; *bound is written on
 * success only. */
VK_API int16_t N_curbsd(CurveRec* curve, double* bound);

VK_EXTERN_C_END

#endif
