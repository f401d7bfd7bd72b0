/* Knot insertion and refinement: one knot inserted r times into a curve (N_toocki) or into one
 * direction of a surface (N_tooski), and a sorted list of knots inserted at once into a curve
 * (N_toocrf), into one direction of a surface (N_toosrf) or into a scalar curve function
 * (N_toocfr). The shape of the input does not change.
 *
 * Output rule: when out is the input record, the result gets new storage on inStack and the old
 * arrays are released there (arrays that are not on inStack stay where they are); only a call
 * that succeeds changes the record. Otherwise out is checked or allocated on outStack (an empty
 * record is allocated, a set-up one must be large enough, else ERR_STORAGE under the routine's
 * name) and the input is left unchanged. Temporaries live on a stack record of the call.
 *
 * All return status 0, or 1 with the reason in the error record under the routine's upper-case
 * name: ERR_INPUT for a record whose arrays are missing or whose last indices disagree (m must be
 * n + p + 1). Parameter and selector errors are found before out is touched. Knot vectors are
 * taken as clamped and lists as non-decreasing; neither is checked. */
#ifndef VK_NURBS_TOOLS_KNOT_INSERT_H
#define VK_NURBS_TOOLS_KNOT_INSERT_H

#include <stdint.h>

#include "nurbs/core/records.h"

VK_EXTERN_C_BEGIN

/* Inserts u r times: out gets n + r + 1 points, degree p, m + r + 1 knots. u must lie strictly
 * inside (U[0], U[m]) and its multiplicity s plus r may not exceed p; r = 0 copies. ERR_PARAM
 * for either, errors of the span search passed on. */
VK_API int16_t N_toocki(CurveRec* curve, double u, int32_t r, CurveRec* out, MemStackRec* inStack,
                        MemStackRec* outStack);
/* N_toocki for direction dir of a surface (1: u, rows n + r; 2: v, columns m + r); the other
 * knot vector is copied. ERR_OPTION for another dir, tested first. */
VK_API int16_t N_tooski(SurfaceRec* surface, double x, int32_t r, int16_t dir, SurfaceRec* out,
                        MemStackRec* inStack, MemStackRec* outStack);
/* Inserts the knots X[0..r] at once: out gets n + r + 2 points and m + r + 2 knots. ERR_INPUT for
 * an empty list, ERR_PARAM when X[0] or X[r] is not strictly inside (U[0], U[m]), then ERR_KNOTS
 * when a value of the list, with its copies in the list and in the knots, would stand more than
 * p times (once at degree 0); nothing is written then. An unsorted list that would lead the scheme past its arrays
 * is ERR_INPUT. */
VK_API int16_t N_toocrf(CurveRec* curve, const KnotVectorRec* X, CurveRec* out,
                        MemStackRec* inStack, MemStackRec* outStack);
/* N_toocrf for direction dir of a surface; checks in the order: empty list (ERR_INPUT), dir
 * (ERR_OPTION), the ends of the list (ERR_PARAM), the multiplicities (ERR_KNOTS). */
VK_API int16_t N_toosrf(SurfaceRec* surface, const KnotVectorRec* X, int16_t dir, SurfaceRec* out,
                        MemStackRec* inStack, MemStackRec* outStack);
/* N_toocrf for a scalar curve function. */
VK_API int16_t N_toocfr(CurveFuncRec* function, const KnotVectorRec* X, CurveFuncRec* out,
                        MemStackRec* inStack, MemStackRec* outStack);

VK_EXTERN_C_END

#endif
