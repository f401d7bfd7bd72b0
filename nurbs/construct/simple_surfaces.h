/* Surfaces built exactly from simpler data: the bilinear patch of four corners (N_cmsbil), the
 * extrusion of a curve along a direction (N_cmsgcl) and the revolution of a curve about an axis
 * (N_cmsrev).
 *
 * Outputs are SurfaceRec with rows along u (net[i][j] has u index i, v index j), made by
 * check-or-allocate under the routine's name: an empty record is allocated on the caller's stack
 * record, a set-up one must be large enough (ERR_STORAGE). Linear knot vectors are 0, 0, 1, 1.
 * Extrusion and revolution change the caller's curve in place as stated; on failure the output
 * may be sized and partly filled, and the in-place changes stay. Every routine returns 0, or 1 with
 * the error recorded. */
#ifndef VK_NURBS_CONSTRUCT_SIMPLE_SURFACES_H
#define VK_NURBS_CONSTRUCT_SIMPLE_SURFACES_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Layouts of N_cmsgcl: the sweep direction along u (the curve along v), or along v. */
#define EXTRUDE_SWEEP_IN_U 1
#define EXTRUDE_SWEEP_IN_V 2

VK_EXTERN_C_BEGIN

/* Degree 1 x 1 patch with P00 at (u, v) = (0, 0), P10 at (1, 0), P01 at (0, 1) and P11 at (1, 1),
 * non-rational. Fails only in the output check ("N_CMSBIL"). */
VK_API int16_t N_cmsbil(const PointRec* P00, const PointRec* P10, const PointRec* P01,
                        const PointRec* P11, SurfaceRec* out, MemStackRec* stack);

/* The curve swept by distance along the unit direction: one row (column) is the curve's control
 * points as they are, the other each Euclidean point moved by distance * unit direction with the
 * point's weight kept (non-rational stays non-rational). EXTRUDE_SWEEP_IN_U gives degrees (1, p)
 * and the curve's knots in v, EXTRUDE_SWEEP_IN_V degrees (p, 1) and the curve's knots in u. Another
 * type is ERR_OPTION "N_CMSGCL" with nothing changed; a curve record without its arrays is
 * ERR_INPUT "N_CMSGCL". A planar curve is made 3-D (z = 0) in place. A zero direction fails
 * with ERR_DEGENERATE "G_VECNIP" after the output has been sized. */
VK_API int16_t N_cmsgcl(CurveRec* curve, const PointRec* direction, double distance, int16_t type,
                        SurfaceRec* out, MemStackRec* stack);

/* The curve turned by angle degrees about the axis through axisPoint along axisDirection, by the
 * right-hand rule. The arcs about the axis have the circle form type: CIRCLE_FORM_QUADRATIC (up to
 * four quadratic pieces: 3, 5, 7 or 9 rows for angles up to 90, 180, 270 and 360) or
 * CIRCLE_FORM_QUINTIC (one quintic, 6 rows); u runs about the axis, v along the curve with the
 * curve's knots. Angles above 360 are taken as 360; an angle below 1e-4 (or NaN) is ERR_INPUT
 * "N_CMSREV" and another type ERR_OPTION "N_CMSREV", both with nothing changed. A curve record
 * without its arrays is ERR_INPUT "N_CMSREV"; a curve without control points, or with all of
 * them on the axis (within 1e-7), is ERR_OPTION "N_CMSREV". The curve is made rational (unit
 * weights) and 3-D (z = 0) in place. A zero axis direction fails with ERR_DEGENERATE "G_VECNOR";
 * failures of the projection and of the arc routines are passed on. */
VK_API int16_t N_cmsrev(CurveRec* curve, const PointRec* axisPoint, const PointRec* axisDirection,
                        double angle, int16_t type, SurfaceRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
