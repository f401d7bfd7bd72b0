/* Curve evaluation: the point of a NURBS curve, its Euclidean derivatives up to order 5, the
 * derivatives of its homogeneous form, its Frenet frame, and its curvature with the centre of
 * curvature.
 *
 * Every routine takes a side (SPAN_RIGHT or SPAN_LEFT) that picks the span at a knot, so that the
 * derivatives that jump at a knot can be had from either side. Planar curves give z = 0 in
 * Euclidean results. Status 0 on success, 1 with the error recorded on failure; outputs written
 * before the failing step stay written.
 *
 * Common failures, recorded under the routine's name: ERR_PARAM for u outside [U[0], U[m]];
 * ERR_INPUT for a missing record or a knot vector longer than the control polygon allows
 * (m - p - 1 > n); ERR_DEGREE for a degree above the fixed work arrays (29 for N_curevn, 28 for
 * the others). A bad side is ERR_OPTION from the span search. N_curevn, N_curder, N_curfre and
 * N_curcrv allocate nothing. */
#ifndef VK_NURBS_CORE_CURVE_EVAL_H
#define VK_NURBS_CORE_CURVE_EVAL_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Flag of N_curcrv that asks also for the centre of curvature and the binormal. */
#define CURVATURE_WITH_CENTRE 1

VK_EXTERN_C_BEGIN

/* *point := C(u). Errors under "N_CUREVN"; basis function failures are passed on. */
VK_API int16_t N_curevn(const CurveRec* curve, double u, int16_t side, PointRec* point);
/* ders[0..d] := C(u) and its derivative vectors of orders 1..d (0 <= d <= 5). Errors under
 * "N_CURDER": ERR_PARAM, then ERR_DERIV_ORDER for d above 5 (ERR_INPUT below 0), then the record
 * and degree checks, then the span search. */
VK_API int16_t N_curder(const CurveRec* curve, double u, int16_t side, int32_t d, PointRec* ders);
/* ders[0..k] := the homogeneous curve and its derivatives of orders 1..k (any k >= 0): (w*x, w*y,
 * w*z, w) derivatives for a rational curve, Euclidean ones with w = NONRATIONAL_MARK otherwise, z
 * = PLANAR_MARK for a planar curve. Errors under "N_CURRDR" (ERR_INPUT also for k < 0); basis
 * derivative failures are passed on. Uses a local stack record, closed on every path. */
VK_API int16_t N_currdr(const CurveRec* curve, double u, int16_t side, int32_t k,
                        WeightedPointRec* ders);
/* The Frenet frame at u: C(u), the unit tangent, the principal normal and the unit binormal.
 * Errors: ERR_DEGREE under "N_CURFRE" for degree 1 or less; ERR_DEGENERATE under "G_VECNOR" when
 * the first derivative vanishes, under "G_VECNIP" when the first two derivatives are parallel
 * (a straight piece or an inflection); N_curder's failures passed on. */
VK_API int16_t N_curfre(const CurveRec* curve, double u, int16_t side, PointRec* point,
                        PointRec* tangent, PointRec* normal, PointRec* binormal);
/* *curvature := |C' x C''| / |C'|^3; with flag other than CURVATURE_WITH_CENTRE also C(u) and the
 * unit tangent; with CURVATURE_WITH_CENTRE also C(u), the unit tangent, the centre of curvature and
 * the unit binormal. Errors under "N_CURCRV": ERR_DIVISION when the guard refuses the curvature's
 * division, or with CURVATURE_WITH_CENTRE when the curvature is zero (it is written first);
 * failures of N_curder, N_curfre and the vector routines are passed on. */
VK_API int16_t N_curcrv(const CurveRec* curve, double u, int16_t side, double* curvature,
                        PointRec* point, PointRec* tangent, int16_t flag, PointRec* centre,
                        PointRec* binormal);

VK_EXTERN_C_END

#endif
