/* Record conversions and comparisons: rational and dimensional conversions of curves and
 * surfaces, making sets of records alike, splitting a rational record into numerator and weight
 * function and joining them again, knot rescaling, compaction of a record's arrays, compatibility
 * and closedness tests, and the Euclidean points of control polygons and nets.
 *
 * In-place conversions and tests cannot fail; records they cannot read (null, or without points
 * or knots) are left alone, and tests answer 0 for them. Routines with a status return 0, or 1
 * with the error recorded; their outputs are then not written (an output record that their
 * check-or-allocate step set up stays allocated). */
#ifndef VK_NURBS_CORE_RECORD_CONVERT_H
#define VK_NURBS_CORE_RECORD_CONVERT_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Directions of U_surkts: the u knots, the v knots, or both. */
#define RESCALE_U 1
#define RESCALE_V 2
#define RESCALE_UV 3

/* Directions of U_issurc: closed in u (first and last row) or in v (first and last column). */
#define CLOSED_IN_U 1
#define CLOSED_IN_V 2

/* Element kinds of U_isp1dc. */
#define POINT_KIND_EUCLIDEAN 1 /* PointRec elements */
#define POINT_KIND_WEIGHTED 2  /* WeightedPointRec elements */

VK_EXTERN_C_BEGIN

/* ---- Rational and dimensional conversions, in place. */

/* Non-rational: rational points are divided by their weight (z only when not planar), then every
 * weight becomes NONRATIONAL_MARK. Keeps the shape exactly when all weights are equal. */
VK_API void U_currnr(CurveRec* curve);
/* Rational: every weight becomes 1, the coordinates stay. */
VK_API void U_curnrr(CurveRec* curve);
/* Every weight of the net becomes 1. */
VK_API void U_surnrr(SurfaceRec* surface);
/* 3-D: every z becomes 0. */
VK_API void U_cur2t3(CurveRec* curve);
/* Planar: every z becomes PLANAR_MARK. */
VK_API void U_cur3t2(CurveRec* curve);
/* Makes curves[0..last] alike: all rational when one is, then all 3-D when one is. A null array
 * is ignored. */
VK_API void U_makcco(CurveRec** curves, int32_t last);
/* Makes surfaces[0..last] all rational when one is. */
VK_API void U_maksco(SurfaceRec** surfaces, int32_t last);

/* ---- Numerator and weight function. */

/* Splits a curve: numerator := the stored coordinates (w*x, w*y, w*z for a rational curve) as
 * non-rational points, with a copy of the knots; for a rational curve also weights := the weights
 * as a curve function with a copy of the knots (untouched otherwise). The numerator may be the
 * curve itself. Outputs go through check-or-allocate under "U_CURNAD". */
VK_API int16_t U_curnad(CurveRec* curve, CurveRec* numerator, CurveFuncRec* weights,
                        MemStackRec* stack);
/* Joins a numerator and an optional weight function (null: non-rational result) into curve, with
 * the numerator's knots. ERR_INPUT under "U_NADCUR" when the function's last value index, last
 * knot index or degree differs from the numerator's, before anything is written; curve goes
 * through check-or-allocate under "U_NADCUR" and may be the numerator. */
VK_API int16_t U_nadcur(const CurveRec* numerator, const CurveFuncRec* weights, CurveRec* curve,
                        MemStackRec* stack);
/* Splits a surface as U_curnad does a curve, under "U_SURNAD". */
VK_API int16_t U_surnad(SurfaceRec* surface, SurfaceRec* numerator, SurfaceFuncRec* weights,
                        MemStackRec* stack);

/* ---- Knot rescaling, in place: the knot vector of degree p is mapped linearly onto [a, b], its
 * p + 1 end knots set to a and b exactly. Unchanged when it already spans [a, b] exactly; a knot
 * vector too short for its degree or of zero length is left alone with ERR_INPUT recorded. */

VK_API void U_curkts(CurveRec* curve, const IntervalRec* interval);
/* u knots onto [umin, umax] for RESCALE_U or RESCALE_UV, v knots onto [vmin, vmax] for RESCALE_V
 * or RESCALE_UV; any other direction changes nothing. */
VK_API void U_surkts(SurfaceRec* surface, const RectangleRec* rectangle, int16_t direction);

/* ---- Compaction: the record's arrays are replaced by new arrays of exactly the present sizes
 * on the given stack, and the old ones freed there when they belong to it. Status 1 with the
 * record unchanged when an allocation fails (ERR_MEMORY from the allocator) or the record is
 * empty (ERR_INPUT under "U_CURCMP", "U_CFNCMP", "U_SURCMP"). */

VK_API int16_t U_curcmp(CurveRec* curve, MemStackRec* stack);
VK_API int16_t U_cfncmp(CurveFuncRec* function, MemStackRec* stack);
VK_API int16_t U_surcmp(SurfaceRec* surface, MemStackRec* stack);

/* ---- Tests (0 or 1). */

/* 1 when the stored weights differ by less than 0.001 (a non-rational curve gives 1). */
VK_API int U_arecwe(const CurveRec* curve);
/* 1 when curves[0..last] are compatible: all rational or none, all 3-D or none, the last point
 * and knot indices of the first, and every knot within 1e-12 of the first curve's. */
VK_API int U_arecco(CurveRec** curves, int32_t last);
/* 1 when the Euclidean first and last control points are less than 1e-7 apart. */
VK_API int U_iscurc(const CurveRec* curve);
/* 1 when the net is closed in the direction (CLOSED_IN_U: rows 0 and n, CLOSED_IN_V: columns 0
 * and m): every pair of Euclidean points at most 1e-7 apart. Another direction gives 0. */
VK_API int U_issurc(const SurfaceRec* surface, int16_t direction);
/* 1 when the elements 0 and k of points are at most tolerance apart: POINT_KIND_EUCLIDEAN by
 * their distance, POINT_KIND_WEIGHTED by the weighted-point distance. Another kind gives 0. */
VK_API int U_isp1dc(const void* points, int32_t k, int16_t kind, double tolerance);

/* ---- Euclidean points. */

/* list := the Euclidean points of control points a..b (last index b - a), allocated on the
 * stack. ERR_INDEX under "U_MAPCPL" when b < a, a < 0 or b > n (an empty polygon too);
 * ERR_INPUT for a missing record, polygon, point array or list. */
VK_API int16_t U_mapcpl(const CurveRec* curve, int32_t a, int32_t b, PointListRec* list,
                        MemStackRec* stack);
/* net := the Euclidean points of net[ua..ub][va..vb], allocated on the stack. ERR_INDEX under
 * "U_MAPCNT" when ub < ua, ua < 0, ub > n, vb < va, va < 0 or vb > m. */
VK_API int16_t U_mapcnt(const SurfaceRec* surface, int32_t ua, int32_t ub, int32_t va, int32_t vb,
                        PointNetRec* net, MemStackRec* stack);

VK_EXTERN_C_END

#endif
