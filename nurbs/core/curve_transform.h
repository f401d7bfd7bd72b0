/* Whole-curve operations: reversal of direction, scaling about a point by per-axis factors, and
 * the axis-aligned box of the Euclidean control points with its diagonal. */
#ifndef VK_NURBS_CORE_CURVE_TRANSFORM_H
#define VK_NURBS_CORE_CURVE_TRANSFORM_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* out := the curve reversed, C_out(t) = C(a - t) with a = U[0] + U[m]: the same degree, knot
 * range and sizes, the control points in reverse order, the interior knots mirrored and the end
 * runs copied. out may be the curve itself (in place); an empty out is allocated on stack, a
 * set-up out must be large enough. Expects a clamped knot vector. Errors under "N_CURREV":
 * ERR_INPUT for a missing or empty curve, or one whose knot count does not match its points and
 * degree (m != n + p + 1); ERR_STORAGE for an out too small; ERR_MEMORY from the allocator. The
 * curve is unchanged on failure. */
VK_API int16_t N_currev(CurveRec* curve, CurveRec* out, MemStackRec* stack);
/* Scales the curve in place about centre by the per-axis factors: each control point becomes the
 * homogeneous form of centre + factors * (X - centre), its weight unchanged. A planar curve is
 * made 3-D (z = 0) first. A missing curve, centre or factors changes nothing and records
 * ERR_INPUT under "N_CURSCA". */
VK_API void N_cursca(CurveRec* curve, const PointRec* centre, const PointRec* factors);
/* *box := the axis-aligned box of the Euclidean control points (z = 0 for a planar curve), which
 * encloses the curve when every weight is positive. Failures of the point list (under "U_MAPCPL":
 * a curve without control points; ERR_MEMORY from the allocator) are passed on; ERR_INPUT under
 * "N_CURBOX" for a missing box. The box is written on success only; a local stack record holds
 * the points and is closed on every path. */
VK_API int16_t N_curbox(const CurveRec* curve, BoxRec* box);
/* *extent := the length of the diagonal of N_curbox's box. Failures of N_curbox are passed on;
 * ERR_INPUT under "N_CUREXT" for a missing extent. Written on success only. */
VK_API int16_t N_curext(const CurveRec* curve, double* extent);

VK_EXTERN_C_END

#endif
