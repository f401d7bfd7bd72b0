/* Approximation of curves, rational or not, by non-rational curves within a tolerance
 * (N_appgca): the curve is sampled span by span, as densely as its curvature and the tolerance
 * ask, the samples are interpolated and every knot the tolerance allows is removed again.
 *
 * Status 0 on success, 1 with the error recorded; the output may then be empty or partly built.
 * The curve is only read. */
#ifndef VK_NURBS_CONSTRUCT_RATIONAL_APPROXIMATION_H
#define VK_NURBS_CONSTRUCT_RATIONAL_APPROXIMATION_H

#include <stdint.h>

#include "nurbs/construct/fit_parameters.h"
#include "nurbs/core/records.h"

/* Parameter method of N_appgca beside those of nurbs/construct/fit_parameters.h: the samples keep
 * their parameters on the curve. */
#define FIT_CURVE_PARAMETERS 4

/* End flag of N_appgca: interpolate with the curve's end derivatives. */
#define FIT_WITH_END_DERIVATIVES 1

VK_EXTERN_C_BEGIN

/* out := a non-rational curve of degree p >= 1 within tol of C (2-D when C is). The samples: in
 * each non-empty knot span of C, k equal parameter steps, k = ceil(max(p, sqrt(M2 / 8)) * e) with
 * M2 the bound of the second derivative of the span's Bezier piece mapped onto [0, 1] and
 * e = (1 / tol)^(1/2) for p = 1, (1 / tol)^0.34 otherwise. They are interpolated at the parameters
 * of the method (FIT_UNIFORM, FIT_CHORD_LENGTH, FIT_CENTRIPETAL, or FIT_CURVE_PARAMETERS: C's own),
 * with endFlag FIT_WITH_END_DERIVATIVES also with C's end derivatives (for the first three methods
 * made as long as C; ERR_DEGENERATE under "G_VECNIP" when one vanishes); then knots are removed
 * within tol (at degree 2 with end derivatives keeping the knot next to each end). Unless the
 * method is FIT_CURVE_PARAMETERS the result's knots are mapped onto C's knot range. out is
 * emptied and allocated afresh on stack, whatever it held. Errors under "N_APPGCA": ERR_DIVISION
 * for tol at most 0 or one whose reciprocal cannot be formed, and for a curve whose samples all
 * coincide but the last; ERR_INPUT for p below 1, for sample counts beyond the 32-bit range of
 * the records, and for a knot vector whose spans and Bezier pieces do not agree. The failures of
 * the decomposition, second-derivative bound, evaluation, parameter, length, interpolation,
 * knot-removal and compaction routines are passed on. */
VK_API int16_t N_appgca(CurveRec* C, double tol, int16_t p, int32_t method, int16_t endFlag,
                        CurveRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
