/* Cross-derivative data along a patch side: a cross-derivative curve along a curve that keeps
 * the derivative in the tangent plane spanned by the curve's tangent and a normal turning
 * linearly between its ends (N_asccbd), and a non-rational curve given prescribed first
 * derivatives at both ends, with knots inserted where that change would be too large
 * (N_ascacb). Temporaries live on a stack record of the call. */
#ifndef VK_NURBS_CONSTRUCT_CROSS_DERIVATIVE_H
#define VK_NURBS_CONSTRUCT_CROSS_DERIVATIVE_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* out := a(t) C'(t) + b(t) N(t) on C's parameter range, made anew on stack (any previous content
 * is dropped), with N0 = unit(A0 x C'(U0)) and N1 = unit(A1 x C'(Um)) the normals at the ends
 * and N, a and b linear between the ends: a and b are the components of D0 along C'(U0) and N0
 * (D1 along C'(Um) and N1), found as the nearest approach of lines through C(U0). The first and
 * last control points are then D0 and D1 exactly (weighted by their weights for a rational
 * result); a component of D0 or D1 along C' x N is not represented. Fails with ERR_DEGENERATE
 * under "G_VECNIP" when a normal vanishes (A parallel to C', or C' zero), under "N_ASCCBD" when
 * the lines of a split do not meet; ERR_INPUT under "N_ASCCBD" for a record that cannot be read;
 * the failures of the derivative, product and sum routines under their names (a curve of degree 1
 * with more than one span has no derivative curve there). out may then be partly built. */
VK_API int16_t N_asccbd(CurveRec* C, PointRec A0, PointRec A1, PointRec D0, PointRec D1,
                        CurveRec* out, MemStackRec* stack);

/* Gives the non-rational curve C the first derivatives T0 at its start and T1 at its end by moving
 * its second and second-last control points; when the move of either turns that point, seen from
 * the origin, by more than x degrees, a knot is first inserted in the first (last) span so that
 * the move stays small, and for a single Bezier piece needing both knots close together the
 * midpoint is inserted first. out may be C (refined in place on stack, which must hold C's
 * storage); otherwise C is left unchanged and out goes through check-or-allocate on stack under
 * "N_ASCACB". Errors under "N_ASCACB": ERR_INPUT for a rational curve, a degree of 0 or a record
 * that cannot be read (nothing changed), and for fewer than four control points once refined (the
 * two moved points would be one point, or end points: out then holds the curve, refined where
 * knots were needed, with none of its points moved); ERR_KNOTS for a knot vector that is not
 * clamped with exactly p + 1 end knots, non-decreasing, with no interior run longer than the degree
 * (nothing changed), and when a needed knot
 * falls beyond the first or last span; ERR_DIVISION when the guard refuses a step's quotient;
 * ERR_DEGENERATE under "G_VECANG" when a point compared is the origin; the failures of N_curder,
 * knot insertion and refinement under their names. */
VK_API int16_t N_ascacb(CurveRec* C, PointRec T0, PointRec T1, double x, CurveRec* out,
                        MemStackRec* stack);

VK_EXTERN_C_END

#endif
