/* Projection of NURBS surfaces onto planes, in parallel along a direction or centrally from an
 * eye point, by projecting the control net (N_surprj). */
#ifndef VK_NURBS_TOOLS_SURFACE_PROJECTION_H
#define VK_NURBS_TOOLS_SURFACE_PROJECTION_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Kinds of projection of N_surprj. */
enum { PROJECTION_PARALLEL = 1, PROJECTION_CENTRAL = 2 };

VK_EXTERN_C_BEGIN

/* Projects the surface onto the plane through O with normal N (any non-zero length).
 *
 * PROJECTION_PARALLEL: along the direction F; each control point P goes to P + t F with
 * t = N.(O - P) / N.F and keeps its weight. The map is affine, so the result is exactly the
 * projected surface, rational or not.
 * PROJECTION_CENTRAL: from the eye F; each P goes to F + s (P - F) with s = N.(F - O) / N.(F - P).
 * A rational net takes the weights w N.(F - P) (unchecked: of either sign when the net lies on
 * both sides of the eye's parallel plane) and is then exactly the projected surface; a
 * non-rational net stays non-rational, only its control points being projected.
 *
 * out may be the surface itself: its control points are overwritten, its storage, knots and
 * degrees kept. Otherwise out is checked for room or allocated on stack (ERR_STORAGE, ERR_MEMORY)
 * and receives the projected net, the degrees and copies of both knot vectors; the surface is
 * read only.
 *
 * Fails (status 1) with ERR_INPUT under "N_SURPRJ" for a missing argument or a surface record
 * that cannot be read (no net, rows or knot vectors, a negative last index); ERR_OPTION under
 * "N_SURPRJ" for another type; for a parallel projection ERR_DEGENERATE under "G_VECNOR" for a
 * zero N or F and ERR_INPUT under "N_SURPRJ" when F is parallel to the plane (|cos(N, F)| below
 * 1e-12); ERR_DIVISION under "N_SURPRJ" when the guard refuses a point's quotient (for a central
 * projection: a control point level with the eye, or a zero N). Every quotient is tested before
 * the first point is written, so a failure leaves the net of out as it was (a separate out may
 * have been allocated). */
VK_API int16_t N_surprj(SurfaceRec* surface, const PointRec* O, const PointRec* N,
                        const PointRec* F, int16_t type, SurfaceRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
