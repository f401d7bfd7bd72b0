/* Cross-boundary derivative curves of surfaces: along a side of a NURBS surface, the first partial
 * derivative across that side as an exact NURBS curve in the side's parameter, for a non-rational
 * surface (N_symcbn) and for any surface (N_symcbr).
 *
 * Sides: BOUNDARY_U_START (u = U[0]) and BOUNDARY_U_END (u = U[r]) give S_u as a curve in v, on the
 * v knots; BOUNDARY_V_START (v = V[0]) and BOUNDARY_V_END (v = V[s]) give S_v as a curve in u, on
 * the u knots. The surface is read as clamped in both directions with at least two rows (columns)
 * across the side. The output goes through check-or-allocate on the caller's stack record under
 * the routine's name (ERR_STORAGE when a set-up record is too small). */
#ifndef VK_NURBS_CONSTRUCT_CROSS_BOUNDARY_H
#define VK_NURBS_CONSTRUCT_CROSS_BOUNDARY_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* Sides of a surface. */
#define BOUNDARY_U_START 1
#define BOUNDARY_U_END 2
#define BOUNDARY_V_START 3
#define BOUNDARY_V_END 4

VK_EXTERN_C_BEGIN

/* out := the cross derivative along the side of a non-rational surface: the difference of the
 * boundary row (column) and the next, times p / (U[p + 1] - U[1]) at u = U[0] (the matching knot
 * span at the other sides); degree and knots of the side's direction. Errors under "N_SYMCBN":
 * ERR_INPUT for another side (nothing allocated), for a record that cannot be read or whose sizes
 * disagree, or a single row (column) across the side; ERR_DIVISION when the guard refuses the
 * factor (a cross degree of 0). */
VK_API int16_t N_symcbn(SurfaceRec* surface, int16_t side, CurveRec* out, MemStackRec* stack);

/* out := the cross derivative along the side of any surface. A surface whose first corner on the
 * side (net[n][0] for BOUNDARY_U_END, net[0][m] for BOUNDARY_V_END, else net[0][0]) is
 * non-rational is given to N_symcbn. A rational surface S = A / w gives the rational curve
 * (w A_x - w_x A) / w^2 of twice the side's degree, x the cross direction, with the weights w^2.
 * Errors under "N_SYMCBR": ERR_INPUT for another side (nothing allocated) or a record that cannot
 * be read; the failures of the products (ERR_DEGREE "N_SYMPFC" for a side's degree above 14), the
 * difference and the join under their names. */
VK_API int16_t N_symcbr(SurfaceRec* surface, int16_t side, CurveRec* out, MemStackRec* stack);

VK_EXTERN_C_END

#endif
