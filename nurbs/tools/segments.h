/* Pieces of B-splines by knot insertion: the piece of a curve between two parameters
 * (N_toocsg), a curve split at a parameter (N_toocsp), the isoparametric curve of a surface
 * (N_tooscx) and the Bezier pieces of a curve (N_toocdc). What a piece keeps of the input has the
 * input's shape and parameter values (no rescaling).
 *
 * Outputs that are not the input are checked or allocated on the stack given for them (an empty
 * record is allocated, a set-up one must be large enough, else ERR_STORAGE under the routine's
 * name). All return status 0, or 1 with the reason in the error record; ERR_INPUT under the
 * routine's name for a record whose arrays are missing or whose last indices disagree. */
#ifndef VK_NURBS_TOOLS_SEGMENTS_H
#define VK_NURBS_TOOLS_SEGMENTS_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* The piece over [a, b] as a clamped curve with end knots a and b. out may be the curve: the
 * result then gets new storage on inStack and the old arrays are released there, only when the
 * call succeeds; otherwise out goes on outStack. ERR_INPUT for a >= b; a parameter outside the
 * knot range fails in the span search (ERR_PARAM under "N_KNTFSP"). */
VK_API int16_t N_toocsg(CurveRec* curve, double a, double b, CurveRec* out, MemStackRec* inStack,
                        MemStackRec* outStack);
/* left := the curve over [U[0], u], right := over [u, U[m]], both on stack. u closer than 1e-6
 * of the domain's length to a knot is taken as that knot; then it must lie strictly inside
 * (U[0], U[m]) (ERR_PARAM). The curve itself is never changed; ERR_INPUT when left or right is
 * the curve or both are one record, or when u has a multiplicity above the degree. */
VK_API int16_t N_toocsp(CurveRec* curve, double u, CurveRec* left, CurveRec* right,
                        MemStackRec* stack);
/* The isocurve: type 1 the curve at v = x along u (n + 1 points, degree p, knots U), type 2 the
 * curve at u = x along v. ERR_OPTION for another type, tested first; x outside the knot range
 * fails in the span search (ERR_PARAM under "N_KNTFSP"). */
VK_API int16_t N_tooscx(SurfaceRec* surface, double x, int16_t type, CurveRec* out,
                        MemStackRec* stack);
/* *pieces := an array of curve records on stack, one per non-empty knot span, each of p + 1
 * points, degree p and knots (p + 1) x U[a], (p + 1) x U[b]; *last := their number - 1. Both are
 * written only on success. Status 1 without an error code when the knot vector holds more
 * pieces than non-empty spans (never for a valid one); ERR_MEMORY from the allocators. */
VK_API int16_t N_toocdc(CurveRec* curve, CurveRec*** pieces, int32_t* last, MemStackRec* stack);

VK_EXTERN_C_END

#endif
