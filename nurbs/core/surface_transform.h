/* Surface reversal, transformation and boxes: reversing the u or v direction of a NURBS surface
 * (in place or into another record), rotating, scaling and translating its control net in place,
 * the box of its Euclidean control points, the ranges of its weights and of the control points'
 * distances from the origin, and mapping its parameter ranges onto a rectangle.
 *
 * None of these evaluates the surface: they work on the net and the knot vectors only. Control
 * points keep their markers (NONRATIONAL_MARK, PLANAR_MARK) through every map. A surface record
 * that cannot be read (null, without net, rows or knot vectors, a negative size or degree, a knot
 * vector too short for its degree) is refused with ERR_INPUT by the routines with a status and
 * left alone by the others. */
#ifndef VK_NURBS_CORE_SURFACE_TRANSFORM_H
#define VK_NURBS_CORE_SURFACE_TRANSFORM_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Directions of N_surrev. */
#define REVERSE_IN_U 1
#define REVERSE_IN_V 2

VK_EXTERN_C_BEGIN

/* out := the surface traversed backwards in the direction: S'(u, v) = S(U[0] + U[r] - u, v) for
 * REVERSE_IN_U, likewise in v. The end knots are kept, the interior knots reflected, the rows
 * (columns) taken in the opposite order, points moved whole. out may be the surface itself;
 * otherwise it is checked or allocated on stack first (ERR_STORAGE "N_SURREV" when too small, an
 * allocator's error) and the input is never changed. Fails with ERR_OPTION "N_SURREV" for another
 * direction (a separate out then stays allocated), ERR_INPUT "N_SURREV" for an unreadable
 * surface. */
VK_API int16_t N_surrev(SurfaceRec* surface, int16_t dir, SurfaceRec* out, MemStackRec* stack);
/* Rotates every control point by angle degrees about the line through axisPoint along
 * axisDirection (counter-clockwise seen from the direction's tip). Fails with the net unchanged:
 * ERR_DEGENERATE "G_VECNIP" for a zero direction, an allocator's error, ERR_INPUT "N_SURROT" for
 * an unreadable surface. */
VK_API int16_t N_surrot(SurfaceRec* surface, PointRec* axisPoint, PointRec* axisDirection,
                        double angle);
/* Scales every control point about centre by the per-axis factors (x, y, z). */
VK_API void N_sursca(SurfaceRec* surface, PointRec* centre, PointRec* factors);
/* Translates every control point by vector. */
VK_API void N_surtrl(SurfaceRec* surface, PointRec* vector);
/* *box := the axis-aligned box of the Euclidean control points (z = 0 for planar points). Fails
 * with the box unwritten: an allocator's error, ERR_INPUT "N_SURBOX" for an unreadable surface. */
VK_API int16_t N_surbox(SurfaceRec* surface, BoxRec* box);
/* Smallest and largest weight (both NONRATIONAL_MARK for a non-rational surface) and smallest and
 * largest distance of the Euclidean control points from the origin. */
VK_API void N_surmwp(SurfaceRec* surface, double* wmin, double* wmax, double* dmin, double* dmax);
/* Maps the knot vectors linearly onto [umin, umax] and [vmin, vmax]; a direction whose interval
 * already has exactly these ends is left as it is. */
VK_API void N_surkts(SurfaceRec* surface, double umin, double umax, double vmin, double vmax);

VK_EXTERN_C_END

#endif
