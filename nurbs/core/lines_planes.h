/* Incidence geometry of lines and planes: intersection of a line with a plane, perpendicular
 * projections onto planes and lines, the distance of a point from a plane, the closest approach
 * of two lines, the mirror image of a control point in a plane, and the 4 x 4 matrices of a
 * frame-to-frame map and of a rotation about an axis.
 *
 * Line parameters are in units of the line's direction vector; a bounded line (bounded == 1)
 * accepts only parameters in [0, 1]. found is 1 when the geometric answer exists (on the segment
 * for bounded lines) and 0 otherwise; found 0 is no failure (status 0, nothing recorded). A zero
 * direction or normal fails with ERR_DEGENERATE under "G_VECNOR". */
#ifndef VK_NURBS_CORE_LINES_PLANES_H
#define VK_NURBS_CORE_LINES_PLANES_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Intersection of the line with the plane: point and its line parameter t. A line parallel to
 * the plane (cosine below 1e-12) gives found 0 with point and t unwritten; a bounded line that
 * meets the plane off its segment gives found 0 with t written. A refused quotient fails with
 * ERR_DIVISION "G_INTLNP". */
VK_API int16_t G_intlnp(LineRec line, PlaneRec plane, PointRec* point, double* t, int16_t* found);
/* Foot of the perpendicular from p onto the plane. */
VK_API int16_t G_prjppl(PlaneRec plane, PointRec p, PointRec* foot);
/* Foot of the perpendicular from p onto the line, with its parameter t (found 0 with t written
 * when a bounded line's foot lies off the segment). */
VK_API int16_t G_prjpln(LineRec line, PointRec p, PointRec* foot, double* t, int16_t* found);
/* Distance (not negative) of p from the plane; d is unwritten on failure. */
VK_API int16_t G_disppl(PlaneRec plane, PointRec p, double* d);
/* Closest approach of two lines: mid is the midpoint of the common perpendicular, t1 and t2 the
 * parameters of its ends. Parallel lines (squared sine below 1e-12), or an end off a bounded
 * line, give found 0 with mid, t1 and t2 unwritten. A refused quotient fails with ERR_DIVISION
 * "G_INTLNL". */
VK_API int16_t G_intlnl(LineRec l1, LineRec l2, PointRec* mid, double* t1, double* t2,
                        int16_t* found);
/* Mirror image of the control point P in the plane, weight kept; a planar P stays planar when the
 * plane is vertical (|unit normal z| <= 1e-6), else it becomes a spatial point. */
VK_API int16_t G_reflcp(WeightedPointRec P, PlaneRec plane, WeightedPointRec* out);
/* M (4 x 4 full, on stack when empty) takes frame 1 (origin o1, axes x1, y1, z1, used as given)
 * onto frame 2: P goes to o2 + ((P - o1).x1) x2 + ((P - o1).y1) y2 + ((P - o1).z1) z2. Fails with
 * ERR_STORAGE "G_TRAORT" when M is too small, or an allocator's error. */
VK_API int16_t G_traort(PointRec o1, PointRec x1, PointRec y1, PointRec z1, PointRec o2,
                        PointRec x2, PointRec y2, PointRec z2, MatrixRec* M, MemStackRec* stack);
/* M (4 x 4 full, on stack when empty) rotates by angle degrees about the line through axisPoint
 * along axisDirection, counter-clockwise seen from the direction's tip. Fails with ERR_STORAGE
 * "G_TRAGNR" when M is too small, ERR_DEGENERATE "G_VECNIP" for a zero direction (M then sized but
 * not filled), or an allocator's error. */
VK_API int16_t G_tragnr(PointRec axisPoint, PointRec axisDirection, double angle, MatrixRec* M,
                        MemStackRec* stack);

VK_EXTERN_C_END

#endif
