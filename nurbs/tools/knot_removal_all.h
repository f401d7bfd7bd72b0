/* Removal of all removable curve knots: N_toocra removes as many interior knots as it can while
 * a bound on the deviation from the input stays within a tolerance on every knot span; N_toocrd
 * does the same but keeps the knots next to the start, the end or both.
 *
 * Both are greedy: the knot whose removal moves the control points least goes first, the
 * deviation bound of every span accumulates, and removal bounds are recomputed only near the
 * knot just removed. A knot refused by the tolerance or by the weights ([0.001, 100]) is dropped
 * for the rest of the run without an error. */
#ifndef VK_NURBS_TOOLS_KNOT_REMOVAL_ALL_H
#define VK_NURBS_TOOLS_KNOT_REMOVAL_ALL_H

#include <stdint.h>

#include "nurbs/core/records.h"

/* End modes of N_toocrd: which ends keep the knots next to them. */
#define KEEP_START_KNOTS 1
#define KEEP_END_KNOTS 2
#define KEEP_BOTH_ENDS_KNOTS 3

VK_EXTERN_C_BEGIN

/* Removes every knot it can from curve within tol (model units; a rational curve's tolerance is
 * scaled by wmin / (1 + dmax) from N_curmwp). out may be curve itself. After at least one removal
 * out holds exactly sized arrays on stack (a separate out's old arrays, and in place the curve's,
 * are released there when they belong to it); without one out is an unchanged copy of the input.
 * A separate out is allocated on stack when empty or must hold the input's sizes (ERR_STORAGE
 * under "N_TOOCRA"). Status 1 for a record without points or knots, sizes that do not agree or
 * an interior run of more than p equal knots (ERR_INPUT under "N_TOOCRA"), or a failed
 * allocation (ERR_MEMORY); an in-place curve is then left exactly as it was. With removals the
 * result is otherwise 0; without, it is 1 only when the last basis-function search failed (its
 * error recorded, the curve unchanged). */
VK_API int16_t N_toocra(CurveRec* curve, double tol, CurveRec* out, MemStackRec* stack);
/* As N_toocra, reporting under "N_TOOCRD", but for endMode KEEP_START_KNOTS or
 * KEEP_BOTH_ENDS_KNOTS a knot whose last copy has index r <= p + c stays, and for KEEP_END_KNOTS
 * or KEEP_BOTH_ENDS_KNOTS one with r >= n - c + 1 (n the current last point index); any other
 * endMode keeps nothing. */
VK_API int16_t N_toocrd(CurveRec* curve, double tol, int16_t endMode, int32_t c, CurveRec* out,
                        MemStackRec* stack);

VK_EXTERN_C_END

#endif
