/* Closest points on surfaces: Newton point inversion of a NURBS surface from a start parameter
 * pair (N_gprsin, and its worker N_gprsin1 that takes the derivative table from the caller).
 *
 * The search is local: it moves from (u0, v0) towards the nearest surface point by a
 * two-dimensional Newton iteration of at most the library's iteration bound (50) steps. A closed
 * direction (first and last rows or columns of control points within 1e-7) wraps the parameter by
 * periods; an open one clamps it to the knot range and also tries the one-directional step along
 * the boundary. An open direction whose boundary the iterate has reached, with the distance falling
 * outwards across it, is held there while the other direction moves, so that nearest points on
 * edges and at corners are reached and kept. Creases (interior knot lines of multiplicity at
 * least the degree) stop a step like a boundary; on a crease the derivatives are taken from the
 * side towards which the distance falls, and the crease holds its direction while the distance
 * grows away from it on both sides. Where the distance is not convex the step goes to the foot on
 * the tangent plane (or line) in place of Newton's, which would climb. The routines evaluate
 * through N_surder and share its scratch table: not reentrant. */
#ifndef VK_NURBS_TOOLS_CLOSEST_POINT_SURFACE_H
#define VK_NURBS_TOOLS_CLOSEST_POINT_SURFACE_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Looks for the point S(u,v) of the surface nearest to P, starting at (u0, v0). Stops with 0
 * when |S - P| <= eps1, when the cosines between P - S and both tangents are at most eps2 (only
 * the other tangent for a direction held at a boundary or crease; none where both are held), or
 * when a step moves the point by at most eps1 (the last two only at the best point met).
 * *u, *v and *S receive the nearest point met, also on failure; they stay untouched when nothing
 * was evaluated. Fails (status 1) with ERR_NO_CONVERGENCE under "N_GPRSIN" when
 * the iteration bound is reached, when a step does not move the parameters away
 * from a point that is not the best met, when a division is refused, or after three
 * consecutive refused jumps of 100 periods or more in a closed direction; with the allocator's
 * ERR_MEMORY when the derivative table cannot be allocated; with ERR_INPUT under "N_GPRSIN" for a
 * missing argument or a surface record that cannot be read; an evaluation failure (u0 or v0
 * outside the knot range, say) is passed on with the evaluator's error. */
VK_API int16_t N_gprsin(const SurfaceRec* surface, const PointRec* P, double u0, double v0,
                        double eps1, double eps2, double* u, double* v, PointRec* S);

/* N_gprsin working in the caller's 3 x 3 derivative table (rows 0 to 2, entries with k + l <= 2
 * used). */
VK_API int16_t N_gprsin1(const SurfaceRec* surface, const PointRec* P, double u0, double v0,
                         double eps1, double eps2, double* u, double* v, PointRec* S,
                         PointRec** table);

VK_EXTERN_C_END

#endif
